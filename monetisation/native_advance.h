#pragma once
#include "ads/ads.h"
#include "image/image.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <memory>
#include <string>

namespace bw {

class RawImage;

/// Loads one custom-template native advert when it starts and shows its main picture in a raw
/// image; a button over the picture reports clicks. Written against the network's sample units.
class AdMobNativeAdvance : public Component {
public:
    static constexpr int NATIVE_AD_TEMPLATE_1 = 10063170;
    static constexpr int NATIVE_AD_TEMPLATE_2 = 10104090; ///< the one requested
    static constexpr const char* AdUnitId = SampleAdUnits::kCustomNative;
    static inline const std::string TemplateId = std::to_string(NATIVE_AD_TEMPLATE_2);

    bool adLoaded = false; ///< an advert arrived and waits for the next frame to show it
    std::shared_ptr<CustomNativeTemplateAd> customNativeTemplateAd;
    DecodedImage mainImageTexture;
    std::string headline;
    CompRef<RawImage> imgMain;

    void start() override;
    void update() override;
    void RequestNativeAd();
    void HandleCustomNativeAdLoaded(std::shared_ptr<CustomNativeTemplateAd> ad);
    void HandleNativeAdFailedToLoad(const AdEventArgs& args);
    void HandleCustomNativeAdClicked(CustomNativeTemplateAd& ad, const std::string& assetName);
    /// Reports a click on the advert's main image (nothing before one has arrived).
    void AdClicked();
    static void reflect(TypeBuilder<AdMobNativeAdvance>& t);

private:
    std::unique_ptr<AdLoader> loader_;
    AdSubscription failed_;
    bool waitingForGate_ = false; ///< the first-start questions come before any advert
};

} // namespace bw
