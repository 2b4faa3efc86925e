/*
 * Mirrors the scene's colliders and rigid bodies in a Bullet world and turns trigger overlaps into
 * onTriggerEnter calls. Adding a collider or body only queues it; flush() later builds the
 * proxies, which tie a Bullet object to a transform and to the collider ids ("parts") it stands
 * for. A step flushes, copies moved transforms into Bullet, simulates, writes dynamic poses back,
 * then compares the touching pairs with those of the step before. Pairs that are new wait in
 * `begun` until deliverContacts() calls game code, so that has to run between two steps or they
 * are replaced. Ids rather than pointers travel through that path, because a collider may vanish
 * on the way.
 */
#include "physics/bullet_access.h"
#include "physics/physics_impl.h"

#include "app/log.h"
#include "clock/clock.h"
#include "geometry/mesh_gen.h"
#include "scene/object.h"
#include "scene/world.h"

#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace bw {
namespace {

// Bullet pairs two objects when each one's group is in the other's mask. Static objects leave
// their own group out of their mask, so two static colliders do not meet, triggers included, while
// moving and kinematic objects meet everything.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
constexpr int kMovingGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;

// The smaller id goes into the upper half, so a pair has one key whichever side Bullet names
// first: (7, 3) and (3, 7) both give 3 << 32 | 7. The sorting and comparing of pairs in step()
// depends on that.
uint64_t pairKey(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t(a) << 32) | b : (uint64_t(b) << 32) | a;
}

/// Unity-style drag (speed shrinks by 1 / (1 + drag * dt) each step) as Bullet's damping, which
/// keeps (1 - damping) ^ dt of the speed per step.
float dampingFor(float drag, float dt) {
    if (drag <= 0) return 0;
    // Solves (1 - damping) ^ dt = 1 / (1 + drag * dt) for the damping. With drag 1 and dt 0.02
    // this is 1 - 1.02 ^ -50, about 0.63, and 0.37 ^ 0.02 gives back the factor 1 / 1.02 for a
    // step. Doubles are used because the base lies so close to 1.
    return float(1.0 - std::pow(1.0 + double(drag) * dt, -1.0 / dt));
}

// Damping is worked out for this step length, so a drag acts as described when simulate() is given
// the same length.
constexpr float kStep = float(Clock::kFixedStep);

// Compared exactly, without a tolerance, so that the smallest move by game code counts. A pose
// holding a NaN is unequal even to itself and therefore reaches the finite() check in syncIn().
bool samePose(const Pose& a, const Pose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

btTransform btPose(const glm::vec3& p, const glm::quat& q) {
    return btTransform(toBt(q), toBt(p));
}

} // namespace

bool Pose::finite() const {
    return bw::finite(position) && bw::finite(scale) && std::isfinite(rotation.x) &&
           std::isfinite(rotation.y) && std::isfinite(rotation.z) && std::isfinite(rotation.w);
}

// Applies the parents one by one from the nearest to the root. A child at local x = 3 under a
// parent at x = 10 with scale 2 ends at 10 + 2 * 3 = 16. Scales are multiplied axis by axis, so
// the shear that a rotated child gets from an unevenly scaled parent is not represented.
Pose worldPose(const Transform& t) {
    Pose r{t.localPosition(), t.localRotation(), t.localScale()};
    for (Transform* p = t.parent(); p; p = p->parent()) {
        r.position = p->localPosition() + p->localRotation() * (p->localScale() * r.position);
        r.rotation = p->localRotation() * r.rotation;
        r.scale = p->localScale() * r.scale;
    }
    return r;
}

// ---- registration ---------------------------------------------------------------------------

PhysicsImpl::PhysicsImpl() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // Static colliders get their boxes updated when they move, not every step.
    world.setForceUpdateAllAabbs(false);
}

// Takes the objects out of Bullet before the proxies that own them are freed. It does not go
// through destroyProxy(), so no watcher is called and no Rigidbody is touched during teardown.
PhysicsImpl::~PhysicsImpl() {
    for (auto& p : proxies)
        world.removeCollisionObject(p->object.get());
}

// Only reports. The caller decides what staying out means: a collider gets its leftOut flag, while
// a body either keeps registered_ and may be tried again or loses it.
void PhysicsImpl::leaveOut(Component& c, const std::string& why) {
    c.gameObject().world().reportContentError(&c, ContentError(why + "; left out of the physics world"));
}

// A reg_ of 0 means "not registered", which makes a second call harmless. Ids rise with
// registration, and flush() uses that as its build order. No Bullet object exists until then.
void PhysicsImpl::addCollider(Collider3D& c) {
    if (c.reg_) return;
    uint32_t id = nextReg++;
    c.reg_ = id;
    regs[id] = ColliderReg{&c, nullptr, 0, false};
    dirtyColliders.push_back(id);
}

// The entry is erased before the proxy is dealt with, hence the copies of the id and the proxy
// pointer. In a body the part's slot is set to 0 rather than removed, because the positions in
// `parts` must go on matching Bullet's child indices until the rebuild.
void PhysicsImpl::removeCollider(Collider3D& c) {
    auto it = regs.find(c.reg_);
    c.reg_ = 0;
    if (it == regs.end()) return;
    PhysicsProxy* p = it->second.proxy;
    uint32_t id = it->first;
    regs.erase(it);
    if (!p) return;
    if (p->kind == PhysicsProxy::Body) {
        // The body goes on with its other colliders; until it is rebuilt, this part reports nothing.
        for (uint32_t& r : p->parts)
            if (r == id) r = 0;
        dirtyBodies.push_back(p->body);
    } else {
        destroyProxy(p);
    }
}

// The body is queued itself as well as through its colliders, so one without colliders still
// reaches rebuildBody() and is reported.
void PhysicsImpl::addBody(Rigidbody& b) {
    if (b.registered_) return;
    b.registered_ = true;
    dirtyBodies.push_back(&b);
    // Its colliders (here and below) move with it from now on.
    forCollidersBelow(b.gameObject(), [&](ColliderReg&, uint32_t id) { dirtyColliders.push_back(id); });
}

