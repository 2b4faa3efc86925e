/*
 * Checks the 3D physics world through a running test engine: contacts, forces, casts, content
 * loading and character movement. The shared fixture builds objects that stay inactive until the
 * test has set them up and makes them live; then time passes and the test reads transforms, ray
 * hits, log lines or contacts. Contacts go to one static list, cleared whenever the fixture is
 * built. Physics advances in fixed steps of 0.02 s inside frames of 1/60 s, so tests count steps
 * where the step matters. A second fixture adds a floor and a walker moved by hand.
 */
#include "support.h"

#include "app/log.h"
#include "character/character_controller.h"
#include "clock/clock.h"
#include "content/content.h"
#include "geometry/components.h"
#include "physics/bullet_access.h"
#include "physics/physics.h"
#include "render/pointer_ray.h"
#include "scene_loading/scene_manager.h"
#include "tween/tweens.h"
#include "ui/ui.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bw;

namespace {

/// Writes "me<-other" for every trigger contact it is told of.
class ContactLog : public Component {
public:
    // One list for all recorders in the process, so that the order of calls across objects can be
    // compared. It outlives a test, which is why the fixture clears it.
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    // Optional reaction, run after the line is written, so a contact stays on record even when the
    // reaction destroys the object.
    std::function<void(Collider&)> react;
    void onTriggerEnter(Collider& other) override {
        lines().push_back(gameObject().name() + "<-" + other.gameObject().name());
        if (react) react(other);
    }
};

struct Physics3D : ::testing::Test {
    Physics3D() {
        bwtest::registerOnce<ContactLog>("ContactLog");
        ContactLog::lines().clear();
    }
    bwtest::TestEngine t;
    World& world = t.engine.world();
    PhysicsWorld& physics = t.engine.service<PhysicsWorld>();

    /// A live object at `pos` with a box collider of `size` (and a contact log).
    GameObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1),
                    bool trigger = false, GameObject* parent = nullptr) {
        // Not live yet: the caller can still add a body or change fields, and then calls live.
        GameObject& o = world.create(name, parent, t.scene);
        o.transform().setLocalPosition(pos);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        o.addComponent<ContactLog>();
        return o;
    }
    Rigidbody& body(GameObject& o, bool kinematic = false) {
        auto& b = o.addComponent<Rigidbody>();
        b.isKinematic = kinematic;
        return b;
    }
    void live(GameObject& o) { world.activate(o); }
    /// Runs frames until at least `n` fixed steps have passed (at 1/60 s a frame, a step falls every
    /// 1.2 frames).
    void steps(int n) { t.seconds(n * Clock::kFixedStep + 1.0 / 60); }
};

TEST_F(Physics3D, KinematicBodyMovedByATweenEntersATriggerInTheStepItOverlaps) {
    GameObject& zone = box("Zone", {5, 0, 0}, glm::vec3(1), true);
    GameObject& mover = box("Mover", {0, 0, 0});
    body(mover, true);
    live(zone);
    live(mover);
    // 5 units in 1 s, linear: the boxes (each 1 wide) start to overlap once the mover passes x = 4.
    t.engine.tweens().localMoveX(mover, 5, 1.0).ease(Ease::Linear);
    // Stays -1 when no contact comes, so the check below tells a missing contact from a late one.
    double enteredAt = -1;
    mover.getComponent<ContactLog>()->react = [&](Collider&) { enteredAt = t.engine.clock().time(); };
    t.seconds(1.2);
    ASSERT_GE(enteredAt, 0) << "no contact";
    // The first step whose start pose overlaps: the tween reaches 4 at 0.8 s, the step after that
    // one reports (the tween moves in step 6 of the frame, after the frame's steps).
    EXPECT_NEAR(enteredAt, 0.8, 0.05);
    EXPECT_EQ(ContactLog::lines(), (std::vector<std::string>{"Zone<-Mover", "Mover<-Zone"}))
        << "both sides told once, each with the other's collider, while the overlap lasts; the side "
           "switched on first is told first";
}

TEST_F(Physics3D, ContactBeginsOncePerOverlapAndAgainAfterLeaving) {
    GameObject& zone = box("Zone", {0, 0, 0}, glm::vec3(2), true);
    // Starts inside the zone, so the overlap is there from the first step and still counts as an
    // entry: one line per side, two in total.
    GameObject& mover = box("Mover", {0, 0, 0});
    body(mover, true);
    live(zone);
    live(mover);
    steps(10);
    EXPECT_EQ(ContactLog::lines().size(), 2u) << "staying inside reports nothing more";
    mover.transform().setLocalPosition({10, 0, 0});
    // A step has to see the two apart; moved out and back between steps, the overlap would look
    // unbroken.
    steps(2);
    mover.transform().setLocalPosition({0.5f, 0, 0});
    steps(2);
    EXPECT_EQ(ContactLog::lines().size(), 4u) << "a new overlap after leaving begins again";
}

TEST_F(Physics3D, NoContactCallsWhileTheTimeScaleIsZero) {
    GameObject& zone = box("Zone", {0, 0, 0}, glm::vec3(2), true);
    GameObject& mover = box("Mover", {10, 0, 0});
    body(mover, true);
    live(zone);
    live(mover);
    t.frames(3);
    Time::setTimeScale(0);
    mover.transform().setLocalPosition({0, 0, 0});
    // Thirty frames are half a second, 25 steps at normal speed, so the overlap would be noticed
    // if steps went on.
    t.frames(30);
    EXPECT_TRUE(ContactLog::lines().empty());
    // The mover is still in the zone, so the contact held back arrives once steps run again.
    Time::setTimeScale(1);
    t.frames(3);
    EXPECT_EQ(ContactLog::lines().size(), 2u);
}

