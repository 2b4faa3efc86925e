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

/// One move of the capsule through the world: the capsule's centre `p` and what it ran into.
struct CapsuleMove {
    PhysicsImpl& impl;
    const PhysicsProxy* self;
    btCapsuleShape& capsule;
    float skinWidth;
    float slopeCos;
    glm::vec3 p;
    unsigned flags = CollidedNone;
    bool hitGround = false;

    /// Moves `from` by `delta`, stopping short of the first solid collider; returns the share of it
    /// done, with the normal hit.
    float sweep(glm::vec3& from, const glm::vec3& delta, btVector3* normal) const {
        float len = glm::length(delta);
        if (len < 1e-6f) return 1.0f;
        btTransform a(btQuaternion::getIdentity(), toBt(from));
        btTransform b(btQuaternion::getIdentity(), toBt(from + delta));
        MoverSweep cb(impl, self, a.getOrigin(), b.getOrigin());
        impl.world.convexSweepTest(&capsule, a, b, cb, 0);
        if (!cb.hasHit()) {
            from += delta;
            return 1.0f;
        }
        float done = std::max(0.0f, cb.m_closestHitFraction * len - skinWidth) / len;
        from += delta * done;
        if (normal) *normal = cb.m_hitNormalWorld;
        return done;
    }
    float sweep(const glm::vec3& delta, btVector3* normal) { return sweep(p, delta, normal); }

    /// Across the ground by `across`, sliding along what it meets (a few times, for corners).
    void moveAcross(glm::vec3 rest) {
        for (int i = 0; i < 4 && glm::length(rest) > 1e-5f; ++i) {
            btVector3 n(0, 0, 0);
            float done = sweep(rest, &n);
            if (done >= 1) break;
            glm::vec3 normal = toGlm(n);
            rest *= 1 - done;
            if (normal.y >= slopeCos) {
                // A walkable slope: go on along it.
                rest -= normal * glm::dot(rest, normal);
                continue;
            }
            // A wall (or a slope too steep): slide along it, never up it.
            flags |= CollidedSides;
            glm::vec3 flat(normal.x, 0, normal.z);
            if (glm::length(flat) < 1e-6f) break;
            flat = glm::normalize(flat);
            rest -= flat * glm::dot(rest, flat);
            rest.y = std::min(rest.y, 0.0f);
        }
    }

    /// Comes down by `down` onto what is below, or falls that far when nothing is in reach.
    void land(float down) {
        btVector3 n(0, 0, 0);
        glm::vec3 q = p;
        if (down > 0 && sweep(q, {0, -(down + skinWidth), 0}, &n) < 1) {
            flags |= CollidedBelow;
            hitGround = true;
            p = q;
        } else {
            p.y -= down;
        }
    }

    /// Whether the ground straight below (within `reach`) is steeper than the slope limit, so that
    /// the edge of a real step does not count.
    bool steepBelow(float reach) const {
        MoverRay ray(impl, self, toBt(p), toBt(p - glm::vec3(0, reach, 0)));
        impl.world.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        return ray.hasHit() && ray.m_hitNormalWorld.y() < slopeCos;
    }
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

    // The capsule at the object's scale, upright, with its skin left out of the sweeps.
    glm::vec3 scale = glm::abs(worldPose(t).scale);
    float r = std::max(1e-3f, radius * std::max(scale.x, scale.z));
    float h = height * scale.y;
    btCapsuleShape capsule(r, std::max(0.0f, h - 2 * r));
    glm::vec3 offset = center * scale;
    float slopeCos = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * kDeg);
    CapsuleMove m{impl, impl.proxyOfCollider(*this), capsule, skinWidth, slopeCos, start + offset};

    glm::vec3 across(motion.x, 0, motion.z);
    // 1. Up by the step height, so that the move across clears bumps lower than that.
    glm::vec3 beforeUp = m.p;
    if (glm::length(across) > 1e-6f && stepOffset > 0 && m.sweep({0, stepOffset, 0}, nullptr) < 1)
        m.flags |= CollidedAbove;
    float raised = m.p.y - beforeUp.y;
    // 2. Across, sliding along what it meets.
    m.moveAcross(across);
    // 3. The vertical part of the move, then back down by the step height onto the ground.
    if (motion.y > 0 && m.sweep({0, motion.y, 0}, nullptr) < 1) m.flags |= CollidedAbove;
    m.land(raised + std::max(0.0f, -motion.y));
    // The step height lets the capsule creep up any slope a little at a time: a climb that ends on
    // ground steeper than slopeLimit is undone, and only the vertical part of the move is kept.
    if (m.hitGround && m.p.y > beforeUp.y + 1e-4f && m.steepBelow(h / 2 + 2 * r + stepOffset)) {
        m.p = beforeUp;
        m.hitGround = false;
        m.flags = (m.flags & ~unsigned(CollidedBelow)) | CollidedSides;
        m.land(std::max(0.0f, -motion.y));
    }
    grounded_ = m.hitGround;
    t.setPosition(m.p - offset);
    // Other movers of this frame meet it where it now stands, not where the last step left it.
    if (m.self && m.self->object) {
        m.self->object->setWorldTransform(btTransform(toBt(t.rotation()), toBt(m.p)));
        impl.world.updateSingleAabb(m.self->object.get());
    }
    float dt = Time::deltaTime();
    velocity_ = dt > 0 ? (m.p - offset - start) / dt : glm::vec3(0);
    return m.flags;
}

unsigned CharacterController::simpleMove(const glm::vec3& speed) {
    float dt = Time::deltaTime();
    fallSpeed_ = grounded_ ? 0 : fallSpeed_ + 9.81f * dt;
    return move({speed.x * dt, -std::max(fallSpeed_, 1.0f) * dt, speed.z * dt});
}

void SolidWalker::lateUpdate() {
    auto* mover = gameObject().getComponent<CharacterController>();
    if (!mover)
        throw ContentError("a SolidWalker moves through its CharacterController", "CharacterController");
    Transform& t = transform();
    if (!placed_) {
        placed_ = true;
        at_ = t.position();
        wanted_ = written_ = t.localPosition();
        return;
    }
    // The code moved it itself (a tween of its own position): that is where it wants it now.
    if (t.localPosition() != written_) wanted_ = t.localPosition();
    GameObject* parent = gameObject().parent();
    glm::vec3 want = parent ? glm::vec3(parent->transform().localToWorld() * glm::vec4(wanted_, 1)) : wanted_;
    t.setPosition(at_);
    mover->move(want - at_);
    at_ = t.position();
    written_ = t.localPosition();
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
