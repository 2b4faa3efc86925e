#include "vehicle/raycast_cart.h"

#include <BulletDynamics/Dynamics/btDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <algorithm>
#include <cmath>

namespace bw {

/// The steering has its whole lock up to the first speed and narrows to fastSteer of it by the
/// second (km/h).
constexpr float kFullLockKmh = 8, kNarrowKmh = 20;
namespace {

btVector3 bt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
glm::vec3 gl(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

/// The wheels' rays: they stand on anything solid (static colliders are plain collision objects, not
/// bodies, which Bullet's own raycaster passes over) except the cart itself and trigger volumes.
struct GroundRaycaster : btVehicleRaycaster {
    btDynamicsWorld& world;
    const btCollisionObject& self;
    GroundRaycaster(btDynamicsWorld& w, const btCollisionObject& s) : world(w), self(s) {}

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject& self;
        Callback(const btVector3& from, const btVector3& to, const btCollisionObject& s)
            : ClosestRayResultCallback(from, to), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return o != &self && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
        }
    };

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Callback cb(from, to, self);
        world.rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        // The vehicle only tests this for null (it drives against a fixed body either way).
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }
};

} // namespace

RaycastCart::RaycastCart(btDynamicsWorld& world, btRigidBody& chassis, const std::vector<WheelSpec>& wheels,
                         const CartTuning& t)
    : tuning(t), chassis_(chassis), wheels_(wheels) {
    raycaster_ = std::make_unique<GroundRaycaster>(world, chassis);
    float front = 0, back = 0;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        front = i ? std::max(front, wheels_[i].centre.z) : wheels_[i].centre.z;
        back = i ? std::min(back, wheels_[i].centre.z) : wheels_[i].centre.z;
    }
    wheelbase_ = front - back;
    btRaycastVehicle::btVehicleTuning bt_tuning;
    bt_tuning.m_suspensionStiffness = t.suspensionStiffness;
    bt_tuning.m_suspensionCompression = t.dampingCompression;
    bt_tuning.m_suspensionDamping = t.dampingRelaxation;
    bt_tuning.m_frictionSlip = t.frictionSlip;
    bt_tuning.m_maxSuspensionTravelCm = t.suspensionRest * 100 * 1.5f;
    vehicle_ = std::make_unique<btRaycastVehicle>(bt_tuning, &chassis, raycaster_.get());
    // Right is +X, up +Y and forward +Z, the axes of the game's objects.
    vehicle_->setCoordinateSystem(0, 1, 2);
    chassis.setActivationState(DISABLE_DEACTIVATION);
    for (const WheelSpec& w : wheels_) {
        btVector3 connection = bt(w.centre + glm::vec3(0, t.suspensionRest, 0));
        btWheelInfo& info = vehicle_->addWheel(connection, {0, -1, 0}, {-1, 0, 0}, t.suspensionRest, w.radius,
                                               bt_tuning, w.steers);
        info.m_rollInfluence = t.rollInfluence;
        info.m_wheelsDampingCompression = t.dampingCompression;
        info.m_wheelsDampingRelaxation = t.dampingRelaxation;
        info.m_maxSuspensionForce = 1e5f;
    }
}

RaycastCart::~RaycastCart() = default;

float RaycastCart::speedKmh() const {
    // Over the ground: the part along the body's up axis is the suspension working, not travel
    // (the velocity read between steps holds the springs' last impulse).
    const btVector3& v = chassis_.getLinearVelocity();
    btVector3 up = chassis_.getWorldTransform().getBasis().getColumn(1);
    return (v - up * v.dot(up)).length() * 3.6f;
}

float RaycastCart::forwardSpeedKmh() const {
    btVector3 forward = chassis_.getWorldTransform().getBasis().getColumn(2);
    return chassis_.getLinearVelocity().dot(forward) * 3.6f;
}

int RaycastCart::wheelsOnGround() const {
    int n = 0;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i)
        n += vehicle_->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
    return n;
}

