#pragma once
#include "input/input.h"
#include "scene/events.h"
#include "scene/handle.h"

#include <glm/glm.hpp>

namespace bw {

class World;
class GameObject;

/// Turns raw pointer input into UI events: pointer down, up, click, enter, exit, begin drag (after a
/// small movement), drag, end drag and drop, hit-tested front to back over every enabled canvas.
/// Nothing is delivered to an object that is switched off.
class EventSystem {
public:
    /// Pixels the pointer must move from its press before a drag begins.
    static constexpr float kDragThreshold = 10.0f;

    explicit EventSystem(World& world) : world_(world) {}

    /// Lays canvases over the screen and delivers the pointer events queued in `input`.
    void process(Input& input);

    /// The front-most object under a screen point whose graphic receives pointer hits, or nullptr.
    GameObject* hitTest(const glm::vec2& screen) const;

    /// Delivers one event of `kind` to the components of `target` (keyboard shortcuts for buttons).
    /// A switched-off object gets nothing.
    void send(GameObject& target, unsigned kind);

    /// The object currently pressed (between pointer down and up), if any.
    ObjectId pressed() const { return pressed_; }
    ObjectId dragging() const { return dragging_; }

private:
    void pointerDown(const glm::vec2& p);
    void pointerMove(const glm::vec2& p);
    void pointerUp(const glm::vec2& p);
    void pointerCancel();
    void endPress();

    World& world_;
    ObjectId pressed_;  ///< receiver of the pointer down (and up, and click)
    ObjectId pressHit_; ///< the object hit at the press
    ObjectId dragging_; ///< receiver of the drag events, once a drag has begun
    ObjectId dragCandidate_;
    ObjectId hovered_;
    glm::vec2 pressPosition_{0.0f}, lastPosition_{0.0f};
    bool down_ = false;
};

} // namespace bw
