#include "support.h"

#include "app/windowed.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace bw;

// The headless run: a script runs through the same loop as the game, and a start scene that is not
// there ends the run with a failure instead of a game that shows nothing for ever.
TEST(RunGame, ScriptsRunHeadlessAndAMissingStartSceneFails) {
    bwtest::ContentFolder c;
    c.write("scenes/S.json", R"({"objects": [{"name": "Here"}]})");
    bwtest::registerTestTypes();
    Options o;
    o.content = c.path().string();
    o.store = (c.path() / "store").string();
    o.scene = "S";
    o.scenario = (c.path() / "s.scenario").string();
    std::ofstream(o.scenario) << "frames 3\nexpect scene S\nexpect active /Here\n";
    EXPECT_EQ(runGame(o, {}), 0);

    std::ofstream(o.scenario) << "expect active /Nowhere\n";
    EXPECT_EQ(runGame(o, {}), 1) << "a failed expectation fails the run";

    // Like a flag the run cannot follow: 2, as the process tests of a missing scene expect.
    o.scene = "Nope";
    EXPECT_EQ(runGame(o, {}), 2);
    o.scenario.clear();
    EXPECT_EQ(runGame(o, {}), 2) << "the real-time game does not start either";
}
