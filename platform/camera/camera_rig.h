#pragma once
#include "content/registry.h"
#include "scene/component.h"
#include "scene/refs.h"

namespace bw {

/// The player camera rig: follows its target at a look angle (degrees about the vertical axis).
class FreeLookRig : public Component {
public:
    ObjRef target;
    float lookAngle = 0;
    float tiltAngle = 20;    ///< degrees the camera looks down
    float distance = 12;     ///< preferred distance behind the target
    float height = 2;        ///< pivot height above the target
    float followSpeed = 5;   ///< how fast the rig catches up, per second

    /// Points the rig at a new target.
    void setTarget(GameObject* t) { target = ObjRef(t); }
    static void reflect(TypeBuilder<FreeLookRig>& t);
};

/// Keeps the rig's camera in front of obstacles, never closer to the target than closestDistance.
class WallClipGuard : public Component {
public:
    float closestDistance = 0.5f;
    float clipRadius = 0.3f;
    static void reflect(TypeBuilder<WallClipGuard>& t);
};

} // namespace bw
