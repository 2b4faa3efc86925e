/*
 * Tests how animation parameters and clips move the parts of a figure. Most cases build a small
 * tree of named parts, raise a motion or play a clip, let engine time pass and then read the
 * parts' rotations or the active motion. Parameters go straight to the Animator, while a
 * ClipPlayer may turn a part itself, fade an image or drive the Animator beside it. The expected
 * angles and fade times rest on clip data in assets.json.
 */
#include "anim/animator.h"
#include "support.h"
#include "ui/ui.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace bw {
namespace {

constexpr double kFrame = 1.0 / 60;

// The turn of a part about its own X axis, in degrees, when its rest pose is no rotation.
float pitch(GameObject& o) {
    // A turn by t about X has x = sin(t/2) and w = cos(t/2), so the half angle from atan2 is
    // doubled: at 90 degrees both are about 0.707, atan2 gives 45 degrees and the result is 90.
    glm::quat q = o.transform().localRotation();
    return float(2 * std::atan2(double(q.x), double(q.w)) * 180 / 3.14159265358979);
}

class AnimatorTest : public ::testing::Test {
protected:
    // A figure with the humanoid part names; every part starts with no rotation.
    GameObject& figure() {
        // The limbs and the head hang below Body, so moving or tipping Body carries them along,
        // while their local rotations, which `pitch` reads, stay their own.
        World& w = engine.world();
        GameObject& root = w.spawn("Figure");
        GameObject& body = w.spawn("Body", &root);
        for (const char* n : {"Head", "ArmL", "ArmR", "LegL", "LegR"})
            w.spawn(n, &body);
        root.addComponent<Animator>();
        return root;
    }
    GameObject& part(GameObject& root, const char* name) { return *root.findDescendant(name); }

