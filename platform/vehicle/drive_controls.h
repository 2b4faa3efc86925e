#pragma once
#include "scene/component.h"
#include "scene/registry.h"
#include "vehicle/raycast_cart.h"

namespace bw {

/// The on-screen drive controls: four held buttons (accelerate, brake or reverse, left, right) whose
/// pointer down and up call these operations; the keys reach them through the buttons' shortcuts.
/// The active level's cart reads what is held. Switching the panel off lets go of everything.
class DriveControls : public Component {
public:
    void AccelerateDown() { accelerate_ = true; }
    void AccelerateUp() { accelerate_ = false; }
    void BrakeDown() { brake_ = true; }
    void BrakeUp() { brake_ = false; }
    void LeftDown() { left_ = true; }
    void LeftUp() { left_ = false; }
    void RightDown() { right_ = true; }
    void RightUp() { right_ = false; }

    /// What the held buttons ask of a cart now.
    DriveInput input() const;

    void onDisable() override { accelerate_ = brake_ = left_ = right_ = false; }
    static void reflect(TypeBuilder<DriveControls>& t);

private:
    bool accelerate_ = false, brake_ = false, left_ = false, right_ = false;
};

} // namespace bw