// registered_ is cleared first, so that a flush asked for by a watcher during the removal cannot
// build the body again. The queue holds plain pointers, so this one must leave it. The velocities
// are saved in the component and come back if the body is added again.
void PhysicsImpl::removeBody(Rigidbody& b) {
    if (!b.registered_) return;
    b.registered_ = false;
    dirtyBodies.erase(std::remove(dirtyBodies.begin(), dirtyBodies.end(), &b), dirtyBodies.end());
    if (b.proxy_) {
        auto* rb = static_cast<btRigidBody*>(b.proxy_->object.get());
        b.velocity_ = toGlm(rb->getLinearVelocity());
        b.angularVelocity_ = toGlm(rb->getAngularVelocity());
        destroyProxy(b.proxy_);
    }
    // Its colliders become static, or join a body further up.
    forCollidersBelow(b.gameObject(), [&](ColliderReg& reg, uint32_t id) {
        // Colliders built into another body nested further down stay with that body.
        if (reg.proxy && reg.proxy->kind == PhysicsProxy::Body && reg.proxy->body != &b) return;
        reg.proxy = nullptr;
        dirtyColliders.push_back(id);
    });
}

// Walks inactive objects and objects with bodies of their own too, unlike gatherBodyColliders().
// Callers that queue too much lose nothing, since place() works out where each collider belongs.
void PhysicsImpl::forCollidersBelow(GameObject& root, const std::function<void(ColliderReg&, uint32_t)>& fn) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        for (auto& comp : o->components())
            if (auto* c = dynamic_cast<Collider3D*>(comp.get()); c && c->reg_)
                if (auto it = regs.find(c->reg_); it != regs.end()) fn(it->second, it->first);
        for (GameObject* child : o->children())
            stack.push_back(child);
    }
}

// Proxies are held by pointer, so their addresses stay good when the vector grows. `index` is the
// proxy's own slot, which lets destroyProxy() remove it without a search. Bullet does not know the
// proxy until insert().
PhysicsProxy* PhysicsImpl::newProxy(PhysicsProxy::Kind kind) {
    auto p = std::make_unique<PhysicsProxy>();
    p->kind = kind;
    p->index = proxies.size();
    proxies.push_back(std::move(p));
    return proxies.back().get();
}

void PhysicsImpl::insert(PhysicsProxy& p, int group, int mask) {
    p.object->setUserPointer(&p);
    if (p.kind == PhysicsProxy::Body) {
        world.addRigidBody(static_cast<btRigidBody*>(p.object.get()), group, mask);
    } else {
        world.addCollisionObject(p.object.get(), group, mask);
    }
}

// Watchers hear of a body's end first, while its Bullet object is still in the world, so that they
// can take off whatever they attached to it. The proxy is freed at the end, so callers must not
// touch it afterwards.
void PhysicsImpl::destroyProxy(PhysicsProxy* p) {
    if (p->kind == PhysicsProxy::Body) {
        if (p->body) tellWatchers(*p->body, nullptr);
        world.removeRigidBody(static_cast<btRigidBody*>(p->object.get()));
        // Cleared before the followers go: each follower then finds no proxy on the body and
        // leaves the list alone. Together with the swap below, this keeps the list from being
        // edited while it is walked.
        if (p->body) p->body->proxy_ = nullptr;
        // Its trigger volumes go with it.
        std::vector<PhysicsProxy*> followers;
        followers.swap(p->followers);
        for (PhysicsProxy* q : followers)
            destroyProxy(q);
    } else {
        world.removeCollisionObject(p->object.get());
        if (p->body && p->body->proxy_) {
            auto& list = p->body->proxy_->followers;
            list.erase(std::remove(list.begin(), list.end(), p), list.end());
        }
    }
    // A part may already belong to another proxy, for instance when a nearer body was rebuilt
    // first and took the collider over. Only links that still point here are cut.
    for (uint32_t r : p->parts)
        if (auto it = regs.find(r); it != regs.end() && it->second.proxy == p) it->second.proxy = nullptr;
    // Read only now, because destroying followers may have moved this proxy to another slot. The
    // last proxy fills the gap, so the order of `proxies` is not kept and loops that destroy must
    // look at the slot again.
    size_t i = p->index;
    if (i + 1 != proxies.size()) {
        std::swap(proxies[i], proxies.back());
        proxies[i]->index = i;
    }
    proxies.pop_back();
}

// Bullet gives -1 or an unrelated index for shapes without children, so an index outside `parts`
// means the first part. A slot zeroed by removeCollider() matches no registration and gives null.
const ColliderReg* PhysicsImpl::regOf(const btCollisionObject* o, int part) const {
    const PhysicsProxy* p = proxyOf(o);
    if (!p || p->parts.empty()) return nullptr;
    uint32_t id = (part >= 0 && size_t(part) < p->parts.size()) ? p->parts[size_t(part)] : p->parts[0];
    auto it = regs.find(id);
    return it == regs.end() ? nullptr : &it->second;
}

// ---- building ---------------------------------------------------------------------------------

std::shared_ptr<btCollisionShape> PhysicsImpl::triangleMesh(Mesh mesh, const glm::vec3& s) {
    // The scale is baked into the vertices, so each mesh and exact scale has its own entry.
    // buildShape() lets only finite, positive scales get here; a NaN in the key would break the
    // map's ordering.
    auto key = std::make_tuple(mesh, s.x, s.y, s.z);
    if (auto it = triangleMeshes_.find(key); it != triangleMeshes_.end()) return it->second;
    // The shape keeps its triangles: the tree refers to them.
    struct Owned {
        btTriangleMesh triangles{true, false};
        // Declared after the triangles so that it is destroyed before them.
        std::unique_ptr<btBvhTriangleMeshShape> shape;
    };
    auto owned = std::make_shared<Owned>();
    MeshData m = makeMesh(mesh);
    // Indices left over after the last whole triangle are ignored: 7 indices give two triangles.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        owned->triangles.addTriangle(toBt(m.vertices[m.indices[i]].position * s),
                                     toBt(m.vertices[m.indices[i + 1]].position * s),
                                     toBt(m.vertices[m.indices[i + 2]].position * s));
    owned->shape = std::make_unique<btBvhTriangleMeshShape>(&owned->triangles, true);
    // Points at the shape but shares ownership of the whole Owned, so the triangles live as long
    // as anyone holds the shape.
    std::shared_ptr<btCollisionShape> shape(owned, owned->shape.get());
    // Kept for the next scene that has them too; an object whose scale keeps changing must not fill
    // the cache, so past a few dozen the shapes no collider uses any more go.
    constexpr size_t kKept = 64;
    // A count of 1 means that only the cache holds the shape. The limit is soft: if all 64 are in
    // use, nothing is dropped and the cache grows.
    if (triangleMeshes_.size() >= kKept)
        std::erase_if(triangleMeshes_, [](const auto& e) { return e.second.use_count() == 1; });
    triangleMeshes_.emplace(key, shape);
    return shape;
}

