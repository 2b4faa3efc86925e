#include "clock/clock.h"
#include "core/progress_bar.h"
#include "gameplay.h"
#include "missions/battle.h"
#include "missions/cannon.h"
#include "physics/physics.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

/// Level 10 of the game's own content, the briefing gone, the cannon facing straight ahead.
class CannonTest : public ::testing::Test {
protected:
    CannonTest() {
        engine.store().setInt("level", 10);
        engine.scenes().loadNow("GamePlay");
        test.frames(2);
        canon = engine.world().findObjectOfType<Canon>();
    }
    GameObject& enemy(int n) {
        return *engine.world().findByPath("/Levels/Level 10/World/Enemies/Enemy" + std::to_string(n));
    }
    /// Puts targets one behind the other in the line of fire.
    void lineUp(std::initializer_list<int> enemies, float firstZ = 16, float gap = 4) {
        float z = firstZ;
        for (int n : enemies) {
            enemy(n).transform().setPosition({0, 0, z});
            z += gap;
        }
    }
    int count(const std::string& name) {
        int n = 0;
        engine.world().forEachObject([&](GameObject& o) {
            n += o.name() == name && !o.destroyed();
            return true;
        });
        return n;
    }
    ProgressBar& bar() { return *engine.world().findObjectOfType<ProgressBar>(); }

    bwtest::TestEngine test;
    Engine& engine = test.engine;
    Canon* canon = nullptr;
};

TEST_F(CannonTest, HeldButtonsTurnTheCannonOnGameTimeOnly) {
    ASSERT_NE(canon, nullptr);
    struct Case {
        bool left, right;
        float timeScale;
        double seconds;
        float turn; // degrees about the turning part's own up axis, positive sense
    } cases[] = {
        {true, false, 1, 9, 90}, // 10 degrees a second
        {false, true, 1, 4.5, -45},
        {true, true, 1, 3, 0},  // the two turns cancel
        {true, false, 0, 3, 0}, // paused: held, but no game time passes
    };
    for (const Case& c : cases) {
        canon->canon->transform().setLocalEulerAngles({0, 0, 180});
        Time::setTimeScale(c.timeScale);
        if (c.left) canon->LeftPointerDown();
        if (c.right) canon->RighPinterDown();
        test.seconds(c.seconds);
        canon->LeftPointerUp();
        canon->RightPinterUp();
        test.frames(30);
        Time::setTimeScale(1);
        // The part is upside down (z 180), so its own up axis points down the world's.
        float turned = std::remainder(-(canon->canon->transform().eulerAngles().y), 360.0f);
        EXPECT_NEAR(turned, c.turn, 0.5f) << c.left << c.right << " at time scale " << c.timeScale;
    }
}

TEST_F(CannonTest, ABallKillsAndCountsEveryTargetItPassesAndBlastsOnlyAtTheFirst) {
    lineUp({1, 2});
    // The second target's first child is no marker arrow: it stays shown.
    enemy(2).child(0)->setName("Banner");
    canon->Firing();
    test.seconds(1);
    for (int n : {1, 2}) {
        EXPECT_EQ(enemy(n).tag(), "Untagged") << n;
        EXPECT_TRUE(enemy(n).getComponent<Animator>()->GetBool("death")) << n;
    }
    EXPECT_FALSE(enemy(1).child(0)->activeSelf()) << "the first target's arrow goes";
    EXPECT_TRUE(enemy(2).child(0)->activeSelf());
    EXPECT_EQ(enemy(3).tag(), "Interact");
    EXPECT_EQ(bar().currCount, 2);
    EXPECT_EQ(count("CannonBlast"), 1);

    // A second ball through targets already hit changes nothing.
    canon->Firing();
    test.seconds(1);
    EXPECT_EQ(bar().currCount, 2);
    EXPECT_EQ(count("CannonBlast"), 1);
    // The blast goes 5 s after it came.
    test.seconds(3.5);
    EXPECT_EQ(count("CannonBlast"), 0);
}

