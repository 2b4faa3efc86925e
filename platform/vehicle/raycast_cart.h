#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

class btDynamicsWorld;
class btRigidBody;
class btRaycastVehicle;
struct btDefaultVehicleRaycaster;

namespace bw {

/// One wheel of a cart, in the chassis body's own space.
struct WheelSpec {
    glm::vec3 centre{0.0f}; ///< the wheel's centre with the suspension at rest
    float radius = 0.5f;
    bool steers = false; ///< front wheels turn with the steering
    bool driven = true;  ///< the engine force reaches it
};

/// How a cart drives: engine, brakes, steering and suspension.
struct CartTuning {
    float engineForce = 2400;    ///< newtons at full throttle, shared by the driven wheels
    float reverseForce = 1200;   ///< newtons backwards at full reverse
    float brakeForce = 80;       ///< brake impulse at full brake, shared by all wheels
    float maxSteer = 32;         ///< degrees at full lock
    float steerRate = 120;       ///< degrees per second the steering turns towards the held side
    float maxSpeed = 25;         ///< km/h; above it the engine lets go
    float suspensionRest = 0.35f;
    float suspensionStiffness = 28;
    float dampingCompression = 3.2f;
    float dampingRelaxation = 4.4f;
    float frictionSlip = 2.2f;
    float rollInfluence = 0.05f; ///< how much cornering forces tip the body (low: hard to tip over)
};

/// What the driver asks for this step, each from -1 to 1 (throttle and brake 0 to 1).
struct DriveInput {
    float throttle = 0;
    float brake = 0; ///< brakes while rolling forward, reverses once nearly stopped
    float steer = 0; ///< positive: to the right
};

/// A cart on Bullet's raycast vehicle: a rigid chassis carried by wheels whose suspension rays find
/// the ground. It drives the body in the world's steps; the world moves it.
class RaycastCart {
public:
    /// Adds a vehicle on `chassis` (already in `world`) to the world; wheels as given.
    RaycastCart(btDynamicsWorld& world, btRigidBody& chassis, const std::vector<WheelSpec>& wheels,
                const CartTuning& tuning);
    ~RaycastCart();
    RaycastCart(const RaycastCart&) = delete;
    RaycastCart& operator=(const RaycastCart&) = delete;

    /// Sets engine, brakes and steering for the coming step of `dt` seconds.
    void drive(const DriveInput& input, float dt);
    /// The body's speed over the ground, km/h, measured from its velocity.
    float speedKmh() const;
    /// Its speed along its own forward axis, km/h (negative when reversing).
    float forwardSpeedKmh() const;
    /// The steering angle now, degrees (positive: right).
    float steering() const { return steerDegrees_; }
    /// Wheels whose ray finds ground.
    int wheelsOnGround() const;

    size_t wheelCount() const { return wheels_.size(); }
    /// Where wheel i is and how it is turned (steering and roll), in world space.
    void wheelPose(size_t i, glm::vec3& position, glm::quat& rotation) const;

    CartTuning tuning;

private:
    btDynamicsWorld& world_;
    btRigidBody& chassis_;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    std::vector<WheelSpec> wheels_;
    float steerDegrees_ = 0;
};

} // namespace bw
