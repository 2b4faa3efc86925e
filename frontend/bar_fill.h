#pragma once
#include "scene/component.h"
#include "scene/registry.h"

namespace bw {

/// Draws a bar's fill as a pill rounded at both ends: the image's fill amount (which the bar's owner
/// tweens) becomes the width of the image's rectangle, from the left of its parent, instead of a
/// cut through a rounded shape that would leave a square end.
class BarFill : public Component {
public:
    void start() override;
    void lateUpdate() override;
    static void reflect(TypeBuilder<BarFill>& t);

private:
    float radius_ = 0; ///< the image's corner radius as the content set it
};

} // namespace bw
