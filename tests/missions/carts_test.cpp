/*
 * Tests the carts of several levels in two ways. CartSpeedTest builds a bare cart and writes its
 * speed by hand, to see how animations, wheels and sound follow it. The arrival tests load the
 * gameplay scene and usually move the destination onto the cart, so that a real trigger contact
 * sets off the arrival, which shows in the progress bar, tags, camera and panels. The last ones
 * place the cart's Bullet body directly and watch the builder come to it or the cart being put
 * back on its wheels.
 */
#include "missions/gameplay.h"
#include "support.h"

#include "app/log.h"
#include "audio/audio.h"
#include "camera/camera_rig.h"
#include "clock/clock.h"
#include "core/preferences.h"
#include "core/progress_bar.h"
#include "missions/carts.h"
#include "missions/paths.h"
#include "physics/bullet_access.h"
#include "physics/physics.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/ui.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_controls.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

namespace bw {
namespace {

// ---- animations and sound by speed, on a cart whose speed the test sets ------------------------

class CartSpeedTest : public ::testing::Test {
protected:
    /// A cart with its drive switched off, so that the test sets its speed.
    template <class Cart> Cart& cart(GameObject*& animal) {
        // The cart is activated only after its components and its animal are in place, so it
        // starts complete. The animal comes back through `animal`, because the test reads its
        // Animator. The world owns all of it.
        World& w = engine.world();
        GameObject& o = w.create("Cart", nullptr, test.scene);
        // A running drive would work out currentSpeed itself and overwrite the value the test
        // sets.
        o.addComponent<CarController>().setEnabled(false);
        o.addComponent<AudioSource>().clip.name = "hooves";
        animal = &w.create("Animal", &o, test.scene);
        animal->addComponent<Animator>();
        auto& c = o.addComponent<Cart>();
        w.activate(o);
        return c;
    }
    // The test must have set `car` before this. One frame by default, so each call shows the cart
    // exactly one new speed, which the frame-by-frame checks need.
    void speed(float kmh, int frames = 1) {
        car->currentSpeed = kmh;
        test.frames(frames);
    }
    bwtest::TestEngine test;
    // Refers into `test`, so it has to be declared after it.
    Engine& engine = test.engine;
    CarController* car = nullptr;
};

TEST_F(CartSpeedTest, HorseWalksAndCartRumblesAboveOneAndStopsBelowItAndExactlyOneKeepsBoth) {
    GameObject* horse;
    auto& c = cart<HourseCart>(horse);
    c.anim = horse->getComponent<Animator>();
    car = c.gameObject().getComponent<CarController>();
    auto& sound = *c.gameObject().getComponent<AudioSource>();
    struct Step {
        float kmh;
        bool walking;
    };
    // The order matters: 1.0 comes once after walking and once after standing, and must keep the
    // state it finds each time. 1.01 and 0.99 sit just either side of the threshold.
    for (Step s :
         {Step{1.01f, true}, Step{1.0f, true}, Step{0.99f, false}, Step{1.0f, false}, Step{5, true}}) {
        SCOPED_TRACE(s.kmh);
        speed(s.kmh);
        EXPECT_EQ(horse->getComponent<Animator>()->GetBool("walk"), s.walking);
        // The rumble is switched by enabling and disabling the AudioSource, so enabled() is what
        // tells.
        EXPECT_EQ(sound.enabled(), s.walking);
    }
}

TEST_F(CartSpeedTest, BullCartFlipsEveryFrameBetweenOneAndOneAndAHalfAndItsWorkersWalkOnlyInLevel4) {
    for (int level : {4, 2}) {
        SCOPED_TRACE(level);
        // Set before the cart is made, so the cart meets this level from its start on.
        Preferences::Instance().setLevel(level);
        GameObject* bulls;
        auto& c = cart<BullCart>(bulls);
        car = c.gameObject().getComponent<CarController>();
        GameObject& worker = engine.world().spawn("Worker", &c.gameObject());
        auto& workerAnim = worker.addComponent<Animator>();
        GameObject& wheel = engine.world().spawn("Wheel", &c.gameObject());
        auto& clip = wheel.addComponent<ClipPlayer>();
        clip.clips = {"WheelAnim"};
        c.anim = {bulls->getComponent<Animator>()};
        c.characters = {&workerAnim};
        c.wheelAnimation = {&clip};
        c.wheel = true;
        auto& bull = *bulls->getComponent<Animator>();

        // Above both thresholds, so the bulls surely walk before the flipping begins.
        speed(2);
        EXPECT_TRUE(bull.GetBool("walk"));
        EXPECT_EQ(workerAnim.GetBool("walk"), level == 4);
        EXPECT_TRUE(clip.isPlaying("WheelAnim"));
        // Matches the walk just checked. The four frames at 1.2 then give false, true, false,
        // true, so the bulls are walking again when 0.5 has to stop them.
        bool last = true;
        for (int i = 0; i < 4; ++i) {
            speed(1.2f);
            EXPECT_NE(bull.GetBool("walk"), last) << "between the thresholds the state changes every frame";
            // The wheel clip has to follow the bulls through each flip and not run on alone.
            EXPECT_EQ(clip.isPlaying("WheelAnim"), bull.GetBool("walk"));
            last = bull.GetBool("walk");
        }
        speed(0.5f);
        EXPECT_FALSE(bull.GetBool("walk"));
        EXPECT_FALSE(clip.isPlaying("WheelAnim"));
        // The cart goes before the next level's round, so two carts never run side by side.
        engine.world().destroy(c.gameObject());
        test.frames(1);
    }
}

// A cart that lacks a part it drives with is reported once, by name, and switched off; the rest of
// the scene runs on.
TEST_F(CartSpeedTest, ACartWithoutItsPartsIsReportedOnceAndTheRestRunsOn) {
    // `missing` names the part left out, `line` the full log line it must cause. A missing
    // Rigidbody is reported by CarController, not by HourseCart.
    struct Case {
        const char* missing;
        const char* line;
    };
    const Case cases[] = {
        {"CarController", "Content error: HourseCart.CarController on /Cart: the cart has no CarController"},
        {"AudioSource", "Content error: HourseCart.AudioSource on /Cart: the cart has no AudioSource"},
        {"Rigidbody", "Content error: CarController.Rigidbody on /Cart: no Rigidbody on /Cart to drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Empties the log, so a line from an earlier case cannot count towards this one.
        bw::Log::clearTrace();
        World& w = engine.world();
        GameObject& o = w.create("Cart", nullptr, test.scene);
        if (std::string(c.missing) != "CarController") o.addComponent<CarController>();
        if (std::string(c.missing) != "AudioSource") o.addComponent<AudioSource>();
        // The collider is left out together with the Rigidbody, so that case has neither.
        if (std::string(c.missing) != "Rigidbody") {
            o.addComponent<BoxCollider>();
            o.addComponent<Rigidbody>();
        }
        for (const char* wheel : {"WheelA", "WheelB", "WheelC"})
            w.create(wheel, &o, test.scene);
        o.addComponent<HourseCart>();
        GameObject& other = w.create("Other", nullptr, test.scene);
        // A witness that has nothing to do with the cart: it turns only if the world keeps
        // updating after the error.
        other.addComponent<WheelMover>().Y = true;
        w.activate(o);
        w.activate(other);
        // Thirty frames, so that a report repeated every frame would show up as more than one
        // line.
        test.frames(30);
        EXPECT_EQ(bwtest::logCount(c.line), 1);
        // The quaternion (1, 0, 0, 0) is no rotation at all, so any difference means the wheel has
        // turned.
        EXPECT_NE(other.transform().localRotation(), glm::quat(1, 0, 0, 0)) << "the rest runs on";
        w.destroy(o);
        w.destroy(other);
        test.frames(1);
    }
}

// ---- arrivals in the gameplay scene, with real trigger contacts ------------------------------

/// The gameplay scene at a level, with a way to bring a destination to a cart.
struct GamePlay : bwtest::GamePlayAt {
    using GamePlayAt::GamePlayAt;
    // Throws with the path when nothing is there, so a wrong path ends the test by name instead of
    // as a null pointer. Where an object is expected to be gone, the tests call findByPath()
    // instead.
    GameObject& at(const std::string& path) {
        GameObject* o = world().findByPath(path);
        if (!o) throw std::runtime_error("no " + path);
        return *o;
    }
    /// Puts the destination on the cart, as driving there would.
    void bring(GameObject& destination, GameObject& cart) {
        // The destination moves and the cart does not, which leaves the cart's physics body
        // undisturbed. The contact is only noticed when physics next runs, so callers step some
        // frames before they check.
        destination.transform().setPosition(cart.transform().position());
    }
    ProgressBar& bar() { return *world().findObjectOfType<ProgressBar>(); }
};

TEST(CartArrival, TheHorseCartArrivesOnceAndIsHeldThereAndTheLevelCompletes) {
    GamePlay g(2);
    GameObject& cart = g.at("/Levels/Level 2/World/HorseCart");
    GameObject& dest = g.at("/Levels/Level 2/World/Destination");
    g.t.seconds(1);
    g.bring(dest, cart);
    g.t.frames(3);
    EXPECT_EQ(cart.tag(), "Untagged");
    EXPECT_EQ(cart.getComponent<Rigidbody>()->drag, 200);
    EXPECT_FALSE(cart.getComponent<CarController>()->canControl);
    EXPECT_EQ(g.bar().currCount, 1);
    // The level has this one task, so a single arrival fills the bar: 1 of 1 is 100 percent.
    EXPECT_EQ(g.bar().percentage, 100);
    EXPECT_EQ(g.t.engine.world().findByPath("/Levels/Level 2/World/Destination"), nullptr)
        << "the destination is gone after the frame of arrival";
    EXPECT_FALSE(g.at("/Levels/Level 2/World/TargetMarker").activeSelf());
    EXPECT_FALSE(g.at("/FreeRegCam/ArrowHolder").activeSelf());
    EXPECT_EQ(g.t.engine.world().findObjectOfType<FreeLookRig>()->target.get(),
              &g.at("/Levels/Level 2/World/HorseCart/CamTarget"))
        << "the camera stays on the cart";

    // The drive controls no longer move it, and the drag holds it.
    auto& controls = *g.t.engine.world().findObjectOfType<DriveControls>();
    // Pressed and never let go, so the cart is told to accelerate through the whole two seconds
    // that follow.
    controls.AccelerateDown();
    glm::vec3 at = cart.transform().position();
    g.t.seconds(2);
    // A little settling is allowed, but not driving off.
    EXPECT_LT(glm::distance(cart.transform().position(), at), 0.2f);
    EXPECT_LT(cart.getComponent<CarController>()->currentSpeed, 0.5f);
    // About 4.5 s after the arrival in all, by which time the panel must be up.
    g.t.seconds(2.5);
    EXPECT_TRUE(g.at("/Canvas/pnLevelComplete").activeSelf());
}

// Each cart counts as a task that must be done in full: the last one completes, not the one before.
TEST(CartArrival, AnArrivalCompletesTheTaskOnlyWhenEveryTaskIsDone) {
    // `share` is the percentage the bar should show once this arrival is counted. 99.9 stands just
    // short of done, 100 exactly at it.
    struct Case {
        int level;
        std::string cart;
        double share;
        bool completes;
    } cases[] = {
        {2, "HorseCart", 99.9, false}, {2, "HorseCart", 100, true},    {3, "BullCart", 99.9, false},
        {3, "BullCart", 100, true},    {3, "AiBullCart", 99.9, false}, {3, "AiBullCart", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cart + " at " + std::to_string(c.share) + " %");
        // A new scene for each case, since an arrival changes the cart, the bar and the
        // destination for good.
        GamePlay g(c.level);
        std::string world = "/Levels/Level " + std::to_string(c.level) + "/World/";
        // Prepares the bar so that the next counted arrival brings it to the wanted share; it has
        // to come before the contact.
        bwtest::shareAfterNext(g.bar(), c.share);
        g.bring(g.at(world + "Destination"), g.at(world + c.cart));
        g.t.frames(3);
        // The count is in tenths of a percent here: 99.9 gives 999 and 100 gives 1000. Adding 0.5
        // keeps the cast from dropping to 998 when the product falls just under a whole number.
        EXPECT_EQ(g.bar().currCount, int(c.share * 10 + 0.5));
        EXPECT_EQ(g.bar().calonce, c.completes);
    }
}

TEST(CartArrival, EveryNewTouchOfTheBullCartCountsAndAMissingTargetIsSkipped) {
    GamePlay g(3);
    GameObject& cart = g.at("/Levels/Level 3/World/BullCart");
    GameObject& dest = g.at("/Levels/Level 3/World/Destination");
    g.at("/Levels/Level 3/World/TargetMarker").setActive(false); // no Target: that step is skipped
    ASSERT_EQ(g.bar().totalObjects, 2) << "the player's cart and the computer's";
    g.t.seconds(1);
    g.bring(dest, cart);
    g.t.frames(3);
    EXPECT_EQ(g.bar().currCount, 1);
    EXPECT_EQ(cart.getComponent<Rigidbody>()->drag, 200);
    // The horse cart loses this tag when it arrives; the bull cart does not, and its next touch is
    // counted again.
    EXPECT_EQ(cart.tag(), "Interact") << "the bull cart keeps its tag";
    EXPECT_FALSE(g.at("/FreeRegCam/ArrowHolder").activeSelf()) << "the steps after the target ran";
    // Taken well away for a few frames so that the contact ends. Without that, bringing it back
    // would not be a new touch.
    dest.transform().setPosition({60, 0, 60});
    g.t.frames(3);
    g.bring(dest, cart);
    g.t.frames(3);
    EXPECT_EQ(g.bar().currCount, 2) << "a second touch counts again";
    // The hidden marker must be passed over silently, not reported as missing content.
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: BullCart"), 0);
}

TEST(CartArrival, TheComputersCartDrivesItsPathAndStopsAtTheDestination) {
    GamePlay g(3);
    GameObject& ai = g.at("/Levels/Level 3/World/AiBullCart");
    auto& follow = *ai.getComponent<FollowWayPoints>();
    follow.speed = 30; // the same path, quicker
    // Nothing is brought to this cart: it has to reach the destination by its own path within
    // these six seconds.
    g.t.seconds(6);
    // The test set 30 itself, so a 0 here must come from the arrival.
    EXPECT_EQ(follow.speed, 0) << "arrived";
    EXPECT_EQ(ai.tag(), "Untagged");
    EXPECT_EQ(g.bar().currCount, 1);
    EXPECT_TRUE(
        g.at("/Levels/Level 3/World/AiBullCart/Model/Bulls").getComponent<Animator>()->GetBool("idle"));
    EXPECT_FALSE(g.at("/Levels/Level 3/World/AiBullCart/Model/WheelL")
                     .getComponent<ClipPlayer>()
                     ->isPlaying("WheelAnim"));
    glm::vec3 at = ai.transform().position();
    g.t.seconds(1);
    // Exact equality: once arrived it must not creep at all.
    EXPECT_EQ(ai.transform().position(), at);
}

TEST(CartArrival, Level8sArrivalSendsTheGroupWalkingForSixSecondsAndThenItPlacesTheGate) {
    GamePlay g(8);
    GameObject& cart = g.at("/Levels/Level 8/World/HorseCart");
    GameObject& group = g.at("/Levels/Level 8/World/GateWalk/GateGroup");
    g.t.seconds(1);
    g.bring(g.at("/Levels/Level 8/World/Destination"), cart);
    g.t.frames(3);
    EXPECT_EQ(g.bar().currCount, 0) << "no progress is counted in level 8";
    EXPECT_EQ(g.world().findByPath("/Levels/Level 8/World/Destination"), nullptr);
    // Still hidden right after the contact; the group takes over only after a pause, which is over
    // by the next check.
    EXPECT_FALSE(group.activeSelf());
    g.t.seconds(1.5);
    EXPECT_TRUE(group.activeSelf());
    EXPECT_FALSE(g.at("/Levels/Level 8/World/GateSite/OldGate").activeSelf());
    EXPECT_FALSE(cart.activeSelf()) << "the cart's work is done";
    EXPECT_FALSE(g.at("/Canvas/DriveControls").activeSelf()) << "and its buttons are gone";
    EXPECT_TRUE(g.at("/Canvas/MissionPanel").activeSelf()) << "the card tells the child to watch";
    EXPECT_EQ(g.at("/Canvas/MissionPanel/Card/Story").getComponent<Text>()->text,
              "Well driven! Now watch the workers put up the gate");
    GameObject& first = g.at("/Levels/Level 8/World/GateWalk/GateGroup/Worker1");
    EXPECT_EQ(g.world().findObjectOfType<FreeLookRig>()->target.get(), &first);
    // Taken just after the walk has begun, as the starting point for the halfway check.
    float x0 = group.transform().localPosition().x;
    g.t.seconds(3);
    EXPECT_LT(group.transform().localPosition().x, x0) << "walking along its local X";
    // The share of the way covered: distance walked over distance from x0 to the end. Both are
    // negative, as the group walks towards lower x, so the share is positive. The 0.03 leaves room
    // for about 0.18 s of the 6 s, since the walk began slightly before x0 was read.
    EXPECT_NEAR((group.transform().localPosition().x - x0) / (-13718.15f - x0), 0.5f, 0.03f)
        << "evenly: halfway after half of its 6 s";
    EXPECT_FALSE(first.getComponent<Animator>()->GetBool("idle"));
    // 6.1 s after x0 was read, just past the end of the walk, so the group must stand exactly at
    // its goal with the worker at rest.
    g.t.seconds(3.1);
    EXPECT_NEAR(group.transform().localPosition().x, -13718.15f, 0.01f);
    EXPECT_TRUE(first.getComponent<Animator>()->GetBool("idle"));
    EXPECT_FALSE(g.completed()) << "the placing sequence takes its own time";
    g.t.seconds(2.5);
    EXPECT_TRUE(g.completed());
}

TEST(CartArrival, ALevel8GroupWithoutCharactersIsAContentErrorAndTheRestStillRuns) {
    GamePlay g(8);
    GameObject& cart = g.at("/Levels/Level 8/World/HorseCart");
    // Emptied before the arrival, because the characters are needed only once the group is sent
    // off.
    cart.getComponent<HourseCart>()->characters.clear();
    g.t.seconds(1);
    g.bring(g.at("/Levels/Level 8/World/Destination"), cart);
    g.t.seconds(1.6);
    EXPECT_EQ(bwtest::logCountStartingWith(
                  "Content error: HourseCart.characters on /Levels/Level 8/World/HorseCart"),
              1);
    EXPECT_TRUE(g.at("/Levels/Level 8/World/GateWalk/GateGroup").activeSelf());
    // With the 1.6 s before it this covers the pause and the full walk. The group moves as a
    // whole, so it reaches its goal even with no characters to animate.
    g.t.seconds(6.5);
    EXPECT_NEAR(g.at("/Levels/Level 8/World/GateWalk/GateGroup").transform().localPosition().x, -13718.15f,
                0.01f);
}

TEST(CartArrival, AComputersCartWithoutItsFollowerCountsItsArrivalAndReportsTheRest) {
    GamePlay g(3);
    GameObject& ai = g.at("/Levels/Level 3/World/AiBullCart");
    // Only the component is destroyed; the cart stays. It can no longer drive its path, so the
    // destination has to be brought to it.
    g.world().destroy(*ai.getComponent<FollowWayPoints>());
    g.t.seconds(1);
    g.bring(g.at("/Levels/Level 3/World/Destination"), ai);
    g.t.frames(3);
    // These checks fix the order of the arrival: the tag and the count come first, then the
    // missing follower is reported, and the idle animation that would come after it is not
    // reached.
    EXPECT_EQ(ai.tag(), "Untagged");
    EXPECT_EQ(g.bar().currCount, 1);
    EXPECT_EQ(bwtest::logCountStartingWith(
                  "Content error: AiBulCart.FollowWayPoints on /Levels/Level 3/World/AiBullCart"),
              1);
    EXPECT_FALSE(
        g.at("/Levels/Level 3/World/AiBullCart/Model/Bulls").getComponent<Animator>()->GetBool("idle"))
        << "the steps after the missing follower do not run";
}

// Level 5's builder waits at the site until the cart is within his range, then walks to meet it and
// stands beside the load once he is there, clear of the cart.
TEST(CartArrival, Level5sBuilderWalksToMeetTheCartAndStandsBesideIt) {
    GamePlay g(5);
    const std::string world = "/Levels/Level 5/World";
    GameObject& cart = g.at(world + "/BullCart");
    GameObject& builder = g.at(world + "/Builder");
    GameObject& point = g.at(world + "/BullCart/HelperPoint");
    auto& legs = *builder.getComponent<Animator>();
    g.t.seconds(1.5);
    // The cart at the foot of the last stretch of road, out of the builder's range, facing the site.
    glm::vec3 site = g.at(world + "/Destination").transform().position();
    // The cart is moved through its Bullet body, which holds the position that physics works with.
    btRigidBody* body = bulletBody(*cart.getComponent<Rigidbody>());
    ASSERT_NE(body, nullptr);
    btTransform there = body->getWorldTransform();
    // Starts from the body's own transform and changes only the place, so the cart keeps its
    // facing and its height and stands 26 units short of the site along z.
    there.setOrigin({site.x, there.getOrigin().y(), site.z - 26});
    body->setWorldTransform(there);
    // Two frames carry the new place over to the scene before distances are measured.
    g.t.frames(2);
    glm::vec3 waiting = builder.transform().position();
    // Makes sure the builder starts out of reach; otherwise his idle state below would say nothing
    // about waiting.
    ASSERT_GT(glm::distance(waiting, point.transform().position()), 20.0f);
    EXPECT_TRUE(legs.GetBool("idle"));

    g.world().findObjectOfType<DriveControls>()->AccelerateDown();
    bool walked = false;
    // Ends at the arrival, or after 720 frames, which is 12 s at 60 frames a second, so a stuck
    // cart fails the next check instead of hanging the test.
    for (int i = 0; i < 12 * 60 && g.bar().currCount == 0; ++i) {
        g.t.frames(1);
        // Noted every frame, since he may have stopped walking again by the time the loop ends.
        walked = walked || legs.GetBool("walk");
    }
    EXPECT_EQ(g.bar().currCount, 1) << "the cart reached the site past the builder";
    EXPECT_TRUE(walked);
    g.t.seconds(3);
    float d = glm::distance(builder.transform().position(), point.transform().position());
    EXPECT_GT(glm::distance(builder.transform().position(), waiting), 5.0f) << "he came to the cart";
    EXPECT_LE(d, 3.3f);
    EXPECT_TRUE(legs.GetBool("idle"));
    EXPECT_FALSE(legs.GetBool("walk"));
    // Turns his position into the cart's own space, where x is the distance to its side; the 1
    // makes the cart's position count as well as its rotation. He may stand on either side, so the
    // size of x is what must exceed 1.5.
    glm::vec3 onCart = cart.transform().worldToLocal() * glm::vec4(builder.transform().position(), 1);
    EXPECT_GT(std::abs(onCart.x), 1.1f + 0.4f) << "beside the cart's box, not in it";
}

// A cart on its roof is put back on its wheels where it last stood, after a few seconds.
TEST(CartArrival, AnUpsetCartIsPutBackOnItsWheels) {
    GamePlay g(2);
    GameObject& cart = g.at("/Levels/Level 2/World/HorseCart");
    g.t.seconds(1.5);
    // Where the cart stands on its wheels; recovery has to bring it back to this spot.
    glm::vec3 safe = cart.transform().position();
    btRigidBody* body = bulletBody(*cart.getComponent<Rigidbody>());
    ASSERT_NE(body, nullptr);
    btTransform roof;
    roof.setIdentity();
    // Four units to the side, so that a cart merely turned over where it lies would fail the
    // distance check at the end.
    roof.setOrigin({safe.x + 4, 2, safe.z});
    // 3.14159 radians about z is half a turn, which puts the wheels on top.
    roof.setRotation(btQuaternion(btVector3(0, 0, 1), 3.14159f));
    body->setWorldTransform(roof);
    g.t.seconds(1);
    // The y of the up axis is 1 when upright and -1 when upside down, so this also accepts a cart
    // lying on its side.
    EXPECT_LT(cart.transform().up().y, 0.3f) << "on its roof";
    EXPECT_EQ(cart.getComponent<CarController>()->recoveries(), 0) << "not at once";
    // Four seconds since the upset in all. Exactly one recovery is expected, so it must not be
    // repeated while the cart settles.
    g.t.seconds(3);
    EXPECT_EQ(cart.getComponent<CarController>()->recoveries(), 1);
    g.t.seconds(1);
    EXPECT_GT(cart.transform().up().y, 0.9f);
    EXPECT_LT(glm::distance(cart.transform().position(), safe), 1.0f);
    EXPECT_EQ(bwtest::logCount("Cart HorseCart put back on its wheels"), 1);
}

// Stuck up on a pile with its wheels in the air, it cannot drive off: it is put back as well.
TEST(CartArrival, ACartPerchedOnAPileIsPutBack) {
    GamePlay g(2);
    GameObject& cart = g.at("/Levels/Level 2/World/HorseCart");
    g.t.seconds(1.5);
    glm::vec3 safe = cart.transform().position();
    World& w = g.t.engine.world();
    GameObject& pile = w.create("Pile");
    pile.addComponent<BoxCollider>().size = {1.2f, 1.6f, 1.2f};
    // The box is 1.6 high and is raised by half of that, so its foot is level with the cart's
    // recorded position. Eight units away, it does not stand where the cart is to be put back.
    pile.transform().setPosition(safe + glm::vec3(8, 0.8f, 0));
    w.activate(pile);
    btRigidBody* body = bulletBody(*cart.getComponent<Rigidbody>());
    btTransform perched = body->getWorldTransform();
    // Just above the top of the pile and almost over its middle, so the cart comes down on the box
    // and not on its wheels.
    perched.setOrigin({safe.x + 8, 1.7f, safe.z + 0.2f});
    body->setWorldTransform(perched);
    g.t.seconds(1);
    // An assertion, because the recovery below means something only if the pile really keeps
    // wheels off the ground.
    ASSERT_LT(cart.getComponent<CarController>()->vehicle()->wheelsOnGround(), 3) << "the pile holds it up";
    g.t.seconds(3.5);
    EXPECT_EQ(cart.getComponent<CarController>()->recoveries(), 1);
    // The cart was set down eight units away, so being this close again shows that it was moved
    // back, not just lifted.
    EXPECT_LT(glm::distance(cart.transform().position(), safe), 1.0f);
}

} // namespace
} // namespace bw