TEST_F(Physics3D, DynamicBodiesFallAndAreWrittenBackToTheirTransforms) {
    GameObject& ground = box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    live(ground);
    // One under a moved parent: its world pose is written back through the parent.
    GameObject& holder = world.create("Holder", nullptr, t.scene);
    holder.transform().setLocalPosition({3, 0, 0});
    GameObject& crate = box("Crate", {0, 4, 0}, glm::vec3(1), false, &holder);
    body(crate);
    live(holder);
    t.seconds(2);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f) << "resting on the ground";
    EXPECT_NEAR(crate.transform().position().x, 3, 0.01f);
    // World x 3 less the parent's 3. Writing the world pose straight into the local one would give
    // 3 here.
    EXPECT_NEAR(crate.transform().localPosition().x, 0, 0.01f);
}

TEST_F(Physics3D, FieldChangesTakeEffectAtTheNextStep) {
    // Drag 200 is how an arrival stops a cart or a walker: it must stop it within a few steps.
    struct Case {
        float drag;
        float minSpeed, maxSpeed;
    } cases[] = {{0, 4.99f, 5.01f}, {1, 3.5f, 4.5f}, {200, 0, 0.01f}};
    // With drag 1, 0.2 s leaves about 5 * e^-0.2 = 4.1 of the 5 units a second, inside 3.5 to 4.5.
    // Drag 0 has to keep the speed.
    for (const Case& c : cases) {
        GameObject& o = box("Slider" + std::to_string(int(c.drag)), {0, 10, 0});
        Rigidbody& b = body(o);
        b.useGravity = false;
        live(o);
        b.setVelocity({5, 0, 0});
        // One step with the old drag first, so the new value reaches a body that is already moving
        // in the world.
        steps(1);
        b.drag = c.drag;
        t.seconds(0.2);
        float speed = glm::length(b.velocity());
        EXPECT_GE(speed, c.minSpeed) << "drag " << c.drag;
        EXPECT_LE(speed, c.maxSpeed) << "drag " << c.drag;
        // The next slider starts in the same place and would collide with this one.
        world.destroy(o);
    }
    // Gravity switched on, then the body made kinematic: it stops falling and follows its transform.
    GameObject& o = box("Switched", {0, 10, 0});
    Rigidbody& b = body(o);
    b.useGravity = false;
    live(o);
    steps(5);
    EXPECT_EQ(o.transform().position().y, 10.0f);
    b.useGravity = true;
    steps(10);
    EXPECT_LT(o.transform().position().y, 9.9f);
    b.isKinematic = true;
    // Lets the change to kinematic take hold before the transform is moved; what is tested next is
    // that the body follows it.
    steps(1);
    o.transform().setLocalPosition({0, 20, 0});
    steps(10);
    EXPECT_EQ(o.transform().position().y, 20.0f);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 30, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 20.5f, 1e-3f) << "the kinematic body is where its transform is";
}

TEST_F(Physics3D, AKinematicBodyMovedByATweenPushesDynamicBodies) {
    live(box("Ground", {0, -0.5f, 0}, {40, 1, 40}));
    GameObject& crate = box("Crate", {3, 0.5f, 0});
    body(crate);
    live(crate);
    GameObject& pusher = box("Pusher", {0, 0.5f, 0}, {1, 1, 2});
    body(pusher, true);
    live(pusher);
    t.engine.tweens().localMoveX(pusher, 8, 2.0).ease(Ease::Linear);
    t.seconds(2.5);
    // The pusher ends with its front face at 8.5, so a crate it still touches has its centre near
    // 9; the limit leaves room for some overlap.
    EXPECT_GT(crate.transform().position().x, 8.4f) << "pushed ahead of the pusher";
    EXPECT_NEAR(pusher.transform().position().x, 8, 1e-4f) << "the pusher went where the tween put it";
}

TEST_F(Physics3D, ARigidBodyAddedAtRunTimeFallsWithItsCollider) {
    GameObject& tree = world.create("Tree", nullptr, t.scene);
    GameObject& part = box("Part", {0, 5, 0}, glm::vec3(1), false, &tree);
    live(tree);
    steps(5);
    EXPECT_EQ(part.transform().position().y, 5.0f) << "static until it has a body";
    // Added to an object that is already live, under a parent: the static collider has to become
    // part of a moving body.
    body(part);
    t.seconds(0.5);
    EXPECT_LT(part.transform().position().y, 4.0f);
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast(part.transform().position() + glm::vec3(0, 10, 0), {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), &part) << "its collider went with it";
    EXPECT_NEAR(hit.point.y, part.transform().position().y + 0.5f, 0.05f);
}

