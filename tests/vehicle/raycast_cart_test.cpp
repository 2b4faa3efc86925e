#include "vehicle/raycast_cart.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace bw {
namespace {

constexpr float kStep = 0.02f;

/// A Bullet world with flat ground and one cart on it, 4 wheels, 400 kg.
struct CartWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape groundShape{{200, 1, 200}};
    btRigidBody ground{0, nullptr, &groundShape};
    btBoxShape boxShape{{0.9f, 0.3f, 1.6f}};
    btCompoundShape chassisShape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> chassis;
    std::unique_ptr<RaycastCart> cart;

    CartWorld() {
        world.setGravity({0, -9.81f, 0});
        btTransform g;
        g.setIdentity();
        g.setOrigin({0, -1, 0});
        ground.setWorldTransform(g);
        world.addRigidBody(&ground);
        btTransform up;
        up.setIdentity();
        up.setOrigin({0, 1.0f, -0.8f});
        chassisShape.addChildShape(up, &boxShape);
        btVector3 inertia;
        chassisShape.calculateLocalInertia(400, inertia);
        btTransform start;
        start.setIdentity();
        start.setOrigin({0, 0.2f, 0});
        motion = std::make_unique<btDefaultMotionState>(start);
        chassis = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(400, motion.get(), &chassisShape, inertia));
        world.addRigidBody(chassis.get());
        std::vector<WheelSpec> wheels;
        for (float x : {-0.95f, 0.95f})
            for (float z : {0.6f, -2.1f})
                wheels.push_back({{x, 0.5f, z}, 0.5f, z > 0, true});
        cart = std::make_unique<RaycastCart>(world, *chassis, wheels, CartTuning{});
    }
    ~CartWorld() {
        cart.reset();
        world.removeRigidBody(chassis.get());
        world.removeRigidBody(&ground);
    }
    void run(float seconds, DriveInput in = {}) {
        for (int i = 0; i < int(std::lround(seconds / kStep)); ++i) {
            cart->step(in, kStep);
            world.stepSimulation(kStep, 0);
        }
    }
    glm::vec3 position() const {
        btVector3 p = chassis->getWorldTransform().getOrigin();
        return {p.x(), p.y(), p.z()};
    }
    glm::vec3 forward() const {
        btVector3 f = chassis->getWorldTransform().getBasis().getColumn(2);
        return {f.x(), f.y(), f.z()};
    }
};

TEST(RaycastCart, SettlesOnItsWheelsAndItsSpeedIsTheBodysMeasuredSpeed) {
    CartWorld w;
    w.run(2.5f);
    EXPECT_EQ(w.cart->wheelsOnGround(), 4);
    EXPECT_LT(w.cart->speedKmh(), 0.5f) << "standing still once settled";

    // A known push: 5 m/s forward is 18 km/h.
    w.chassis->setLinearVelocity({0, 0, 5});
    EXPECT_NEAR(w.cart->speedKmh(), 18.0f, 0.05f);
    EXPECT_NEAR(w.cart->forwardSpeedKmh(), 18.0f, 0.05f);

    // Under throttle, the reported speed matches how far the body really goes.
    w.run(2, {.throttle = 1});
    float reported = w.cart->speedKmh();
    glm::vec3 before = w.position();
    w.run(0.2f, {.throttle = 1});
    float travelled = glm::length(w.position() - before) / 0.2f * 3.6f;
    EXPECT_GT(reported, 5.0f);
    EXPECT_NEAR(reported, travelled, reported * 0.15f);
    EXPECT_LE(w.cart->speedKmh(), w.cart->tuning.maxSpeed * 1.1f) << "the engine lets go at the top speed";
}

// The drag an arrival sets holds the cart where it is, on its wheels: the springs still carry it.
TEST(RaycastCart, AStrongDragStopsItAndItStaysOnItsWheels) {
    CartWorld w;
    w.run(1);
    float height = w.position().y;
    w.run(2, {.throttle = 1});
    ASSERT_GT(w.cart->speedKmh(), 10.0f);
    w.chassis->setDamping(1, 0.1f); // the drive lets go at the same time, as on arrival
    w.run(0.5f);
    EXPECT_LT(w.cart->speedKmh(), 0.5f);
    glm::vec3 at = w.position();
    w.run(3);
    EXPECT_LT(glm::distance(w.position(), at), 0.05f);
    EXPECT_NEAR(w.position().y, height, 0.05f) << "it does not sink through its wheels";
}

