#pragma once
#include "ads/ads.h"
#include "monetisation/ad_mob.h"
#include "scene/component.h"
#include "scene/registry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw {

class CrossPromo;

/// The sources a sequence can show.
enum class AdNetwork : int32_t {
    EMPTY = 0,
    ADMOBINTERSTITIAL = 1,
    ADMOBHOUSEINTERSTITIAL = 2,
    VIDEOADS = 3,
    VIDEOREWARDEDADS = 4,
    KOLVIINTERSTITIAL = 5,
    ADMOBREWARDEDVIDEO = 6
};
/// The ad network's standard banner sizes.
enum class BannerSize { Banner = 0, MediumRectangle = 1, IABBanner = 2, Leaderboard = 3, SmartBanner = 4 };
/// Read by nothing: the native view's size is fixed.
enum class NativeSize { Small = 0, Medium = 1, Large = 2 };
enum class AndroidStore { Google = 0, Amazon = 1 };

/// One configured ad sequence: its sources in round-robin order and two fail-overs.
struct AdSequence {
    int count = 0; ///< index of the source the next request shows
    std::vector<AdNetwork> adSequence;
    AdNetwork failOver = AdNetwork::EMPTY;
    AdNetwork failOver2 = AdNetwork::EMPTY;
    bool skipFirst = true; ///< the first request of a run shows nothing
    bool isFirst = true;   ///< no request of this sequence has been made yet

    /// Reading it consumes it: true once, then false.
    bool IsFirst() {
        bool was = isFirst;
        isFirst = false;
        return was;
    }
    int Count() const { return count; }
    void setCount(int c) { count = c; }
};

template <> struct Codec<AdSequence> {
    static constexpr FieldKind kind = FieldKind::Record;
    static void load(const Json& j, AdSequence& s, LoadContext& ctx);
    static std::string text(const AdSequence& s);
    static bool parse(const std::string&, AdSequence&, LoadContext&) { return false; }
};

/// The game's one entry point into adverts and store links. It lives on a persistent object and
/// owns the ad network wrapper and the cross-promotion panel; the game reaches it through Instance().
class KolviSdk : public Component {
public:
    // KolviSDK Version 2.5 beta
    std::vector<AdSequence> adSequences;
    bool admobBanner = false;
    bool admobNative = false;
    bool hideNativeOnStart = false;
    BannerSize admobBannerSize = BannerSize::SmartBanner;
    AdPosition admobBannerPosition = AdPosition::Bottom;
    AdPosition admobNativePosition = AdPosition::Bottom;
    // Google Play
    std::string gpMoreFunURL;
    std::string gpAdmobBannerID, gpAdmobInterstitialID, gpAdmobNativeID, gpAdmobHouseInterstitialID,
        gpAdmobRewardedID;
    // Amazon (set here, not in the editor)
    std::string amAdmobBannerID, amAdmobInterstitialID, amAdmobNativeID, amAdmobHouseInterstitialID,
        amAdmobRewardedID;
    // Apple Store: nothing on Android reads it
    std::string aSMoreFunURL, aSRateUsURL, aSAdmobBannerID, aSAdmobInterstitialID, aSAdmobNativeID,
        aSAdmobHouseInterstitialID, aSAdmobRewardedID;
    TemplateRef KolviCrossPromo;

    std::string gpRateUsURL;
    std::string amRateUsURL = "https://www.amazon.com/gp/mas/dl/android?p=";
    AdMob adMob;

    AndroidStore androidStore = AndroidStore::Google;
    std::string bundleIdentifier;
    bool initialized = false;
    std::string moreFunURL, rateUsURL;
    std::string admobBannerID, admobNativeID, admobInterstitialID, admobHouseInterstitialID, admobRewardedID;
    bool initAdmobBanner = false, initAdmobNative = false, initAdmobInterstitial = false,
         initAdmobHouseInterstitial = false, initAdmobRewarded = false;
    CompRef<CrossPromo> crossPromo;

    KolviSdk();
    /// The live SDK, found among the loaded objects on first use; nullptr when there is none.
    static KolviSdk* Instance(World& world);
    /// The live SDK; none is a content error of the calling operation (which then stops).
    static KolviSdk& Require(World& world);

    /// Shows the next source of sequence `sequenceId`, falling over when it has nothing ready.
    void ShowSequence(int sequenceId);
    /// Shows one source; false only when an ad network unit had nothing ready.
    bool showAdNetwork(AdNetwork currNetwork);
    void ShowBanner();
    void HideBanner();
    void ShowNative();
    void HideNative();
    std::string MoreFunURL();
    std::string RateUsURL();
    /// Tells the analytics service the player's gender (0 male, 1 female, 2 unknown) and age.
    void SetGenderAge(int gender, int age);
    /// Sends an analytics event named after a screen.
    void LogScreen(const std::string& title);
    /// The first-start questions are answered (or gone): adverts may now be requested. Until then,
    /// on a device that has never shown them, the SDK requests and shows nothing.
    void GateAnswered();
    /// True while adverts wait for the first-start questions.
    bool waitingForGate() const { return waitingForGate_; }
    /// Whether this device has yet to be asked the first-start questions. The progress record
    /// knows, and the game sets this when it registers its types; unset, adverts wait for
    /// GateAnswered() as on a device never asked.
    static inline std::function<bool()> firstStartPending;
    void initializeAdmobBanner();
    void initializeAdmobNative();
    bool ShowAdmobRewardedVideo();
    bool ShowVideoAd();
    bool ShowVideoRewardedAd();
    bool isVideoRewardedAvailable() { return true; }

    /// Forgets the registration if this is the registered SDK (a world that ends calls no onDestroy).
    ~KolviSdk() override;
    void awake() override;
    void onDestroy() override;
    static void reflect(TypeBuilder<KolviSdk>& t);

private:
    void initialize();
    void initAdNetwork(AdNetwork adNetwork);
    void ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2);
    bool ShowAdmobInterstitial();
    bool ShowAdmobHouseInterstitial();
    bool showKolviInterstitial();
    void initializeAdmobInterstitial();
    void initializeAdmobHouseInterstitial();
    void initializeAdmobRewardedVideo();
    void initializeVideoAds() {}
    /// SetGenderAge for scripts and buttons, which pass one argument: "GENDER AGE".
    void setGenderAgeText(const std::string& genderAndAge);
    void resolveStore();
    bool storeResolved_ = false;
    bool gateChecked_ = false;
    bool waitingForGate_ = false;
};

/// The enumeration name of a source ("ADMOBINTERSTITIAL"), or its number when it has none.
std::string adNetworkName(AdNetwork n);

} // namespace bw
