#pragma once
// The 3D physics of the game, on Bullet: colliders, trigger volumes, rigid bodies, casts.
//
// Colliders and rigid bodies are components that content puts on objects. A collider is in the world
// while it is active and enabled. It is moved by the nearest Rigidbody on its own object or an
// ancestor; a collider without one is static (it follows its transform when something moves it, but
// two static colliders never report a contact with each other).
//
// Each fixed step: kinematic bodies and moved colliders take their transforms' poses, the world
// steps, dynamic bodies are written back to their transforms, then every trigger contact that began
// in the step is delivered, to the components of both sides, each told the other side's collider.
#include "geometry/components.h"
#include "physics/collider.h"
#include "scene/registry.h"
#include "service/service.h"

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class GameObject;
class Rigidbody;
struct PhysicsProxy;

/// Every layer (objects carry a layer from 0 to 31, content key "layer").
constexpr uint32_t kAllLayers = 0xffffffffu;
/// The mask bit of one layer.
constexpr uint32_t layerBit(int layer) {
    return 1u << layer;
}

/// What a collider's shape is, in its object's space before the object's scale.
struct ShapeDesc {
    enum Kind { Box, Sphere, Capsule, Mesh } kind = Box;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};   ///< Box
    float radius = 0.5f;           ///< Sphere, Capsule
    float height = 2.0f;           ///< Capsule: end to end, caps included
    int axis = 1;                  ///< Capsule: 0 = X, 1 = Y, 2 = Z
    bw::Mesh mesh = bw::Mesh::Box; ///< Mesh: the primitive model the triangles come from
    bool convex = false;           ///< Mesh: a hull instead of the triangles
};

/// A collider of the 3D world, centred on `center` in its object's space and scaled with the object.
class Collider3D : public Collider {
public:
    glm::vec3 center{0.0f};

    Rigidbody* attachedRigidbody() const override;
    /// True while the collider takes part in the world (false when switched off or left out for
    /// bad content: a zero, negative or non-finite size, a non-finite pose).
    bool inWorld() const;
    /// The shape to build; false with `error` set when the content gives no usable shape.
    virtual bool describe(ShapeDesc& shape, std::string& error) const = 0;
    /// True for colliders that move themselves without a rigid body (the character mover): they
    /// follow their transforms each step like kinematic bodies.
    virtual bool followsTransform() const { return false; }

    void onEnable() override;
    void onDisable() override;

private:
    friend struct PhysicsImpl;
    uint32_t reg_ = 0; ///< registration in the physics world, 0 while out of it
};

/// A box of `size` (before the object's scale).
class BoxCollider : public Collider3D {
public:
    glm::vec3 size{1.0f};
    bool describe(ShapeDesc& shape, std::string& error) const override;
    static void reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider3D {
public:
    float radius = 0.5f;
    bool describe(ShapeDesc& shape, std::string& error) const override;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

/// Describes a capsule; false with `error` set for a size that is zero, negative or not a number.
bool capsuleShape(const glm::vec3& center, float radius, float height, int axis, ShapeDesc& shape,
                  std::string& error);

/// A capsule `height` long end to end (caps included) along `direction` (0 = X, 1 = Y, 2 = Z).
class CapsuleCollider : public Collider3D {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    bool describe(ShapeDesc& shape, std::string& error) const override;
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};

/// The shape of the object's own primitive model (its MeshRenderer). Static ones collide with the
/// model's triangles; one that moves (on a rigid body) or has `convex` set uses the model's hull.
class MeshCollider : public Collider3D {
public:
    bool convex = false;
    bool describe(ShapeDesc& shape, std::string& error) const override;
    static void reflect(TypeBuilder<MeshCollider>& t);
};

/// How a push is applied (Force and Acceleration act over the next step, the others at once).
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

/// A body that moves its object's colliders (and those of descendants without a body of their own).
/// Dynamic bodies are moved by the world and written back to their transforms after each step;
/// kinematic ones follow their transforms, so whatever moves them (tweens, animations, per-frame code)
/// pushes and triggers. Field changes take effect at the next step. A body with no collider, or
/// on an object with a non-finite pose, is a content error and is left out of the world.
class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0; ///< linear drag: the share of speed lost per second, about
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;

    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const; ///< radians per second
    void setAngularVelocity(const glm::vec3& w);
    /// Pushes the body through its centre of mass; a non-finite push is a content error and ignored.
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    /// A sleeping body has come to rest; pushes and contacts wake it.
    bool isSleeping() const;
    void wakeUp();
    /// True while the body takes part in the world.
    bool inWorld() const;

    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<Rigidbody>& t);

private:
    friend struct PhysicsImpl;
    void push(const glm::vec3& value, ForceMode mode, bool torque);
    struct Push {
        glm::vec3 value;
        ForceMode mode;
        bool torque;
    };
    PhysicsProxy* proxy_ = nullptr; ///< its Bullet body while it is in the world
    bool registered_ = false;
    glm::vec3 velocity_{0.0f}, angularVelocity_{0.0f}; ///< kept while out of the world
    /// Pushes given before the body was built; a body that stays out of the world keeps only the first.
    std::vector<Push> pending_;
    static constexpr size_t kMaxPending = 64;
};

