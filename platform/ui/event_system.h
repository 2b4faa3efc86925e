#pragma once
#include "input/input.h"
#include "scene/events.h"
#include "scene/handle.h"

#include <glm/glm.hpp>

#include <vector>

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
    /// A switched-off object gets nothing, and neither does one outside the modal layer on top.
    void send(GameObject& target, unsigned kind);

    /// Makes `layer` (a full-screen advert, a parent's question) take the keys while it is shown:
    /// shortcuts and keyboard presses reach only what is inside it. The pointer needs no such
    /// rule, since the layer covers the screen. A layer that is switched off or gone stops counting.
    void addModal(GameObject& layer);
    /// Takes a layer off before it is hidden some other way (a canvas switched off).
    void removeModal(const GameObject& layer);
    /// The last added modal layer that is still shown, or nullptr.
    GameObject* modal();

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
    std::vector<ObjectId> modals_;
    ObjectId pressed_;  ///< receiver of the pointer down (and up, and click)
    ObjectId pressHit_; ///< the object hit at the press
    ObjectId dragging_; ///< receiver of the drag events, once a drag has begun
    ObjectId dragCandidate_;
    ObjectId hovered_;
    glm::vec2 pressPosition_{0.0f}, lastPosition_{0.0f};
    bool down_ = false;
};

} // namespace bw