TEST_F(Physics3D, AnObjectDestroyedOrSwitchedOffInAContactCallGetsNoFurtherCalls) {
    // One zone that three movers enter in the same step; the zone goes away in its first call.
    for (bool destroy : {true, false}) {
        ContactLog::lines().clear();
        GameObject& zone = box(destroy ? "Zone" : "Zone2", {0, 0, 0}, glm::vec3(4), true);
        zone.getComponent<ContactLog>()->react = [&zone, this, destroy](Collider&) {
            if (destroy)
                world.destroy(zone);
            else
                zone.setActive(false);
        };
        // The zone goes live before the movers, so it is told first, and that first call takes it
        // away. Three overlaps would otherwise give six lines, one per side; the calls still
        // waiting, the movers' own among them, must be dropped, which leaves one.
        live(zone);
        for (const char* name : {"A", "B", "C"}) {
            GameObject& m = box(name, {0, 0, 0});
            body(m, true);
            live(m);
        }
        steps(3);
        EXPECT_EQ(ContactLog::lines().size(), 1u) << (destroy ? "destroyed" : "switched off") << ": one call";
        t.frames(2); // the destroyed movers' zone is gone; the next test's names do not clash
        for (const char* name : {"A", "B", "C"})
            if (GameObject* o = world.findByPath(std::string("/") + name)) world.destroy(*o);
        t.frames(1);
    }
}

TEST_F(Physics3D, RemovingAColliderEndsItsContacts) {
    // A tree that two groups touch in the same step is counted once: the first call removes its box.
    GameObject& tree = box("Tree", {0, 0, 0}, glm::vec3(1), true);
    live(tree);
    int counted = 0;
    for (const char* name : {"Group1", "Group2"}) {
        GameObject& g = box(name, {0, 0, 0});
        body(g, true);
        // Both groups overlap the tree in the same step. The first call removes the collider and
        // leaves the object, so the second group's contact must be dropped; otherwise counted
        // would reach 2.
        g.getComponent<ContactLog>()->react = [&](Collider& other) {
            ++counted;
            world.destroy(*other.gameObject().getComponent<BoxCollider>());
        };
        live(g);
    }
    steps(5);
    EXPECT_EQ(counted, 1);
    EXPECT_FALSE(tree.getComponent<BoxCollider>());
}

TEST_F(Physics3D, AFastBodyThatPassesThroughATriggerWithinOneStepReportsIt) {
    // The gate is 0.2 thick at z = 5, while the ball stands at 0 and then at 8 after one step, so
    // it takes a check along the path between them to find the contact.
    GameObject& gate = box("Gate", {0, 0, 5}, {4, 4, 0.2f}, true);
    live(gate);
    GameObject& ball = world.create("Ball", nullptr, t.scene);
    ball.addComponent<SphereCollider>().radius = 0.2f;
    ball.addComponent<ContactLog>();
    Rigidbody& b = body(ball);
    b.useGravity = false;
    live(ball);
    b.addForce({0, 0, 400}, ForceMode::VelocityChange); // 8 units a step: no pose overlaps the gate
    steps(5);
    EXPECT_GT(ball.transform().position().z, 20);
    EXPECT_EQ(ContactLog::lines(), (std::vector<std::string>{"Gate<-Ball", "Ball<-Gate"}));
}

TEST_F(Physics3D, ABodyMovesTheCollidersBelowItAndContactsAndCastsNameEachOne) {
    // A cart: a solid box, a solid child box (the load) and a trigger volume in front, all moved by
    // one dynamic body; it slides into a static zone.
    live(box("Ground", {0, -0.5f, 0}, {40, 1, 40}));
    GameObject& zone = box("Zone", {6, 1, 0}, {1, 2, 4}, true);
    live(zone);
    GameObject& cart = box("Cart", {0, 0.5f, 0});
    GameObject& load = box("Load", {0, 1, 0}, glm::vec3(0.8f), false, &cart);
    GameObject& nose = world.create("Nose", &cart);
    nose.transform().setLocalPosition({1, 0, 0});
    auto& sensor = nose.addComponent<SphereCollider>();
    sensor.radius = 0.3f;
    sensor.isTrigger = true;
    nose.addComponent<ContactLog>();
    Rigidbody& b = body(cart);
    // Keeps the cart from tipping or turning as it slides, so the nose stays in front.
    b.freezeRotationX = b.freezeRotationY = b.freezeRotationZ = true;
    live(cart);
    steps(1);
    RaycastHit hit;
    // The load's top is at 0.5 + 1 + 0.4 = 1.9 and the cart's at 1, so the ray from above meets
    // the load first.
    ASSERT_TRUE(physics.raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), &load) << "the child's collider is named, not the body's";
    // The nose reaches 1 + 0.3 = 1.3 ahead of the cart's centre and the cart's own box 0.5, so the
    // nose is first at the zone's near face, x = 5.5.
    b.setVelocity({6, 0, 0});
    t.seconds(1);
    // The nose enters first: the zone, the nose and the cart (the nose's body) are told of it.
    ASSERT_GE(ContactLog::lines().size(), 3u);
    EXPECT_EQ(std::vector<std::string>(ContactLog::lines().begin(), ContactLog::lines().begin() + 3),
              (std::vector<std::string>{"Zone<-Nose", "Nose<-Zone", "Cart<-Zone"}));
    EXPECT_GT(load.transform().position().x, 3) << "the load went with the cart";
    EXPECT_NEAR(load.transform().localPosition().y, 1, 1e-3f);
    EXPECT_EQ(std::count(ContactLog::lines().begin(), ContactLog::lines().end(), "Nose<-Cart"), 0)
        << "a body's own trigger does not meet its own colliders";
}

