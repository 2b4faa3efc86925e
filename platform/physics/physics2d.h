#pragma once
#include "physics/collider.h"
#include "scene/component.h"
#include "scene/registry.h"
#include "service/service.h"

#include <glm/glm.hpp>
#include <memory>

namespace bw {

class World;

enum class BodyType2D { Static, Kinematic, Dynamic };

/// A body in the 2D world, which is the world's x-y plane (rotation about z). Dynamic bodies move
/// their object; static and kinematic ones follow it. A dynamic body whose object is moved by
/// anything else (a mover, a tween) is put where its object went.
class Rigidbody2D : public Component {
public:
    BodyType2D bodyType = BodyType2D::Dynamic;
    float mass = 1;
    float gravityScale = 1;
    float linearDamping = 0;
    bool fixedRotation = false;
    glm::vec2 velocity{0.0f}; ///< the starting velocity; afterwards what the last step left

    static void reflect(TypeBuilder<Rigidbody2D>& t);
};

/// The shape of a 2D body: on the object of its Rigidbody2D or below it. Without a body above it,
/// it is a static obstacle of its own. A trigger one pushes nothing but still reports its contacts.
class Collider2D : public Collider {
public:
    glm::vec2 offset{0.0f}; ///< centre of the shape in the object's space
};

/// A box, `size` in the object's units (scaled with it).
class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size{1.0f, 1.0f};
    static void reflect(TypeBuilder<BoxCollider2D>& t);
};

/// A circle, `radius` in the object's units (scaled by the larger of its x and y scale).
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    static void reflect(TypeBuilder<CircleCollider2D>& t);
};

/// The 2D world on Box2D, stepped in the same fixed steps as the 3D one. After each step every
/// contact that began is told to the components on both colliders' objects
/// (Component::onCollisionEnter2D), once per pair of colliders.
class Physics2D : public Service {
public:
    explicit Physics2D(World& world);
    ~Physics2D() override;

    /// Gravity of the 2D world (units per second squared).
    void setGravity(const glm::vec2& g);
    /// Bodies in the Box2D world (for tests and benchmarks).
    size_t bodyCount() const;

    void fixedStep(double seconds) override;
    void afterFixedStep() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Registers the 2D body and collider components.
void registerPhysics2DTypes(Registry& r);

} // namespace bw
