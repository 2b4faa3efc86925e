#include "app/game_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

// A run asked for a scene the content does not have ends at once, non-zero, with a line saying
// why, instead of running an empty world (with a script or without).
TEST(RunFailures, AnUnknownStartSceneEndsTheRun) {
    bwtest::TempDir dir;
    std::string script = (dir.path() / "s.scn").string();
    std::ofstream(script) << "frames 1\n";
    for (bool scripted : {false, true}) {
        std::vector<std::string> args = {"--headless", "--store", (dir.path() / "store").string(), "--scene",
                                         "NoSuch"};
        if (scripted) args.insert(args.end(), {"--scenario", script});
        bwtest::GameRun run = bwtest::runGame(args, {}, 10);
        EXPECT_EQ(run.rc, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("there is no scene \"NoSuch\" (the scenes are GamePlay, LoadingScene"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("passed"), std::string::npos) << "no script line ran: " << run.out;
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
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos)
        << "the game itself went on: " << run.out;
    EXPECT_NE(run.err.find("progress could not be saved"), std::string::npos) << run.err;
}

// A window size that is not WIDTHxHEIGHT within bounds ends the run before anything starts.
TEST(RunFailures, AWindowSizeThatIsNotASizeEndsTheRun) {
    for (const char* bad : {"1024", "1024x", "x768", "10x10", "1024x768x", "wide", "99999x768", "-1024x768"}) {
        SCOPED_TRACE(bad);
        bwtest::GameRun run = bwtest::runGame({"--headless", "--window", bad, "--check-content"}, {}, 10);
        EXPECT_EQ(run.rc, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("--window needs a size like 1024x768"), std::string::npos) << run.err;
    }
}
