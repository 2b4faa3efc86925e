#pragma once
#include "physics/physics.h"

namespace bw {

/// What a move of a character ran into.
enum CollisionFlags : unsigned { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

/// The capsule character mover of walkers and soldiers: an upright capsule that moves only when told,
/// walks along the ground, steps over bumps up to stepOffset high, climbs slopes up to slopeLimit and
/// slides along walls. It is a collider too: trigger volumes see it and bodies bump into it. Gravity
/// is the caller's: lower the motion's y to fall.
class CharacterController : public Collider3D {
public:
    float radius = 0.5f;
    float height = 2.0f; ///< end to end, caps included
    float stepOffset = 0.3f;
    float slopeLimit = 45;   ///< degrees
    float skinWidth = 0.08f; ///< room kept between the capsule and what it touches

    /// Moves by `motion` (world units) as far as the scene lets it; returns what it ran into.
    /// A non-finite motion is a content error and moves nothing.
    unsigned move(const glm::vec3& motion);
    /// Moves at `speed` (units per second, horizontal) for this frame, with gravity.
    unsigned simpleMove(const glm::vec3& speed);
    /// Whether the last move ended on ground.
    bool isGrounded() const { return grounded_; }
    /// What the last move achieved, per second of the frame it ran in.
    glm::vec3 velocity() const { return velocity_; }

    bool describe(ShapeDesc& shape, std::string& error) const override;
    bool followsTransform() const override { return true; }
    static void reflect(TypeBuilder<CharacterController>& t);

private:
    bool grounded_ = false;
    float fallSpeed_ = 0; ///< simpleMove's gravity
    glm::vec3 velocity_{0.0f};
};

/// A walker that code moves (a tween of it, or of a group it walks in, or its parent moved by code)
/// without walking it itself: each late call it takes back the move made to it since its last
/// frame and makes it again through its object's CharacterController, so that it stops at walls,
/// trees, houses and other walkers and slides along them instead of passing through. Held back, it
/// catches up with where the code puts it once the way is clear.
class SolidWalker : public Component {
public:
    void lateUpdate() override;
    static void reflect(TypeBuilder<SolidWalker>&) {}

private:
    bool placed_ = false;
    glm::vec3 at_{0.0f};      ///< where it stood after its last move, in the world
    glm::vec3 wanted_{0.0f};  ///< where the code wants it, relative to its parent
    glm::vec3 written_{0.0f}; ///< the local position this component last gave it
};

} // namespace bw
