/*
 * Guides the player to the object tagged "Target" in two ways: an arrow at the rim of the screen
 * and a bar that fills with the distance covered. Each lateUpdate looks the target up afresh, then
 * hands plain numbers to a static function, place or share, that reads no scene state. Only the
 * bar remembers anything between frames: the pair it measures and their starting distance.
 */
#include "missions/edge_marker.h"

#include "camera/camera_rig.h"
#include "render/scene_pass.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>

namespace bw {

// For clip (3, 1, z, 2) and margin 0.08, d is (1.5, 0.5) and reach 1.5, so edge is (0.84, 0.28),
// the anchor (0.92, 0.64) and the turn about 18 degrees.
std::optional<EdgeMarker::Placement> EdgeMarker::place(const glm::vec4& clip, float margin) {
    bool behind = clip.w <= 1e-4f;
    if (!behind && std::abs(clip.x) <= clip.w && std::abs(clip.y) <= clip.w) return std::nullopt;
    // Behind the eye, dividing by w would mirror the target to the wrong side; its sign is dropped.
    glm::vec2 d = glm::vec2(clip) / std::max(std::abs(clip.w), 1e-4f);
    // Straight behind there is no sideways direction to normalize, so the arrow points down.
    if (behind && glm::length(d) < 1e-3f) d = {0, -1};
    if (behind) d = glm::normalize(d) * 2.0f; // well out of view, whatever the depth
    float reach = std::max(std::abs(d.x), std::abs(d.y));
    glm::vec2 edge = d / reach * (1 - 2 * margin);
    return Placement{(edge + 1.0f) * 0.5f, glm::degrees(std::atan2(d.y, d.x))};
}

void EdgeMarker::lateUpdate() {
    GameObject& self = gameObject();
    GameObject* arrow = self.childCount() ? self.child(0) : nullptr;
    if (!arrow) throw ContentError("an EdgeMarker needs its arrow as its first child", "children");
    World& world = self.world();
    GameObject* target = world.findWithTag("Target");
    const Camera* camera = activeCamera(world);
    std::optional<Placement> at;
    if (target && camera) {
        float w = float(Screen::of(world).width()), h = float(Screen::of(world).height());
        View v = makeView(camera, w > 0 && h > 0 ? w / h : 16.0f / 9.0f);
        at = place(v.projection * v.view * glm::vec4(target->transform().position(), 1), margin);
    }
    // Only the child is switched; this object stays active so that a later frame can show the
    // arrow again. A missing target or camera hides it too.
    if (arrow->activeSelf() != at.has_value()) arrow->setActive(at.has_value());
    if (!at) return;
    auto* rect = self.getComponent<RectTransform>();
    if (!rect) throw ContentError("an EdgeMarker sits on a UI object", "RectTransform");
    // Kept clear of the drive buttons along the bottom and of the bar and pause button at the top.
    at->anchor.y = std::clamp(at->anchor.y, lowest, highest);
    rect->anchorMin = rect->anchorMax = at->anchor;
    rect->setAnchoredPosition({0, 0});
    arrow->transform().setLocalRotation(glm::angleAxis(glm::radians(at->degrees), glm::vec3(0, 0, 1)));
}

// Started 40 away, a distance of 10 gives 0.75; 50 gives -0.25, which is clamped to 0.
float TravelledWay::share(float from, float distance) {
    if (!(from > 1e-3f)) return 1; // started on the target
    return std::clamp(1 - distance / from, 0.0f, 1.0f);
}

void TravelledWay::lateUpdate() {
    World& world = gameObject().world();
    auto* rig = world.findObjectOfType<FreeLookRig>();
    GameObject* body = rig ? rig->target.get() : nullptr;
    GameObject* target = world.findWithTag("Target");
    if (!body || !target) return;
    auto over = [](glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); };
    float d = over(body->transform().position(), target->transform().position());
    // A new body or target, as on the first frame, restarts the measure from the present distance.
    if (body_.get() != body || target_.get() != target) {
        body_ = ObjRef(body);
        target_ = ObjRef(target);
        from_ = d;
    }
    auto* fill = gameObject().getComponent<Image>();
    if (!fill) throw ContentError("a TravelledWay needs an Image to fill", "Image");
    fill->fillAmount = share(from_, d);
}

void EdgeMarker::reflect(TypeBuilder<EdgeMarker>& t) {
    t.field("margin", &EdgeMarker::margin)
        .field("lowest", &EdgeMarker::lowest)
        .field("highest", &EdgeMarker::highest);
}

} // namespace bw
