#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <vector>

namespace bw {

/// Works a panel's controls from the keyboard: Tab, Down and Right move to the next button, toggle
/// or slider below the panel that is on screen, Up and Left to the one before (on a slider, Left and Right
/// move it); Enter or Space presses the control in focus and Escape presses `backButton`. Of several panels
/// that are shown at once, the one shown last takes the keys. A panel below this one that carries
/// its own navigation keeps its controls to itself.
class KeyNavigation : public Component {
public:
    /// Pressed by Escape (nothing happens without one).
    ObjRef backButton;
    /// Laid over the control in focus once the keyboard has been used; it should not catch the pointer.
    ObjRef highlight;
    /// How far the highlight reaches beyond the control, in canvas units.
    float highlightMargin = 14;

    /// The control in focus, if any.
    GameObject* focused() const;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    void lateUpdate() override;
    static void reflect(TypeBuilder<KeyNavigation>& t);

private:
    std::vector<GameObject*> controls() const;
    void collect(GameObject& o, std::vector<GameObject*>& out) const;
    bool onTop() const;
    void move(int step);
    void press(GameObject& control);

    ObjectId focused_;
    uint64_t shownOrder_ = 0;
    uint64_t shownFrame_ = 0;
};

} // namespace bw
