/*
 * Answers ray, swept-sphere and overlap queries against the Bullet world. Each query checks its
 * input, flushes pending changes so that the test sees the current colliders, and runs a Bullet
 * test with a callback. The callbacks pass each candidate through accepted(), where layers,
 * triggers and the caller's own filter are judged. For rays and sweeps Bullet reports a fraction
 * of the cast, which becomes a distance by multiplying it with the length from castLine().
 */
#include "physics/physics_impl.h"

#include "scene/object.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

/// The collider a cast reached, if the query takes it.
Collider3D* accepted(const PhysicsImpl& impl, const CastQuery& q, const btCollisionObject* o, int part) {
    // The caller's accept function runs last, so it only sees colliders that passed the layer and
    // trigger tests. A part of -1 stands for the first registration of the object.
    const PhysicsProxy* p = impl.proxyOf(o);
    if (!p || !(q.layerMask & layerBit(p->layer))) return nullptr;
    if (p->trigger && !q.hitTriggers) return nullptr;
    const ColliderReg* reg = impl.regOf(o, part);
    if (!reg || !reg->collider) return nullptr;
    Collider3D* c = reg->collider;
    // A compound body carries the layers of its parts' objects.
    if (!(q.layerMask & layerBit(c->gameObject().layer()))) return nullptr;
    if (q.accept && !q.accept(*c)) return nullptr;
    return c;
}

/// Whether a cast may accept anything of `o` at all. Sweeps ask before any shape test, so objects
/// they would pass over anyway (the caster's own colliders, masked layers) cost no sweep.
bool mayAccept(const PhysicsImpl& impl, const CastQuery& q, const btCollisionObject* o) {
    // For an object with one part this runs q.accept already, and the hit itself runs it again. An
    // accept function may therefore be called more than once per collider in one sweep and must
    // not count its calls.
    const PhysicsProxy* p = impl.proxyOf(o);
    if (!p || !(q.layerMask & layerBit(p->layer))) return false;
    if (p->trigger && !q.hitTriggers) return false;
    // A compound's parts are told apart only by the hit: each is judged then.
    return p->parts.size() > 1 || accepted(impl, q, o, -1) != nullptr;
}

/// The collider a cast reached on `o`: compound bodies name their child through the shape info; a
/// triangle mesh is one part.
Collider3D* hitCollider(const PhysicsImpl& impl, const CastQuery& q, const btCollisionObject* o,
                        const btCollisionWorld::LocalShapeInfo* info) {
    const PhysicsProxy* p = impl.proxyOf(o);
    // Bullet also puts a triangle's number into m_triangleIndex when a mesh is hit. Reading it
    // only when there are several parts keeps triangle 57 of a lone mesh from being taken for part
    // 57.
    int part = (p && p->parts.size() > 1 && info) ? info->m_triangleIndex : -1;
    return accepted(impl, q, o, part);
}

// A normal in object space is only rotated, with no translation, because it is a direction and not
// a point.
glm::vec3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
    return toGlm(inWorld ? n : o->getWorldTransform().getBasis() * n);
}

/// Rays: every hit goes through the query; the nearest (or all) are kept.
struct RayCallback : btCollisionWorld::RayResultCallback {
    // Group and mask are opened wide so that the choice between objects falls to accepted() and
    // not to Bullet's filter bits.
    RayCallback(const PhysicsImpl& impl, const CastQuery& q, bool all) : impl_(impl), q_(q), all_(all) {
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider3D* c = hitCollider(impl_, q_, r.m_collisionObject, r.m_localShapeInfo);
        // The returned fraction is where Bullet clips the rest of the ray. Handing back the old
        // one for a refused collider lets the ray go on to what lies behind it.
        if (!c) return m_closestHitFraction;
        hits.push_back({c, float(r.m_hitFraction),
                        worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace)});
        m_collisionObject = r.m_collisionObject;
        // When all hits are wanted the ray is never shortened; otherwise each accepted hit cuts
        // it, so that farther objects can be skipped.
        if (all_) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
    struct Hit {
        Collider3D* collider;
        float fraction;
        glm::vec3 normal;
    };
    std::vector<Hit> hits;
    const PhysicsImpl& impl_;
    const CastQuery& q_;
    bool all_;
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsImpl& impl, const CastQuery& q) : impl_(impl), q_(q) {
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) &&
               mayAccept(impl_, q_, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider3D* c = hitCollider(impl_, q_, r.m_hitCollisionObject, r.m_localShapeInfo);
        // Refused or farther hits leave the sweep's end as it was. Only one hit is kept, and a
        // nearer one replaces it.
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        collider = c;
        point = toGlm(r.m_hitPointLocal); // a sweep's hit point is in world space, despite its name
        normal = worldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
    Collider3D* collider = nullptr;
    glm::vec3 point{0.0f}, normal{0.0f};
    const PhysicsImpl& impl_;
    const CastQuery& q_;
};

