#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <glm/glm.hpp>
#include <optional>

namespace bw {

/// A marker at the edge of the screen that shows which way the level's target (the first active
/// object tagged "Target") lies while the target itself is out of view, behind the player or beside
/// the picture. It sits on a UI object with a RectTransform; its first child, the visible arrow
/// (drawn pointing right), is on only while the target is out of view.
class EdgeMarker : public Component {
public:
    float margin = 0.08f; ///< share of the screen kept between the marker and the edge
    float lowest = 0.32f; ///< the marker's height on the screen stays within these shares
    float highest = 0.84f;

    /// Where the marker goes for a target at clip-space position `clip`: the anchor (0 to 1 across the
    /// screen) and the arrow's turn in degrees (0: right, 90: up); nothing when the target is in view.
    struct Placement {
        glm::vec2 anchor;
        float degrees;
    };
    static std::optional<Placement> place(const glm::vec4& clip, float margin);

    void lateUpdate() override;
    static void reflect(TypeBuilder<EdgeMarker>& t);
};

/// A fill of the task bar (an Image beside the bar's own fill) that shows how much of the way to
/// the level's target (the first active object tagged "Target") the player has come: the share of
/// the distance over the ground, from what the scene's camera rig follows to the target, that is
/// behind it since it started. So the bar moves while a cart is still on its way, not only at the
/// arrival; the bar's own fill and its percent count only what is done. Driving away takes it back
/// down; once the target is gone (reached) it keeps its last share.
class TravelledWay : public Component {
public:
    /// The share of the way done (0 to 1) at `distance` from the target, having started `from` away.
    static float share(float from, float distance);

    void lateUpdate() override;
    static void reflect(TypeBuilder<TravelledWay>&) {}

private:
    ObjRef body_, target_; ///< what the way was measured for
    float from_ = 0;       ///< the distance when it started
};

} // namespace bw
