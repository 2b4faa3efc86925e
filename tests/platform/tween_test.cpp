/*
 * Tests tweens by starting them on objects in a test engine, stepping time and comparing the
 * property reached with values worked out by hand or by penner(). Besides the curves, they cover
 * when a tween reads its start value, which clock it follows, and how it ends: by completing, by
 * being killed, or because its target or the component that started it has gone. Callbacks capture
 * local variables by reference, so the tests use those to see whether a tween is still speaking.
 * Tweens that finish or lose their target or owner must also leave the engine's count at 0.
 */
#include "support.h"

#include "tween/tweens.h"
#include "ui/ui.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace bw;

namespace {
// Penner's equations, written out independently of the engine's table.
double penner(Ease e, double t) {
    // t is the share of the duration gone, 0 to 1, and the result is the share of the way covered.
    // OutQuad at 0.5, for example, gives -0.5 * -1.5 = 0.75.
    switch (e) {
    case Ease::Linear:
        return t;
    case Ease::OutQuad:
        return -1 * t * (t - 2);
    case Ease::OutExpo:
        // The end needs its own case, since the formula gives 1 - 2^-10, about 0.99902, at t = 1.
        return t == 1 ? 1 : -std::pow(2, -10 * t) + 1;
    case Ease::OutBounce:
        // Four parabolas join at about 0.364, 0.727 and 0.909. At t = 0.5 the second gives 0.0156
        // + 0.75 = 0.7656, and at t = 1 the last gives 0.0156 + 0.9844 = 1.
        if (t < 1 / 2.75) return 7.5625 * t * t;
        if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + .75;
        if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + .9375;
        return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + .984375;
    }
    return 0;
}
} // namespace

TEST(Tweens, EasesMatchPennersEquations) {
    for (Ease e : {Ease::Linear, Ease::OutQuad, Ease::OutExpo, Ease::OutBounce}) {
        for (double t : {0.0, 0.25, 0.5, 1.0}) {
            EXPECT_NEAR(applyEase(e, float(t)), penner(e, t), 1e-6) << "ease " << int(e) << " at " << t;
        }
    }
    EXPECT_EQ(applyEase(Ease::OutExpo, 1.0f), 1.0f) << "OutExpo ends on 1, not 0.999";
}

TEST(Tweens, MoveAlongTheCurveAndEndExactlyOnTheTarget) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    int updates = 0, completions = 0;
    t.engine.tweens().localMoveY(o, 10, 1.0).ease(Ease::Linear).onUpdate([&] { ++updates; }).onComplete([&] {
        ++completions;
    });
    t.seconds(0.5);
    EXPECT_NEAR(o.transform().localPosition().y, 5, 0.01);
    t.seconds(0.6);
    // Compared exactly, because the last step must write the target itself and not a rounded point
    // on the curve. The 1.1 s run past the end, yet onUpdate counts only the 60 frames in which
    // the tween moved.
    EXPECT_EQ(o.transform().localPosition().y, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 60);
    EXPECT_EQ(t.engine.tweens().count(), 0u);
}

TEST(Tweens, DefaultEaseIsOutQuadAndDelayReadsTheStartLate) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    t.engine.tweens().localMoveX(o, 4, 1.0).delay(0.5);
    t.seconds(0.25);
    o.transform().setLocalPosition({2, 0, 0}); // moved during the delay: the tween starts from here
    // A quarter second finishes the delay and the other half second is half the tween, where
    // OutQuad has covered 0.75: 2 + 2 * 0.75 = 3.5. A start read at creation would give 4 * 0.75 =
    // 3 and fail.
    t.seconds(0.25 + 0.5);
    EXPECT_NEAR(o.transform().localPosition().x, 2 + 2 * penner(Ease::OutQuad, 0.5), 0.02);
}

TEST(Tweens, RealTimeTweensRunWhilePaused) {
    bwtest::TestEngine t;
    GameObject& a = t.engine.world().spawn("a");
    GameObject& b = t.engine.world().spawn("b");
    t.engine.clock().setTimeScale(0);
    t.engine.tweens().localMoveY(a, 1, 1.0).realTime();
    t.engine.tweens().localMoveY(b, 1, 1.0);
    t.seconds(1.1);
    EXPECT_EQ(a.transform().localPosition().y, 1.0f);
    EXPECT_EQ(b.transform().localPosition().y, 0.0f);
}

TEST(Tweens, EndQuietlyWhenTheTargetGoes) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    bool called = false;
    t.engine.tweens().scale(o, 2, 1.0).onComplete([&] { called = true; }).onUpdate([&] { called = true; });
    t.engine.world().destroy(o);
    t.frames(1); // the object lives to the end of this frame
    // Updates in the frame of the destruction are allowed, so the flag is cleared and only later
    // calls count. The 1.5 s then run past the tween's natural end, where onComplete would have
    // come.
    called = false;
    t.seconds(1.5);
    EXPECT_FALSE(called);
    EXPECT_EQ(t.engine.tweens().count(), 0u);
}

