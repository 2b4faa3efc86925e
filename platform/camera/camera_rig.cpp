#include "camera/camera_rig.h"

#include "clock/clock.h"
#include "geometry/components.h"
#include "physics/physics.h"
#include "scene/world.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

bool isWithin(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

/// The first object below `o` (depth first, `o` itself excluded) with a Camera.
GameObject* cameraBelow(GameObject& o) {
    for (GameObject* c : o.children())
        if (Camera* camera = c->getComponentInChildren<Camera>(true)) return &camera->gameObject();
    return nullptr;
}

/// The share of a gap that easing at `rate` per second closes in `dt` (1 when the rate is 0 or less).
float easing(float rate, float dt) {
    return rate <= 0 ? 1.0f : 1.0f - std::exp(-rate * dt);
}

/// Heading in degrees about +Y of `t`'s forward axis; `fallback` when it points straight up or down.
float headingOf(const Transform& t, float fallback) {
    glm::vec3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-4f) return fallback;
    return glm::degrees(std::atan2(f.x, f.z));
}

glm::vec3 backAlong(float tilt, float yaw) {
    return -(quatFromEuler({tilt, yaw, 0}) * glm::vec3(0, 0, 1));
}

/// Extra tilts tried, in order, when the view behind the target is blocked.
constexpr float kLifts[] = {0, 12, 24, 36, 48, 60};

} // namespace

void FreeLookRig::lateUpdate() {
    GameObject* t = target.get();
    if (!t) {
        if (target.id() && !reportedGone_) {
            reportedGone_ = true;
            throw ContentError("the camera target of " + gameObject().path() + " is gone", "target");
        }
        return;
    }
    reportedGone_ = false;
    Transform& rig = transform();
    glm::vec3 pivot = t->transform().position() + glm::vec3(0, height, 0);
    float dt = Time::deltaTime();
    // Frame-rate independent easing: the same share of the gap closes per second at any frame rate.
    float k = placed_ ? easing(followSpeed, dt) : 1.0f;
    float wantYaw = chase ? headingOf(t->transform(), yaw_) : lookAngle;
    float turnK = !placed_ ? 1.0f : chase ? easing(turnSpeed, dt) : k;
    yaw_ += std::remainder(wantYaw - yaw_, 360.0f) * turnK;
    rig.setPosition(glm::mix(rig.position(), pivot, k));

    auto* guard = gameObject().getComponentInChildren<WallClipGuard>();
    if (guard && !guard->enabled()) guard = nullptr;
    if (chase && guard) {
        // Lifting the view over an obstacle is quick (the target must not stay hidden); settling
        // back down is gentle.
        float wantLift = liftFor(rig.position(), yaw_, t);
        float liftK = !placed_ ? 1.0f : easing(wantLift > lift_ ? 12.0f : 1.5f, dt);
        lift_ += (wantLift - lift_) * liftK;
    } else {
        lift_ = 0;
    }
    glm::quat turn = quatFromEuler({tiltAngle + lift_, yaw_, 0});
    rig.setRotation(chase ? turn : glm::slerp(rig.rotation(), turn, k));
    placed_ = true;

    GameObject* camera = cameraBelow(gameObject());
    if (!camera) return;
    glm::vec3 back = -rig.forward();
    float d = distance;
    if (guard) d = guard->allowedDistance(rig.position(), back, distance, t, &gameObject());
    glm::vec3 at = rig.position() + back * d;
    camera->transform().setPosition(at);
    if (chase && keepAboveGround(at, t)) {
        camera->transform().setPosition(at);
        glm::vec3 look = rig.position() - at;
        camera->transform().setRotation(lookRotation(look));
    } else {
        camera->transform().setRotation(rig.rotation());
    }
}

