/*
 * Exercises the level fence: boxes pushed at it from inside, a cart in a level that has none, and
 * the size check. The first two tests build their level with Fenced, which activates the ground
 * and, if asked, the bounds, and then let the engine run before they check. The size test uses a
 * bare WorldBounds without an engine.
 */
#include "support.h"

#include "geometry/components.h"
#include "physics/physics.h"
#include "vehicle/car_controller.h"
#include "vehicle/world_bounds.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {

struct Fenced {
    bwtest::TestEngine t;
    // Set only when withBounds is true, so a test that passes false must not read it.
    WorldBounds* bounds;

    explicit Fenced(bool withBounds = true) {
        World& w = t.engine.world();
        GameObject& ground = w.create("Ground", nullptr, t.scene);
        ground.addComponent<BoxCollider>();
        ground.transform().setLocalPosition({0, -0.5f, 0});
        ground.transform().setLocalScale({200, 1, 200});
        w.activate(ground);
        if (!withBounds) return;
        GameObject& edge = w.create("Bounds", nullptr, t.scene);
        edge.transform().setLocalPosition({5, 0, 10});
        bounds = &edge.addComponent<WorldBounds>();
        // Around the centre (5, 10) this spans x from -5 to 15 and z from -5 to 25.
        bounds->size = {20, 30};
        w.activate(edge);
    }
};

} // namespace

// Whatever races at the fence, from any side, stays on the ground inside it.
TEST(WorldBounds, NothingThatDrivesAtTheFenceGetsThrough) {
    Fenced f;
    World& w = f.t.engine.world();
    f.t.frames(1);
    std::vector<GameObject*> boxes;
    // Unhindered, 25 a second for 3 seconds would end far beyond the 10 from the centre to that
    // side.
    for (glm::vec3 push :
         {glm::vec3(25, 0, 0), glm::vec3(-25, 0, 0), glm::vec3(0, 0, 30), glm::vec3(0, 0, -30)}) {
        GameObject& box = w.create("Box", nullptr, f.t.scene);
        box.addComponent<BoxCollider>().size = {2, 1.5f, 4};
        box.transform().setLocalPosition({5, 1, 10});
        auto& body = box.addComponent<Rigidbody>();
        body.mass = 500;
        w.activate(box);
        body.setVelocity(push);
        boxes.push_back(&box);
    }
    f.t.seconds(3);
    for (GameObject* b : boxes) {
        glm::vec3 p = b->transform().position();
        EXPECT_LT(std::abs(p.x - 5), 10.0f) << p.x;
        EXPECT_LT(std::abs(p.z - 10), 15.0f) << p.z;
        EXPECT_GT(p.y, -1.0f);
    }
    // With a margin of 2, x 40 is clamped to 15 - 2 = 13 and z -30 to -5 + 2 = -3, while y is
    // kept.
    glm::vec3 out = f.bounds->keepInside({40, 2, -30}, 2);
    EXPECT_EQ(out, glm::vec3(13, 2, -3));
    EXPECT_EQ(f.bounds->keepInside({6, 2, 11}, 2), glm::vec3(6, 2, 11));
}

TEST(WorldBounds, ACartInALevelWithoutBoundsIsAContentErrorNamingItAndStillRuns) {
    Fenced f(false);
    World& w = f.t.engine.world();
    GameObject& cart = w.create("Cart", nullptr, f.t.scene);
    cart.addComponent<BoxCollider>();
    cart.addComponent<Rigidbody>();
    auto& car = cart.addComponent<CarController>();
    for (float x : {-1.0f, 1.0f, 0.0f})
        w.create("Wheel", &cart).transform().setLocalPosition({x, 0.5f, x == 0 ? 2.0f : -1.0f});
    w.activate(cart);
    f.t.frames(2);
    // Exactly one after two frames: the error must not repeat with each frame.
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: CarController.bounds on /Cart: no WorldBounds"),
              1);
    EXPECT_TRUE(car.enabled());
    EXPECT_EQ(car.wheels().size(), 3u);
}

TEST(WorldBounds, ASizeThatCannotBeBuiltIsRefused) {
    WorldBounds b;
    EXPECT_EQ(b.problem(), "");
    for (glm::vec2 size : {glm::vec2(0, 10), glm::vec2(-5, 10), glm::vec2(10, NAN)}) {
        b.size = size;
        EXPECT_NE(b.problem(), "");
    }
}
