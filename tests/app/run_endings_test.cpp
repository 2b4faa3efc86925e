// How runs end when something outside stops them or refuses their output: a signal, a full
// disk under the trace or the screenshot, a script path that is no plain file.
#include "app/close_window.h"
#include "app/game_process.h"
#include "window/offscreen_context.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool waitForFile(const fs::path& p, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (fs::exists(p)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

int storedInt(const fs::path& store, const char* key) {
    sqlite3* db = nullptr;
    int v = -1;
    if (sqlite3_open_v2((store / "progress.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(q) == SQLITE_ROW) v = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return v;
}

} // namespace

// SIGTERM or SIGINT ends every kind of run through its own ending: the game is not killed, it
// says why it ends, and progress still waiting for the disk is saved first.
TEST(RunEndings, StopSignalsEndEveryKindOfRunWithASave) {
    struct Case {
        const char* kind;
        int sig;
        std::vector<std::string> args;
        int rc; // a script or the bot that did not finish fails; the game itself just ends
        const char* line;
        bool windowed = false;
    };
    const Case cases[] = {
        {"script", SIGTERM, {"--scenario", "SCRIPT"}, 1, "SIGTERM before the run was done"},
        {"script", SIGINT, {"--scenario", "SCRIPT"}, 1, "SIGINT before the run was done"},
        {"game", SIGTERM, {}, 0, "SIGTERM: the game ends"},
        {"bot", SIGINT, {"--autoplay", "1"}, 1, "SIGINT before the run was done"},
        {"script", SIGTERM, {"--scenario", "SCRIPT"}, 1, "SIGTERM before the run was done", true},
        {"bot", SIGTERM, {"--autoplay", "1"}, 1, "SIGTERM before the run was done", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << strsignal(c.sig) << (c.windowed ? " in a window" : ""));
        if (c.windowed && !std::getenv("DISPLAY")) {
            std::printf("[ skipped  ] %s in a window: no display\n", c.kind);
            continue;
        }
        bwtest::TempDir dir;
        fs::path store = dir.path() / "store", trace = dir.path() / "trace";
        std::string script = (dir.path() / "s.scn").string();
        std::ofstream(script) << "set-pref levelUnlock 2\nframes 1\n";
        ASSERT_EQ(bwtest::runGame({"--headless", "--store", store.string(), "--scenario", script}).rc, 0);
        std::ofstream(script) << "set-pref levelUnlock 4\nwait 86400\n";

        // Another program holds the database, so the run's save is still pending when the
        // signal comes; it lets go right after, while the game is ending.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((store / "progress.db").c_str(), &other), SQLITE_OK);
        bool scripted = std::string(c.kind) == "script";
        if (scripted) {
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        std::vector<std::string> args = {"--store", store.string(), "--trace", trace.string()};
        if (!c.windowed) args.push_back("--headless");
        for (const std::string& a : c.args)
            args.push_back(a == "SCRIPT" ? script : a);
        bwtest::GameProcess game(args);
        ASSERT_TRUE(waitForFile(trace, 20));
        if (scripted) {
            ASSERT_TRUE(game.waitForError("could not be saved", 20)) << game.err();
        }
        game.signal(c.sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        EXPECT_EQ(game.wait(30), c.rc) << game.out() << game.err();
        EXPECT_NE(game.err().find(c.line), std::string::npos) << game.err();
        if (c.windowed) {
            EXPECT_EQ(game.out().find("running headless"), std::string::npos) << game.out();
        }
        if (scripted) {
            EXPECT_EQ(storedInt(store, "levelUnlock"), 4) << "saved before the end";
        }
    }
}

// Closing the window ends a windowed script or bot run the same way: what was played is kept and
// the unfinished run fails with a line.
TEST(RunEndings, ClosingTheWindowEndsAScriptOrTheBot) {
    if (!std::getenv("DISPLAY")) {
        BW_NEEDS_DISPLAY("no display to open the game's window on");
    }
    for (const char* kind : {"script", "bot"}) {
        SCOPED_TRACE(kind);
        bwtest::TempDir dir;
        fs::path store = dir.path() / "store";
        std::string script = (dir.path() / "s.scn").string();
        std::ofstream(script) << "set-pref levelUnlock 4\nwait 86400\n";
        std::vector<std::string> args = {"--store", store.string()};
        if (std::string(kind) == "script") {
            args.insert(args.end(), {"--scenario", script});
        } else {
            args.insert(args.end(), {"--autoplay", "1"});
        }
        bwtest::GameProcess game(args);
        ASSERT_TRUE(bwtest::closeWindowTitled("Bulwark", 30)) << game.out() << game.err();
        EXPECT_EQ(game.wait(30), 1) << game.out() << game.err();
        EXPECT_NE(game.err().find("the window was closed before the run was done"), std::string::npos)
            << game.err();
        EXPECT_EQ(game.out().find("running headless"), std::string::npos) << game.out();
    }
}

// A trace or a screenshot that does not reach the disk whole (here a device that is always full)
// fails the run with a line, instead of leaving an empty file behind an exit of 0.
TEST(RunEndings, ATraceOrScreenshotThatCannotBeWrittenFailsTheRun) {
    bwtest::TempDir dir;
    std::string script = (dir.path() / "s.scn").string();
    std::ofstream(script) << "frames 2\n";
    std::string store = (dir.path() / "store").string(), settings = (dir.path() / "s.json").string();
    std::ofstream(settings) << R"({"platform": "a line for the trace"})";
    bwtest::GameRun run = bwtest::runGame(
        {"--headless", "--store", store, "--settings", settings, "--scenario", script, "--trace", "/dev/full"});
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("the trace file /dev/full could not be written (No space left on device)"),
              std::string::npos)
        << run.err;

    std::string why;
    if (!bw::OffscreenContext::create(why)) {
        BW_NEEDS_DISPLAY("no OpenGL ES 3.0 context for the screenshot here: " << why);
    }
    run = bwtest::runGame({"--headless", "--store", store, "--screenshot", "/dev/full", "--after", "0.1"});
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot write the screenshot /dev/full"), std::string::npos) << run.err;
}

// A script path that is a device or a pipe would never end or never start; a file past the bound
// is no script. Each is refused at once with a line, like a folder.
TEST(RunEndings, AScriptThatIsNoPlainFileIsRefused) {
    bwtest::TempDir dir;
    std::string fifo = (dir.path() / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string big = (dir.path() / "big.scn").string();
    {
        std::ofstream out(big);
        for (int i = 0; i < 200000; ++i)
            out << "frames 1\n";
    }
    const std::pair<std::string, const char*> cases[] = {
        {"/dev/zero", "is not a regular file"},
        {fifo, "is not a regular file"},
        {big, "more than the 1048576 a scenario script may have"},
    };
    for (const auto& [path, line] : cases) {
        SCOPED_TRACE(path);
        bwtest::GameRun run =
            bwtest::runGame({"--headless", "--store", (dir.path() / "store").string(), "--scenario", path}, {}, 20);
        EXPECT_EQ(run.rc, 1) << run.out << run.err;
        EXPECT_EQ(run.out.rfind(path + ": ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
    }
}

// The settings are read after the trace is open, so what was wrong with them is in it.
TEST(RunEndings, BadSettingsAreInTheTrace) {
    bwtest::TempDir dir;
    std::string settings = (dir.path() / "s.json").string(), trace = (dir.path() / "trace").string();
    std::string script = (dir.path() / "s.scn").string();
    std::ofstream(settings) << R"({"androidStore": "ebay", "downloadTimeoutSeconds": 1e17})";
    std::ofstream(script) << "frames 1\n";
    bwtest::GameRun run = bwtest::runGame({"--headless", "--store", (dir.path() / "store").string(), "--settings",
                                           settings, "--trace", trace, "--scenario", script});
    EXPECT_EQ(run.rc, 0) << run.out << run.err;
    std::ifstream in(trace);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Setting androidStore should be \"google\" or \"amazon\"; using its default"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Setting downloadTimeoutSeconds should be"), std::string::npos) << text;
}
