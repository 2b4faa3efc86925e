#include "monetisation/banner_space.h"

#include "ads/mobile_ads.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/ui.h"

namespace bw {

void BannerSpace::start() {
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!rt) return;
    baseSize_ = rt->size;
    basePosition_ = rt->anchoredPosition();
    based_ = true;
}

void BannerSpace::lateUpdate() {
    auto* rt = gameObject().getComponent<RectTransform>();
    if (!based_ || !rt) return;
    const MobileAds* ads = gameObject().world().findService<MobileAds>();
    float banner = ads ? ads->bottomBannerHeight() : 0;
    float lift = banner > 0 ? banner + margin : 0;
    // The bottom edge moves up by the banner's height; the top edge stays where it was.
    rt->size = {baseSize_.x, baseSize_.y - lift};
    rt->setAnchoredPosition({basePosition_.x, basePosition_.y + lift * 0.5f});
}

void BannerSpace::reflect(TypeBuilder<BannerSpace>& t) {
    t.field("margin", &BannerSpace::margin);
}

} // namespace bw