// Sets `out` and returns true, or sets `error` and returns false; each `break` leads to the shared
// error at the end. `forBody` asks for a shape that may move, and buildSingle() sets it for
// followers as well.
bool PhysicsImpl::buildShape(const ShapeDesc& d, const glm::vec3& scaleIn, bool forBody,
                             std::shared_ptr<btCollisionShape>& out, std::string& error) {
    // Negative scales mirror an object, but its collider only needs the size, so the sign is
    // dropped. A zero scale is still refused below.
    glm::vec3 s = glm::abs(scaleIn);
    auto positive = [](float v) { return std::isfinite(v) && v > 0; };
    auto positive3 = [&](const glm::vec3& v) { return positive(v.x) && positive(v.y) && positive(v.z); };
    auto axisScale = [&](int axis) { return s[axis]; };
    // The larger scale of the two axes at right angles to the given one: for axis 1 these are axes
    // 2 and 0.
    auto across = [&](int axis) { return std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]); };
    switch (d.kind) {
    case ShapeDesc::Box: {
        glm::vec3 h = d.halfExtents * s;
        if (!positive3(h)) break;
        out = std::make_unique<btBoxShape>(toBt(h));
        return true;
    }
    case ShapeDesc::Sphere: {
        // A sphere cannot be stretched, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        float r = d.radius * std::max({s.x, s.y, s.z});
        if (!positive(r)) break;
        out = std::make_unique<btSphereShape>(r);
        return true;
    }
    case ShapeDesc::Capsule: {
        float r = d.radius * across(d.axis);
        float h = d.height * axisScale(d.axis);
        if (!positive(r) || !std::isfinite(h) || h < 0) break;
        // `height` includes the round ends, while Bullet wants only the length between their
        // centres. Height 2 and radius 0.5 at scale (1, 3, 1) along y give h = 6 and a cylinder of
        // 5. When the ends take up the whole height, the length stops at 0 and a sphere remains.
        float cyl = std::max(0.0f, h - 2 * r);
        if (d.axis == 0)
            out = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (d.axis == 2)
            out = std::make_unique<btCapsuleShapeZ>(r, cyl);
        else
            out = std::make_unique<btCapsuleShape>(r, cyl);
        return true;
    }
    case ShapeDesc::Mesh: {
        if (!positive3(s)) break;
        // The slab reaches 0.01 to either side whatever the y scale is, though that scale must
        // still be above zero to get here.
        if (d.mesh == Mesh::Plane) {
            // A plane has no inside: give it a thin slab so that bodies rest on it.
            out = std::make_unique<btBoxShape>(btVector3(0.5f * s.x, 0.01f, 0.5f * s.z));
            return true;
        }
        // Bullet's triangle tree shape is meant for things that do not move, so anything that
        // moves gets the convex hull of the vertices instead, and hollows in the mesh are filled.
        if (forBody || d.convex) {
            MeshData m = makeMesh(d.mesh);
            auto hull = std::make_unique<btConvexHullShape>();
            for (const MeshVertex& v : m.vertices)
                hull->addPoint(toBt(v.position * s), false);
            // The points were added without updating the bounds each time; this does it once.
            // Without it the hull's box would not cover its points.
            hull->recalcLocalAabb();
            out = std::move(hull);
            return true;
        }
        out = triangleMesh(d.mesh, s);
        return true;
    }
    }
    error = "its size (with its object's scale) is zero, negative or not a number";
    return false;
}

// Decides where a queued collider belongs: into its body, whose rebuild is queued, or into an
// object of its own, built at once. A collider marked leftOut is skipped, so it is not reported
// again on each change; removing and adding it starts with a fresh entry.
void PhysicsImpl::place(uint32_t id) {
    auto it = regs.find(id);
    if (it == regs.end()) return;
    ColliderReg& reg = it->second;
    if (reg.leftOut) return;
    Collider3D& c = *reg.collider;
    if (PhysicsProxy* p = reg.proxy) {
        if (p->kind == PhysicsProxy::Body) {
            dirtyBodies.push_back(p->body);
            return;
        }
        destroyProxy(p);
    }
    if (Rigidbody* b = c.attachedRigidbody(); b && b->registered_) {
        dirtyBodies.push_back(b);
        return;
    }
    buildSingle(id, c.followsTransform() ? PhysicsProxy::Follower : PhysicsProxy::Static, nullptr);
}

