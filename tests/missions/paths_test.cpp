#include "anim/animator.h"
#include "app/log.h"
#include "character/character_controller.h"
#include "clock/clock.h"
#include "missions/paths.h"
#include "support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bw {
namespace {

class PathsTest : public ::testing::Test {
protected:
    /// A path through `points`, and a follower at `start` on it (live).
    FollowWayPoints& follower(const std::vector<glm::vec3>& points, glm::vec3 start, float speed) {
        World& w = engine.world();
        GameObject& path = w.create("Path", nullptr, test.scene);
        auto& wp = path.addComponent<WayPoints>();
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject& p = w.create("P" + std::to_string(i), &path, test.scene);
            p.transform().setLocalPosition(points[i]);
        }
        wp.rebuild();
        w.activate(path);
        GameObject& cart = w.create("Cart", nullptr, test.scene);
        cart.transform().setLocalPosition(start);
        auto& f = cart.addComponent<FollowWayPoints>();
        f.pathToFollow = &wp;
        f.speed = speed;
        w.activate(cart);
        return f;
    }
    bwtest::TestEngine test;
    Engine& engine = test.engine;
};

TEST_F(PathsTest, FollowsWaypointsInOrderAndStartsOverAfterTheLast) {
    FollowWayPoints& f = follower({{0, 0, 10}, {10, 0, 10}, {10, 0, 0}}, {0, 0, 0}, 10);
    Transform& t = f.transform();
    std::vector<int> seen{f.currentWayPointID};
    for (int i = 0; i < 60 * 5; ++i) {
        test.frames(1);
        if (f.currentWayPointID != seen.back()) seen.push_back(f.currentWayPointID);
    }
    // 0 -> 1 -> 2 -> 0 (the loop) and on again.
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ((std::vector<int>(seen.begin(), seen.begin() + 5)), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_TRUE(std::isfinite(t.position().x));
    // It turns towards where it goes: heading for waypoint 1 along +X, its forward leans to +X.
    FollowWayPoints& g = follower({{10, 0, 0}}, {0, 0, 0}, 2);
    test.seconds(1);
    EXPECT_GT(g.transform().forward().x, 0.9f);
}

TEST_F(PathsTest, TheReachTestUsesTheDistanceBeforeTheMove) {
    // One unit a frame towards a waypoint 2.8 away: the second frame ends 0.8 from it, inside the
    // reach distance of 1, but the distance measured before that move was 1.8, so the switch waits a
    // frame.
    FollowWayPoints& f = follower({{0, 0, 2.8f}, {0, 0, 20}}, {0, 0, 0}, 60);
    test.frames(2);
    EXPECT_NEAR(f.transform().position().z, 2.0f, 1e-4f);
    EXPECT_EQ(f.currentWayPointID, 0);
    test.frames(1);
    EXPECT_NEAR(f.transform().position().z, 2.8f, 1e-4f) << "never past the waypoint";
    EXPECT_EQ(f.currentWayPointID, 1);
}

TEST_F(PathsTest, ZeroSpeedOnlyTurnsAndCoincidingWaypointsDoNotStall) {
    FollowWayPoints& still = follower({{10, 0, 0}}, {0, 0, 0}, 0);
    test.seconds(1);
    EXPECT_EQ(still.transform().position(), glm::vec3(0));
    EXPECT_GT(still.transform().forward().x, 0.9f);

    FollowWayPoints& f = follower({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 5}}, {0, 0, 0}, 5);
    float furthest = 0;
    for (int i = 0; i < 90; ++i) {
        test.frames(1);
        furthest = std::max(furthest, f.transform().position().z);
    }
    // The legs of no length take a frame each; then it heads for (0, 0, 5) and turns back within
    // the reach distance of it.
    EXPECT_GT(furthest, 4.0f);
    glm::quat q = f.transform().rotation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
}

TEST_F(PathsTest, BadFollowersAreReportedOnceAndStandStill) {
    FollowWayPoints& empty = follower({}, {1, 2, 3}, 5);
    FollowWayPoints& nan = follower({{0, 0, 9}}, {0, 0, 0}, std::nanf(""));
    test.seconds(0.5);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: FollowWayPoints.pathToFollow on /Cart"), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: FollowWayPoints.speed on /Cart"), 1);
    EXPECT_EQ(empty.transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(nan.transform().position(), glm::vec3(0));
}

