#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <vector>

class btDynamicsWorld;
class btRigidBody;
class btRaycastVehicle;
struct btVehicleRaycaster;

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
    float engineForce = 2400;  ///< newtons at full throttle, shared by the driven wheels
    float reverseForce = 1200; ///< newtons backwards at full reverse
    float brakeForce = 80;     ///< brake impulse at full brake, shared by all wheels
    float maxSteer = 32;       ///< degrees at full lock
    float steerRate = 120;     ///< degrees per second the steering turns towards the held side
    float centreRate = 360;    ///< degrees per second it comes back once let go (or turned the other way)
    float fastSteer = 0.5f;    ///< the share of the lock left at 20 km/h and above (full up to 8 km/h)
    float maxSpeed = 25;       ///< km/h; above it the engine lets go
    float suspensionRest = 0.35f;
    float suspensionStiffness = 28;
    float dampingCompression = 3.2f;
    float dampingRelaxation = 4.4f;
    float frictionSlip = 2.2f;
    float rollInfluence = 0.05f; ///< how much cornering forces tip the body (low: hard to tip over)
    float stopSeconds = 1;       ///< let go, it comes to a stop from its top speed in this time
    float uprightStiffness = 30; ///< how hard a tilted body is pulled back level on its wheels, 1/s²
    float uprightDamping = 6;    ///< how much its rocking is damped, 1/s
    float steerGrip = 8;         ///< how firmly it follows the turn its wheels point at, 1/s (0: tyres only)
};

/// What is wrong with a tuning (a value negative, not finite, or zero where it divides), or empty.
std::string tuningProblem(const CartTuning& t);

/// What the driver asks for this step, each from -1 to 1 (throttle and brake 0 to 1).
struct DriveInput {
    float throttle = 0;
    float brake = 0; ///< brakes while rolling forward, reverses once nearly stopped
    float steer = 0; ///< positive: to the right
};

/// A cart on Bullet's raycast vehicle: a rigid chassis carried by wheels whose suspension rays find
/// the ground. It is not one of the world's actions: its owner steps it just before each world step,
/// so that it never outlives the body it pushes inside a step (Bullet runs actions at the end of a
/// step, which comes to the same).
class RaycastCart {
public:
    /// A vehicle on `chassis`, a body of `world`; wheels as given.
    RaycastCart(btDynamicsWorld& world, btRigidBody& chassis, const std::vector<WheelSpec>& wheels,
                const CartTuning& tuning);
    ~RaycastCart();
    RaycastCart(const RaycastCart&) = delete;
    RaycastCart& operator=(const RaycastCart&) = delete;

    /// Works engine, brakes, steering and suspension for the coming world step of `dt` seconds.
    void step(const DriveInput& input, float dt);
    const btRigidBody& chassis() const { return chassis_; }
    /// The body's speed over the ground, km/h, measured from its velocity.
    float speedKmh() const;
    /// Its speed along its own forward axis, km/h (negative when reversing).
    float forwardSpeedKmh() const;
    /// The steering angle now, degrees (positive: right).
    float steering() const { return steerDegrees_; }
    /// Wheels whose ray finds ground.
    int wheelsOnGround() const;

    size_t wheelCount() const { return wheels_.size(); }
    /// Wheel i in the chassis' space: its centre (the suspension's travel included) and its turn
    /// (steering about +Y, then roll about +X; a forward roll is a positive turn).
    void wheelPose(size_t i, glm::vec3& centre, glm::quat& rotation) const;

    CartTuning tuning;

private:
    btRigidBody& chassis_;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    std::vector<WheelSpec> wheels_;
    float steerDegrees_ = 0;
    float wheelbase_ = 0; ///< from the rearmost to the foremost wheel

    /// The assists of the coming step: a released cart coasts to a stop, the body turns as its
    /// wheels point, and a tilted body is pulled back level.
    void assist(const DriveInput& in, float dt);
};

} // namespace bw