// Gives one collider its own Bullet object. `body` is null for a collider standing alone; for a
// body's trigger volume, the body's proxy_ must already be set so that the new proxy can join its
// followers. On failure the collider is marked leftOut and null is returned.
PhysicsProxy* PhysicsImpl::buildSingle(uint32_t id, PhysicsProxy::Kind kind, Rigidbody* body) {
    ColliderReg& reg = regs[id];
    Collider3D& c = *reg.collider;
    ShapeDesc d;
    std::string error;
    Pose pose = worldPose(c.transform());
    if (!pose.finite()) {
        reg.leftOut = true;
        leaveOut(c, "its position, rotation or scale is not a finite number");
        return nullptr;
    }
    std::shared_ptr<btCollisionShape> shape;
    if (!c.describe(d, error) || !buildShape(d, pose.scale, kind != PhysicsProxy::Static, shape, error)) {
        reg.leftOut = true;
        leaveOut(c, error);
        return nullptr;
    }
    PhysicsProxy* p = newProxy(kind);
    p->shape = std::move(shape);
    p->object = std::make_unique<btCollisionObject>();
    p->object->setCollisionShape(p->shape.get());
    p->body = body;
    p->transform = &c.transform();
    p->center = d.center;
    p->trigger = c.isTrigger;
    p->kinematic = kind == PhysicsProxy::Follower;
    p->layer = c.gameObject().layer();
    p->pose = pose;
    p->parts = {id};
    int flags = p->kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    p->object->setCollisionFlags(flags);
    // Moved by its transform and not by forces, so Bullet must not put it to sleep.
    if (p->kinematic) p->object->setActivationState(DISABLE_DEACTIVATION);
    // The centre is in the collider's own space: it is scaled, then rotated, then moved. A centre
    // of (0, 1, 0) at scale 2 lies 2 units along the object's own up axis. syncIn() repeats this
    // formula and must stay in step with it.
    p->object->setWorldTransform(
        btPose(pose.position + pose.rotation * (d.center * pose.scale), pose.rotation));
    p->lastWorld = p->object->getWorldTransform();
    if (p->kinematic)
        insert(*p, kKinematicGroup, btBroadphaseProxy::AllFilter);
    else
        insert(*p, kStaticGroup, kStaticMask);
    reg.proxy = p;
    reg.part = 0;
    if (body && body->proxy_) body->proxy_->followers.push_back(p);
    return p;
}

// Builds the body from scratch, since its shapes, mass and kinds of part depend on each other. The
// velocities are read from the old Bullet body before it goes, so a rebuild in mid-flight does not
// stop it.
void PhysicsImpl::rebuildBody(Rigidbody& b) {
    if (!b.registered_) return;
    if (PhysicsProxy* old = b.proxy_) {
        auto* rb = static_cast<btRigidBody*>(old->object.get());
        b.velocity_ = toGlm(rb->getLinearVelocity());
        b.angularVelocity_ = toGlm(rb->getAngularVelocity());
        destroyProxy(old);
    }
    std::vector<uint32_t> solid, triggers;
    gatherBodyColliders(b, solid, triggers);
    // These early returns leave registered_ set, so a collider added later queues the body and it
    // is tried again.
    if (solid.empty() && triggers.empty()) return leaveOut(b, "the rigid body has no collider");
    Pose pose = worldPose(b.transform());
    if (!pose.finite()) return leaveOut(b, "its position, rotation or scale is not a finite number");
    if (!b.isKinematic && !(std::isfinite(b.mass) && b.mass > 0))
        return leaveOut(b, "its mass is zero, negative or not a number");

    // With no solid collider, the triggers themselves become the body's shape, without contact
    // response, so the body still moves but pushes nothing.
    bool triggerBody = solid.empty();
    PhysicsProxy* p = newProxy(PhysicsProxy::Body);
    p->body = &b;
    p->transform = &b.transform();
    p->pose = pose;
    p->trigger = triggerBody;
    p->kinematic = b.isKinematic;
    p->dynamic = !b.isKinematic;
    p->layer = b.gameObject().layer();
    if (!addBodyShapes(*p, triggerBody ? triggers : solid)) {
        destroyProxy(p);
        return leaveOut(b, "the rigid body has no usable collider");
    }
    makeBodyObject(*p, b);
    // Set before anything below that looks the body up; buildSingle() hangs the followers on this
    // proxy.
    b.proxy_ = p;
    // Has to follow makeBodyObject(): adding a body to the world gives it the world's gravity,
    // which must be undone when useGravity is off. Forced, because this proxy has had no values
    // applied yet.
    applyBodyParams(*p, true);
    auto* body = static_cast<btRigidBody*>(p->object.get());
    if (!b.isKinematic) {
        body->setLinearVelocity(toBt(b.velocity_));
        body->setAngularVelocity(toBt(b.angularVelocity_));
        // Pushes made while no Bullet body existed are replayed now. They are swapped out first so
        // that the loop does not walk a list that a push might add to.
        std::vector<Rigidbody::Push> pushes;
        pushes.swap(b.pending_);
        for (const Rigidbody::Push& push : pushes)
            push.torque ? b.addTorque(push.value, push.mode) : b.addForce(push.value, push.mode);
    }
    // Drops what a kinematic body collected, since it is not driven by forces.
    b.pending_.clear();

    // Trigger volumes of a body with solid colliders get objects of their own that follow them.
    if (!triggerBody)
        for (uint32_t id : triggers)
            buildSingle(id, PhysicsProxy::Follower, &b);
    // Told last, when the shapes, settings and followers are complete.
    tellWatchers(b, body);
}

// Besides sorting the colliders into solid and trigger lists, it detaches them: objects of their
// own are destroyed here, while a link to a body proxy is merely cut, because that proxy may hold
// other parts.
void PhysicsImpl::gatherBodyColliders(Rigidbody& b, std::vector<uint32_t>& solid, std::vector<uint32_t>& triggers) {
    // On its object and below, down to objects with a body of their own.
    GameObject& home = b.gameObject();
    std::vector<GameObject*> stack{&home};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o != &home) {
            if (Rigidbody* other = o->getComponent<Rigidbody>(); other && other->registered_) continue;
        }
        for (auto& comp : o->components()) {
            auto* c = dynamic_cast<Collider3D*>(comp.get());
            if (!c || !c->reg_) continue;
            auto it = regs.find(c->reg_);
            if (it == regs.end() || it->second.leftOut) continue;
            if (it->second.proxy && it->second.proxy->kind != PhysicsProxy::Body)
                destroyProxy(it->second.proxy);
            it->second.proxy = nullptr;
            (c->isTrigger ? triggers : solid).push_back(c->reg_);
        }
        // Pushed in reverse so that the stack hands the children out in their listed order, which
        // then fixes the order of the parts. Inactive branches are skipped.
        for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
            if ((*it)->activeInHierarchy()) stack.push_back(*it);
    }
}