TEST_F(PathsTest, ArrowPointsAtTheTargetAsItMovesAndWheelsSpinPerFrame) {
    World& w = engine.world();
    GameObject& target = w.spawn("Goal");
    target.setTag("Target");
    target.transform().setLocalPosition({0, 0, 10});
    GameObject& arrow = w.create("Arrow", nullptr, test.scene);
    GameObject& tip = w.create("Tip", &arrow, test.scene);
    tip.setActive(false);
    arrow.addComponent<DirectionalArrwo>();
    w.activate(arrow);
    test.frames(1);
    EXPECT_TRUE(tip.activeSelf());
    EXPECT_NEAR(arrow.transform().forward().z, 1.0f, 1e-4f);
    target.transform().setLocalPosition({-10, 0, 0});
    test.frames(1);
    EXPECT_NEAR(arrow.transform().forward().x, -1.0f, 1e-4f);

    GameObject& wheel = w.spawn("Wheel");
    auto& m = wheel.addComponent<WheelMover>();
    m.X = true;
    m.direction = -1;
    Time::setTimeScale(0);
    test.frames(9); // 90 degrees backwards about X, paused or not
    Time::setTimeScale(1);
    EXPECT_NEAR(wheel.transform().up().z, -1.0f, 1e-3f);
}

// Within its range a follower turns towards its target by ten times the step: a fifth of the way
// in one physics step of 0.02 s.
TEST_F(PathsTest, AFollowerTurnsAFifthOfTheWayToItsTargetEachPhysicsStep) {
    World& w = engine.world();
    GameObject& target = w.spawn("Target");
    target.transform().setLocalPosition({10, 0, 0});
    GameObject& man = w.create("Helper", nullptr, test.scene);
    man.addComponent<CharacterController>();
    man.addComponent<ClipPlayer>().clips = {"Idle", "Walk"};
    auto& f = man.addComponent<PlayerFollower>();
    f.maxForwardSpeed = 0; // turns on the spot
    f.gravity = 0;
    f.Idle.name = "Idle";
    f.Walk.name = "Walk";
    f.targetPlayer = ObjRef(&target);
    w.activate(man);
    test.frames(1);
    glm::vec3 before = man.transform().forward();
    engine.frame(Time::fixedDeltaTime());
    glm::vec3 after = man.transform().forward();
    float turned = glm::degrees(std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f)));
    float left = glm::degrees(std::acos(std::clamp(after.x, -1.0f, 1.0f)));
    EXPECT_NEAR(turned, (turned + left) / 5, 0.5f) << "turned " << turned << ", " << left << " to go";
}

// A follower walks to its target, stops once within 3 units and never follows again; beyond its
// range it stands.
TEST_F(PathsTest, AFollowerComesCloseOnceAndThenOnlyStands) {
    World& w = engine.world();
    GameObject& ground = w.create("Ground", nullptr, test.scene);
    ground.transform().setLocalPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {200, 1, 200};
    w.activate(ground);
    GameObject& cart = w.spawn("Cart");
    cart.transform().setLocalPosition({0, 0, 12});
    GameObject& man = w.create("Helper", nullptr, test.scene);
    man.transform().setLocalPosition({0, 1.1f, 0});
    man.addComponent<CharacterController>();
    man.addComponent<Animator>();
    man.addComponent<ClipPlayer>().clips = {"Idle", "Walk"};
    auto& f = man.addComponent<PlayerFollower>();
    f.maxForwardSpeed = 0.4f; // 4 units a second
    f.Idle.name = "Idle";
    f.Walk.name = "Walk";
    f.targetPlayer = ObjRef(&cart);
    w.activate(man);
    test.seconds(0.5);
    EXPECT_TRUE(man.getComponent<Animator>()->GetBool("walk"));
    test.seconds(4);
    float d = glm::distance(man.transform().position(), cart.transform().position());
    EXPECT_LE(d, 3.2f);
    EXPECT_GT(d, 2.0f) << "it stops at 3 units, not on top of the cart";
    EXPECT_TRUE(man.getComponent<Animator>()->GetBool("idle"));
    EXPECT_GE(bwtest::logCount("InSide Outer IF"), 1);

    cart.transform().setLocalPosition({0, 0, 30});
    glm::vec3 at = man.transform().position();
    test.seconds(2);
    EXPECT_LT(glm::distance(man.transform().position(), at), 0.05f) << "once near, it never follows again";
}

} // namespace
} // namespace bw
