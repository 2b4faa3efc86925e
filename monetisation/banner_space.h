#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <glm/vec2.hpp>

namespace bw {

/// Keeps a full-screen panel clear of the banner: while a banner shows along the bottom of the
/// screen, the panel's rectangle ends above it, so no button of the panel lies under the advert.
class BannerSpace : public Component {
public:
    /// Room kept between the banner and the panel, in canvas units.
    float margin = 0;

    void start() override;
    void lateUpdate() override;
    static void reflect(TypeBuilder<BannerSpace>& t);

private:
    glm::vec2 baseSize_{0.0f}, basePosition_{0.0f};
    bool based_ = false;
};

} // namespace bw