void RaycastCart::step(const DriveInput& in, float dt) {
    float throttle = std::clamp(std::isfinite(in.throttle) ? in.throttle : 0.0f, 0.0f, 1.0f);
    float brake = std::clamp(std::isfinite(in.brake) ? in.brake : 0.0f, 0.0f, 1.0f);
    float steer = std::clamp(std::isfinite(in.steer) ? in.steer : 0.0f, -1.0f, 1.0f);

    // Steering eases towards the held side, as hands on a shaft would, and comes back to straight
    // quickly once let go, so that the cart stops turning about when the driver stops asking.
    // Fast, the lock narrows: a short tap turns the cart a little rather than round off the road.
    float pace =
        std::clamp((std::abs(forwardSpeedKmh()) - kFullLockKmh) / (kNarrowKmh - kFullLockKmh), 0.0f, 1.0f);
    float wanted = steer * tuning.maxSteer * (1 + (std::min(tuning.fastSteer, 1.0f) - 1) * pace);
    bool back = std::abs(wanted) < std::abs(steerDegrees_) || wanted * steerDegrees_ < 0;
    float turn = (back ? std::max(tuning.centreRate, tuning.steerRate) : tuning.steerRate) * dt;
    steerDegrees_ += std::clamp(wanted - steerDegrees_, -turn, turn);

    float forward = forwardSpeedKmh();
    float force = 0, brakeImpulse = 0;
    if (throttle > 0 && forward < tuning.maxSpeed) force = throttle * tuning.engineForce;
    if (brake > 0) {
        // Rolling forward: brake. Nearly stopped or already backing: reverse, slower than forwards.
        if (forward > 1.5f)
            brakeImpulse = brake * tuning.brakeForce;
        else if (forward > -tuning.maxSpeed * 0.5f)
            force = -brake * tuning.reverseForce;
    }

    int driven = 0;
    for (const WheelSpec& w : wheels_)
        driven += w.driven ? 1 : 0;
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        const WheelSpec& w = wheels_[size_t(i)];
        vehicle_->applyEngineForce(w.driven && driven ? force / float(driven) : 0, i);
        vehicle_->setBrake(brakeImpulse / float(wheels_.size()), i);
        // A positive angle about +Y turns the wheel's forward towards +X: to the right.
        vehicle_->setSteeringValue(w.steers ? glm::radians(steerDegrees_) : 0, i);
    }
    // The vehicle pushes the chassis with impulses, straight into its velocity. Handed on as forces
    // for the coming step instead, they reach the body where gravity does, after the world's drag:
    // otherwise a strong drag (an arrival's) would cancel the springs and not the weight, and the
    // cart would sink through its own wheels.
    btVector3 v0 = chassis_.getLinearVelocity(), w0 = chassis_.getAngularVelocity();
    vehicle_->updateVehicle(dt);
    btVector3 dv = chassis_.getLinearVelocity() - v0, dw = chassis_.getAngularVelocity() - w0;
    chassis_.setLinearVelocity(v0);
    chassis_.setAngularVelocity(w0);
    float mass = chassis_.getInvMass() > 0 ? 1 / chassis_.getInvMass() : 0;
    chassis_.applyCentralForce(dv * (mass / dt));
    chassis_.applyTorque(chassis_.getInvInertiaTensorWorld().inverse() * dw / dt);
    assist({throttle, brake, steer}, dt);
}