// Adds the usable colliders as children placed relative to the body; a bad one is marked, reported
// and passed over. Returns false when none is left. The compound holds plain pointers, so
// `childShapes` has to keep the shapes alive.
bool PhysicsImpl::addBodyShapes(PhysicsProxy& p, const std::vector<uint32_t>& parts) {
    const Pose& pose = p.pose;
    glm::quat inv = glm::inverse(pose.rotation);
    auto compound = std::make_unique<btCompoundShape>(true, int(parts.size()));
    bool single = parts.size() == 1;
    for (uint32_t id : parts) {
        Collider3D& c = *regs[id].collider;
        ShapeDesc d;
        std::string error;
        Pose cp = worldPose(c.transform());
        std::shared_ptr<btCollisionShape> shape;
        if (!cp.finite()) {
            regs[id].leftOut = true;
            leaveOut(c, "its position, rotation or scale is not a finite number");
            continue;
        }
        if (!c.describe(d, error) || !buildShape(d, cp.scale, true, shape, error)) {
            regs[id].leftOut = true;
            leaveOut(c, error);
            continue;
        }
        // The collider's centre in the body's frame: for an unrotated body at (5, 0, 0), a centre
        // at (5, 2, 0) becomes (0, 2, 0). The body's scale is not divided out, because the shapes
        // are already built at world scale.
        glm::vec3 rel = inv * (cp.position + cp.rotation * (d.center * cp.scale) - pose.position);
        glm::quat relRot = inv * cp.rotation;
        // A quaternion and its negative are the same rotation, so w near -1 counts as unrotated
        // too.
        if (glm::length(rel) > 1e-6f || std::abs(std::abs(relRot.w) - 1) > 1e-6f) single = false;
        compound->addChildShape(btPose(rel, relRot), shape.get());
        regs[id].proxy = &p;
        // The part number equals the child index in the compound, as bad colliders are skipped
        // before either list grows. If the second of three fails, the third becomes part 1.
        regs[id].part = int(p.parts.size());
        p.parts.push_back(id);
        p.childShapes.push_back(std::move(shape));
    }
    if (p.parts.empty()) return false;
    if (single) {
        // One collider at the body's own pose: its shape is the body's, without a compound round it.
        p.shape = std::move(p.childShapes.front());
        p.childShapes.clear();
    } else {
        p.shape = std::move(compound);
    }
    return true;
}

// A mass of 0 tells Bullet that forces do not move the body, which is what a kinematic one needs.
// There is no motion state; writeBack() reads the world transform instead.
void PhysicsImpl::makeBodyObject(PhysicsProxy& p, const Rigidbody& b) {
    float mass = b.isKinematic ? 0.0f : b.mass;
    btVector3 inertia(0, 0, 0);
    if (mass > 0) p.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, p.shape.get(), inertia);
    info.m_startWorldTransform = btPose(p.pose.position, p.pose.rotation);
    info.m_friction = 0.6f;
    auto rb = std::make_unique<btRigidBody>(info);
    int flags = rb->getCollisionFlags();
    if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (p.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Combined with the flags Bullet has set itself, and done before insert(), because the world
    // looks at them when it takes the body in.
    rb->setCollisionFlags(flags);
    if (b.isKinematic) rb->setActivationState(DISABLE_DEACTIVATION);
    p.object = std::move(rb);
    p.lastWorld = p.object->getWorldTransform();
    insert(p, b.isKinematic ? kKinematicGroup : kMovingGroup, btBroadphaseProxy::AllFilter);
}

// `now` is null when the old Bullet body is about to leave and points to the new one after a
// build. As a copy is walked, a watcher removed during the round may still get its call.
void PhysicsImpl::tellWatchers(Rigidbody& b, btRigidBody* now) {
    // A watcher may stop watching from its call: walk a copy.
    auto list = watchers;
    for (auto& [token, fn] : list)
        fn(b, now);
}

// Brings changed settings of the component into Bullet. `applied` remembers the values last sent,
// so an unchanged body costs only the comparison. `force` sends them regardless, for a body just
// built.
void PhysicsImpl::applyBodyParams(PhysicsProxy& p, bool force) {
    Rigidbody& b = *p.body;
    auto* rb = static_cast<btRigidBody*>(p.object.get());
    PhysicsProxy::Applied& a = p.applied;
    // One bit per frozen axis, so that six flags compare as one number: position Y and rotation X
    // give 2 | 8 = 10.
    unsigned freeze = unsigned(b.freezePositionX) | unsigned(b.freezePositionY) << 1 |
                      unsigned(b.freezePositionZ) << 2 | unsigned(b.freezeRotationX) << 3 |
                      unsigned(b.freezeRotationY) << 4 | unsigned(b.freezeRotationZ) << 5;
    if (!force && a.mass == b.mass && a.drag == b.drag && a.angularDrag == b.angularDrag &&
        a.useGravity == b.useGravity && a.freeze == freeze)
        return;
    auto usable = [](float v) { return std::isfinite(v) && v >= 0; };
    if (a.mass != b.mass && !b.isKinematic) {
        if (std::isfinite(b.mass) && b.mass > 0) {
            btVector3 inertia(0, 0, 0);
            p.shape->calculateLocalInertia(b.mass, inertia);
            rb->setMassProps(b.mass, inertia);
            rb->updateInertiaTensor();
        } else if (!force) {
            b.gameObject().world().reportContentError(
                &b, ContentError("a mass that is zero, negative or not a number was ignored"));
            // The component goes back to the last mass in use, so the same mistake is reported
            // once and not at each step. Drag and angular drag below are handled alike.
            b.mass = a.mass;
        }
    }
    if (!usable(b.drag)) {
        b.drag = usable(a.drag) ? a.drag : 0;
        b.gameObject().world().reportContentError(
            &b, ContentError("a drag that is negative or not a number was ignored"));
    }
    if (!usable(b.angularDrag)) {
        b.angularDrag = usable(a.angularDrag) ? a.angularDrag : 0.05f;
        b.gameObject().world().reportContentError(
            &b, ContentError("an angular drag that is negative or not a number was ignored"));
    }
    rb->setDamping(dampingFor(b.drag, kStep), dampingFor(b.angularDrag, kStep));
    // The flag keeps the world's setGravity() from overwriting the body's own gravity, and the
    // zero removes what it already had.
    if (b.useGravity) {
        rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(world.getGravity());
    } else {
        rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb->setGravity(btVector3(0, 0, 0));
    }
    rb->setLinearFactor(
        btVector3(b.freezePositionX ? 0 : 1, b.freezePositionY ? 0 : 1, b.freezePositionZ ? 0 : 1));
    rb->setAngularFactor(
        btVector3(b.freezeRotationX ? 0 : 1, b.freezeRotationY ? 0 : 1, b.freezeRotationZ ? 0 : 1));
    // A sleeping body would not notice new settings, such as gravity being switched on.
    if (!force) rb->activate();
    a = {b.mass, b.drag, b.angularDrag, b.useGravity, freeze};
}

