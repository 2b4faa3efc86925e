#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "vehicle/raycast_cart.h"

#include <memory>
#include <string>
#include <vector>

class btRigidBody;

namespace bw {

/// The drive of a cart: a raycast vehicle on the object's Rigidbody, worked by the scene's drive
/// controls while canControl is set. Its wheels are the direct children whose names start with
/// "Wheel" (the front ones, those furthest forward, steer); they are posed every frame with their
/// suspension, steering and roll. The game reads currentSpeed and clears canControl on arrival.
///
/// A cart that lies on its side or roof, is stuck up on something with its wheels in the air, or has
/// left the world (fallen below lowestY), for recoverSeconds is put back on its wheels where it last stood
/// safely, so a mission can always be finished.
class CarController : public Component {
public:
    float currentSpeed = 0; ///< km/h over the ground, measured from the body every physics step
    bool canControl = true; ///< false: the drive controls no longer move it
    float maxSpeed = 25;    ///< km/h
    float engineForce = 1800;
    float brakeForce = 80;
    float maxSteer = 40; ///< degrees
    float wheelRadius = 0.5f;
    float suspensionRest = 0.35f;
    float recoverSeconds = 3;
    float lowestY = -20;
    float stopSeconds = 1; ///< let go, it stops from its top speed in this time

    /// How the vehicle drives, from the fields above.
    CartTuning tuning() const;
    /// What is wrong with the fields (a value negative, not finite, or zero where it divides), or empty.
    std::string problem() const;

    /// Wheel objects in the order the vehicle knows them.
    const std::vector<ObjRef>& wheels() const { return wheelObjects_; }
    /// The vehicle, once the body is in the world (nullptr before).
    const RaycastCart* vehicle() const { return cart_.get(); }
    /// Times the cart was put back on its wheels.
    int recoveries() const { return recoveries_; }

    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;
    void onDisable() override;
    static void reflect(TypeBuilder<CarController>& t);

private:
    void startWheels();
    void build(btRigidBody& body);
    void watchForTrouble(btRigidBody& body, float dt);
    void putBack(btRigidBody& body);

    std::unique_ptr<RaycastCart> cart_;
    const btRigidBody* built_ = nullptr; ///< the body the vehicle was built on, compared only
    std::vector<ObjRef> wheelObjects_;
    std::vector<glm::vec3> wheelRest_; ///< each wheel's local position as placed
    glm::vec3 safePosition_{0.0f};
    float safeYaw_ = 0;
    bool haveSafe_ = false;
    float safeClock_ = 0, troubleClock_ = 0;
    int recoveries_ = 0;
};

} // namespace bw
