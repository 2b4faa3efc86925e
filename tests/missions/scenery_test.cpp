/*
 * Exercises small scenery behaviours: blinking and pulsing, rising, a turning rotor, scrolling
 * textures and a marker flag. Objects are built in a headless engine, activated once configured,
 * and sampled after stepping simulated time. Sample times mostly fall midway between expected
 * changes, so a frame of drift does not alter the result.
 */
#include "clock/clock.h"
#include "missions/scenery.h"
#include "support.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

class SceneryTest : public ::testing::Test {
protected:
    // The object is returned before activation, so a test can add and configure components first;
    // the caller must activate it.
    GameObject& object(const char* name, const char* material = "wood") {
        GameObject& o = engine.world().create(name, nullptr, test.scene);
        o.addComponent<MeshRenderer>().material.name = material;
        return o;
    }
    bwtest::TestEngine test;
    // Members are initialised in declaration order, so this reference has to come after the engine
    // owner it binds to.
    Engine& engine = test.engine;
};

// The blink keeps its 0.2 s rhythm of looks while the pulse works the same scale, and its first
// step goes to (1, 1, 1) before the object's own scale is known.
TEST_F(SceneryTest, BlinkSwapsLooksEveryFifthOfASecondBesideThePulse) {
    GameObject& o = object("Blinker");
    // A scale of 2 makes the first step visible: the object shrinks to 1 by 0.2 s and then grows
    // back towards 2.
    o.transform().setLocalScale(glm::vec3(2));
    auto& a = o.addComponent<AnimatObjects>();
    a.mat1.name = "highlight";
    a.mat2.name = "marker";
    engine.world().activate(o);
    auto& r = *o.getComponent<MeshRenderer>();

    test.seconds(0.1);
    EXPECT_EQ(r.material.name, "wood") << "its own look for the first 0.2 s";
    EXPECT_LT(o.transform().localScale().x, 2.0f) << "shrinking towards (1, 1, 1)";
    test.seconds(0.1);
    EXPECT_NEAR(o.transform().localScale().x, 1.0f, 1e-4f);
    // This reaches 0.3 s, the middle of the second look, which runs from 0.2 to 0.4 s. The later
    // samples at 0.5 and 0.7 s also sit mid-look.
    test.seconds(0.1);
    EXPECT_EQ(r.material.name, "marker");
    EXPECT_GT(o.transform().localScale().x, 1.0f) << "back towards its own scale";
    test.seconds(0.2);
    EXPECT_EQ(r.material.name, "highlight");
    test.seconds(0.2);
    EXPECT_EQ(r.material.name, "marker");

    // With the pulse as well the rhythm of looks holds.
    GameObject& both = object("Both");
    auto& b = both.addComponent<AnimatObjects>();
    b.mat1.name = "highlight";
    b.mat2.name = "marker";
    b.animatPointingArea = true;
    engine.world().activate(both);
    auto& rb = *both.getComponent<MeshRenderer>();
    // Samples fall at 0.1, 0.3, 0.5, 0.7 and 0.9 s. The object's own look appears once, then mat2
    // and mat1 alternate.
    const char* expected[] = {"wood", "marker", "highlight", "marker", "highlight"};
    test.seconds(0.1);
    for (const char* look : expected) {
        EXPECT_EQ(rb.material.name, look);
        // This object's own scale is 1, so the blink's scaling has nothing to change and the dip
        // towards 0.8 comes from the pulse.
        float s = both.transform().localScale().x;
        EXPECT_TRUE(s >= 0.8f - 1e-4f && s <= 1.0f + 1e-4f) << s;
        test.seconds(0.2);
    }

    // Clearing the flag ends the cycle showing mat1.
    b.blinking = false;
    test.seconds(1);
    EXPECT_EQ(rb.material.name, "highlight");
}

