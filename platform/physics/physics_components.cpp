/*
 * Ties the collider and rigid body components to the physics state. Switching a component on or
 * off registers or removes it, and Bullet objects are built later, at a flush. Colliders turn
 * their fields into a ShapeDesc or an error text, which the content checks at the end use too.
 * Rigid bodies read and change the live Bullet body once it is built, and until then fall back on
 * stored velocities and a queue of pushes.
 */
#include "physics/physics_impl.h"

#include "character/character_controller.h"

#include "scene/object.h"
#include "scene/world.h"
#include "time/clock.h"

#include <cmath>

namespace bw {
namespace {

// Null while there is no current PhysicsWorld, so callers have to test it; components can then be
// switched on and off without one.
PhysicsImpl* impl() {
    PhysicsWorld* w = PhysicsWorld::current();
    return w ? &w->impl() : nullptr;
}

template <class T> void reflectCollider(TypeBuilder<T>& t) {
    t.field("isTrigger", &Collider::isTrigger).field("center", &Collider3D::center);
}

/// The centre check every shape shares.
bool centerUsable(const glm::vec3& center, std::string& error) {
    if (finite(center)) return true;
    error = "its center is not a finite number";
    return false;
}

} // namespace

bool finiteOrIgnored(Component& c, const glm::vec3& v, const char* what) {
    if (finite(v)) return true;
    c.gameObject().world().reportContentError(
        &c, ContentError(std::string(what) + " that is not a finite number was ignored"));
    return false;
}

// ---- colliders --------------------------------------------------------------------------------

Rigidbody* Collider3D::attachedRigidbody() const {
    // The search starts at the collider's own object, so a body there wins over one on a parent. A
    // body that is inactive or disabled is passed over and the search goes on upwards.
    for (GameObject* o = &gameObject(); o; o = o->parent())
        if (Rigidbody* b = o->getComponent<Rigidbody>(); b && b->isActiveAndEnabled()) return b;
    return nullptr;
}

bool Collider3D::inWorld() const {
    PhysicsImpl* p = impl();
    if (!p || !reg_) return false;
    // The flush places colliders that were switched on a moment ago, so it must come before the
    // lookup. A registration that still has no proxy afterwards, such as one with bad content,
    // counts as not in the world.
    p->flush();
    auto it = p->regs.find(reg_);
    return it != p->regs.end() && it->second.proxy != nullptr;
}

void Collider3D::onEnable() {
    if (PhysicsImpl* p = impl()) p->addCollider(*this);
}

void Collider3D::onDisable() {
    if (PhysicsImpl* p = impl()) p->removeCollider(*this);
}

bool BoxCollider::describe(ShapeDesc& s, std::string& error) const {
    if (!centerUsable(center, error)) return false;
    // The finite test is needed besides the comparisons, since `NaN <= 0` is false and would pass
    // them.
    if (!finite(size) || size.x <= 0 || size.y <= 0 || size.z <= 0) {
        error = "its size is zero, negative or not a number";
        return false;
    }
    s.kind = ShapeDesc::Box;
    s.center = center;
    // The description holds half sizes, so a size of (2, 1, 4) becomes (1, 0.5, 2). The object's
    // scale is not included.
    s.halfExtents = size * 0.5f;
    return true;
}

bool SphereCollider::describe(ShapeDesc& s, std::string& error) const {
    if (!centerUsable(center, error)) return false;
    if (!std::isfinite(radius) || radius <= 0) {
        error = "its radius is zero, negative or not a number";
        return false;
    }
    s.kind = ShapeDesc::Sphere;
    s.center = center;
    s.radius = radius;
    return true;
}

bool CapsuleCollider::describe(ShapeDesc& s, std::string& error) const {
    return capsuleShape(center, radius, height, direction, s, error);
}

bool capsuleShape(const glm::vec3& center, float radius, float height, int axis, ShapeDesc& s,
                  std::string& error) {
    // The description is filled only after all checks have passed, so a failed call leaves `s`
    // untouched. A height of 0 is accepted while a radius of 0 is not: radius 0.5 with height 0
    // passes.
    if (!centerUsable(center, error)) return false;
    if (!std::isfinite(radius) || radius <= 0 || !std::isfinite(height) || height < 0) {
        error = "its radius or height is zero, negative or not a number";
        return false;
    }
    if (axis < 0 || axis > 2) {
        error = "its direction must be 0 (X), 1 (Y) or 2 (Z)";
        return false;
    }
    s.kind = ShapeDesc::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    return true;
}

bool MeshCollider::describe(ShapeDesc& s, std::string& error) const {
    if (!centerUsable(center, error)) return false;
    // The shape comes from the renderer on the same object, not from a parent or child, and is the
    // mesh it has at the time of this call.
    const MeshRenderer* r = gameObject().getComponent<MeshRenderer>();
    if (!r) {
        error = "there is no MeshRenderer on its object to take the shape from";
        return false;
    }
    s.kind = ShapeDesc::Mesh;
    s.center = center;
    s.mesh = r->mesh;
    s.convex = convex;
    return true;
}

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    reflectCollider(t);
    t.field("size", &BoxCollider::size);
}
void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    reflectCollider(t);
    t.field("radius", &SphereCollider::radius);
}
void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    reflectCollider(t);
    t.field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction);
}
void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) {
    reflectCollider(t);
    t.field("convex", &MeshCollider::convex);
}

