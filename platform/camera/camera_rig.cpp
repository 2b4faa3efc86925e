#include "camera/camera_rig.h"

#include "physics/physics.h"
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
    if (!physics || !(wanted > closestDistance)) return std::max(wanted, closestDistance);
    CastQuery query;
    query.maxDistance = wanted;
    // What carries the target (a cart's body sits on an ancestor of its camera target) and the rig
    // itself are not obstacles.
    query.accept = [target, rig](const Collider& c) {
        const GameObject* o = &c.gameObject();
        for (const GameObject* t = target; t; t = t->parent())
            if (t == o && t->parent()) return false;
        return !isWithin(o, target) && !isWithin(o, rig);
    };
    RaycastHit hit;
    // A sphere, so the camera keeps clipRadius of room from what it stops in front of.
    if (!physics->sphereCast(pivot, std::max(clipRadius, 0.01f), back, hit, query)) return wanted;
    return std::clamp(hit.distance, closestDistance, wanted);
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
        .field("clipRadius", &WallClipGuard::clipRadius);
}

} // namespace bw