TEST(Tweens, EndQuietlyWhenTheComponentThatStartedThemGoes) {
    bwtest::TestEngine t;
    bwtest::Probe* owner = nullptr;
    t.probe("owner", nullptr, &owner);
    GameObject& o = t.engine.world().spawn("o");
    bool called = false;
    // dispatch runs the lambda on behalf of owner, which ties the tween to that component although
    // it moves another object.
    t.engine.world().dispatch(
        owner, [&] { t.engine.tweens().localMoveX(o, 10, 1.0).onComplete([&] { called = true; }); });
    t.frames(6);
    float reached = o.transform().localPosition().x;
    EXPECT_GT(reached, 0.0f);
    t.engine.world().destroy(*owner);
    t.frames(1);
    t.seconds(1.5);
    EXPECT_FALSE(called);
    // The target still exists and the full second has passed, so a value short of 10 means the
    // tween stopped with its owner.
    EXPECT_LT(o.transform().localPosition().x, 10.0f);
    EXPECT_EQ(t.engine.tweens().count(), 0u);
}

TEST(Tweens, ACallbackThatMakesManyObjectsLeavesTheOtherTweensOnCourse) {
    // Making objects grows the transform store; tweens after the callback in the same update must
    // still reach their own objects.
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& first = w.spawn("first");
    std::vector<GameObject*> later;
    for (int i = 0; i < 8; ++i)
        later.push_back(&w.spawn("later"));
    // The delay gives the other tweens about six frames of movement before the 5000 objects appear
    // in the middle of an update.
    t.engine.tweens().localMoveY(first, 1, 0.01).delay(0.1).onComplete([&] {
        for (int i = 0; i < 5000; ++i)
            w.spawn("made");
    });
    for (GameObject* o : later)
        t.engine.tweens().localMoveY(*o, 2, 0.5).ease(Ease::Linear);
    // Half of the 0.5 s linear tweens to 2 puts each object near 1.
    t.seconds(0.25);
    for (GameObject* o : later)
        EXPECT_NEAR(o->transform().localPosition().y, 1, 0.05);
    t.seconds(0.5);
    for (GameObject* o : later)
        EXPECT_EQ(o->transform().localPosition().y, 2.0f);
}

TEST(Tweens, PropertiesReachTheirTargets) {
    bwtest::TestEngine t;
    GameObject& parent = t.engine.world().spawn("parent");
    parent.transform().setLocalPosition({1, 0, 0});
    GameObject& o = t.engine.world().spawn("o", &parent);
    auto& rect = o.addComponent<RectTransform>();
    auto& img = o.addComponent<Image>();
    img.fillAmount = 0;
    auto& tw = t.engine.tweens();
    // move works in world space: under a parent at x = 1 the local x has to end at 4 for the world
    // position to reach 5.
    tw.move(o, {5, 5, 5}, 0.5);
    tw.rotate(o, {0, 0, -90}, 0.5);
    tw.fill(o, 0.75f, 0.5);
    t.seconds(0.6);
    EXPECT_NEAR(o.transform().position().x, 5, 1e-4);
    // -90 and 270 are the same angle, so the difference is taken modulo 360 before it is compared.
    EXPECT_NEAR(std::remainder(o.transform().eulerAngles().z - 270, 360.0), 0, 1e-3);
    EXPECT_FLOAT_EQ(img.fillAmount, 0.75f);
    // Started only after move has finished, since both would write the object's position.
    tw.anchored(o, {30, 40}, 0.2);
    t.seconds(0.3);
    EXPECT_NEAR(rect.anchoredPosition().x, 30, 1e-4);
    EXPECT_NEAR(rect.anchoredPosition().y, 40, 1e-4);
    // moveBy adds to the place where the object stands, so that place has to be read before the
    // tween starts.
    float z = o.transform().localPosition().z;
    tw.moveBy(o, {0, 0, 2}, 0.2);
    t.seconds(0.3);
    EXPECT_NEAR(o.transform().localPosition().z, z + 2, 1e-4);
}

TEST(Tweens, RotationTakesTheShortestWay) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    o.transform().setEulerAngles({0, 350, 0});
    // From 350 to 10 is 20 degrees forwards or 340 back. Halfway along the short way is 360, which
    // std::remainder brings to 0; the long way would show 180.
    t.engine.tweens().rotate(o, {0, 10, 0}, 1.0).ease(Ease::Linear);
    t.seconds(0.5);
    EXPECT_NEAR(std::remainder(o.transform().eulerAngles().y, 360.0), 0, 0.5)
        << "through 0, not back through 180";
}

TEST(Tweens, AFillTweenOnAnObjectWithoutAnImageIsAContentError) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    // The missing component is reported by the call itself, before any frame runs.
    EXPECT_THROW(t.engine.tweens().fill(o, 1, 1), ContentError);
}