// ---- rigid bodies -----------------------------------------------------------------------------

namespace {
// Null until a flush has built the body. The cast relies on the proxy of a Rigidbody always
// holding a btRigidBody.
btRigidBody* builtBody(const Rigidbody& b) {
    PhysicsProxy* p = PhysicsImpl::proxyOfBody(b);
    return p ? static_cast<btRigidBody*>(p->object.get()) : nullptr;
}
} // namespace

void Rigidbody::onEnable() {
    if (PhysicsImpl* p = impl()) p->addBody(*this);
}

void Rigidbody::onDisable() {
    if (PhysicsImpl* p = impl()) p->removeBody(*this);
}

bool Rigidbody::inWorld() const {
    if (PhysicsImpl* p = impl()) p->flush();
    return proxy_ != nullptr;
}

glm::vec3 Rigidbody::velocity() const {
    // This does not flush, so a body switched on in this frame still answers with the stored
    // value.
    if (btRigidBody* rb = builtBody(*this)) return toGlm(rb->getLinearVelocity());
    return velocity_;
}

void Rigidbody::setVelocity(const glm::vec3& v) {
    if (!finiteOrIgnored(*this, v, "a velocity")) return;
    if (btRigidBody* rb = builtBody(*this)) {
        // The linear factor is 0 on an axis along which the body may not move: with (0, 1, 1), a
        // velocity of (3, 2, 0) becomes (0, 2, 0). setLinearVelocity does not apply it by itself.
        // It does not wake a sleeping body either, hence activate().
        rb->setLinearVelocity(toBt(v) * rb->getLinearFactor());
        rb->activate();
    }
    velocity_ = v;
}

glm::vec3 Rigidbody::angularVelocity() const {
    if (btRigidBody* rb = builtBody(*this)) return toGlm(rb->getAngularVelocity());
    return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const glm::vec3& w) {
    if (!finiteOrIgnored(*this, w, "an angular velocity")) return;
    if (btRigidBody* rb = builtBody(*this)) {
        // The angular factor masks locked rotation axes in the same way, while the stored copy
        // below keeps the value as given.
        rb->setAngularVelocity(toBt(w) * rb->getAngularFactor());
        rb->activate();
    }
    angularVelocity_ = w;
}

void Rigidbody::addForce(const glm::vec3& force, ForceMode mode) {
    push(force, mode, false);
}

void Rigidbody::addTorque(const glm::vec3& torque, ForceMode mode) {
    push(torque, mode, true);
}

