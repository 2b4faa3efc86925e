#include "character/character_controller.h"

#include "clock/clock.h"
#include "physics/physics_impl.h"
#include "scene/object.h"
#include "scene/world.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

constexpr float kDeg = 3.14159265358979323846f / 180.0f;

/// The nearest solid collider a swept capsule meets, skipping the mover itself and anything it is
/// already leaving (a capsule that starts touching a wall may still step away from it).
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
    MoverSweep(const PhysicsImpl& impl, const PhysicsProxy* self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), impl_(impl), self_(self), dir_((to - from).normalized()) {
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PhysicsProxy* p = impl_.proxyOf(o);
        return p && p != self_ && !p->trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? r.m_hitNormalLocal
                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(dir_) >= -1e-4f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const PhysicsImpl& impl_;
    const PhysicsProxy* self_;
    btVector3 dir_;
};

/// The nearest solid collider straight below the mover (the mover and triggers left out).
struct MoverRay : btCollisionWorld::ClosestRayResultCallback {
    MoverRay(const PhysicsImpl& impl, const PhysicsProxy* self, const btVector3& from, const btVector3& to)
        : ClosestRayResultCallback(from, to), impl_(impl), self_(self) {
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysicsProxy* p = impl_.proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return p && p != self_ && !p->trigger;
    }
    const PhysicsImpl& impl_;
    const PhysicsProxy* self_;
};

} // namespace

bool CharacterController::describe(ShapeDesc& s, std::string& error) const {
    return capsuleShape(center, radius, height, 1, s, error);
}

unsigned CharacterController::move(const glm::vec3& motion) {
    if (!finiteOrIgnored(*this, motion, "a move")) return CollidedNone;
    PhysicsWorld* pw = gameObject().world().findService<PhysicsWorld>();
    Transform& t = transform();
    glm::vec3 start = t.position();
    if (!pw || !finite(start)) {
        t.setPosition(start + motion);
        return CollidedNone;
    }
    PhysicsImpl& impl = pw->impl();
    impl.flush();
    const PhysicsProxy* self = impl.proxyOfCollider(*this);

    // The capsule at the object's scale, upright, with its skin left out of the sweeps.
    glm::vec3 scale = glm::abs(worldPose(t).scale);
    float r = std::max(1e-3f, radius * std::max(scale.x, scale.z));
    float h = height * scale.y;
    btCapsuleShape capsule(r, std::max(0.0f, h - 2 * r));
    glm::vec3 offset = center * scale;

    float slopeCos = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * kDeg);
    unsigned flags = CollidedNone;
    bool hitGround = false;

    // Moves the capsule centre from `p` by `delta`; returns the share of it done, with the normal hit.
    auto sweep = [&](glm::vec3& p, const glm::vec3& delta, btVector3* normal) {
        float len = glm::length(delta);
        if (len < 1e-6f) return 1.0f;
        btTransform from(btQuaternion::getIdentity(), toBt(p));
        btTransform to(btQuaternion::getIdentity(), toBt(p + delta));
        MoverSweep cb(impl, self, from.getOrigin(), to.getOrigin());
        impl.world.convexSweepTest(&capsule, from, to, cb, 0);
        if (!cb.hasHit()) {
            p += delta;
            return 1.0f;
        }
        float done = std::max(0.0f, cb.m_closestHitFraction * len - skinWidth) / len;
        p += delta * done;
        if (normal) *normal = cb.m_hitNormalWorld;
        return done;
    };

    glm::vec3 p = start + offset;
    glm::vec3 across(motion.x, 0, motion.z);
    // 1. Up by the step height, so that the move across clears bumps lower than that.
    glm::vec3 beforeUp = p;
    if (glm::length(across) > 1e-6f && stepOffset > 0) {
        btVector3 n;
        if (sweep(p, {0, stepOffset, 0}, &n) < 1) flags |= CollidedAbove;
    }
    float raised = p.y - beforeUp.y;
    // 2. Across, sliding along what it meets (a few times, for corners).
    glm::vec3 rest = across;
    for (int i = 0; i < 4 && glm::length(rest) > 1e-5f; ++i) {
        btVector3 n(0, 0, 0);
        float done = sweep(p, rest, &n);
        if (done >= 1) break;
        glm::vec3 normal = toGlm(n);
        rest *= 1 - done;
        if (normal.y >= slopeCos) {
            // A walkable slope: go on along it.
            rest -= normal * glm::dot(rest, normal);
        } else {
            // A wall (or a slope too steep): slide along it, never up it.
            flags |= CollidedSides;
            glm::vec3 flat(normal.x, 0, normal.z);
            if (glm::length(flat) < 1e-6f) break;
            flat = glm::normalize(flat);
            rest -= flat * glm::dot(rest, flat);
            rest.y = std::min(rest.y, 0.0f);
        }
    }
    // 3. The vertical part of the move, then back down by the step height onto the ground.
    if (motion.y > 0) {
        if (sweep(p, {0, motion.y, 0}, nullptr) < 1) flags |= CollidedAbove;
    }
    // Comes down by `down` onto what is below, or falls that far when nothing is in reach.
    auto land = [&](float down) {
        btVector3 n(0, 0, 0);
        glm::vec3 q = p;
        if (down > 0 && sweep(q, {0, -(down + skinWidth), 0}, &n) < 1) {
            flags |= CollidedBelow;
            hitGround = true;
            p = q;
        } else {
            p.y -= down;
        }
    };
    land(raised + std::max(0.0f, -motion.y));
    // The step height lets the capsule creep up any slope a little at a time: a climb that ends on
    // ground steeper than slopeLimit (straight below the capsule, so that the edge of a real step
    // does not count) is undone, and only the vertical part of the move is kept.
    if (hitGround && p.y > beforeUp.y + 1e-4f) {
        MoverRay ray(impl, self, toBt(p), toBt(p - glm::vec3(0, h / 2 + 2 * r + stepOffset, 0)));
        impl.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        if (ray.hasHit() && ray.m_hitNormalWorld.y() < slopeCos) {
            p = beforeUp;
            hitGround = false;
            flags = (flags & ~unsigned(CollidedBelow)) | CollidedSides;
            land(std::max(0.0f, -motion.y));
        }
    }
    grounded_ = hitGround;
    t.setPosition(p - offset);
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (p - offset - start) / dt : glm::vec3(0);
    return flags;
}

unsigned CharacterController::simpleMove(const glm::vec3& speed) {
    float dt = Time::deltaTime();
    fallSpeed_ = grounded_ ? 0 : fallSpeed_ + 9.81f * dt;
    return move({speed.x * dt, -std::max(fallSpeed_, 1.0f) * dt, speed.z * dt});
}

void CharacterController::reflect(TypeBuilder<CharacterController>& t) {
    t.field("isTrigger", &Collider::isTrigger)
        .field("center", &Collider3D::center)
        .field("radius", &CharacterController::radius)
        .field("height", &CharacterController::height)
        .field("stepOffset", &CharacterController::stepOffset)
        .field("slopeLimit", &CharacterController::slopeLimit)
        .field("skinWidth", &CharacterController::skinWidth);
}

} // namespace bw