// A game-time tween frozen by a pause writes nothing, so a real-time tween on the same property
// (the briefing card lifted while paused) gets to its end; after the pause the frozen one goes on.
TEST(Tweens, AFrozenTweenLeavesThePropertyToARunningOne) {
    bwtest::TestEngine t;
    GameObject& card = t.engine.world().spawn("card");
    int frozenUpdates = 0;
    t.engine.tweens().localMoveY(card, 297, 1.0).ease(Ease::Linear).onUpdate([&] { ++frozenUpdates; });
    t.seconds(0.5);
    float dropped = card.transform().localPosition().y;
    // Half of 297 is 148.5, and the tolerance of 3 is less than the 4.95 units the card moves per
    // frame.
    EXPECT_NEAR(dropped, 148.5, 3);
    t.engine.clock().setTimeScale(0);
    int updatesBefore = frozenUpdates;
    t.engine.tweens().localMoveY(card, 1102, 1.0).ease(Ease::Linear).realTime();
    t.seconds(0.5);
    // The lift starts from where the drop froze, so halfway it stands near 148.5 + 953.5 * 0.5,
    // about 625.
    EXPECT_NEAR(card.transform().localPosition().y, dropped + (1102 - dropped) * 0.5, 3);
    t.seconds(0.6);
    EXPECT_EQ(card.transform().localPosition().y, 1102.0f);
    EXPECT_EQ(frozenUpdates, updatesBefore) << "a frozen tween calls no update either";
    t.seconds(2);
    EXPECT_EQ(card.transform().localPosition().y, 1102.0f);

    t.engine.clock().setTimeScale(1);
    // The frozen tween had about 0.5 s left, so 0.6 s takes it to its end.
    t.seconds(0.6);
    EXPECT_EQ(card.transform().localPosition().y, 297.0f) << "after the pause the drop runs to its end";
}

TEST(Tweens, ATweenWhoseTargetWentLeavesTheObjectInItsSlotAlone) {
    // The freed object's slot (and its place in the transform store) goes to the next object made.
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& o = w.spawn("o");
    const ObjectId gone = o.id();
    t.engine.tweens().localMoveY(o, 10, 1.0);
    t.frames(3);
    w.destroy(o);
    // A destroyed object lives to the end of its frame, so its slot can be taken again only after
    // this step.
    t.frames(1);
    GameObject& heir = w.spawn("heir");
    ASSERT_EQ(heir.id().index, gone.index) << "the test needs the freed slot taken again";
    t.seconds(0.5);
    EXPECT_EQ(heir.transform().localPosition().y, 0.0f);
    // The tween had most of its second left, so a count of 0 means it was dropped rather than
    // completed.
    EXPECT_EQ(t.engine.tweens().count(), 0u);
}

TEST(Tweens, AnOwnerRemovedByAnEarlierCallbackStopsItsTweenInTheSameUpdate) {
    bwtest::TestEngine t;
    bwtest::Probe* owner = nullptr;
    t.probe("owner", nullptr, &owner);
    World& w = t.engine.world();
    GameObject& first = w.spawn("first");
    GameObject& second = w.spawn("second");
    // Created before the owner's tween, so that its callback removes the owner before the second
    // tween's turn in that update.
    t.engine.tweens().localMoveY(first, 1, 0.1).onComplete([&] { w.destroy(*owner); });
    w.dispatch(owner, [&] { t.engine.tweens().localMoveY(second, 10, 10.0).ease(Ease::Linear); });
    t.frames(3);
    const float before = second.transform().localPosition().y;
    EXPECT_GT(before, 0.0f);
    t.seconds(0.2); // the first tween ends during this, and with it the second one's owner
    const float after = second.transform().localPosition().y;
    // At 1 unit per second, a tween still alive would move second by another 0.5 here.
    t.seconds(0.5);
    EXPECT_EQ(second.transform().localPosition().y, after);
    EXPECT_LT(after, 0.3f); // a quarter of a second of its ten
    EXPECT_EQ(t.engine.tweens().count(), 0u);
}

// A killed tween stops where it stands, says nothing more, and leaves the property to a newer one;
// killing it again, or one not yet started, is harmless.
TEST(Tweens, AKilledTweenStopsWhereItStandsWithoutItsCallbacks) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("o");
    Tweens& tw = t.engine.tweens();
    bool completed = false;
    uint64_t first = tw.localMoveX(o, 100, 1.0).ease(Ease::Linear).onComplete([&] { completed = true; }).id();
    t.seconds(0.5);
    tw.kill(first);
    float x = o.transform().localPosition().x;
    // Left running, the tween would have reached 100 and completed within this second.
    t.seconds(1.0);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, x);
    EXPECT_FALSE(completed);
    tw.kill(first);

    uint64_t waiting = tw.localMoveX(o, 300, 0.2).delay(5).id();
    tw.localMoveX(o, -50, 0.5);
    tw.kill(waiting);
    // Runs past 5.2 s, when the waiting tween would have taken x to 300 had the kill not reached
    // it during its delay.
    t.seconds(6.0);
    EXPECT_NEAR(o.transform().localPosition().x, -50, 1e-4);
}
