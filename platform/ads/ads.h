#pragma once
#include "image/image.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bw {

/// The ad network's client library: banner and native-express views, interstitials, the shared
/// rewarded-video object and custom-template native adverts. Behind it runs the simulated network
/// of MobileAds; every event arrives on the main loop.

/// Where a view sits on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// A view size in density-independent pixels; `fullWidth` is the smart banner (the screen's width).
struct AdSize {
    int width = 320, height = 50;
    bool fullWidth = false;
    static AdSize banner() { return {320, 50}; }
    static AdSize mediumRectangle() { return {300, 250}; }
    static AdSize iabBanner() { return {468, 60}; }
    static AdSize leaderboard() { return {728, 90}; }
    static AdSize smartBanner() { return {0, 50, true}; }
    bool operator==(const AdSize&) const = default;
};

/// An ad request. The game sends only empty ones: no test devices, keywords, gender or birthday.
struct AdRequest {};

/// What an event carries: a failure's message, a reward's amount and type.
struct AdEventArgs {
    std::string message;
    double amount = 0;
    std::string type;
};

/// Keeps one handler subscribed; dropping it unsubscribes, so a handler never outlives its owner.
class AdSubscription {
public:
    AdSubscription() = default;
    AdSubscription(std::weak_ptr<std::map<int, std::function<void(const AdEventArgs&)>>> slots, int key)
        : slots_(std::move(slots)), key_(key) {}
    AdSubscription(AdSubscription&& o) noexcept : slots_(std::move(o.slots_)), key_(o.key_) {
        o.slots_.reset();
    }
    AdSubscription& operator=(AdSubscription&& o) noexcept;
    ~AdSubscription() { reset(); }
    void reset();

private:
    std::weak_ptr<std::map<int, std::function<void(const AdEventArgs&)>>> slots_;
    int key_ = 0;
};

/// One kind of event of an advert object.
class AdEvent {
public:
    using Handler = std::function<void(const AdEventArgs&)>;
    [[nodiscard]] AdSubscription subscribe(Handler h);
    /// Calls every handler subscribed now; one that unsubscribes another mid-call is safe.
    void emit(const AdEventArgs& args = {}) const;
    size_t handlers() const { return slots_->size(); }

private:
    std::shared_ptr<std::map<int, Handler>> slots_ = std::make_shared<std::map<int, Handler>>();
    int next_ = 0;
};

/// The formats the network serves; each has its own fill setting.
enum class AdFormat { Banner, Native, Interstitial, HouseInterstitial, Rewarded, CustomNative };

class MobileAds;

/// A banner or native-express view: created for a unit, a size and a position on a network; shown
/// over the game once its advert has loaded while it is not hidden. The network outlives it.
class AdView {
public:
    AdView(MobileAds& ads, AdFormat format, std::string unitId, AdSize size, AdPosition position);
    virtual ~AdView();
    AdView(const AdView&) = delete;
    AdView& operator=(const AdView&) = delete;

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    bool loaded() const { return loaded_; }
    bool shown() const { return shown_; }
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    AdEvent onAdLoaded, onAdFailedToLoad, onAdOpening, onAdClosed, onAdLeavingApplication;

private:
    friend class MobileAds;
    MobileAds* ads_;
    AdFormat format_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false, shown_ = true;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class BannerView : public AdView {
public:
    BannerView(MobileAds& ads, std::string unitId, AdSize size, AdPosition position)
        : AdView(ads, AdFormat::Banner, std::move(unitId), size, position) {}
};

/// The native-express view: always 280 x 250.
class NativeExpressAdView : public AdView {
public:
    NativeExpressAdView(MobileAds& ads, std::string unitId, AdSize size, AdPosition position)
        : AdView(ads, AdFormat::Native, std::move(unitId), size, position) {}
};

/// A full-screen advert for one unit. `format` tells the simulated network which fill setting
/// answers it (the house unit has its own); the real network would go by the unit alone.
class InterstitialAd {
public:
    InterstitialAd(MobileAds& ads, std::string unitId, AdFormat format = AdFormat::Interstitial);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void loadAd(const AdRequest& request);
    /// True once an advert has finished loading and has not been shown yet.
    bool isLoaded() const { return loaded_; }
    /// Shows the loaded advert over the whole game (nothing when none has loaded).
    void show();
    const std::string& unitId() const { return unitId_; }