void PhysicsImpl::flush() {
    // A watcher told of a new body may ask for it again; the flush that is running finishes the job.
    if (flushing) return;
    flushing = true;
    // Placing a collider may queue its body, and rebuilding a body may free colliders: repeat until
    // both queues are empty.
    while (!dirtyColliders.empty() || !dirtyBodies.empty()) {
        // Both queues are swapped out before they are worked through, so whatever is queued
        // meanwhile lands in the member lists and is taken in the next round.
        std::vector<uint32_t> colliders;
        colliders.swap(dirtyColliders);
        std::sort(colliders.begin(), colliders.end());
        colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
        for (uint32_t id : colliders)
            place(id);
        // In the order they were queued, each once, so that every run builds the world alike.
        std::vector<Rigidbody*> bodies;
        bodies.swap(dirtyBodies);
        // A body is rebuilt only at its first place in the queue: in A, B, A the last A is found
        // at position 0 rather than 2 and skipped.
        for (size_t i = 0; i < bodies.size(); ++i)
            if (std::find(bodies.begin(), bodies.begin() + long(i), bodies[i]) == bodies.begin() + long(i))
                rebuildBody(*bodies[i]);
    }
    flushing = false;
}

// ---- the step ---------------------------------------------------------------------------------

namespace {
/// True when the transform or one of its ancestors changed (or the chain itself did) since `seen`
/// was taken; takes it anew.
bool movedSince(std::vector<std::pair<const Transform*, uint32_t>>& seen, const Transform& t) {
    bool moved = false;
    size_t k = 0;
    // Goes up the whole chain without stopping at the first change, so that each entry is
    // refreshed; a stale one would report the same move again next time. An empty `seen` counts as
    // moved.
    for (const Transform* x = &t; x; x = x->parent(), ++k) {
        const std::pair<const Transform*, uint32_t> now{x, x->changes()};
        if (k == seen.size()) {
            seen.push_back(now);
            moved = true;
        } else if (seen[k] != now) {
            seen[k] = now;
            moved = true;
        }
    }
    // The chain got shorter, so an ancestor was taken away.
    if (k != seen.size()) {
        seen.resize(k);
        moved = true;
    }
    return moved;
}
} // namespace

// Carries what game code changed since the last step into Bullet. Changes that need new shapes or
// another kind of body are only queued here and built by the flush at the end, so Bullet is up to
// date on return.
void PhysicsImpl::syncIn() {
    for (size_t i = 0; i < proxies.size(); ++i) {
        PhysicsProxy& p = *proxies[i];
        // A collider without a body that nothing moved stays where Bullet has it.
        const bool moved = movedSince(p.seen, *p.transform);
        if (!moved && p.kind == PhysicsProxy::Static) continue;
        Pose pose = moved ? worldPose(*p.transform) : p.pose;
        if (p.kind == PhysicsProxy::Body) {
            Rigidbody& b = *p.body;
            // Kinematic and dynamic bodies differ in mass, flags and group, so switching means a
            // rebuild.
            if (b.isKinematic != p.kinematic) {
                dirtyBodies.push_back(&b);
                continue;
            }
            applyBodyParams(p, false);
        }
        // Remembers where the object starts this step; collectPassed() sweeps from here to where
        // it ends.
        p.lastWorld = p.object->getWorldTransform();
        // The step's own writeBack() also counts as a change of the transform, but it stored the
        // resulting pose, so a body moved only by Bullet stops here and is not teleported.
        if (samePose(pose, p.pose)) continue;
        if (!pose.finite()) {
            // Looked up before destroyProxy(), which frees the proxy and its parts. A proxy that
            // is not a body has exactly one part.
            Component* owner =
                p.kind == PhysicsProxy::Body ? static_cast<Component*>(p.body) : regs[p.parts[0]].collider;
            if (p.kind == PhysicsProxy::Body) {
                p.body->registered_ = false; // stays out until it is switched off and on again
                destroyProxy(&p);
            } else {
                regs[p.parts[0]].leftOut = true;
                destroyProxy(&p);
            }
            leaveOut(*owner, "its position, rotation or scale is not a finite number");
            // destroyProxy() puts the last proxy into the freed slot, so this index is visited
            // again. At 0 the unsigned index wraps round and the loop's ++i brings it back to 0.
            --i;
            continue;
        }
        if (pose.scale != p.pose.scale) {
            // Shapes are built at their object's scale: a new scale means new shapes.
            if (p.kind == PhysicsProxy::Body)
                dirtyBodies.push_back(p.body);
            else
                dirtyColliders.push_back(p.parts[0]);
            // Stored although the shapes are still the old ones, so that the same change of scale
            // is not queued again.
            p.pose = pose;
            continue;
        }
        p.pose = pose;
        btTransform t = p.kind == PhysicsProxy::Body
                            ? btPose(pose.position, pose.rotation)
                            : btPose(pose.position + pose.rotation * (p.center * pose.scale), pose.rotation);
        p.object->setWorldTransform(t);
        if (p.kind == PhysicsProxy::Body && p.dynamic) {
            // Someone moved a dynamic body's transform: it goes there, as if teleported.
            auto* rb = static_cast<btRigidBody*>(p.object.get());
            rb->setInterpolationWorldTransform(t);
            rb->activate();
            p.lastWorld = t; // a jump, not a path: nothing between is passed through
        }
        // The world does not refresh the boxes of resting objects by itself, so without this a
        // moved static collider would still be found at its old place. Kinematic objects never
        // sleep and are refreshed with the active ones.
        if (p.kind == PhysicsProxy::Static) world.updateSingleAabb(p.object.get());
    }
    flush();
}