/// Where a cast met a collider.
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f}; ///< unit, facing the cast
    float distance = 0;     ///< along the cast from its origin
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

/// What a cast looks at.
struct CastQuery {
    float maxDistance = std::numeric_limits<float>::infinity();
    uint32_t layerMask = kAllLayers;
    bool hitTriggers = false;
    /// When set, only colliders it accepts are hit.
    std::function<bool(const Collider&)> accept;
};

/// A line of the collider drawing, in world space.
struct DebugLine {
    glm::vec3 from, to, color;
};

struct PhysicsImpl;

/// The 3D world of the running engine, plugged in as a service: each fixed step simulates, then
/// (once every service has stepped) delivers the step's begin-contact calls.
class PhysicsWorld : public Service {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    glm::vec3 gravity() const;
    void setGravity(const glm::vec3& g);

    /// One fixed step of `dt` seconds, followed by the begin-contact calls of the step.
    void step(float dt) {
        simulate(dt);
        deliverContacts();
    }
    /// The step alone: bodies move and the step's new contacts are noted.
    void simulate(float dt);
    /// The begin-contact calls of the last step (each pair once).
    void deliverContacts();
    void fixedStep(double seconds) override { simulate(float(seconds)); }
    void afterFixedStep() override { deliverContacts(); }
    /// Brings colliders and kinematic bodies to their transforms' poses now (casts see poses as of
    /// the last step otherwise; colliders switched on since then are always seen).
    void syncTransforms();

    /// The nearest collider along the ray (direction need not be unit length).
    bool raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                 const CastQuery& query = {});
    /// Every collider along the ray, nearest first.
    std::vector<RaycastHit> raycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                       const CastQuery& query = {});
    /// The nearest collider that a sphere of `radius` moved along the ray meets; distance is how far
    /// the sphere's centre got.
    bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                    const CastQuery& query = {});
    /// Every collider that overlaps the sphere.
    std::vector<Collider*> overlapSphere(const glm::vec3& center, float radius, const CastQuery& query = {});

    /// Lines outlining every collider (green: static, blue: kinematic, white: dynamic, yellow:
    /// trigger), for the debug drawing.
    void debugLines(std::vector<DebugLine>& out);
    /// The debug drawing of colliders is shown in the window while this is on.
    bool debugDraw = false;

    /// Counts for tests and benchmarks.
    struct Stats {
        size_t bodies = 0;       ///< rigid bodies in the world
        size_t colliders = 0;    ///< colliders in the world
        size_t overlaps = 0;     ///< trigger pairs overlapping after the last step
        size_t contactCalls = 0; ///< begin-contact pairs delivered in the last step
        uint64_t steps = 0;      ///< steps taken since the world was made
        double stepSeconds = 0;  ///< real time spent stepping (contact calls left out), since then
    };
    Stats stats() const;

    PhysicsImpl& impl() { return *impl_; }

private:
    std::unique_ptr<PhysicsImpl> impl_;
};


/// Registers the physics components (the engine registers the character mover, a collider too, right after them).
void registerPhysicsTypes();
/// The content checker's test of a collider, of any shape: what is wrong with the shape its fields
/// describe, or nothing.
std::string checkCollider(const Component& c);

} // namespace bw