    AdEvent onAdLoaded, onAdFailedToLoad, onAdOpening, onAdClosed, onAdLeavingApplication;

private:
    friend class MobileAds;
    MobileAds* ads_;
    std::string unitId_;
    AdFormat format_;
    bool loaded_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The library's one rewarded-video object, shared by the whole run (MobileAds owns it:
/// MobileAds::rewardedVideo()).
class RewardBasedVideoAd {
public:
    explicit RewardBasedVideoAd(MobileAds& ads) : ads_(&ads) {}

    /// Loads a new video for `unitId` into the object.
    void loadAd(const AdRequest& request, const std::string& unitId);
    bool isLoaded() const { return loaded_; }
    /// Plays the loaded video over the whole game; watched to its end, it sends the reward event.
    void show();
    const std::string& unitId() const { return unitId_; }

    AdEvent onAdLoaded, onAdFailedToLoad, onAdOpening, onAdStarted, onAdRewarded, onAdClosed,
        onAdLeavingApplication;

private:
    friend class MobileAds;
    MobileAds* ads_;
    std::string unitId_;
    bool loaded_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); ///< the object, for the advert on screen
    std::shared_ptr<int> load_;                             ///< the load waiting for its answer
};

/// A custom-template native advert: named image and text assets, clicks and impressions.
class CustomNativeTemplateAd {
public:
    CustomNativeTemplateAd(std::string templateId, std::vector<std::string> assetNames,
                           std::map<std::string, DecodedImage> images,
                           std::map<std::string, std::string> texts);
    const std::string& templateId() const { return templateId_; }
    const std::vector<std::string>& availableAssetNames() const { return assetNames_; }
    /// The image asset, or nullptr.
    const DecodedImage* image(const std::string& name) const;
    /// The text asset, or empty.
    std::string text(const std::string& name) const;
    /// Reports a click on an asset to the network.
    void performClick(const std::string& assetName);
    void recordImpression();
    int clicks() const { return clicks_; }
    int impressions() const { return impressions_; }

private:
    std::string templateId_;
    std::vector<std::string> assetNames_;
    std::map<std::string, DecodedImage> images_;
    std::map<std::string, std::string> texts_;
    int clicks_ = 0, impressions_ = 0;
};

/// Loads custom-template native adverts of the given templates for one unit.
class AdLoader {
public:
    AdLoader(MobileAds& ads, std::string unitId, std::vector<std::string> templateIds);
    ~AdLoader();
    AdLoader(const AdLoader&) = delete;
    AdLoader& operator=(const AdLoader&) = delete;
    void loadAd(const AdRequest& request);
    const std::string& unitId() const { return unitId_; }
    const std::vector<std::string>& templateIds() const { return templateIds_; }

    /// Handlers of a loaded advert; failures go to onAdFailedToLoad.
    std::function<void(std::shared_ptr<CustomNativeTemplateAd>)> onCustomNativeTemplateAdLoaded;
    AdEvent onAdFailedToLoad;

private:
    MobileAds* ads_;
    std::string unitId_;
    std::vector<std::string> templateIds_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The ad network's sample identifiers, which development builds use in place of the real units.
struct SampleAdUnits {
    static constexpr const char* kApp = "ca-app-pub-3940256099942544~3347511713";
    static constexpr const char* kBanner = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kInterstitial = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* kNativeExpress = "ca-app-pub-3940256099942544/2247696110";
    static constexpr const char* kRewarded = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* kCustomNative = "/6499/example/native";
};

} // namespace bw