// Copies the simulated poses to the transforms. Sleeping bodies have not moved and are skipped, as
// are kinematic ones, whose transforms are the source.
void PhysicsImpl::writeBack() {
    for (size_t i = 0; i < proxies.size(); ++i) {
        PhysicsProxy& p = *proxies[i];
        if (!p.dynamic || !p.object->isActive()) continue;
        const btTransform& t = p.object->getWorldTransform();
        glm::vec3 pos = toGlm(t.getOrigin());
        glm::quat rot = toGlm(t.getRotation());
        if (!finite(pos) || !std::isfinite(rot.w)) {
            Rigidbody* b = p.body;
            // Unregistered, so nothing queued later rebuilds it, and its velocities are zeroed so
            // that they do not return when it is added again.
            b->registered_ = false;
            b->velocity_ = glm::vec3(0);
            b->angularVelocity_ = glm::vec3(0);
            destroyProxy(&p);
            leaveOut(*b, "the body was pushed to a position that is not a finite number");
            --i;
            continue;
        }
        p.transform->setPosition(pos);
        p.transform->setRotation(rot);
        // Read back what the transform holds, so that rounding in the parent chain is not taken
        // for a move by game code at the next step.
        p.pose = worldPose(*p.transform);
    }
}

// Gathers the touching pairs that involve a trigger. A pair can be added several times, once per
// contact point; step() sorts and removes the repeats.
void PhysicsImpl::collectOverlaps(std::vector<uint64_t>& pairs) {
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const PhysicsProxy* a = proxyOf(m->getBody0());
        const PhysicsProxy* b = proxyOf(m->getBody1());
        if (!a || !b || !(a->trigger || b->trigger)) continue;
        if (a->body && a->body == b->body) continue; // a body's own trigger volume meets its own collider
        for (int k = 0; k < m->getNumContacts(); ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // Bullet also keeps points of shapes that are near but still apart; these have a
            // positive distance.
            if (pt.getDistance() > 0) continue;
            // For a body of several parts, the point's index names the child that was hit: index 2
            // on parts {4, 9, 12} gives collider 12. An index out of range gives 0, and the pair
            // is dropped below, as it is for a removed part.
            uint32_t ra = a->parts.size() == 1 ? a->parts[0]
                          : (pt.m_index0 >= 0 && size_t(pt.m_index0) < a->parts.size())
                              ? a->parts[size_t(pt.m_index0)]
                              : 0;
            uint32_t rb = b->parts.size() == 1 ? b->parts[0]
                          : (pt.m_index1 >= 0 && size_t(pt.m_index1) < b->parts.size())
                              ? b->parts[size_t(pt.m_index1)]
                              : 0;
            if (ra && rb) pairs.push_back(pairKey(ra, rb));
        }
    }
}

namespace {
/// Every collider a swept shape passes through, for the overlaps a step would jump over.
struct PassCallback : btCollisionWorld::ConvexResultCallback {
    PassCallback(const PhysicsImpl& impl, const PhysicsProxy& mover) : impl_(impl), mover_(mover) {
        // Lets all groups through, since needsCollision() below replaces the usual group and mask
        // test.
        m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
        m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    }
    // Skips the mover, everything belonging to the same body, and pairs without a trigger, because
    // solid contacts are not reported.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const PhysicsProxy* p = impl_.proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!p || p == &mover_ || (mover_.body && p->body == mover_.body)) return false;
        return p->trigger || mover_.trigger;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        const PhysicsProxy* p = impl_.proxyOf(r.m_hitCollisionObject);
        // For an object made of several parts, Bullet passes the child's index in the triangle
        // index field.
        int part = (p && p->parts.size() > 1 && r.m_localShapeInfo) ? r.m_localShapeInfo->m_triangleIndex : 0;
        if (p && part >= 0 && size_t(part) < p->parts.size() && p->parts[size_t(part)])
            hits.push_back(p->parts[size_t(part)]);
        return m_closestHitFraction; // keep looking: every one counts
    }
    const PhysicsImpl& impl_;
    const PhysicsProxy& mover_;
    std::vector<uint32_t> hits;
};
} // namespace

// Finds triggers that a fast body crossed between two steps without touching them at either end.
// It relies on lastWorld from syncIn(), so it must run after the simulation and before the next
// sync.
void PhysicsImpl::collectPassed(std::vector<uint64_t>& pairs) {
    for (auto& owned : proxies) {
        PhysicsProxy& p = *owned;
        // Kinematic bodies are put where their transforms say: a jump there is a jump, not a path.
        if (!p.dynamic) continue;
        const btTransform& now = p.object->getWorldTransform();
        btScalar moved = (now.getOrigin() - p.lastWorld.getOrigin()).length();
        if (moved < 1e-4f) continue;
        btVector3 lo, hi;
        p.shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 ext = hi - lo;
        // Only what moved more than half its thickness in one step can have jumped over something.
        if (moved < 0.5f * std::min({ext.x(), ext.y(), ext.z()})) continue;
        auto sweepPart = [&](const btCollisionShape* shape, const btTransform& local, uint32_t part) {
            // Bullet can sweep convex shapes only, and a part of 0 belongs to a removed collider.
            if (!shape->isConvex() || !part) return;
            PassCallback cb(*this, p);
            world.convexSweepTest(static_cast<const btConvexShape*>(shape), p.lastWorld * local, now * local,
                                  cb);
            for (uint32_t other : cb.hits)
                pairs.push_back(pairKey(part, other));
        };
        if (p.shape->isCompound()) {
            auto* compound = static_cast<const btCompoundShape*>(p.shape.get());
            for (int i = 0; i < compound->getNumChildShapes() && size_t(i) < p.parts.size(); ++i)
                sweepPart(compound->getChildShape(i), compound->getChildTransform(i), p.parts[size_t(i)]);
        } else if (!p.parts.empty()) {
            sweepPart(p.shape.get(), btTransform::getIdentity(), p.parts[0]);
        }
    }
}