TEST_F(Physics3D, WhatIsBoundToABulletBodyHearsWhenItIsRebuiltOrGoes) {
    std::vector<std::string> told;
    // A null body means that the old one has gone; otherwise the lookup must already give the new
    // one while the watcher runs.
    int token = watchBodies(physics, [&](Rigidbody& b, btRigidBody* now) {
        told.push_back(b.gameObject().name() + (now ? " built" : " gone"));
        if (now) {
            EXPECT_EQ(now, bulletBody(b));
        }
    });
    GameObject& cart = box("Cart", {0, 1, 0});
    Rigidbody& b = body(cart);
    live(cart);
    ASSERT_NE(bulletBody(b), nullptr);
    live(box("Load", {0, 1, 0}, glm::vec3(0.5f), false, &cart)); // a new collider: a new compound body
    steps(1);
    // No step follows before the check: switching off has to take the body away at once.
    b.setEnabled(false);
    EXPECT_EQ(bulletBody(b), nullptr);
    // Unwatched before the body is built again, so that last building must not appear in the list,
    // which ends with the "gone" from switching off.
    unwatchBodies(physics, token);
    b.setEnabled(true);
    steps(1);
    EXPECT_EQ(told, (std::vector<std::string>{"Cart built", "Cart gone", "Cart built", "Cart gone"}));
}

TEST_F(Physics3D, ThousandsOfContactsInOneStepAreEachDeliveredOnce) {
    GameObject& pile = world.create("Pile", nullptr, t.scene);
    // Rows of 45 at 0.5 apart put centres from 0 to 22, with gaps of 0.2 between the boxes. The
    // drop, 30 wide around 11, spans -4 to 26 and so covers the whole pile.
    const int side = 45; // 2025 small boxes
    for (int i = 0; i < side * side; ++i)
        box("P" + std::to_string(i), {float(i % side) * 0.5f, 0, float(i / side) * 0.5f}, glm::vec3(0.3f),
            false, &pile);
    live(pile);
    GameObject& drop = box("Drop", {11, 20, 11}, {30, 1, 30}, true);
    body(drop, true);
    live(drop);
    // Steps run with the drop still at height 20 first, so the contacts begin together once it
    // moves down.
    steps(2);
    EXPECT_TRUE(ContactLog::lines().empty());
    drop.transform().setLocalPosition({11, 0, 11});
    steps(3);
    size_t toDrop = std::count_if(ContactLog::lines().begin(), ContactLog::lines().end(),
                                  [](const std::string& l) { return l.rfind("Drop<-", 0) == 0; });
    EXPECT_EQ(toDrop, size_t(side * side));
    EXPECT_EQ(ContactLog::lines().size(), size_t(2 * side * side)) << "both sides, each once";
}

TEST_F(Physics3D, RaycastHitsTheNearestColliderOfTheMask) {
    GameObject& near = box("Near", {0, 0, 2});
    GameObject& mid = box("Mid", {0, 0, 4});
    GameObject& far = box("Far", {0, 0, 6});
    GameObject& zone = box("Zone", {0, 0, 1}, glm::vec3(1), true);
    near.setLayer(3);
    mid.setLayer(5);
    for (GameObject* o : {&near, &mid, &far, &zone})
        live(*o);
    // The boxes are one unit deep, so a near face lies 0.5 before the centre: 2 - 0.5 = 1.5 for
    // Near. Near is on layer 3 and Mid on 5; masking out 3 therefore leaves Mid as the nearest,
    // and layer 0 alone leaves Far, as triggers are not asked for there.
    struct Case {
        uint32_t mask;
        bool triggers;
        const char* expect;
        float distance;
    } cases[] = {
        {kAllLayers, false, "Near", 1.5f},  {kAllLayers, true, "Zone", 0.5f},
        {~layerBit(3), false, "Mid", 3.5f}, {layerBit(0), false, "Far", 5.5f},
        {layerBit(7), false, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        CastQuery q;
        q.layerMask = c.mask;
        q.hitTriggers = c.triggers;
        // The direction has length 3, yet the distances expected are in world units: its length
        // must not scale them.
        bool found = physics.raycast({0, 0, 0}, {0, 0, 3}, hit, q);
        if (!c.expect) {
            EXPECT_FALSE(found) << "mask " << c.mask;
            continue;
        }
        ASSERT_TRUE(found) << c.expect;
        EXPECT_EQ(hit.gameObject()->name(), c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.expect;
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f) << c.expect;
    }
    CastQuery limited;
    // Near's face is at 1.5, out of reach. The zone's is at 0.5, so the miss also needs triggers
    // to be left out when the query does not ask for them.
    limited.maxDistance = 1.0f;
    RaycastHit hit;
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, hit, limited)) << "beyond maxDistance";
    CastQuery skipNear;
    // Refusing a collider must let the cast go on to the next one, not end it: Mid's face at 3.5
    // less the radius 0.25 gives 3.25.
    skipNear.accept = [&](const Collider& c) { return &c.gameObject() != &near; };
    ASSERT_TRUE(physics.sphereCast({0, 0, 0}, 0.25f, {0, 0, 1}, hit, skipNear));
    EXPECT_EQ(hit.gameObject(), &mid);
    EXPECT_NEAR(hit.distance, 3.25f, 0.02f) << "the sphere's centre stops a radius short";
    EXPECT_EQ(physics.raycastAll({0, 0, 0}, {0, 0, 1}).size(), 3u);
}

