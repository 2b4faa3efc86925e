#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <glm/glm.hpp>

namespace bw {

/// An item of the drag panel (a wall part, an army unit): its sprite follows the finger while it is
/// dragged and slides home when the drag ends anywhere but on the zone that takes it.
class Draggable : public Component {
public:
    ObjRef sprite;
    glm::vec3 pos1{0.0f}; ///< home: the sprite's local position before the first frame

    /// Puts `obj`'s rectangle back at the home position at once.
    void returntoposition(GameObject* obj);

    void start() override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void onDisable() override;
    static void reflect(TypeBuilder<Draggable>& t);

private:
    void follow(const PointerEvent& e);
    void setReceivesHits(bool on);
    bool away_ = false; ///< dragged or sliding home: the sprite ignores pointer hits
};

/// A place on the drag panel that takes one item, matched by name. Taking it moves the mission on:
/// the workers build the next wall set, or (level 9) the army unit joins the battlefield.
class DropZone : public Component {
public:
    ObjRef hand;           ///< the hint hand; its local x sweeps from -665.4 to 0
    ObjRef dragObj;        ///< the item this zone takes; only its name counts
    ObjRef activateObject; ///< level 9: shown when the item is taken
    ObjRef deactiveObject; ///< level 9: hidden at the same moment
    int handAnimCount = 0; ///< hint sweeps finished

    /// One sweep of the hint hand; five in all, fewer if the player starts dragging first.
    void AnimateHand();
    /// Hides the hint for good: the player has found out how to drag.
    void StopHint();

    void start() override;
    void onDrop(const PointerEvent& e) override;
    static void reflect(TypeBuilder<DropZone>& t);

private:
    bool hintOver_ = false;
};

} // namespace bw
