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

} // namespace bw
