#include "camera/camera_rig.h"

namespace bw {

void FreeLookRig::reflect(TypeBuilder<FreeLookRig>& t) {
    t.field("target", &FreeLookRig::target)
        .field("lookAngle", &FreeLookRig::lookAngle)
        .field("tiltAngle", &FreeLookRig::tiltAngle)
        .field("distance", &FreeLookRig::distance)
        .field("height", &FreeLookRig::height)
        .field("followSpeed", &FreeLookRig::followSpeed);
}

void WallClipGuard::reflect(TypeBuilder<WallClipGuard>& t) {
    t.field("closestDistance", &WallClipGuard::closestDistance).field("clipRadius", &WallClipGuard::clipRadius);
}

} // namespace bw