    bwtest::TestEngine test;
    // Declared after `test` because members are initialised in order of declaration and this
    // refers into it.
    Engine& engine = test.engine;
};

TEST_F(AnimatorTest, WalkSwingsArmsInOppositePhaseAndReturnsToRest) {
    GameObject& man = figure();
    auto& anim = *man.getComponent<Animator>();
    GameObject &armL = part(man, "ArmL"), &armR = part(man, "ArmR"), &body = part(man, "Body");

    test.seconds(0.5);
    EXPECT_FLOAT_EQ(pitch(armL), 0) << "no parameter set: the parts keep their rest pose";

    anim.SetBool("walk", true);
    float widest = 0;
    // 90 frames are 1.5 s. The mirror check runs on each of them, but two arms hanging still would
    // pass it too; `widest` proves that they really swing.
    for (int i = 0; i < 90; ++i) {
        engine.frame(kFrame);
        EXPECT_NEAR(pitch(armL), -pitch(armR), 1e-3f);
        widest = std::max(widest, std::abs(pitch(armL)));
    }
    EXPECT_GT(widest, 15.0f);
    EXPECT_GT(body.transform().localPosition().y, -1e-6f);

    anim.SetBool("walk", false);
    test.seconds(0.5);
    // Compared exactly, so half a second must bring the parts fully back to rest, not just near
    // it. glm's quaternion constructor takes w first, which makes this the identity.
    EXPECT_EQ(armL.transform().localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(armR.transform().localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(body.transform().localPosition(), glm::vec3(0));
    EXPECT_EQ(anim.activeMotion(), "");
}

TEST_F(AnimatorTest, DeathEndsLyingDownAndStaysDown) {
    GameObject& man = figure();
    auto& anim = *man.getComponent<Animator>();
    // Another motion runs first, so the fall has to end flat even when it does not start from the
    // rest pose.
    anim.SetBool("sward", true);
    test.seconds(0.5);
    anim.SetBool("sward", false);
    anim.SetBool("death", true);
    test.seconds(1.5);
    GameObject& body = part(man, "Body");
    glm::vec3 up = body.transform().up();
    EXPECT_NEAR(up.y, 0, 1e-4f) << "the figure lies flat";
    // A quarter turn about X takes the up axis from Y to Z. The absolute value accepts a fall to
    // either side.
    EXPECT_NEAR(std::abs(up.z), 1, 1e-4f);

    anim.SetBool("walk", true); // a dead enemy told to walk again stays down
    test.seconds(1.0);
    EXPECT_NEAR(body.transform().up().y, 0, 1e-4f);
    // The legs hold their rest angle too: the raised "walk" must not show through in the limbs.
    EXPECT_FLOAT_EQ(pitch(part(man, "LegL")), 0);
}

TEST(AnimatorParameters, TheLatestRaisedMotionShows) {
    struct Case {
        std::vector<std::pair<const char*, bool>> sets;
        const char* shown;
    };
    // The order of the calls is what counts. With run on, sward on, run off, "sward" was raised
    // last and stays; with walk on, idle on, idle off, the motion falls back to "walk", which is
    // still raised. Death is the exception: a later "walk" does not replace it.
    const Case cases[] = {
        {{}, ""},
        {{{"walk", true}}, "walk"},
        {{{"walk", true}, {"idle", true}}, "idle"}, // a stopped group stands idle
        {{{"idle", true}, {"walk", true}}, "walk"}, // and walks again when steered
        {{{"run", true}, {"sward", true}, {"run", false}}, "sward"},
        {{{"sward", true}, {"sward", false}, {"idle", true}}, "idle"},
        {{{"walk", true}, {"idle", true}, {"idle", false}}, "walk"},
        {{{"death", true}, {"walk", true}}, "death"},
        {{{"jump", true}}, ""}, // not a motion of any rig
    };
    bwtest::TestEngine test;
    for (const Case& c : cases) {
        // Each case gets an Animator of its own, so parameters set by one case cannot leak into
        // the next.
        auto& anim = test.engine.world().spawn("A").addComponent<Animator>();
        for (auto& [name, on] : c.sets)
            anim.SetBool(name, on);
        EXPECT_EQ(anim.activeMotion(), c.shown) << "case ending in " << c.shown;
    }
}

TEST_F(AnimatorTest, QuadrupedMovesDiagonalLegsTogether) {
    World& w = engine.world();
    GameObject& bull = w.spawn("Bull");
    GameObject& body = w.spawn("Body", &bull);
    for (const char* n : {"LegFL", "LegFR", "LegBL", "LegBR"})
        w.spawn(n, &body);
    auto& anim = bull.addComponent<Animator>();
    // The legs have other names than a humanoid's, so the rig is chosen before the first motion is
    // raised.
    anim.rig = Rig::Quadruped;
    anim.SetBool("walk", true);
    float widest = 0;
    for (int i = 0; i < 60; ++i) {
        engine.frame(kFrame);
        float fl = pitch(part(bull, "LegFL"));
        // The front left leg is the reference: its diagonal partner must match it, and the other
        // pair must show the same angle with the opposite sign.
        EXPECT_NEAR(pitch(part(bull, "LegBR")), fl, 1e-3f);
        EXPECT_NEAR(pitch(part(bull, "LegFR")), -fl, 1e-3f);
        EXPECT_NEAR(pitch(part(bull, "LegBL")), -fl, 1e-3f);
        widest = std::max(widest, std::abs(fl));
    }
    EXPECT_GT(widest, 10.0f);
}

TEST_F(AnimatorTest, StartParametersApplyWhenTheModelIsSwitchedOn) {
    World& w = engine.world();
    GameObject& group = w.spawn("Group");
    // The group is off before the model is added, which leaves time to fill `startParameters`
    // before the Animator becomes active. No frame runs between switching on and the last check,
    // so the parameters must apply during the switch itself.
    group.setActive(false);
    GameObject& man = w.spawn("Man", &group);
    auto& anim = man.addComponent<Animator>();
    anim.startParameters = {"walk"};
    EXPECT_FALSE(anim.GetBool("walk"));
    group.setActive(true);
    EXPECT_TRUE(anim.GetBool("walk"));
}

TEST_F(AnimatorTest, WheelSpinsOnlyWhilePlaying) {
    GameObject& wheel = engine.world().spawn("Wheel");
    auto& clips = wheel.addComponent<ClipPlayer>();
    clips.clips = {"WheelAnim"};
    test.seconds(0.25);
    EXPECT_FLOAT_EQ(pitch(wheel), 0);

    clips.Play("WheelAnim");
    test.seconds(0.25); // 360 degrees a second in assets.json
    // A quarter of a second at 360 degrees a second is 90 degrees.
    EXPECT_NEAR(pitch(wheel), 90, 0.5f);
    clips.Stop("WheelAnim");
    float stopped = pitch(wheel);
    test.seconds(0.25);
    // Stopping leaves the wheel at the angle it had reached; it does not turn back to rest.
    EXPECT_FLOAT_EQ(pitch(wheel), stopped);

    EXPECT_THROW(clips.Play("FadInOutScreen"), ContentError) << "a clip the player does not list";
    EXPECT_FALSE(clips.isPlaying("FadInOutScreen"));
}

TEST_F(AnimatorTest, NothingMovesWhileTheGameIsPaused) {
    GameObject& man = figure();
    man.getComponent<Animator>()->SetBool("walk", true);
    GameObject& wheel = engine.world().spawn("Wheel");
    auto& clips = wheel.addComponent<ClipPlayer>();
    clips.clips = {"WheelAnim"};
    clips.Play("WheelAnim");
    test.seconds(0.3);
    // Taken in mid-motion, so that a frozen pose can be told from one that went back to rest.
    float arm = pitch(part(man, "ArmL")), spin = pitch(wheel);

    engine.clock().setTimeScale(0);
    test.seconds(0.5);
    EXPECT_FLOAT_EQ(pitch(part(man, "ArmL")), arm);
    EXPECT_FLOAT_EQ(pitch(wheel), spin);

    engine.clock().setTimeScale(1);
    test.seconds(0.1);
    // Shows that the time scale held the wheel: at 360 degrees a second, another 0.1 s takes it
    // from about 108 to about 144 degrees.
    EXPECT_NE(pitch(wheel), spin);
}

TEST_F(AnimatorTest, FadeClipRisesAndFallsOnce) {
    GameObject& cover = engine.world().spawn("Cover");
    auto& image = cover.addComponent<Image>();
    auto& clips = cover.addComponent<ClipPlayer>();
    clips.clips = {"FadInOutScreen"}; // 1 s in assets.json
    // The second check comes 1.1 s after the start. A looping clip would by then be 0.1 s into
    // another round instead of finished.
    clips.loop = false;
    clips.Play("FadInOutScreen");
    test.seconds(0.5);
    // Halfway through the clip the cover is at its most opaque.
    EXPECT_NEAR(image.color.a, 1, 0.01f);
    test.seconds(0.6);
    EXPECT_FLOAT_EQ(image.color.a, 0);
    EXPECT_FALSE(clips.isPlaying("FadInOutScreen"));
}

TEST_F(AnimatorTest, IdleAndWalkClipsDriveTheAnimator) {
    GameObject& man = figure();
    auto& anim = *man.getComponent<Animator>();
    auto& clips = man.addComponent<ClipPlayer>();
    clips.clips = {"Idle", "Walk"};
    clips.Play("Walk");
    // No frame runs between `Play` and this check, so the clip must set the Animator's motion at
    // once.
    EXPECT_EQ(anim.activeMotion(), "walk");
    clips.Play("Idle");
    EXPECT_EQ(anim.activeMotion(), "idle");
    EXPECT_FALSE(clips.isPlaying("Walk"));

    GameObject& bare = engine.world().spawn("NoAnimator");
    auto& lone = bare.addComponent<ClipPlayer>();
    lone.clips = {"Walk"};
    // "Walk" needs an Animator on the same object to act on; without one, playing it is a content
    // error even though the player lists the clip.
    EXPECT_THROW(lone.Play("Walk"), ContentError);
}

} // namespace
} // namespace bw
