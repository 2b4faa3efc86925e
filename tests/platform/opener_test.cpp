#include "support.h"

#include "app/app.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace bw;

// What the game sets in its environment for its own libraries (an empty compose table for X's input
// method, say) must not reach the programs it starts: a browser opened for a link would lose the
// user's own setting. What the user set is theirs, in the game and in what it starts.
TEST(Opener, ProgramsTheGameStartsGetTheUsersEnvironmentWithoutTheGamesOwn) {
    bwtest::TempDir dir;
    const auto script = dir.path() / "env.sh", seen = dir.path() / "seen.txt";
    std::ofstream(script) << "#!/bin/sh\nenv > \"$1.part\" && mv \"$1.part\" \"$1\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("BULWARK_TEST_USERS", "theirs", 1);
    setOwnEnvironment("BULWARK_TEST_USERS", "ours"); // set by the user: left as it is
    setOwnEnvironment("BULWARK_TEST_OWN", "ours");
    EXPECT_STREQ(std::getenv("BULWARK_TEST_USERS"), "theirs");
    EXPECT_STREQ(std::getenv("BULWARK_TEST_OWN"), "ours");

    spawnOpener(script.string(), seen.string());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::stringstream read;
    read << std::ifstream(seen).rdbuf();
    const std::string env = "\n" + read.str();
    unsetenv("BULWARK_TEST_USERS");
    unsetenv("BULWARK_TEST_OWN");
    ASSERT_TRUE(std::filesystem::exists(seen)) << "the program was not started";
    EXPECT_NE(env.find("\nBULWARK_TEST_USERS=theirs\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("\nBULWARK_TEST_OWN="), std::string::npos) << env;
}