// Calls game code, which may remove, disable or destroy anything. For that reason ids are looked
// up again before each call and no collider pointer is kept across one.
void PhysicsImpl::deliver(const std::vector<uint64_t>& begun) {
    auto live = [this](uint32_t id) -> Collider3D* {
        auto it = regs.find(id);
        if (it == regs.end() || it->second.leftOut) return nullptr;
        Collider3D* c = it->second.collider;
        return (c->isActiveAndEnabled() && !c->gameObject().destroyed()) ? c : nullptr;
    };
    // Tells every component of `o` (and of the body's object, when the body sits further up).
    auto tell = [&](Collider3D& self, uint32_t selfId, uint32_t otherId) {
        GameObject* targets[2] = {&self.gameObject(), nullptr};
        if (Rigidbody* b = self.attachedRigidbody(); b && &b->gameObject() != targets[0])
            targets[1] = &b->gameObject();
        for (GameObject* o : targets) {
            if (!o) continue;
            // The size is read afresh on each pass, as a call may add or remove components of this
            // object.
            for (size_t i = 0; i < o->components().size(); ++i) {
                // Anything may have changed in the call before: both colliders must still be in the
                // world and the receiver must still be alive and switched on.
                Collider3D* me = live(selfId);
                Collider3D* other = live(otherId);
                if (!me || !other || o->destroyed() || !o->activeInHierarchy()) return;
                Component* c = o->components()[i].get();
                if (!c->isActiveAndEnabled()) continue;
                o->world().dispatch(c, "onTriggerEnter", [c, other] { c->onTriggerEnter(*other); });
            }
        }
    };
    for (uint64_t key : begun) {
        uint32_t a = uint32_t(key >> 32), b = uint32_t(key);
        Collider3D* ca = live(a);
        Collider3D* cb = live(b);
        if (!ca || !cb) continue;
        tell(*ca, a, b);
        // Both sides are told, the lower id first. They are looked up again, because the first
        // side's calls may have removed either of them.
        if ((ca = live(a)) && (cb = live(b))) tell(*cb, b, a);
    }
}

// The order matters: queued objects are built, moved transforms go in, Bullet steps, results come
// out, and pairs are gathered from the final contacts.
void PhysicsImpl::step(float dt) {
    ++steps;
    flush();
    syncIn();
    // With 0 substeps Bullet advances by exactly dt in one go, without splitting the time or
    // interpolating.
    world.stepSimulation(dt, 0);
    writeBack();

    std::vector<uint64_t> now;
    collectOverlaps(now);
    collectPassed(now);
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    begun.clear();
    // Needs both lists sorted, and `overlaps` is last step's sorted list. With {A, B} before and
    // {B, C} now, only C has begun; A has ended, which is not reported.
    std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(), std::back_inserter(begun));
    overlaps.swap(now);
    lastContactCalls = begun.size();
}

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsImpl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::gravity() const {
    return toGlm(impl_->world.getGravity());
}

void PhysicsWorld::setGravity(const glm::vec3& g) {
    if (!finite(g)) return;
    impl_->world.setGravity(toBt(g));
    // Bullet passes a new gravity on to active bodies only, so sleeping ones are set and woken
    // here, or they would hang where they rest. Bodies with useGravity off are left alone.
    for (auto& p : impl_->proxies)
        if (p->kind == PhysicsProxy::Body && p->body->useGravity) {
            static_cast<btRigidBody*>(p->object.get())->setGravity(toBt(g));
            p->object->activate();
        }
}

void PhysicsWorld::simulate(float dt) {
    // Measured here so that a whole-game benchmark can tell what share of a frame the physics takes.
    auto began = std::chrono::steady_clock::now();
    impl_->step(dt);
    impl_->stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The list is taken out first, so each pair is delivered once even if this is called again before
// the next step or from within a call.
void PhysicsWorld::deliverContacts() {
    std::vector<uint64_t> begun;
    begun.swap(impl_->begun);
    impl_->deliver(begun);
}

// Brings Bullet up to date without a step, for queries right after objects were moved. The boxes
// are refreshed here because otherwise that would happen only during a step.
void PhysicsWorld::syncTransforms() {
    impl_->flush();
    impl_->syncIn();
    impl_->world.updateAabbs();
}

// Counts only what is really in the world: colliders without a proxy are left out, and several
// that share a body count one by one. stepSeconds is a running total over all steps.
PhysicsWorld::Stats PhysicsWorld::stats() const {
    Stats s;
    for (auto& p : impl_->proxies)
        s.bodies += p->kind == PhysicsProxy::Body;
    for (auto& [id, reg] : impl_->regs)
        s.colliders += reg.proxy != nullptr;
    s.overlaps = impl_->overlaps.size();
    s.contactCalls = impl_->lastContactCalls;
    s.steps = impl_->steps;
    s.stepSeconds = impl_->stepSeconds;
    return s;
}

// ---- access for the vehicle code --------------------------------------------------------------

btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& world) {
    return world.impl().world;
}

// Flushes first, so a body added a moment ago is already built. Gives null without a physics world
// or when the body was left out. The pointer lasts only until the body is rebuilt or removed;
// watchBodies() tells when that happens.
btRigidBody* bulletBody(Rigidbody& body) {
    PhysicsWorld* w = body.gameObject().world().findService<PhysicsWorld>();
    if (!w) return nullptr;
    w->impl().flush();
    PhysicsProxy* p = PhysicsImpl::proxyOfBody(body);
    return p ? static_cast<btRigidBody*>(p->object.get()) : nullptr;
}

// The watcher hears of later changes only, so bodies that exist already have to be asked for with
// bulletBody(). The token is what unwatchBodies() needs.
int watchBodies(PhysicsWorld& world, BodyWatcher watcher) {
    PhysicsImpl& impl = world.impl();
    int token = impl.nextWatcher++;
    impl.watchers.emplace_back(token, std::move(watcher));
    return token;
}

void unwatchBodies(PhysicsWorld& world, int token) {
    auto& list = world.impl().watchers;
    list.erase(std::remove_if(list.begin(), list.end(), [token](auto& w) { return w.first == token; }),
               list.end());
}

// Gives null for a null object, for one without a registered proxy and for a part whose collider
// has been removed.
Collider3D* colliderOf(PhysicsWorld& world, const btCollisionObject* object, int part) {
    if (!object) return nullptr;
    const ColliderReg* r = world.impl().regOf(object, part);
    return r ? r->collider : nullptr;
}

} // namespace bw