TEST_F(SceneryTest, RiseClimbsFromWhereItWasPlacedOnceThenAlwaysFromZero) {
    GameObject& o = object("Riser");
    o.transform().setLocalPosition({0, 3, 0});
    auto& a = o.addComponent<AnimatObjects>();
    // Blinking is on unless switched off, as the blink test relies on, so it is cleared to leave
    // the rise alone.
    a.blinking = false;
    a.animatUpDown = true;
    a.upDownValue = 0.5f;
    engine.world().activate(o);
    // The first climb runs from the placed height of 3 to 0.5, so it actually descends and is
    // still above 0.5 here.
    test.seconds(0.75);
    EXPECT_GT(o.transform().localPosition().y, 0.5f) << "coming down from 3";
    test.seconds(0.8);
    // Past the climb: it jumped to 0 and climbs again.
    float y = o.transform().localPosition().y;
    EXPECT_GE(y, 0.0f);
    EXPECT_LT(y, 0.2f);
    test.seconds(0.7);
    EXPECT_GT(o.transform().localPosition().y, y);
    EXPECT_LE(o.transform().localPosition().y, 0.5f + 1e-4f);
}

TEST_F(SceneryTest, WindmillTurnsOnGameTimeAndStopsWhilePaused) {
    GameObject& rotor = engine.world().spawn("Rotor");
    rotor.addComponent<WindMill>();
    test.seconds(1);
    // 50 degrees backwards about local X: the angle between the rotor's up and world up.
    glm::vec3 up = rotor.transform().up();
    // The up vector's Y is the cosine of the tilt, about 0.643 for 50 degrees. The arccosine loses
    // the direction, so the sign of Z is checked separately.
    EXPECT_NEAR(glm::degrees(std::acos(up.y)), 50.0f, 1.0f);
    EXPECT_LT(up.z, 0.0f) << "a negative turn about +X tips up towards -Z";
    Time::setTimeScale(0);
    test.seconds(1);
    EXPECT_NEAR(rotor.transform().up().y, up.y, 1e-6f);
    // The time scale is static state shared with other tests in the process, so it has to be
    // restored.
    Time::setTimeScale(1);
}

TEST_F(SceneryTest, ScrollingTextureMovesOnlyItsOwnRendererOneRepeatEveryTwoSeconds) {
    GameObject& river = object("River", "water");
    river.addComponent<MoveOffset>().left = true;
    engine.world().activate(river);
    GameObject& pond = object("Pond", "water");
    engine.world().activate(pond);
    GameObject& road = object("Road", "road");
    road.addComponent<MoveOffset>();
    engine.world().activate(road);

    test.seconds(1);
    // The expected offset follows the absolute game clock and not the time since activation: at
    // clock time 1 it is 0.5, half a repeat.
    double t = Time::time() * 0.5;
    auto& r = *river.getComponent<MeshRenderer>();
    // With left set the texture scrolls along Y and X stays at zero; the road, without it, scrolls
    // along X.
    EXPECT_NEAR(r.textureOffset().x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.textureOffset().y, t, 1e-4);
    EXPECT_NEAR(road.getComponent<MeshRenderer>()->textureOffset().x, t, 1e-4);
    EXPECT_TRUE(r.hasOwnMaterial());
    auto& shared = *pond.getComponent<MeshRenderer>();
    EXPECT_FALSE(shared.hasOwnMaterial());
    EXPECT_EQ(shared.textureOffset(), glm::vec2(0)) << "the pond shares the material and stays still";

    // Without a renderer: one content error, then nothing more.
    GameObject& bare = engine.world().spawn("Bare");
    bare.addComponent<MoveOffset>();
    test.frames(30);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: MoveOffset"), 1);
}

TEST_F(SceneryTest, PonitStartsUnassigned) {
    GameObject& o = engine.world().create("Point", nullptr, test.scene);
    // The flag is set before activation, so finding it false a frame later shows that starting the
    // component clears it.
    o.addComponent<Ponit>().Assigned = true;
    engine.world().activate(o);
    test.frames(1);
    EXPECT_FALSE(o.getComponent<Ponit>()->Assigned);
}

} // namespace
} // namespace bw