/// A cast's end: `maxDistance` along the unit direction, capped so that Bullet's sums stay finite.
bool castLine(const glm::vec3& origin, const glm::vec3& direction, const CastQuery& q, glm::vec3& unit,
              float& length) {
    // A direction too short to normalise is refused. NaN needs its own test because `NaN < 0` is
    // false. An infinite maxDistance is allowed: direction (0, 0, 5) with it gives the unit (0, 0,
    // 1) and a length of 1e6.
    float len = glm::length(direction);
    if (!finite(origin) || !finite(direction) || len < 1e-9f || std::isnan(q.maxDistance) ||
        q.maxDistance < 0)
        return false;
    unit = direction / len;
    length = std::min(q.maxDistance, 1e6f);
    return true;
}

} // namespace

std::vector<RaycastHit> PhysicsWorld::raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                                 const CastQuery& query) {
    std::vector<RaycastHit> out;
    glm::vec3 unit;
    float length;
    if (!castLine(origin, direction, query, unit, length)) return out;
    impl_->flush();
    RayCallback cb(*impl_, query, true);
    btVector3 from = toBt(origin), to = toBt(origin + unit * length);
    impl_->world.rayTest(from, to, cb);
    // A fraction of 0.25 on a length of 20 is a distance of 5. Repeats are not removed, so a
    // collider that Bullet reports several times appears several times.
    for (const RayCallback::Hit& h : cb.hits) {
        float d = h.fraction * length;
        out.push_back({h.collider, origin + unit * d, glm::normalize(h.normal), d});
    }
    // Bullet reports hits in no order of distance, so they are sorted nearest first here.
    std::sort(out.begin(), out.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                           const CastQuery& query) {
    glm::vec3 unit;
    float length;
    if (!castLine(origin, direction, query, unit, length)) return false;
    impl_->flush();
    RayCallback cb(*impl_, query, false);
    impl_->world.rayTest(toBt(origin), toBt(origin + unit * length), cb);
    if (cb.hits.empty()) return false;
    // The list may still hold farther hits that were accepted before a nearer one shortened the
    // ray, so the smallest fraction has to be picked. On a miss `hit` is left unchanged.
    auto best = std::min_element(cb.hits.begin(), cb.hits.end(),
                                 [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    float d = best->fraction * length;
    hit = {best->collider, origin + unit * d, glm::normalize(best->normal), d};
    return true;
}

bool PhysicsWorld::sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              RaycastHit& hit, const CastQuery& query) {
    glm::vec3 unit;
    float length;
    if (!castLine(origin, direction, query, unit, length) || !std::isfinite(radius) || radius <= 0)
        return false;
    impl_->flush();
    btSphereShape sphere(radius);
    SweepCallback cb(*impl_, query);
    btTransform from(btQuaternion::getIdentity(), toBt(origin));
    btTransform to(btQuaternion::getIdentity(), toBt(origin + unit * length));
    impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.collider) return false;
    // The distance is how far the sphere's centre travels, not how far the touched point is from
    // the origin: a fraction of 0.3 on a length of 10 gives 3.
    float d = cb.m_closestHitFraction * length;
    // A normal of zero length cannot be normalised; the hit then faces back along the cast.
    float nl = glm::length(cb.normal);
    hit = {cb.collider, cb.point, nl > 0 ? cb.normal / nl : -unit, d};
    return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const glm::vec3& center, float radius,
                                                   const CastQuery& query) {
    std::vector<Collider*> out;
    // The query's maxDistance plays no part here; only its layers, triggers and accept function
    // count.
    if (!finite(center) || !std::isfinite(radius) || radius <= 0) return out;
    impl_->flush();
    struct Callback : btCollisionWorld::ContactResultCallback {
        Callback(const PhysicsImpl& impl, const CastQuery& q, std::vector<Collider*>& out)
            : impl_(impl), q_(q), out_(out) {
            m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
            m_collisionFilterMask = btBroadphaseProxy::AllFilter;
        }
        btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* a, int, int indexA,
                                 const btCollisionObjectWrapper* b, int, int indexB) override {
            // A positive distance is a gap between the shapes, which is no overlap; zero or less
            // is touching or penetrating.
            if (pt.getDistance() > 0) return 0;
            // The probe is one side; the other is the collider met.
            bool probeIsA = impl_.proxyOf(a->getCollisionObject()) == nullptr;
            const btCollisionObject* o = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
            const PhysicsProxy* p = impl_.proxyOf(o);
            int part = (p && p->parts.size() > 1) ? (probeIsA ? indexB : indexA) : -1;
            // Bullet may report several contact points for one collider, so it is added only if it
            // is not in the list yet.
            if (Collider3D* c = accepted(impl_, q_, o, part))
                if (std::find(out_.begin(), out_.end(), c) == out_.end()) out_.push_back(c);
            return 0;
        }
        const PhysicsImpl& impl_;
        const CastQuery& q_;
        std::vector<Collider*>& out_;
    } cb(*impl_, query, out);
    btSphereShape sphere(radius);
    // The probe is never added to the world and its user pointer stays null. The callback relies
    // on that to tell it from real objects, which carry their proxy there.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    impl_->world.contactTest(&probe, cb);
    return out;
}

} // namespace bw
