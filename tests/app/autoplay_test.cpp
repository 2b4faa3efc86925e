/*
 * Tests the harness that lets a scripted bot play a level. Each test hands `playLevel` a small
 * script in place of a real play-through, then checks the returned verdict and the report text.
 * Between them the scripts run out of time, miss an object, give up, win and lose.
 */
#include "app/autoplay.h"
#include "core/game_manager.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {

struct AutoplayTest : ::testing::Test {
    // Declared before `engine`, whose initialiser reads its path; being destroyed in reverse
    // order, the directory also outlives the engine.
    bwtest::TempDir store;
    Engine engine{[this] {
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    std::function<void()> frame = [this] { engine.frame(1.0 / 60.0); };
    std::string report;
};

TEST_F(AutoplayTest, NamesWhatTheBotWasDoingWhenTheGameTimeRunsOut) {
    auto idle = [](Bot& bot) {
        bot.doing("looking at the sky");
        // The condition can't come true, so the limit of 2.0 s of game time is what ends the
        // script.
        bot.waitUntil([] { return false; });
    };
    EXPECT_FALSE(playLevel(engine, 3, idle, 2.0, frame, report));
    EXPECT_NE(report.find("NOT completed"), std::string::npos) << report;
    EXPECT_NE(report.find("stuck after 2.0 s of game time while looking at the sky"), std::string::npos)
        << report;
    // The store starts in a fresh directory and the fallback is 0, so a 3 here means the run
    // itself wrote the level.
    EXPECT_EQ(engine.store().getInt("level", 0), 3);
}

TEST_F(AutoplayTest, AMissingObjectOrAGiveUpIsNotACompletion) {
    EXPECT_FALSE(playLevel(
        engine, 2, [](Bot& bot) { bot.object("/No/Such/Button"); }, 10, frame, report));
    EXPECT_NE(report.find("there is no /No/Such/Button"), std::string::npos) << report;
    EXPECT_FALSE(playLevel(
        engine, 2, [](Bot& bot) { bot.giveUp("no cart"); }, 10, frame, report));
    EXPECT_NE(report.find(": no cart"), std::string::npos) << report;
}

TEST_F(AutoplayTest, SeesTheLevelCompletePanelAndTheGameOverPanel) {
    // Stand-ins for the mechanics end the level; the framework must tell the two ends apart.
    auto complete = [](Bot& bot) {
        bot.frames(2);
        bot.world().findObjectOfType<GameManager>()->LevelComplete();
    };
    EXPECT_TRUE(playLevel(engine, 4, complete, 10, frame, report)) << report;
    // `rfind` with position 0 tests for a prefix: the report must begin with "completed: ".
    EXPECT_EQ(report.rfind("completed: ", 0), 0u) << report;

    auto lose = [](Bot& bot) {
        bot.frames(2);
        bot.world().findObjectOfType<GameManager>()->GameOver();
    };
    EXPECT_FALSE(playLevel(engine, 4, lose, 10, frame, report));
    EXPECT_NE(report.find("ended in game over"), std::string::npos) << report;
}

TEST_F(AutoplayTest, AButtonUnderTheWaitCoverCannotBeReached) {
    auto play = [](Bot& bot) {
        bot.frame();
        GameObject& pause = bot.object("/Canvas/pnGamePlay/btnPause");
        // The please-wait cover lies over the whole screen for the first second.
        EXPECT_FALSE(bot.reachable(pause));
        // Long enough to outlast the one-second cover.
        bot.seconds(1.2);
        EXPECT_TRUE(bot.reachable(pause));
        bot.click(pause);
        EXPECT_TRUE(bot.object("/Canvas/pnPause").activeInHierarchy());
        // Ends the run on purpose with a known phrase. Finding it in the report proves that the
        // script got this far, and so that the checks above really ran.
        bot.giveUp("done looking");
    };
    playLevel(engine, 5, play, 10, frame, report);
    EXPECT_NE(report.find("done looking"), std::string::npos) << report;
}

} // namespace