TEST_F(CannonTest, ABallLeavesAlongTheMuzzleAtAHundredOverItsMass) {
    canon->Firing();
    GameObject* ball = engine.world().findByPath("/CannonBall");
    ASSERT_NE(ball, nullptr);
    test.frames(1);
    auto& body = *ball->getComponent<Rigidbody>();
    EXPECT_NEAR(glm::dot(body.velocity(), canon->bulletPos->transform().forward()), 100 / body.mass, 0.5f);
}

TEST_F(CannonTest, ABreakWallSlidesAlongItsOwnRightAxisAUnitASecond) {
    GameObject& wall = engine.world().spawn("Wall");
    wall.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    wall.addComponent<BreakWall>();
    test.seconds(2);
    glm::vec3 moved = wall.transform().position();
    EXPECT_NEAR(glm::dot(moved, wall.transform().rotation() * glm::vec3(1, 0, 0)), 2, 0.05f);
    EXPECT_NEAR(glm::length(moved), 2, 0.05f);
}

TEST_F(CannonTest, TwoBallsThroughOneTargetInOneStepCountItOnce) {
    lineUp({4});
    canon->Firing();
    canon->Firing();
    test.seconds(1);
    EXPECT_EQ(bar().currCount, 1);
    EXPECT_EQ(count("CannonBlast"), 1);
}

TEST_F(CannonTest, BallsFromHeldDownFiringLeaveTheWorld) {
    size_t before = engine.world().objectCount();
    // Ten presses a frame: all hundred are in the air before the first comes down.
    for (int i = 0; i < 100; ++i) {
        canon->Firing();
        if (i % 10 == 9) test.frames(1);
    }
    EXPECT_EQ(count("CannonBall"), 100) << "every press fires one ball";
    test.seconds(9);
    EXPECT_EQ(count("CannonBall"), 0);
    EXPECT_LE(engine.world().objectCount(), before);
}

TEST_F(CannonTest, AHitCompletesTheTaskFromEightyPercentOn) {
    bwtest::shareAfterNext(bar(), 79.9);
    lineUp({1});
    canon->Firing();
    test.seconds(1);
    EXPECT_EQ(bar().currCount, 799);
    EXPECT_FALSE(bar().calonce);
    bwtest::shareAfterNext(bar(), 80);
    lineUp({2}, 18);
    canon->Firing();
    test.seconds(1);
    EXPECT_EQ(enemy(2).tag(), "Untagged");
    EXPECT_TRUE(bar().calonce);
}

// Five of six down is a win: the sixth gives up and falls while the cannon is still in the picture,
// the bar reads full, and the credits come as before, 2 s after the winning hit.
TEST_F(CannonTest, OnceTheTaskIsDoneTheEnemiesStillStandingFall) {
    lineUp({1, 2, 3, 4, 5}, 14);
    canon->Firing();
    test.seconds(1);
    ASSERT_TRUE(bar().calonce);
    EXPECT_EQ(enemy(6).tag(), "Untagged");
    EXPECT_TRUE(enemy(6).getComponent<Enemy>()->anim->GetBool("death"));
    EXPECT_FALSE(enemy(6).child(0)->activeInHierarchy()) << "its arrow";
    EXPECT_EQ(bar().currCount, 6);
    EXPECT_FALSE(bar().kolviCredits->activeInHierarchy());
    test.seconds(3);
    EXPECT_EQ(bar().progressCount->text, "100%");
    EXPECT_TRUE(bar().kolviCredits->activeInHierarchy());
    EXPECT_TRUE(canon->gameObject().activeInHierarchy());
}

TEST_F(CannonTest, EightyPercentOfTheTargetsRollTheCreditsInsteadOfTheLevelCompletePanel) {
    engine.store().setInt("levelUnlock", 10);
    lineUp({1, 2, 3, 4, 5, 6}, 14);
    canon->Firing();
    test.seconds(1);
    EXPECT_EQ(bar().currCount, 6);
    EXPECT_LE(bar().percentage, 100.0f);
    test.seconds(4);
    EXPECT_TRUE(bar().kolviCredits->activeInHierarchy());
    EXPECT_FALSE(engine.world().findByPath("/Canvas/pnLevelComplete")->activeInHierarchy());
    EXPECT_EQ(engine.store().getInt("levelUnlock", 0), 10);
}

} // namespace
} // namespace bw