// A collider without a body is taken again only when something moved it: its own transform, an
// ancestor's, or a new parent. Each way must still move it for casts by the next step.
TEST_F(Physics3D, StaticCollidersFollowWhateverMovesThem) {
    struct Case {
        const char* how;
        std::function<void(GameObject& parent, GameObject& wall, GameObject& other)> move;
    } cases[] = {
        {"its own position",
         [](GameObject&, GameObject& w, GameObject&) {
             w.transform().setLocalPosition({0, 0, 10});
         }},
        {"its parent's position",
         [](GameObject& p, GameObject&, GameObject&) {
             p.transform().setLocalPosition(p.transform().localPosition() + glm::vec3(0, 0, 5));
         }},
        {"a new parent", [](GameObject&, GameObject& w, GameObject& o) { w.setParent(&o, false); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string tag = std::to_string(n++);
        GameObject& parent = world.create("Parent" + tag, nullptr, t.scene);
        GameObject& other = world.create("Other" + tag, nullptr, t.scene);
        other.transform().setLocalPosition({0, 0, 5});
        GameObject& wall = box("Wall" + tag, {0, 0, 5}, glm::vec3(1), false, &parent);
        // n was raised above, so the first case stands at x = 100 and each later one 100 further
        // on; earlier walls stay in the world without crossing the ray.
        parent.transform().setLocalPosition({100.0f * float(n), 0, 0});
        other.transform().setLocalPosition({100.0f * float(n), 0, 5});
        live(parent);
        live(other);
        // Lets the wall be taken at its first place, so that the second ray proves it was taken
        // again.
        steps(2);
        const glm::vec3 from(100.0f * float(n), 0, 0);
        RaycastHit hit;
        ASSERT_TRUE(physics.raycast(from, {0, 0, 1}, hit));
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        // Whichever way is used, the wall ends at z = 10 with its near face at 9.5. The new
        // parent, for one, stands at z = 5 and the wall keeps its local 5 under it, so 5 + 5 = 10.
        c.move(parent, wall, other);
        steps(2);
        ASSERT_TRUE(physics.raycast(from, {0, 0, 1}, hit));
        EXPECT_EQ(hit.gameObject(), &wall);
        EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    }
}

// Static mesh colliders of one model at one scale share their triangles: each must still stand
// where its own object is, one at another scale keeps its own size, and one that goes leaves the
// others whole.
TEST_F(Physics3D, StaticMeshCollidersOfOneModelEachCollideAtTheirOwnPlaceAndScale) {
    auto rock = [&](const std::string& name, float x, float scale) -> GameObject& {
        GameObject& o = world.create(name, nullptr, t.scene);
        o.transform().setLocalPosition({x, 0, 0});
        o.transform().setLocalScale(glm::vec3(scale));
        o.addComponent<MeshRenderer>().mesh = Mesh::Sphere;
        o.addComponent<MeshCollider>();
        live(o);
        return o;
    };
    GameObject& a = rock("A", 0, 2);
    rock("B", 10, 2);
    rock("C", 20, 4);
    // Height of the first surface below y = 5 at this x, or -1 where the ray misses. The sphere
    // mesh has a radius of 0.5, so scale 2 puts the top at 1 and scale 4 at 2.
    auto topOf = [&](float x) {
        RaycastHit hit;
        return physics.raycast({x, 5, 0}, {0, -1, 0}, hit) ? 5 - hit.distance : -1.0f;
    };
    steps(1);
    EXPECT_NEAR(topOf(0), 1, 0.02f);
    EXPECT_NEAR(topOf(10), 1, 0.02f);
    EXPECT_NEAR(topOf(20), 2, 0.02f);
    EXPECT_EQ(topOf(5), -1) << "nothing between the rocks";
    // B has the same model and scale as A; removing A must not take the shared triangles from B.
    world.destroy(a);
    steps(1);
    EXPECT_EQ(topOf(0), -1);
    EXPECT_NEAR(topOf(10), 1, 0.02f);
}

TEST_F(Physics3D, BadSizesPosesAndBodiesAreContentErrorsAndLeftOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(GameObject&)> build;
        // The start of the expected text, matched right after the object's path, so a case can
        // give just the beginning of a longer message.
        const char* message;
    } cases[] = {
        {"ZeroBox",
         [](GameObject& o) {
             o.addComponent<BoxCollider>().size = {1, 0, 1};
         },
         "its size is zero"},
        {"NegativeBox",
         [](GameObject& o) {
             o.addComponent<BoxCollider>().size = {1, -2, 1};
         },
         "its size is zero"},
        {"NanBox",
         [nan](GameObject& o) {
             o.addComponent<BoxCollider>().size = {nan, 1, 1};
         },
         "its size is zero"},
        {"NanSphere", [nan](GameObject& o) { o.addComponent<SphereCollider>().radius = nan; }, "its radius"},
        {"NegativeCapsule", [](GameObject& o) { o.addComponent<CapsuleCollider>().radius = -1; },
         "its radius"},
        {"FlatScale",
         [](GameObject& o) {
             o.transform().setLocalScale({1, 0, 1});
             o.addComponent<BoxCollider>();
         },
         "its size (with its object's scale)"},
        {"InfPosition",
         [inf](GameObject& o) {
             o.transform().setLocalPosition({inf, 0, 0});
             o.addComponent<BoxCollider>();
         },
         "its position"},
        {"BodyAlone", [](GameObject& o) { o.addComponent<Rigidbody>(); }, "the rigid body has no collider"},
        {"NanBody",
         [nan](GameObject& o) {
             o.addComponent<SphereCollider>();
             o.addComponent<Rigidbody>();
             o.transform().setLocalPosition({0, nan, 0});
         },
         "its position"},
    };
    // A healthy body, live before the bad ones, shows that the steps still do their work around
    // them.
    GameObject& good = box("Good", {0, 5, 0});
    body(good);
    live(good);
    for (const Case& c : cases) {
        GameObject& o = world.create(c.name, nullptr, t.scene);
        c.build(o);
        live(o);
    }
    // Several steps, so that a report repeated per step would be counted more than once below.
    steps(3);
    for (const Case& c : cases) {
        int found = 0;
        for (auto& line : Log::trace())
            found += line.text.find(std::string("on /") + c.name + ": " + c.message) != std::string::npos;
        EXPECT_EQ(found, 1) << c.name;
        GameObject* o = world.findByPath(std::string("/") + c.name);
        for (auto& comp : o->components()) {
            if (auto* col = dynamic_cast<Collider3D*>(comp.get())) {
                EXPECT_FALSE(col->inWorld()) << c.name;
            }
            if (auto* b = dynamic_cast<Rigidbody*>(comp.get())) {
                EXPECT_FALSE(b->inWorld()) << c.name;
            }
        }
    }
    EXPECT_LT(good.transform().position().y, 5.0f) << "the rest of the world goes on";
}

TEST_F(Physics3D, ANonFinitePushIsRefusedAndTheStepStaysFinite) {
    GameObject& o = box("Crate", {0, 0, 0});
    Rigidbody& b = body(o);
    b.useGravity = false;
    live(o);
    steps(1);
    b.addForce({std::numeric_limits<float>::quiet_NaN(), 0, 0}, ForceMode::Impulse);
    b.setVelocity({0, std::numeric_limits<float>::infinity(), 0});
    // A finite push after the two refused ones: it must start from a velocity of zero, untouched
    // by them.
    b.addForce({1, 0, 0}, ForceMode::VelocityChange);
    // steps runs at least the number asked for, so the distance is worked out from the real count:
    // 11 steps of 0.02 s, for example, would be 0.22.
    uint64_t before = physics.stats().steps;
    steps(10);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Rigidbody on /Crate: a push that is not a finite"),
              1);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Rigidbody on /Crate: a velocity that is not"), 1);
    EXPECT_NEAR(o.transform().position().x, 0.02f * float(physics.stats().steps - before), 1e-4f)
        << "1 unit a second";
    EXPECT_TRUE(std::isfinite(o.transform().position().y));
}

} // namespace

