/*
 * Drives a cart as a raycast vehicle and rights it when it is stuck. Start checks the tuning and
 * records the wheel children, and the first physics step that finds an active body builds the
 * vehicle from them. Each physics step then feeds the held controls in, reads the speed back and
 * runs the trouble watch, which either records a safe place or counts towards a return to it. The
 * late update copies the vehicle's wheel poses onto the wheel objects.
 */
#include "vehicle/car_controller.h"

#include "app/log.h"
#include "clock/clock.h"
#include "physics/bullet_access.h"
#include "scene/object.h"
#include "scene/world.h"
#include "vehicle/drive_controls.h"
#include "vehicle/world_bounds.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <cmath>

namespace bw {

void CarController::startWheels() {
    // The wheels are found once; the model does not change while it drives.
    wheelObjects_.clear();
    // Both lists are filled side by side, so an index means the same wheel here, in the specs and
    // in the vehicle. The rest positions must be read before lateUpdate moves the wheels, because
    // every rebuild starts from them.
    wheelRest_.clear();
    for (GameObject* c : gameObject().children())
        if (c->name().rfind("Wheel", 0) == 0) {
            wheelObjects_.emplace_back(c);
            wheelRest_.push_back(c->transform().localPosition());
        }
    if (!gameObject().getComponent<Rigidbody>()) {
        setEnabled(false);
        throw ContentError("no Rigidbody on " + gameObject().path() + " to drive", "Rigidbody");
    }
    if (wheelObjects_.size() < 3) {
        setEnabled(false);
        throw ContentError("a cart needs at least three children named Wheel...", "wheels");
    }
}

void CarController::build(btRigidBody& body) {
    float front = -1e9f, back = 1e9f;
    for (const glm::vec3& p : wheelRest_) {
        front = std::max(front, p.z);
        back = std::min(back, p.z);
    }
    std::vector<WheelSpec> specs;
    for (const glm::vec3& p : wheelRest_) {
        // Wheels ahead of the midpoint steer: with z at 1.2, 1.2 and -1 the midpoint is 0.1, so
        // the first two do. If the spread is 0.1 or less, none steers.
        bool isFront = front - back > 0.1f && p.z > (front + back) / 2;
        specs.push_back({p, wheelRadius, isFront, true});
    }
    cart_ = std::make_unique<RaycastCart>(bulletWorld(gameObject().world().service<PhysicsWorld>()), body, specs, tuning());
    built_ = &body;
}

// The vehicle keeps a copy of this from when it is built, so later changes to the fields wait for
// a rebuild, except maxSpeed, which fixedUpdate hands on.
CartTuning CarController::tuning() const {
    CartTuning t;
    t.engineForce = engineForce;
    t.reverseForce = engineForce / 2;
    t.brakeForce = brakeForce;
    t.maxSteer = maxSteer;
    t.maxSpeed = maxSpeed;
    t.suspensionRest = suspensionRest;
    t.stopSeconds = stopSeconds;
    return t;
}

std::string CarController::problem() const {
    if (std::string why = tuningProblem(tuning()); !why.empty()) return why;
    // NaN compares false with everything, so a range test alone would let it through.
    if (!std::isfinite(wheelRadius) || wheelRadius <= 0) return "wheelRadius must be a number above zero";
    if (!std::isfinite(recoverSeconds) || recoverSeconds < 0)
        return "recoverSeconds is negative or not a number";
    if (!std::isfinite(lowestY)) return "lowestY is not a number";
    return {};
}

void CarController::start() {
    if (std::string why = problem(); !why.empty()) {
        setEnabled(false);
        throw ContentError("the tuning of " + gameObject().path() + " cannot drive: " + why, "tuning");
    }
    // Runs before the bounds check, so the wheels are already recorded when that one throws.
    startWheels();
    // Without a fence round its level a cart can drive off the edge of the world; it still drives.
    if (!WorldBounds::of(gameObject().world()))
        throw ContentError("no WorldBounds round the level of " + gameObject().path(), "bounds");
}

void CarController::fixedUpdate() {
    auto* rb = gameObject().getComponent<Rigidbody>();
    btRigidBody* body = rb && rb->isActiveAndEnabled() ? bulletBody(*rb) : nullptr;
    if (body != built_ || !body) {
        // The body went or was rebuilt (its colliders changed): the vehicle goes with the old one.
        cart_.reset();
        built_ = nullptr;
        if (!body) return;
        build(*body);
    }
    // The tuning is checked only in start, so a value that stops being finite during play is
    // caught here.
    cart_->tuning.maxSpeed = std::isfinite(maxSpeed) ? maxSpeed : 0;
    DriveInput in;
    if (canControl)
        if (auto* controls = gameObject().world().findObjectOfType<DriveControls>()) in = controls->input();
    float dt = Time::fixedDeltaTime();
    cart_->step(in, dt);
    // Must be refreshed before watchForTrouble, which uses it to tell a hung-up cart from a moving
    // one.
    currentSpeed = cart_->speedKmh();
    watchForTrouble(*body, dt);
}

void CarController::watchForTrouble(btRigidBody& body, float dt) {
    const btTransform& t = body.getWorldTransform();
    // The cosine of the lean: 1 is level, 0 on its side, -1 on its roof. So 0.7 is about 45
    // degrees and 0.3 about 73; a cart at 0.5 with three wheels down is neither standing nor
    // upset, and both clocks rest at zero.
    float upright = t.getBasis().getColumn(1).y();
    float y = t.getOrigin().y();
    bool standing = upright > 0.7f && cart_->wheelsOnGround() >= 3 && y > lowestY;
    if (standing) {
        troubleClock_ = 0;
        safeClock_ += dt;
        // A place counts as safe once the cart has stood on it for a moment, not the instant it lands.
        if (safeClock_ >= 0.5f || !haveSafe_) {
            safeClock_ = 0;
            haveSafe_ = true;
            safePosition_ = {t.getOrigin().x(), y, t.getOrigin().z()};
            btVector3 f = t.getBasis().getColumn(2);
            // Only the heading is kept, without pitch or roll: facing +Z gives 0, facing +X a
            // quarter turn.
            safeYaw_ = std::atan2(f.x(), f.z());
        }
        return;
    }
    safeClock_ = 0;
    // Perched on something with its wheels in the air, it cannot drive off by itself either.
    bool hungUp = cart_->wheelsOnGround() < 3 && currentSpeed < 1;
    bool upset = upright < 0.3f || y < lowestY || hungUp;
    // Trouble has to last without a break; one step that is not upset starts the count again.
    troubleClock_ = upset ? troubleClock_ + dt : 0;
    if (troubleClock_ >= recoverSeconds && haveSafe_) putBack(body);
}

void CarController::putBack(btRigidBody& body) {
    troubleClock_ = 0;
    ++recoveries_;
    btTransform pose;
    pose.setIdentity();
    pose.setOrigin({safePosition_.x, safePosition_.y + 0.5f, safePosition_.z});
    pose.setRotation(btQuaternion(btVector3(0, 1, 0), safeYaw_));
    body.setWorldTransform(pose);
    // Bullet draws motion between steps from this second transform, so it has to jump along with
    // the first.
    body.setInterpolationWorldTransform(pose);
    body.setLinearVelocity({0, 0, 0});
    body.setAngularVelocity({0, 0, 0});
    // The vehicle's step has just queued spring and drive forces worked out for the old pose.
    body.clearForces();
    transform().setPosition({pose.getOrigin().x(), pose.getOrigin().y(), pose.getOrigin().z()});
    transform().setRotation(glm::angleAxis(safeYaw_, glm::vec3(0, 1, 0)));
    Log::write("Cart " + gameObject().name() + " put back on its wheels");
}

void CarController::lateUpdate() {
    if (!cart_) return;
    for (size_t i = 0; i < wheelObjects_.size() && i < cart_->wheelCount(); ++i) {
        GameObject* w = wheelObjects_[i].get();
        if (!w) continue;
        glm::vec3 centre;
        glm::quat turn;
        cart_->wheelPose(i, centre, turn);
        w->transform().setLocalPosition(centre);
        w->transform().setLocalRotation(turn);
    }
}

// Clearing built_ makes the next fixedUpdate build a new vehicle, while the wheel lists and the
// safe place are kept.
void CarController::onDisable() {
    cart_.reset();
    built_ = nullptr;
    currentSpeed = 0;
}

void CarController::reflect(TypeBuilder<CarController>& t) {
    t.field("currentSpeed", &CarController::currentSpeed)
        .field("canControl", &CarController::canControl)
        .field("maxSpeed", &CarController::maxSpeed)
        .field("engineForce", &CarController::engineForce)
        .field("brakeForce", &CarController::brakeForce)
        .field("maxSteer", &CarController::maxSteer)
        .field("wheelRadius", &CarController::wheelRadius)
        .field("suspensionRest", &CarController::suspensionRest)
        .field("recoverSeconds", &CarController::recoverSeconds)
        .field("lowestY", &CarController::lowestY)
        .field("stopSeconds", &CarController::stopSeconds);
}

} // namespace bw
