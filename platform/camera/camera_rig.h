#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <glm/glm.hpp>

namespace bw {

class Collider;
class GameObject;

/// The player camera rig: follows its target at a look angle (degrees about the vertical axis).
///
/// Expected structure:
///   Rig            FreeLookRig (+ WallClipGuard, here or on any object below the rig)
///     ...          any objects in between
///       Camera     the first object below the rig (depth first) with a Camera
/// In its late per-frame call the rig moves its own object to the pivot, `height` above the target,
/// turned by lookAngle about +Y and tilted down by tiltAngle, easing there at followSpeed (it jumps
/// there on its first frame). The camera is then placed `distance` behind the pivot along the rig's
/// forward axis, looking along it; the guard may bring it closer.
///
/// A chasing rig (`chase`) turns with its target instead: it stays behind the target's heading,
/// swinging round at turnSpeed, so that "forward" always drives away from the viewer (lookAngle then
/// plays no part). The swing closes the same share of the gap every second and never passes the
/// heading: quick enough that the view has settled behind the cart a moment after a turn ends, so
/// a driver does not keep steering into a turn that the picture has not shown yet. With a guard it also looks
/// down more steeply where a wall or hill behind the target would hide it, and it never goes below what
/// stands under the camera. A target that was set and is gone is a content error, reported once; the camera
/// stays put.
class FreeLookRig : public Component {
public:
    ObjRef target;
    float lookAngle = 0;
    float tiltAngle = 20;      ///< degrees the camera looks down
    float distance = 12;       ///< preferred distance behind the target
    float height = 2;          ///< pivot height above the target
    float followSpeed = 5;     ///< how fast the rig catches up, per second (0: at once)
    bool chase = false;        ///< stay behind the target's heading
    float turnSpeed = 6;       ///< how fast a chasing rig swings round behind its target, per second
    float groundClearance = 1; ///< the camera stays this far above the solid ground below it

    /// Points the rig at a new target.
    void setTarget(GameObject* t) { target = ObjRef(t); }
    void lateUpdate() override;
    static void reflect(TypeBuilder<FreeLookRig>& t);

private:
    /// The extra downward tilt (degrees) that keeps the target in sight over what stands behind it.
    float liftFor(const glm::vec3& pivot, float yaw, const GameObject* t) const;
    /// Raises `at` above the solid ground under it; true when it had to.
    bool keepAboveGround(glm::vec3& at, const GameObject* t) const;

    bool placed_ = false;
    bool reportedGone_ = false;
    float yaw_ = 0;  ///< degrees, the rig's eased heading
    float lift_ = 0; ///< degrees, the eased extra tilt
};

/// Keeps the rig's camera in front of obstacles, never closer to the target than closestDistance.
/// Obstacles are the solid colliders on the layers of layerMask (a sphere of clipRadius is cast back
/// from the pivot), except those of the target, of what carries it, of the rig, and those the pivot
/// is inside.
class WallClipGuard : public Component {
public:
    float closestDistance = 0.5f;
    float clipRadius = 0.3f; ///< room kept between the camera and what it would hit
    int layerMask = -1;      ///< the layers that stop the camera (bit n: layer n; -1: all)

    /// How far behind `pivot` (along the unit vector `back`) the camera may go, up to `wanted`.
    float allowedDistance(const glm::vec3& pivot, const glm::vec3& back, float wanted,
                          const GameObject* target, const GameObject* rig) const;
    /// How far behind `pivot` the camera could go before it met an obstacle, up to `wanted`
    /// (closestDistance plays no part).
    float clearance(const glm::vec3& pivot, const glm::vec3& back, float wanted, const GameObject* target,
                    const GameObject* rig) const;
    /// Whether `c` is one of the guard's obstacles (not the target, what carries it, or the rig).
    static bool obstacle(const Collider& c, const GameObject* target, const GameObject* rig);
    static void reflect(TypeBuilder<WallClipGuard>& t);
};

} // namespace bw