void RaycastCart::assist(const DriveInput& in, float dt) {
    if (wheelsOnGround() < 2 || dt <= 0) return;
    float mass = chassis_.getInvMass() > 0 ? 1 / chassis_.getInvMass() : 0;
    const btMatrix3x3& basis = chassis_.getWorldTransform().getBasis();
    btVector3 forward = basis.getColumn(2), up = basis.getColumn(1);
    btVector3 v = chassis_.getLinearVelocity(), w = chassis_.getAngularVelocity();
    btMatrix3x3 inertia = chassis_.getInvInertiaTensorWorld().inverse();
    float along = v.dot(forward);

    // Let go: a steady slowing that stops it from its top speed in stopSeconds, never past standing.
    if (in.throttle == 0 && in.brake == 0 && tuning.stopSeconds > 0) {
        float rate = std::max(tuning.maxSpeed, 5.0f) / 3.6f / tuning.stopSeconds;
        float slow = std::min(rate, std::abs(along) / dt);
        chassis_.applyCentralForce(-forward * (std::copysign(slow, along) * mass));
    }
    // The body turns the way its wheels point, as a cart on firm ground does, rather than skidding
    // wide on a slow turn or spinning on a fast one.
    btVector3 worldUp(0, 1, 0);
    if (tuning.steerGrip > 0 && wheelbase_ > 0.1f) {
        // The team pulling it turns it even while it is only starting to move.
        float pace = along;
        if (in.throttle > 0 || in.brake > 0) pace = std::copysign(std::max(std::abs(along), 2.5f), along);
        float yawWanted = pace / wheelbase_ * std::tan(glm::radians(steerDegrees_));
        float yawNow = w.dot(worldUp);
        // Straight into the spin: as a torque it would only fight the tyres' own grip.
        float share = 1 - std::exp(-tuning.steerGrip * dt);
        w += worldUp * ((yawWanted - yawNow) * share);
        chassis_.setAngularVelocity(w);
    }
    // Roll and pitch: a spring back to level, with damping; the turn about the vertical is left alone.
    btVector3 tilt = up.cross(worldUp);
    btVector3 rocking = w - worldUp * w.dot(worldUp);
    chassis_.applyTorque(inertia * (tilt * tuning.uprightStiffness - rocking * tuning.uprightDamping));
}

std::string tuningProblem(const CartTuning& t) {
    struct Value {
        const char* name;
        float value;
        bool divides;
    };
    for (const Value& v :
         {Value{"engineForce", t.engineForce, false}, Value{"reverseForce", t.reverseForce, false},
          Value{"brakeForce", t.brakeForce, false}, Value{"maxSteer", t.maxSteer, false},
          Value{"steerRate", t.steerRate, false}, Value{"centreRate", t.centreRate, false},
          Value{"fastSteer", t.fastSteer, false}, Value{"maxSpeed", t.maxSpeed, true},
          Value{"suspensionRest", t.suspensionRest, true},
          Value{"suspensionStiffness", t.suspensionStiffness, true},
          Value{"dampingCompression", t.dampingCompression, false},
          Value{"dampingRelaxation", t.dampingRelaxation, false},
          Value{"frictionSlip", t.frictionSlip, false}, Value{"rollInfluence", t.rollInfluence, false},
          Value{"stopSeconds", t.stopSeconds, true}, Value{"uprightStiffness", t.uprightStiffness, false},
          Value{"uprightDamping", t.uprightDamping, false}, Value{"steerGrip", t.steerGrip, false}}) {
        if (!std::isfinite(v.value)) return std::string(v.name) + " is not a number";
        if (v.value < 0) return std::string(v.name) + " is negative";
        if (v.divides && v.value == 0) return std::string(v.name) + " is zero";
    }
    return {};
}

void RaycastCart::wheelPose(size_t i, glm::vec3& centre, glm::quat& rotation) const {
    const btWheelInfo& w = vehicle_->getWheelInfo(int(i));
    float length =
        w.m_raycastInfo.m_isInContact ? w.m_raycastInfo.m_suspensionLength : w.getSuspensionRestLength();
    centre = gl(w.m_chassisConnectionPointCS) + glm::vec3(0, -length, 0);
    glm::quat steer = glm::angleAxis(w.m_steering, glm::vec3(0, 1, 0));
    rotation = steer * glm::angleAxis(w.m_rotation, glm::vec3(1, 0, 0));
}

} // namespace bw