void Rigidbody::push(const glm::vec3& value, ForceMode mode, bool torque) {
    if (!finiteOrIgnored(*this, value, torque ? "a turning push" : "a push")) return;
    btRigidBody* rb = builtBody(*this);
    // Once kMaxPending pushes are waiting, further ones are dropped without a report, which bounds
    // the list for a body that is never built.
    if (!rb) {
        // Not built yet (added in this frame): the push waits for the body.
        if (pending_.size() < kMaxPending) pending_.push_back({value, mode, torque});
        return;
    }
    // Kinematic bodies follow their transform, so pushes do nothing to them.
    if (isKinematic) return;
    btVector3 v = toBt(value);
    if (!torque) {
        switch (mode) {
        case ForceMode::Force:
            rb->applyCentralForce(v);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the mass makes the result independent of it: an inverse mass of 0.25
            // is a mass of 4, so an acceleration of 3 needs a force of 12. An inverse mass of 0
            // gives no force instead of a division by zero.
            rb->applyCentralForce(v * (rb->getInvMass() > 0 ? 1 / rb->getInvMass() : 0));
            break;
        case ForceMode::Impulse:
            rb->applyCentralImpulse(v);
            break;
        case ForceMode::VelocityChange:
            // Bullet's force and impulse calls apply the linear factor themselves; setting the
            // velocity does not, so it is multiplied in here.
            rb->setLinearVelocity(rb->getLinearVelocity() + v * rb->getLinearFactor());
            break;
        }
    } else {
        btVector3 w = rb->getAngularVelocity();
        btVector3 factor = rb->getAngularFactor();
        switch (mode) {
        case ForceMode::Force:
            rb->applyTorque(v);
            break;
        case ForceMode::Impulse:
            rb->applyTorqueImpulse(v);
            break;
        // An angular acceleration over one step, and a change of angular speed at once.
        case ForceMode::Acceleration:
            // The speed changes right away and does not depend on the inertia. With a step of 0.02
            // s, for example, a push of 5 adds 0.1 rad/s.
            rb->setAngularVelocity(w + v * factor * float(Clock::kFixedStep));
            break;
        case ForceMode::VelocityChange:
            rb->setAngularVelocity(w + v * factor);
            break;
        }
    }
    // Bullet does not move a sleeping body, so without this the push would have no effect on one.
    rb->activate();
}

bool Rigidbody::isSleeping() const {
    btRigidBody* rb = builtBody(*this);
    // A body that is not built yet and a kinematic one both count as awake.
    return rb && !isKinematic && !rb->isActive();
}

void Rigidbody::wakeUp() {
    // Passing true forces the wake-up, which Bullet otherwise skips for static and kinematic
    // objects.
    if (btRigidBody* rb = builtBody(*this)) rb->activate(true);
}

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("freezePositionX", &Rigidbody::freezePositionX)
        .field("freezePositionY", &Rigidbody::freezePositionY)
        .field("freezePositionZ", &Rigidbody::freezePositionZ)
        .field("freezeRotationX", &Rigidbody::freezeRotationX)
        .field("freezeRotationY", &Rigidbody::freezeRotationY)
        .field("freezeRotationZ", &Rigidbody::freezeRotationZ);
}

namespace {
/// The content checker's test of a collider: the shape its fields describe.
std::string checkCollider(const Component& c) {
    // The shape is thrown away; only the error counts, and an empty text means the content is
    // fine. The cast requires that this check is registered for types derived from Collider3D
    // only.
    ShapeDesc shape;
    std::string error;
    return static_cast<const Collider3D&>(c).describe(shape, error) ? std::string() : error;
}

/// A body needs a collider on its object or below, and a dynamic one a mass.
std::string checkBody(const Component& c) {
    const auto& b = static_cast<const Rigidbody&>(c);
    if (!b.isKinematic && !(std::isfinite(b.mass) && b.mass > 0))
        return "its mass is zero, negative or not a number";
    // Walks the object and everything below it with a stack of its own instead of recursion, and
    // stops at the first collider. It does not ask whether that collider is enabled.
    std::vector<const GameObject*> stack{&b.gameObject()};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        if (o->getComponent<Collider3D>()) return {};
        for (const GameObject* child : o->children())
            stack.push_back(child);
    }
    return "the rigid body has no collider";
}
} // namespace

void registerPhysicsTypes() {
    Registry& r = Registry::global();
    // Rigidbody stands for the whole set, so a second call adds nothing twice. The name looked up
    // must stay one that is added below.
    if (r.find("Rigidbody")) return;
    r.add<BoxCollider>("BoxCollider").check = checkCollider;
    r.add<SphereCollider>("SphereCollider").check = checkCollider;
    r.add<CapsuleCollider>("CapsuleCollider").check = checkCollider;
    r.add<MeshCollider>("MeshCollider").check = checkCollider;
    r.add<Rigidbody>("Rigidbody").check = checkBody;
    r.add<CharacterController>("CharacterController").check = checkCollider;
    r.add<SolidWalker>("SolidWalker");
}

} // namespace bw