TEST(RaycastCart, SteeringRightTurnsItRightAndLeftTurnsItLeft) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        CartWorld w;
        w.run(1);
        w.run(1.5f, {.throttle = 1, .steer = steer});
        // Right of forward (+Z) is +X.
        EXPECT_GT(w.forward().x * steer, 0.3f);
        EXPECT_GT(w.position().x * steer, 0.5f);
        EXPECT_GT(w.forward().y + 1, 0.0f);
        // At speed the lock narrows, so that a short tap does not send the cart off the road.
        EXPECT_GT(w.cart->speedKmh(), 20);
        EXPECT_NEAR(w.cart->steering(), steer * w.cart->tuning.maxSteer * w.cart->tuning.fastSteer, 1e-3f);
    }
}

TEST(RaycastCart, BrakeStopsItThenReverses) {
    CartWorld w;
    w.run(1);
    w.run(2, {.throttle = 1});
    ASSERT_GT(w.cart->forwardSpeedKmh(), 5.0f);
    float z = w.position().z;
    w.run(4, {.brake = 1});
    EXPECT_LT(w.cart->forwardSpeedKmh(), -1.0f) << "held brake: stop, then back up";
    EXPECT_LT(w.position().z, z + 8);
    // Nonsense input changes nothing and puts no NaN into the body.
    w.run(0.5f, {.throttle = std::nanf(""), .brake = INFINITY, .steer = std::nanf("")});
    EXPECT_TRUE(std::isfinite(w.position().x) && std::isfinite(w.position().z));
}

TEST(RaycastCart, LetGoItStopsWithinAboutASecond) {
    for (float top : {25.0f, 10.0f}) {
        SCOPED_TRACE(top);
        CartWorld w;
        w.cart->tuning.maxSpeed = top;
        w.run(1);
        w.run(4, {.throttle = 1});
        ASSERT_GT(w.cart->forwardSpeedKmh(), top * 0.8f);
        w.run(1.2f);
        EXPECT_LT(w.cart->speedKmh(), 0.5f);
        glm::vec3 at = w.position();
        w.run(1);
        EXPECT_LT(glm::distance(w.position(), at), 0.05f) << "it stays stopped and does not creep back";
    }
}

// Full lock at any speed, turning either way and over a hump, leaves it on its wheels.
TEST(RaycastCart, ItDoesNotTipOverOnHardTurnsOrBumps) {
    for (float steer : {1.0f, -1.0f})
        for (float throttle : {0.3f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "steer " << steer << " throttle " << throttle);
            CartWorld w;
            btBoxShape humpShape{{4, 0.25f, 0.5f}};
            btRigidBody hump{0, nullptr, &humpShape};
            btTransform h;
            h.setIdentity();
            h.setOrigin({0, 0.1f, 6});
            h.setRotation(btQuaternion(btVector3(1, 0, 0), 0.3f));
            hump.setWorldTransform(h);
            w.world.addRigidBody(&hump);
            w.run(1);
            w.run(2, {.throttle = 1});
            float lowest = 1;
            for (int i = 0; i < 16; ++i) {
                w.run(0.5f, {.throttle = throttle, .steer = i % 8 < 4 ? steer : -steer});
                lowest = std::min(lowest, w.chassis->getWorldTransform().getBasis().getColumn(1).y());
            }
            w.world.removeRigidBody(&hump);
            EXPECT_GT(lowest, 0.85f);
            EXPECT_GE(w.cart->wheelsOnGround(), 3);
        }
}

// Slow, the steering still turns it round firmly: a small circle, not a wide drift.
TEST(RaycastCart, SlowItStillTurnsFirmly) {
    CartWorld w;
    w.cart->tuning.maxSpeed = 8;
    w.run(1);
    w.run(3, {.throttle = 1, .steer = 1});
    float heading = std::atan2(w.forward().x, w.forward().z);
    EXPECT_GT(heading, 1.2f) << "turned through most of a right angle in three seconds, from standing";
}

} // namespace
} // namespace bw
