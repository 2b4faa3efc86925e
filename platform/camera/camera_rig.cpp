#include "camera/camera_rig.h"

#include "physics/physics.h"
#include "render/components.h"
#include "scene/world.h"
#include "time/clock.h"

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

} // namespace

void FreeLookRig::lateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    Transform& rig = transform();
    glm::vec3 pivot = t->transform().position() + glm::vec3(0, height, 0);
    glm::quat turn = quatFromEuler({tiltAngle, lookAngle, 0});
    float dt = Time::deltaTime();
    // Frame-rate independent easing: the same share of the gap closes per second at any frame rate.
    float k = (!placed_ || followSpeed <= 0) ? 1.0f : 1.0f - std::exp(-followSpeed * dt);
    placed_ = true;
    rig.setPosition(glm::mix(rig.position(), pivot, k));
    rig.setRotation(glm::slerp(rig.rotation(), turn, k));

    GameObject* camera = cameraBelow(gameObject());
    if (!camera) return;
    glm::vec3 back = -rig.forward();
    float d = distance;
    if (auto* guard = gameObject().getComponentInChildren<WallClipGuard>(); guard && guard->enabled())
        d = guard->allowedDistance(rig.position(), back, distance, t, &gameObject());
    camera->transform().setPosition(rig.position() + back * d);
    camera->transform().setRotation(rig.rotation());
}

float WallClipGuard::allowedDistance(const glm::vec3& pivot, const glm::vec3& back, float wanted,
                                     const GameObject* target, const GameObject* rig) const {
    PhysicsWorld* physics = PhysicsWorld::current();
    if (!physics) return std::max(wanted, closestDistance);
    // Something the pivot is inside (the ground under a low pivot, a roof over it) cannot be got in
    // front of; it does not pull the camera in.
    CastQuery q;
    q.layerMask = uint32_t(layerMask);
    std::vector<Collider*> around = physics->overlapSphere(pivot, 0.01f, q);
    q.maxDistance = wanted;
    q.accept = [&](const Collider& c) {
        const GameObject* o = &c.gameObject();
        if (isWithin(o, target) || isWithin(o, rig)) return false;
        // Nor is the body that carries the target (a cart's sits on an ancestor of its camera target).
        for (const GameObject* t = target ? target->parent() : nullptr; t && t->parent(); t = t->parent())
            if (t == o && c.attachedRigidbody()) return false;
        return std::find(around.begin(), around.end(), &c) == around.end();
    };
    // A sphere of clipRadius keeps that much room between the camera and what it would hit.
    RaycastHit hit;
    float d = wanted;
    bool found = clipRadius > 0 ? physics->sphereCast(pivot, clipRadius, back, hit, q)
                                : physics->raycast(pivot, back, hit, q);
    if (found) d = std::min(d, hit.distance);
    return std::max(d, closestDistance);
}

void FreeLookRig::reflect(TypeBuilder<FreeLookRig>& t) {
    t.field("target", &FreeLookRig::target)
        .field("lookAngle", &FreeLookRig::lookAngle)
        .field("tiltAngle", &FreeLookRig::tiltAngle)
        .field("distance", &FreeLookRig::distance)
        .field("height", &FreeLookRig::height)
        .field("followSpeed", &FreeLookRig::followSpeed);
}

void WallClipGuard::reflect(TypeBuilder<WallClipGuard>& t) {
    t.field("closestDistance", &WallClipGuard::closestDistance)
        .field("clipRadius", &WallClipGuard::clipRadius)
        .field("layerMask", &WallClipGuard::layerMask);
}

} // namespace bw
