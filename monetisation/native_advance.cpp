/*
 * Loads one custom-template advert and puts its picture and headline into the component's fields.
 * start() requests it at once, or leaves that to update() while the SDK waits for the first-start
 * questions. The loader's callback only stores the advert and sets adLoaded; the next update()
 * displays it and clears the flag. AdClicked() passes a tap through ParentGate.
 */
#include "monetisation/native_advance.h"

#include "ads/mobile_ads.h"
#include "app/log.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/parent_gate.h"
#include "scene/world.h"
#include "ui/ui.h"

namespace bw {

void AdMobNativeAdvance::start() {
    gameObject().world().service<MobileAds>().initialize(SampleAdUnits::kApp);
    adLoaded = false;
    KolviSdk* sdk = KolviSdk::Instance(gameObject().world());
    // Instance() runs the SDK's own gate check before returning, so the answer read here is
    // current. Without an SDK nothing holds the request back.
    waitingForGate_ = sdk && sdk->waitingForGate();
    if (!waitingForGate_) RequestNativeAd();
}

void AdMobNativeAdvance::RequestNativeAd() {
    // No click callback: clicks are reported by AdClicked.
    loader_ = std::make_unique<AdLoader>(gameObject().world().service<MobileAds>(), AdUnitId, std::vector<std::string>{TemplateId});
    // Both callbacks are attached before loadAd(), so a quick result is not missed. They capture
    // this, and the loader and the subscription are members, so they go when the component goes.
    loader_->onCustomNativeTemplateAdLoaded = [this](std::shared_ptr<CustomNativeTemplateAd> ad) {
        HandleCustomNativeAdLoaded(std::move(ad));
    };
    failed_ =
        loader_->onAdFailedToLoad.subscribe([this](const AdEventArgs& a) { HandleNativeAdFailedToLoad(a); });
    loader_->loadAd(AdRequest{});
    Log::write("Ad ID : " + loader_->unitId());
}

void AdMobNativeAdvance::HandleCustomNativeAdLoaded(std::shared_ptr<CustomNativeTemplateAd> ad) {
    customNativeTemplateAd = std::move(ad);
    adLoaded = true;
}

void AdMobNativeAdvance::HandleNativeAdFailedToLoad(const AdEventArgs& args) {
    Log::write("Ad Loader fail event received with message: " + args.message);
}

void AdMobNativeAdvance::HandleCustomNativeAdClicked(CustomNativeTemplateAd&, const std::string& assetName) {
    Log::write("Native ad asset with name " + assetName + " was clicked.");
}

void AdMobNativeAdvance::update() {
    // Polled each frame, as GateAnswered() does not notify this component. An SDK that has
    // disappeared also ends the wait.
    if (waitingForGate_) {
        KolviSdk* sdk = KolviSdk::Instance(gameObject().world());
        if (sdk && sdk->waitingForGate()) return;
        waitingForGate_ = false;
        RequestNativeAd();
    }
    if (!adLoaded || !customNativeTemplateAd) return;
    CustomNativeTemplateAd& ad = *customNativeTemplateAd;
    const DecodedImage* image = ad.image("Image2");
    // An advert without "Image2" gives an empty image, which replaces the previous picture.
    mainImageTexture = image ? *image : DecodedImage{};
    headline = ad.text("Headline");
    std::string t = ad.templateId();
    Log::write("temlate id : " + t);
    for (const std::string& name : ad.availableAssetNames())
        Log::write("available assets name : " + name);
    adLoaded = false; // shown once, even if the picture has nowhere to go
    auto display = [this] {
        imgMain->setTexture(mainImageTexture.rgba, mainImageTexture.width, mainImageTexture.height);
    };
    // The id arrives as text, so the constants are converted for the comparison. An advert with
    // another template id keeps its headline but its picture is not displayed.
    if (t == std::to_string(NATIVE_AD_TEMPLATE_1)) {
        display();
        Log::write("template 1 displayed");
    } else if (t == std::to_string(NATIVE_AD_TEMPLATE_2)) {
        Log::write("template 2 displayed");
        display();
    }
}

void AdMobNativeAdvance::AdClicked() {
    if (!customNativeTemplateAd) return;
    // The advert's page is outside the game: a grown-up opens it.
    ParentGate::ask(gameObject().world(), [ad = customNativeTemplateAd] {
        ad->performClick("MainImage");
        ad->recordImpression();
        Log::write("Clicking on native MainImage");
    });
}

void AdMobNativeAdvance::reflect(TypeBuilder<AdMobNativeAdvance>& t) {
    t.field("imgMain", &AdMobNativeAdvance::imgMain)
        .field("adLoaded", &AdMobNativeAdvance::adLoaded)
        .field("headline", &AdMobNativeAdvance::headline)
        .op("AdClicked", &AdMobNativeAdvance::AdClicked);
}

} // namespace bw
