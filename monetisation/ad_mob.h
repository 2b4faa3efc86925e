#pragma once
#include "ads/ads.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

class World;

/// The wrapper around the ad network's client: at most one banner view, one native-express view,
/// one interstitial, one house interstitial and the shared rewarded video. It requests, shows and
/// hides them and logs their events; when adverts appear is the SDK's business.
class AdMob {
public:
    AdMob();
    AdMob(const AdMob&) = delete;
    AdMob& operator=(const AdMob&) = delete;
    /// The world whose ad network and settings the requests go to; requests before it do nothing.
    void attach(World& world) { world_ = &world; }

    std::unique_ptr<BannerView> bannerView;
    std::unique_ptr<NativeExpressAdView> nativeExpressAdView;
    std::unique_ptr<InterstitialAd> interstitial;
    std::unique_ptr<InterstitialAd> houseInterstitial;
    RewardBasedVideoAd* rewardBasedVideo = nullptr;
    /// Hide the native view each time an advert finishes loading into it.
    bool hideNative = false;
    // Test devices, one per model we tried the game on; no request registers them.
    std::string note5, lgg2, s6, tab, lgg3, lgg3b;

    void RequestBanner(const std::string& adID, AdSize adSize, AdPosition adPosition);
    void ShowAdmobBanner();
    void HideAdmobBanner();
    void RequestNativeExpressAdView(const std::string& adID, AdPosition adPosition);
    void ShowAdmobNative();
    void HideAdmobNative();
    void RequestInterstitial(const std::string& adUnitId);
    /// Shows the interstitial if it has finished loading; false when there is none ready.
    bool ShowInterstitial();
    void RequestHouseInterstitial(const std::string& adUnitId);
    bool ShowHouseInterstitial();
    void RequestRewardBasedVideo(const std::string& adUnitId);

    // Event handlers: each logs one line; the native one may also hide its view.
    void HandleOnAdLoaded(const AdEventArgs& args);
    void HandleOnAdLoadedNative(const AdEventArgs& args);
    void HandleOnAdFailedToLoad(const AdEventArgs& args);
    void HandleOnAdOpened(const AdEventArgs& args);
    void HandleOnAdClosed(const AdEventArgs& args);
    void HandleOnAdLeavingApplication(const AdEventArgs& args);
    void HandleRewardBasedVideoLoaded(const AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(const AdEventArgs& args);
    void HandleRewardBasedVideoOpened(const AdEventArgs& args);
    void HandleRewardBasedVideoStarted(const AdEventArgs& args);
    void HandleRewardBasedVideoClosed(const AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(const AdEventArgs& args);
    void HandleRewardBasedVideoLeftApplication(const AdEventArgs& args);

private:
    /// The sample unit in a development build, else `configured`.
    std::string unitFor(const std::string& configured, const char* sample) const;
    /// The attached world's network, or nullptr (logged) when there is none to ask.
    MobileAds* network(const char* what) const;
    World* world_ = nullptr;
    void subscribeView(AdView& view, void (AdMob::*loaded)(const AdEventArgs&));
    std::vector<AdSubscription> viewSubscriptions_[2]; ///< banner, native: they go with their view
    std::vector<AdSubscription> rewardedSubscriptions_;
};

} // namespace bw
