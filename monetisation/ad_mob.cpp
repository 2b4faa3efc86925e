/*
 * Requests, shows and hides the game's adverts and writes their events to the log. Each request
 * first asks network() for the ad service, then chooses the advert unit with unitFor(), builds a
 * new advert object or takes the shared rewarded one, and starts loading. The two views and the
 * rewarded video get their handlers before they load; the interstitials get none, and their state
 * is read through isLoaded() when one is to be shown. Without an attached world a request ends at
 * network().
 */
#include "monetisation/ad_mob.h"

#include "app/app.h"
#include "app/log.h"
#include "ads/mobile_ads.h"
#include "scene/world.h"

#include <cstdio>
#include <cstdlib>

namespace bw {

AdMob::AdMob()
    : note5("4D3A1F0C9B8E7D6C5B4A39281706F5E4"), lgg2("A1B2C3D4E5F60718293A4B5C6D7E8F90"),
      s6("0f1e2d3c4b5a69788796a5b4c3d2e1f00"), tab("9C8B7A6F5E4D3C2B1A0F9E8D7C6B5A49"),
      lgg3("3E4F5A6B7C8D9E0F1A2B3C4D5E6F7A8B"), lgg3b("B8A7F6E5D4C3B2A1908F7E6D5C4B3A29") {}

// Reads world_ without a check, so call it only after network() has returned a network, which
// proves that a world is attached. Each request method keeps that order.
std::string AdMob::unitFor(const std::string& configured, const char* sample) const {
    return world_->service<App>().isDevelopmentBuild() ? sample : configured;
}

// Gives nullptr both when no world is attached and when the world has no ad service, with the same
// log line for either.
MobileAds* AdMob::network(const char* what) const {
    MobileAds* ads = world_ ? world_->findService<MobileAds>() : nullptr;
    if (!ads) Log::write(std::string("AdMob: no ad network for the ") + what + " request");
    return ads;
}

// The loaded handler also picks the subscription slot: HandleOnAdLoaded means slot 0, the
// banner's, and any other means slot 1, the native view's. A further kind of view would need its
// own slot.
void AdMob::subscribeView(AdView& view, void (AdMob::*loaded)(const AdEventArgs&)) {
    auto& subs = viewSubscriptions_[loaded == &AdMob::HandleOnAdLoaded ? 0 : 1];
    subs.clear();
    auto bind = [this](void (AdMob::*h)(const AdEventArgs&)) {
        return [this, h](const AdEventArgs& a) { (this->*h)(a); };
    };
    subs.push_back(view.onAdLoaded.subscribe(bind(loaded)));
    subs.push_back(view.onAdFailedToLoad.subscribe(bind(&AdMob::HandleOnAdFailedToLoad)));
    subs.push_back(view.onAdOpening.subscribe(bind(&AdMob::HandleOnAdOpened)));
    subs.push_back(view.onAdClosed.subscribe(bind(&AdMob::HandleOnAdClosed)));
    subs.push_back(view.onAdLeavingApplication.subscribe(bind(&AdMob::HandleOnAdLeavingApplication)));
}

void AdMob::RequestBanner(const std::string& adID, AdSize adSize, AdPosition adPosition) {
    // Let go while the old view still exists, because the assignment below destroys it.
    viewSubscriptions_[0].clear();
    MobileAds* ads = network("banner");
    if (!ads) return;
    bannerView = std::make_unique<BannerView>(*ads, unitFor(adID, SampleAdUnits::kBanner), adSize, adPosition);
    AdRequest request;
    // Bound before loadAd(), so that an event raised during the load call itself is not missed.
    subscribeView(*bannerView, &AdMob::HandleOnAdLoaded);
    bannerView->loadAd(request);
}

void AdMob::ShowAdmobBanner() {
    if (bannerView) bannerView->show();
}

void AdMob::HideAdmobBanner() {
    if (bannerView) bannerView->hide();
}

void AdMob::RequestNativeExpressAdView(const std::string& adID, AdPosition adPosition) {
    viewSubscriptions_[1].clear();
    MobileAds* ads = network("native");
    if (!ads) return;
    nativeExpressAdView = std::make_unique<NativeExpressAdView>(*ads, unitFor(adID, SampleAdUnits::kNativeExpress),
                                                                AdSize{280, 250}, adPosition);
    AdRequest request;
    subscribeView(*nativeExpressAdView, &AdMob::HandleOnAdLoadedNative);
    nativeExpressAdView->loadAd(request);
}

void AdMob::ShowAdmobNative() {
    if (nativeExpressAdView) nativeExpressAdView->show();
}

void AdMob::HideAdmobNative() {
    if (nativeExpressAdView) nativeExpressAdView->hide();
}

void AdMob::RequestInterstitial(const std::string& adUnitId) {
    // The new one replaces the old even while that is on screen; the old one says nothing more.
    MobileAds* ads = network("interstitial");
    if (!ads) return;
    interstitial = std::make_unique<InterstitialAd>(*ads, unitFor(adUnitId, SampleAdUnits::kInterstitial));
    interstitial->loadAd(AdRequest{});
}

bool AdMob::ShowInterstitial() {
    // False covers both no request yet and a load that has not finished. Showing does not request
    // the next advert; the caller does that with RequestInterstitial().
    if (!interstitial || !interstitial->isLoaded()) return false;
    interstitial->show();
    return true;
}

void AdMob::RequestHouseInterstitial(const std::string& adUnitId) {
    MobileAds* ads = network("house interstitial");
    if (!ads) return;
    // Apart from its own pointer, this differs from RequestInterstitial() only in the format given
    // here, so one of each kind can be held at once.
    houseInterstitial = std::make_unique<InterstitialAd>(*ads, unitFor(adUnitId, SampleAdUnits::kInterstitial),
                                                         AdFormat::HouseInterstitial);
    houseInterstitial->loadAd(AdRequest{});
}

bool AdMob::ShowHouseInterstitial() {
    if (!houseInterstitial || !houseInterstitial->isLoaded()) return false;
    houseInterstitial->show();
    return true;
}

void AdMob::RequestRewardBasedVideo(const std::string& adUnitId) {
    MobileAds* ads = network("rewarded video");
    if (!ads) return;
    std::string id = unitFor(adUnitId, SampleAdUnits::kRewarded);
    // Not owned: the ad network keeps this object, so the pointer must not be used after the
    // network is gone.
    rewardBasedVideo = &ads->rewardedVideo();
    // The shared object keeps its handlers: subscribe once, or every event would log once per request.
    if (rewardedSubscriptions_.empty()) {
        RewardBasedVideoAd& v = *rewardBasedVideo;
        auto bind = [this](void (AdMob::*h)(const AdEventArgs&)) {
            return [this, h](const AdEventArgs& a) { (this->*h)(a); };
        };
        rewardedSubscriptions_.push_back(v.onAdLoaded.subscribe(bind(&AdMob::HandleRewardBasedVideoLoaded)));
        rewardedSubscriptions_.push_back(
            v.onAdFailedToLoad.subscribe(bind(&AdMob::HandleRewardBasedVideoFailedToLoad)));
        rewardedSubscriptions_.push_back(v.onAdOpening.subscribe(bind(&AdMob::HandleRewardBasedVideoOpened)));
        rewardedSubscriptions_.push_back(
            v.onAdStarted.subscribe(bind(&AdMob::HandleRewardBasedVideoStarted)));
        rewardedSubscriptions_.push_back(
            v.onAdRewarded.subscribe(bind(&AdMob::HandleRewardBasedVideoRewarded)));
        rewardedSubscriptions_.push_back(v.onAdClosed.subscribe(bind(&AdMob::HandleRewardBasedVideoClosed)));
        rewardedSubscriptions_.push_back(
            v.onAdLeavingApplication.subscribe(bind(&AdMob::HandleRewardBasedVideoLeftApplication)));
    }
    rewardBasedVideo->loadAd(AdRequest{}, id);
}

void AdMob::HandleOnAdLoaded(const AdEventArgs&) {
    Log::write("OnAdLoaded event received.");
}

void AdMob::HandleOnAdLoadedNative(const AdEventArgs&) {
    Log::write("OnAdLoaded event received.");
    // Checked at each load, so ShowAdmobNative() can still bring the view up afterwards, until the
    // next load hides it again.
    if (hideNative && nativeExpressAdView) nativeExpressAdView->hide();
}

void AdMob::HandleOnAdFailedToLoad(const AdEventArgs& args) {
    Log::write("Interstitial Failed to load: " + args.message);
}

void AdMob::HandleOnAdOpened(const AdEventArgs&) {
    Log::write("HandleAdOpened event received");
}

void AdMob::HandleOnAdClosed(const AdEventArgs&) {
    Log::write("HandleAdClosed event received");
}

void AdMob::HandleOnAdLeavingApplication(const AdEventArgs&) {
    Log::write("HandleAdLeftApplication event received");
}

void AdMob::HandleRewardBasedVideoLoaded(const AdEventArgs&) {
    Log::write("HandleRewardBasedVideoLoaded event received");
}

void AdMob::HandleRewardBasedVideoFailedToLoad(const AdEventArgs& args) {
    Log::write("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void AdMob::HandleRewardBasedVideoOpened(const AdEventArgs&) {
    Log::write("HandleRewardBasedVideoOpened event received");
}

void AdMob::HandleRewardBasedVideoStarted(const AdEventArgs&) {
    Log::write("HandleRewardBasedVideoStarted event received");
}

void AdMob::HandleRewardBasedVideoClosed(const AdEventArgs&) {
    Log::write("HandleRewardBasedVideoClosed event received");
}

namespace {
// The shortest text that reads back as the same number, plain or with an exponent, plain when both are
// as long (what to_chars writes; not every C++ library has it for doubles yet).
std::string shortestText(double v) {
    // Tries more and more digits and returns the first text that strtod reads back as exactly v,
    // or an empty one when none does. A NaN equals nothing, itself included, so it ends up empty.
    auto shortest = [v](const char* format, int most) {
        // The longest plain text, with a sign, 309 digits, a point, 20 decimals and the closing
        // zero, takes 332 characters.
        char text[400];
        for (int digits = 0; digits <= most; ++digits) {
            std::snprintf(text, sizeof text, format, digits, v);
            if (std::strtod(text, nullptr) == v) return std::string(text);
        }
        return std::string();
    };
    // For 0.1 the texts are 0.1 and 1e-01, so plain wins; for 100000 they are 100000 and 1e+05,
    // and the shorter exponent form wins. A tiny 1e-30 prints as zeros within 20 decimals, so
    // plain is empty and the exponent form is used.
    std::string plain = shortest("%.*f", 20), exponent = shortest("%.*e", 17);
    return !plain.empty() && plain.size() <= exponent.size() ? plain : exponent;
}
} // namespace

void AdMob::HandleRewardBasedVideoRewarded(const AdEventArgs& args) {
    Log::write("HandleRewardBasedVideoRewarded event received for " + shortestText(args.amount) + " " +
               args.type);
}

void AdMob::HandleRewardBasedVideoLeftApplication(const AdEventArgs&) {
    Log::write("HandleRewardBasedVideoLeftApplication event received");
}

} // namespace bw