float FreeLookRig::liftFor(const glm::vec3& pivot, float yaw, const GameObject* t) const {
    auto* guard = gameObject().getComponentInChildren<WallClipGuard>();
    float wanted = std::max(distance, guard->closestDistance);
    // Seen from closer than half the distance (or the guard's limit), the target fills the view or
    // the camera sits inside what blocks it: look over the obstacle instead.
    float enough = std::min(wanted, std::max(guard->closestDistance, distance * 0.5f));
    float best = 0, bestRoom = -1;
    for (float lift : kLifts) {
        float tilt = std::min(tiltAngle + lift, 85.0f);
        float room = guard->clearance(pivot, backAlong(tilt, yaw), wanted, t, &gameObject());
        if (room >= enough) return tilt - tiltAngle;
        if (room > bestRoom + 0.5f) bestRoom = room, best = tilt - tiltAngle;
    }
    return best;
}

bool FreeLookRig::keepAboveGround(glm::vec3& at, const GameObject* t) const {
    PhysicsWorld* physics = gameObject().world().findService<PhysicsWorld>();
    if (!physics) return false;
    CastQuery q;
    q.maxDistance = 200;
    const GameObject* rig = &gameObject();
    q.accept = [t, rig](const Collider& c) { return WallClipGuard::obstacle(c, t, rig); };
    RaycastHit hit;
    glm::vec3 from = at + glm::vec3(0, 100, 0);
    if (!physics->raycast(from, {0, -1, 0}, hit, q)) return false;
    float lowest = hit.point.y + groundClearance;
    if (at.y >= lowest) return false;
    at.y = lowest;
    return true;
}

bool WallClipGuard::obstacle(const Collider& c, const GameObject* target, const GameObject* rig) {
    const GameObject* o = &c.gameObject();
    if (isWithin(o, target) || isWithin(o, rig)) return false;
    // Nor is the body that carries the target (a cart's sits on an ancestor of its camera target).
    for (const GameObject* t = target ? target->parent() : nullptr; t && t->parent(); t = t->parent())
        if (t == o && c.attachedRigidbody()) return false;
    return true;
}

float WallClipGuard::clearance(const glm::vec3& pivot, const glm::vec3& back, float wanted,
                               const GameObject* target, const GameObject* rig) const {
    PhysicsWorld* physics = gameObject().world().findService<PhysicsWorld>();
    if (!physics) return wanted;
    // Something the pivot is inside (the ground under a low pivot, a roof over it) cannot be got in
    // front of; it does not pull the camera in.
    CastQuery q;
    q.layerMask = uint32_t(layerMask);
    std::vector<Collider*> around = physics->overlapSphere(pivot, 0.01f, q);
    q.maxDistance = wanted;
    q.accept = [&](const Collider& c) {
        return obstacle(c, target, rig) && std::find(around.begin(), around.end(), &c) == around.end();
    };
    // A sphere of clipRadius keeps that much room between the camera and what it would hit.
    RaycastHit hit;
    bool found = clipRadius > 0 ? physics->sphereCast(pivot, clipRadius, back, hit, q)
                                : physics->raycast(pivot, back, hit, q);
    return found ? std::min(wanted, hit.distance) : wanted;
}

float WallClipGuard::allowedDistance(const glm::vec3& pivot, const glm::vec3& back, float wanted,
                                     const GameObject* target, const GameObject* rig) const {
    return std::max(clearance(pivot, back, wanted, target, rig), closestDistance);
}

void FreeLookRig::reflect(TypeBuilder<FreeLookRig>& t) {
    t.field("target", &FreeLookRig::target)
        .field("lookAngle", &FreeLookRig::lookAngle)
        .field("tiltAngle", &FreeLookRig::tiltAngle)
        .field("distance", &FreeLookRig::distance)
        .field("height", &FreeLookRig::height)
        .field("followSpeed", &FreeLookRig::followSpeed)
        .field("chase", &FreeLookRig::chase)
        .field("turnSpeed", &FreeLookRig::turnSpeed)
        .field("groundClearance", &FreeLookRig::groundClearance);
}

void WallClipGuard::reflect(TypeBuilder<WallClipGuard>& t) {
    t.field("closestDistance", &WallClipGuard::closestDistance)
        .field("clipRadius", &WallClipGuard::clipRadius)
        .field("layerMask", &WallClipGuard::layerMask);
}

} // namespace bw
