/*
 * Turns the held-button flags into one DriveInput for the cart and registers the button operations
 * by name.
 */
#include "vehicle/drive_controls.h"

namespace bw {

DriveInput DriveControls::input() const {
    DriveInput in;
    in.throttle = accelerate_ ? 1.0f : 0.0f;
    in.brake = brake_ ? 1.0f : 0.0f;
    // Right alone gives 1 and left alone -1; both held cancel out to 0, so the wheels go back to
    // straight.
    in.steer = (right_ ? 1.0f : 0.0f) - (left_ ? 1.0f : 0.0f);
    return in;
}

void DriveControls::reflect(TypeBuilder<DriveControls>& t) {
    t.op("AccelerateDown", &DriveControls::AccelerateDown)
        .op("AccelerateUp", &DriveControls::AccelerateUp)
        .op("BrakeDown", &DriveControls::BrakeDown)
        .op("BrakeUp", &DriveControls::BrakeUp)
        .op("LeftDown", &DriveControls::LeftDown)
        .op("LeftUp", &DriveControls::LeftUp)
        .op("RightDown", &DriveControls::RightDown)
        .op("RightUp", &DriveControls::RightUp);
}

} // namespace bw