namespace {

// Adds a floor with its top at y = 0 and a walker that moves when a test calls walk or move. The
// base is built first, so its world and builders can be used in this constructor.
struct Mover : Physics3D {
    GameObject* walker = nullptr;
    CharacterController* mover = nullptr;
    Mover() {
        live(box("Ground", {0, -0.5f, 0}, {40, 1, 40}));
        GameObject& w = world.create("Walker", nullptr, t.scene);
        // A little above its resting height of 1 plus the skin, so it settles when first moved
        // down.
        w.transform().setLocalPosition({0, 1.1f, 0});
        mover = &w.addComponent<CharacterController>();
        live(w);
        walker = &w;
    }
    /// Walks `speed` units a second along `dir` for `seconds`, with a little gravity, like a soldier.
    void walk(glm::vec3 velocity, double seconds) {
        // Adding 0.5 before the cut to int rounds to the nearest frame, so 2 s give 120 even if
        // the product falls slightly short.
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            // move takes a distance, so the speed is divided by the 60 frames of a second. The
            // downward 2 keeps the walker pressed on the ground and is what makes it fall where
            // there is none.
            mover->move((velocity + glm::vec3(0, -2, 0)) / 60.0f);
            t.frames(1);
        }
    }
};

TEST_F(Mover, WalksAlongTheGroundAndStepsOverSmallBumps) {
    live(box("Bump", {0, 0.14f, 3}, {4, 0.28f, 0.5f})); // too steep to roll over without the step
    walk({0, 0, 3}, 2);
    glm::vec3 p = walker->transform().position();
    EXPECT_NEAR(p.z, 6, 0.1f) << "went over the bump at full speed";
    EXPECT_NEAR(p.y, 1 + mover->skinWidth, 0.05f) << "back on the ground after it";
    EXPECT_TRUE(mover->isGrounded());
}

