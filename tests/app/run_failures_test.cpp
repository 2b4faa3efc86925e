#include "app/game_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct Failing {
    const char* script; ///< the scenario's text; nullptr: no --scenario
    std::vector<std::string> args;
    int rc;
    const char* says; ///< in standard output or error
};

} // namespace

// A run that cannot do what it was asked ends non-zero with a line saying why, before it runs a
// single frame on a world it was not asked for.
TEST(RunFailures, AskingForWhatCannotBeDoneEndsNonZeroWithAReason) {
    const Failing cases[] = {
        {nullptr, {"--headless", "--scene", "NoSuch"}, 2, "there is no scene \"NoSuch\""},
        {"frames 1\n", {"--scene", "NoSuch"}, 2, "there is no scene \"NoSuch\""},
        {"", {}, 1, "no commands"},
        {"# only a comment\n\n", {}, 1, "no commands"},
        {"wait 1e9\n", {}, 1, "\"wait\" takes a number of seconds from 0 to 86400 (a day), not \"1e9\""},
        {"wait inf\n", {}, 1, "\"wait\" takes a number of seconds"},
        {"wait nan\n", {}, 1, "\"wait\" takes a number of seconds"},
        {"wait -1\n", {}, 1, "\"wait\" takes a number of seconds"},
        {"frames 1e12\n", {}, 1, "\"frames\" takes a whole number from 0 to 5184000"},
        {"frames -5\n", {}, 1, "\"frames\" takes a whole number"},
        {"frames 2.5\n", {}, 1, "\"frames\" takes a whole number"},
        {"hold space inf\n", {}, 1, "\"hold\" takes a number of seconds"},
        {"scene MainMenu\ndrag /a /b 1e300\n", {}, 1, "\"drag\" takes a number of seconds"},
        {"expect timescale nan\n", {}, 1, "expect timescale needs a number"},
    };
    for (const Failing& c : cases) {
        bwtest::TempDir dir;
        std::vector<std::string> args = {"--headless", "--store", (dir.path() / "store").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.script) {
            std::string file = (dir.path() / "s.scn").string();
            std::ofstream(file) << c.script;
            args.insert(args.end(), {"--scenario", file});
        }
        bwtest::GameRun run = bwtest::runGame(args, {}, 10);
        EXPECT_EQ(run.rc, c.rc) << (c.script ? c.script : "") << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos)
            << (c.script ? c.script : "") << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("0 passed, 0 failed"), std::string::npos) << run.out;
    }
}

TEST(RunFailures, AScenarioThatIsAFolderOrCannotBeReadIsAFailure) {
    bwtest::TempDir dir;
    const std::pair<std::string, const char*> cases[] = {
        {dir.path().string(), "is a folder, not a scenario script"},
        {(dir.path() / "missing.scn").string(), "cannot be read"},
    };
    for (const auto& [file, says] : cases) {
        bwtest::GameRun run = bwtest::runGame({"--headless", "--store", (dir.path() / "store").string(), "--scenario", file});
        EXPECT_EQ(run.rc, 1) << run.out;
        EXPECT_NE(run.out.find(says), std::string::npos) << run.out;
    }
}

// The progress database is held locked by another program for the whole run: the game plays on,
// but it does not end as if the save had worked.
TEST(RunFailures, ARunThatEndsWithProgressUnsavedSaysSoAndFails) {
    bwtest::TempDir dir;
    std::string store = (dir.path() / "store").string(), settings = (dir.path() / "settings.json").string();
    std::string script = (dir.path() / "s.scn").string();
    std::ofstream(settings) << R"({"saveAtExitSeconds": 0.3})";
    std::ofstream(script) << "set-pref level 1\nframes 1\n";
    ASSERT_EQ(bwtest::runGame({"--headless", "--store", store, "--scenario", script}).rc, 0);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((std::filesystem::path(store) / "progress.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::ofstream(script) << "set-pref levelUnlock 4\nframes 10\nexpect pref levelUnlock 4\n";
    bwtest::GameRun run =
        bwtest::runGame({"--headless", "--store", store, "--settings", settings, "--scenario", script});
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << "the game itself went on: " << run.out;
    EXPECT_NE(run.err.find("progress could not be saved"), std::string::npos) << run.err;
}