TEST_F(Mover, ClimbsSlopesUpToItsLimitAndNoSteeper) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{20, true}, {40, true}, {60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        // A long ramp rising along +Z from z = 2, tipped about X.
        GameObject& ramp = box("Ramp", {0, 0, 0}, {6, 0.2f, 20});
        float a = glm::radians(c.degrees);
        ramp.transform().setLocalEulerAngles({-c.degrees, 0, 0});
        // Puts the ramp's centre half its length of 20 up the slope from its foot, so the foot
        // stays at y = 0, z = 2 whatever the angle. At 20 degrees the centre is at y = 3.4, z =
        // 11.4.
        ramp.transform().setLocalPosition({0, 10 * std::sin(a), 2 + 10 * std::cos(a)});
        live(ramp);
        walker->transform().setLocalPosition({0, 1.1f, 0});
        // Six units of walking, four of them past the foot: at 20 degrees that is a rise of about
        // 1.4 on the resting height of 1, so 2.0 separates climbing from staying below.
        walk({0, 0, 2}, 3);
        float y = walker->transform().position().y;
        if (c.climbs)
            EXPECT_GT(y, 2.0f) << "went up the ramp";
        else
            EXPECT_LT(y, 1.1f + mover->stepOffset + mover->radius) << "no higher than a step onto its foot";
        world.destroy(ramp);
        t.frames(1);
    }
}

TEST_F(Mover, SlidesAlongAWallItCannotClimb) {
    // A wall across the way, turned 45 degrees: walking straight at it slides the walker along it.
    GameObject& wall = box("Wall", {0, 1, 3}, {10, 2, 0.5f});
    wall.transform().setLocalEulerAngles({0, 45, 0});
    live(wall);
    walk({0, 0, 3}, 2);
    glm::vec3 p = walker->transform().position();
    glm::vec3 normal = wall.transform().forward();
    // Signed distance from the wall's middle plane, negative on the side where the walker started.
    // It can come no closer than half the thickness, 0.25, plus its radius.
    float side = glm::dot(p - wall.transform().position(), normal);
    EXPECT_LT(side, -(0.25f + mover->radius) + 0.01f) << "stayed on its side of the wall";
    EXPECT_GT(std::abs(p.x), 1) << "slid sideways along it";
    EXPECT_NEAR(p.y, 1 + mover->skinWidth, 0.05f) << "did not climb it";
    // One more small push against the wall, whose result is read for the side contact.
    unsigned flags = mover->move({0, 0, 0.05f});
    EXPECT_TRUE(flags & CollidedSides);
}

TEST_F(Mover, FallsWhereThereIsNoGroundAndTriggersZones) {
    GameObject& stop = box("Stop", {8, 1, 0}, {1, 3, 3}, true);
    live(stop);
    // Nine units, through the zone that spans 7.5 to 8.5 in x and out on the far side.
    walk({3, 0, 0}, 3);
    EXPECT_EQ(std::count(ContactLog::lines().begin(), ContactLog::lines().end(), "Stop<-Walker"), 1)
        << "a trigger volume sees the mover";
    EXPECT_GT(walker->transform().position().x, 8.5f) << "a trigger does not block it";
    walker->transform().setLocalPosition({30, 1.1f, 0}); // over the edge of the ground
    // With nothing below, a second at 2 units downward takes it from 1.1 to about -0.9.
    walk({3, 0, 0}, 1);
    EXPECT_LT(walker->transform().position().y, 0);
    EXPECT_FALSE(mover->isGrounded());
}

} // namespace

TEST_F(Physics3D, TheScreenRayFindsWhatThePointerIsOn) {
    GameObject& eye = world.create("Eye", nullptr, t.scene);
    eye.addComponent<Camera>();
    live(eye);
    GameObject& left = box("Left", {-3, 0, 10});
    GameObject& right = box("Right", {3, 0, 10});
    live(left);
    live(right);
    float w = float(Screen::of(world).width()), h = float(Screen::of(world).height());
    RaycastHit hit;
    EXPECT_FALSE(pointerRaycast(physics, world, {w / 2, h / 2}, hit)) << "between the two";
    // Three units right of the axis at ten away: tan = 0.3 of the half-height's 30 degrees.
    float x = w / 2 + 0.3f / std::tan(glm::radians(30.0f)) * h / 2;
    // The offset is 0.3 / 0.577 = 0.52 of half the screen's height; the width sets the middle
    // point but plays no part in the scale.
    ASSERT_TRUE(pointerRaycast(physics, world, {x, h / 2}, hit));
    EXPECT_EQ(hit.gameObject(), &right);
    ASSERT_TRUE(pointerRaycast(physics, world, {w - x, h / 2}, hit));
    EXPECT_EQ(hit.gameObject(), &left);
}

TEST(PhysicsContent, CollidersBodiesAndLayersComeFromContentAndAnInfinitePositionIsLeftOut) {
    bwtest::ContentFolder f;
    f.write("assets.json", "{}");
    // Far's position is scaled by its parent: 1e30 * 1e30 = 1e60 is beyond a float, whose limit is
    // about 3.4e38, so its world position becomes infinite although both numbers in the file are
    // finite.
    f.write("scenes/S.json", R"({"objects": [
        {"name": "Ground", "layer": 4, "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Crate", "position": [0, 3, 0], "components": [
            {"type": "BoxCollider", "center": [0, 0.5, 0], "isTrigger": false},
            {"type": "Rigidbody", "mass": 2, "drag": 0.5, "freezeRotationX": true}]},
        {"name": "Huge", "scale": 1e30, "children": [
            {"name": "Far", "position": [1e30, 0, 0], "components": [{"type": "SphereCollider", "radius": 1}]}]}
    ]})");
    f.write("scenes/Bad.json", R"({"objects": [{"name": "B", "layer": 40, "children": [
        {"name": "Flat", "components": [{"type": "BoxCollider", "size": [1, 0, 1]}]},
        {"name": "Loose", "components": [{"type": "Rigidbody"}]},
        {"name": "Bare", "components": [{"type": "MeshCollider"}]}]}]})");
    // JSON has no infinity: a number beyond a double is a malformed file, not a crash.
    f.write("scenes/Overflow.json", R"({"objects": [{"name": "O", "position": [1e999, 0, 0]}]})");
    bwtest::registerTestTypes();
    Engine engine(f.options());
    Log::clearTrace();
    ASSERT_TRUE(engine.scenes().loadNow("S"));
    for (int i = 0; i < 120; ++i)
        engine.frame(1.0 / 60);
    GameObject* crate = engine.world().findByPath("/Crate");
    EXPECT_NEAR(crate->transform().position().y, 0, 0.05f) << "its box, half a unit up, rests on the ground";
    EXPECT_EQ(engine.world().findByPath("/Ground")->layer(), 4);
    RaycastHit hit;
    CastQuery q;
    q.layerMask = layerBit(4);
    ASSERT_TRUE(engine.service<PhysicsWorld>().raycast({5, 5, 5}, {0, -1, 0}, hit, q));
    EXPECT_EQ(hit.gameObject()->name(), "Ground");
    EXPECT_EQ(
        bwtest::logCount("Content error: SphereCollider on /Huge/Far: its position, rotation or scale is "
                         "not a finite number; left out of the physics world"),
        1);
    engine.scenes().loadNow("Overflow"); // logged as malformed; the run goes on
    EXPECT_EQ(bwtest::logCountStartingWith("content error: scenes/Overflow.json: malformed JSON"), 1);
    std::vector<std::string> lines;
    // The check also covers scenes that were not loaded: Bad gives four of the five lines expected
    // below, Overflow one and S none.
    for (const ContentProblem& p : engine.content().check(engine.world()))
        lines.push_back(p.line());
    // The lines are compared by position, so their order is fixed here. A slash sorts before a
    // colon, which puts /B/Loose before the line for /B itself.
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0],
              "content error: scenes/Bad.json: /B/Bare: MeshCollider: there is no MeshRenderer on its "
              "object to take the shape from");
    EXPECT_EQ(lines[1],
              "content error: scenes/Bad.json: /B/Flat: BoxCollider: its size is zero, negative or not a "
              "number");
    EXPECT_EQ(lines[2],
              "content error: scenes/Bad.json: /B/Loose: Rigidbody: the rigid body has no collider");
    EXPECT_NE(lines[3].find("/B: layer: expected a whole number from 0 to 31"), std::string::npos)
        << lines[3];
    EXPECT_NE(lines[4].find("scenes/Overflow.json: malformed JSON"), std::string::npos) << lines[4];
}

TEST_F(Mover, SolidWalkersMovedWithTheirGroupStopAtAWallAndAtEachOtherThenCatchUp) {
    world.destroy(*walker); // this test's walkers are moved by their group, not walked
    GameObject& group = world.create("Group", nullptr, t.scene);
    GameObject* walkers[2];
    for (int i = 0; i < 2; ++i) {
        GameObject& w = world.create("Walker" + std::to_string(i), &group);
        w.transform().setLocalPosition({0, 1.1f, -1.5f * float(i)}); // one behind the other
        w.addComponent<CharacterController>();
        w.addComponent<SolidWalker>();
        walkers[i] = &w;
    }
    live(group);
    live(box("Wall", {0, 1, 4}, {10, 2, 0.5f}));
    auto moveGroupTo = [&](float z) {
        for (int i = 0; i < 120; ++i) {
            glm::vec3 p = group.transform().localPosition();
            // Divides what is left by the frames left, so the steps are equal and the last,
            // divided by 1, lands on z: from 0 to 10 a frame moves 10 / 120 = 0.083.
            group.transform().setLocalPosition({0, 0, p.z + (z - p.z) / float(120 - i)});
            t.frames(1);
        }
        t.frames(30);
    };
    moveGroupTo(10); // the group's move would take both through the wall
    float front = walkers[0]->transform().position().z, back = walkers[1]->transform().position().z;
    // The wall's near face is at 4 - 0.25 = 3.75 and the walker's radius is taken as 0.5, so its
    // centre can come to 3.25.
    EXPECT_LT(front, 4 - 0.25f - 0.5f + 0.01f) << "the front walker passed into the wall";
    EXPECT_GT(front, 2.5f) << "it did not come up to the wall";
    // Two radii of 0.5 are the least distance between the centres.
    EXPECT_GE(front - back, 1.0f - 0.01f) << "the walkers overlap";
    EXPECT_GT(back, 1.0f) << "the one behind did not come up behind the front one";

    moveGroupTo(-10); // the way back is clear: both are where the group puts them again
    // The places wanted are the group's z plus the local ones set at the start, 0 and -1.5; what
    // the wall held back must not remain as an offset.
    EXPECT_NEAR(walkers[0]->transform().position().z, -10, 0.05f);
    EXPECT_NEAR(walkers[1]->transform().position().z, -11.5f, 0.05f);
    EXPECT_NEAR(walkers[1]->transform().position().y,
                1 + walkers[1]->getComponent<CharacterController>()->skinWidth, 0.05f);
}
