/*
 * Rotates the game's adverts, keeps its store links and passes player details to analytics. A
 * world has one registered KolviSdk; awake() or Instance() registers it and runs initialize(),
 * which settles links and unit ids first, stops while the first-start questions are open, and then
 * requests the units the sequences name. GateAnswered() resumes an initialize() that stopped
 * there. ShowSequence() sends the source whose turn it is through showAdNetwork(), and a false
 * result leads to ShowFailover().
 */
#include "monetisation/kolvi_sdk.h"

#include "ads/analytics.h"
#include "ads/mobile_ads.h"
#include "app/app.h"
#include "app/log.h"
#include "content/content.h"
#include "monetisation/cross_promo.h"
#include "monetisation/parent_gate.h"
#include "monetisation/singleton.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cstdio>

namespace bw {
namespace {
// `known` ends false for a value outside the five cases, such as a number cast from data. The
// empty size returned then must not be used, and initializeAdmobBanner() makes no request with it.
AdSize sizeOf(BannerSize s, bool& known) {
    known = true;
    switch (s) {
    case BannerSize::Banner:
        return AdSize::banner();
    case BannerSize::MediumRectangle:
        return AdSize::mediumRectangle();
    case BannerSize::IABBanner:
        return AdSize::iabBanner();
    case BannerSize::Leaderboard:
        return AdSize::leaderboard();
    case BannerSize::SmartBanner:
        return AdSize::smartBanner();
    }
    known = false;
    return {};
}
} // namespace

std::string adNetworkName(AdNetwork n) {
    if (const std::string* name = Registry::global().enumOf<AdNetwork>().nameOf(int(n))) return *name;
    return std::to_string(int(n));
}

// An absent key leaves its field as it was, so a new sequence keeps skipFirst true and both
// fail-overs EMPTY. count and isFirst are state of the run: a "count" key is reported as unknown,
// although text() prints that value.
void Codec<AdSequence>::load(const Json& j, AdSequence& s, LoadContext& ctx) {
    if (!j.is_object()) return ctx.error("expected an ad sequence object");
    for (auto& [key, value] : j.items()) {
        if (key == "adSequence")
            Codec<std::vector<AdNetwork>>::load(value, s.adSequence, ctx);
        else if (key == "failOver")
            Codec<AdNetwork>::load(value, s.failOver, ctx);
        else if (key == "failOver2")
            Codec<AdNetwork>::load(value, s.failOver2, ctx);
        else if (key == "skipFirst")
            Codec<bool>::load(value, s.skipFirst, ctx);
        else
            ctx.error("unknown ad sequence field \"" + key + "\"");
    }
}

std::string Codec<AdSequence>::text(const AdSequence& s) {
    return "{count " + std::to_string(s.count) + ", " + Codec<std::vector<AdNetwork>>::text(s.adSequence) +
           ", failOver " + adNetworkName(s.failOver) + ", failOver2 " + adNetworkName(s.failOver2) +
           ", skipFirst " + (s.skipFirst ? "true" : "false") + "}";
}

KolviSdk::KolviSdk() = default;

// Searches the world only when nothing is registered, as when a caller gets here before awake().
// Calling initialize() every time costs little: it returns at once when finished, and stops at the
// gate again while the questions are open.
KolviSdk* KolviSdk::Instance(World& w) {
    KolviSdk* live = registeredIn<KolviSdk>(w);
    if (!live) {
        live = w.findObjectOfType<KolviSdk>();
        if (live) registerPersistent(*live);
    }
    if (live) live->initialize();
    return live;
}

KolviSdk& KolviSdk::Require(World& world) {
    if (KolviSdk* sdk = Instance(world)) return *sdk;
    throw ContentError("KolviSdk.Instance found no SDK object", "KolviSdk");
}

KolviSdk::~KolviSdk() {
    // A world that ends frees its objects without onDestroy: a registration left behind would name
    // a freed SDK.
    forgetPersistent(*this);
}

// A later copy removes its whole game object, which keeps one set of ad units and round-robin
// counts. If Instance() has already registered this object, live == this and neither branch runs,
// since initialize() was called there.
void KolviSdk::awake() {
    bundleIdentifier = gameObject().world().service<App>().bundleIdentifier();
    KolviSdk* live = registeredIn<KolviSdk>(gameObject().world());
    if (!live) {
        registerPersistent(*this);
        initialize();
    } else if (live != this) {
        gameObject().world().destroy(gameObject()); // a later scene's copy
    }
}

void KolviSdk::onDestroy() {
    forgetPersistent(*this);
}

// Copies one store's links and unit ids into the shared fields that the request methods and URL
// getters read. It runs once and ahead of the gate check, so the links are ready while adverts
// still wait.
void KolviSdk::resolveStore() {
    if (storeResolved_) return;
    storeResolved_ = true;
    // Found by Instance() before its creation call, the SDK reads the bundle id here, so its rate
    // link still names this game.
    World& world = gameObject().world();
    App& app = world.service<App>();
    adMob.attach(world);
    if (bundleIdentifier.empty()) bundleIdentifier = app.bundleIdentifier();
    if (gpRateUsURL.empty()) gpRateUsURL = app.storePage();
    // Which store a build is for comes with its settings (checked with the others).
    if (app.setting<std::string>("androidStore", "google") == "amazon") androidStore = AndroidStore::Amazon;
    // With the bundle id "abc" the Amazon rate link ends in p=abc and the more-fun link in
    // p=abc&showAll=1. For Google only the rate link is built from the id; the more-fun link is
    // taken as configured.
    if (androidStore == AndroidStore::Amazon) {
        rateUsURL = amRateUsURL + bundleIdentifier;
        moreFunURL = rateUsURL + "&showAll=1";
        admobBannerID = amAdmobBannerID;
        admobNativeID = amAdmobNativeID;
        admobInterstitialID = amAdmobInterstitialID;
        admobHouseInterstitialID = amAdmobHouseInterstitialID;
        admobRewardedID = amAdmobRewardedID;
    } else {
        moreFunURL = gpMoreFunURL;
        rateUsURL = gpRateUsURL + bundleIdentifier;
        admobBannerID = gpAdmobBannerID;
        admobNativeID = gpAdmobNativeID;
        admobInterstitialID = gpAdmobInterstitialID;
        admobHouseInterstitialID = gpAdmobHouseInterstitialID;
        admobRewardedID = gpAdmobRewardedID;
    }
}

// Entered from awake(), from Instance() and from GateAnswered(). `initialized` turns true only
// past the gate, so earlier calls repeat the steps before it, and each of those guards itself
// against running twice.
void KolviSdk::initialize() {
    if (initialized) return;
    resolveStore();
    // An advert's click-through leaves the game: a grown-up answers first.
    World& world = gameObject().world();
    // Set ahead of this SDK's first request, so its adverts find the guard in place; a guard that
    // is already there is kept. The lambda holds the world by reference, so it must not be called
    // after the world is gone.
    if (MobileAds* ads = world.findService<MobileAds>(); ads && !ads->leaveGuard)
        ads->leaveGuard = [&world](std::function<void()> leave) { ParentGate::ask(world, std::move(leave)); };
    // A device that has never been asked the first-start questions (the age gate) is asked them
    // before any advert is requested: the answer may decide what adverts a child may see. Decided
    // once, so the gate's own count of being shown does not end the wait before the answer.
    if (!gateChecked_) {
        gateChecked_ = true;
        // An unset firstStartPending counts as "never asked", so the default is to wait.
        if (!firstStartPending || firstStartPending()) {
            waitingForGate_ = true;
            Log::write("KolviSdk: adverts wait for the first-start questions");
        }
    }
    if (waitingForGate_) return;
    // Marked first: the panel's creation below may ask for Instance() again.
    initialized = true;
    if (KolviCrossPromo) {
        GameObject* panel = world.service<Content>().instantiate(world, KolviCrossPromo.name, glm::vec3(0),
                                                                 glm::quat(1, 0, 0, 0), &gameObject());
        if (panel) crossPromo = CompRef<CrossPromo>(panel->getComponentInChildren<CrossPromo>(true));
    }
    if (!crossPromo) Log::write("KolviSdk: no cross-promotion panel; its turns show nothing");
    if (admobBanner) initializeAdmobBanner();
    if (admobNative) initializeAdmobNative();
    adMob.hideNative = hideNativeOnStart;
    // Requests early whatever a sequence may show, to give it time to load before its turn. A
    // source named several times is requested once, because its initialize method checks its own
    // init flag.
    for (const AdSequence& s : adSequences) {
        for (AdNetwork n : s.adSequence)
            initAdNetwork(n);
        initAdNetwork(s.failOver);
        initAdNetwork(s.failOver2);
    }
}

void KolviSdk::initAdNetwork(AdNetwork adNetwork) {
    switch (adNetwork) {
    case AdNetwork::ADMOBINTERSTITIAL:
        initializeAdmobInterstitial();
        break;
    case AdNetwork::ADMOBHOUSEINTERSTITIAL:
        initializeAdmobHouseInterstitial();
        break;
    case AdNetwork::ADMOBREWARDEDVIDEO:
        initializeAdmobRewardedVideo();
        break;
    case AdNetwork::VIDEOADS:
    case AdNetwork::VIDEOREWARDEDADS:
        initializeVideoAds();
        break;
    default:
        break;
    }
}

void KolviSdk::initializeAdmobBanner() {
    if (initAdmobBanner) return;
    bool known = false;
    AdSize size = sizeOf(admobBannerSize, known);
    if (known) adMob.RequestBanner(admobBannerID, size, admobBannerPosition);
    initAdmobBanner = true;
}

void KolviSdk::initializeAdmobNative() {
    if (initAdmobNative) return;
    initAdmobNative = true;
    adMob.RequestNativeExpressAdView(admobNativeID, admobNativePosition);
}

void KolviSdk::initializeAdmobInterstitial() {
    if (initAdmobInterstitial) return;
    adMob.RequestInterstitial(admobInterstitialID);
    initAdmobInterstitial = true;
}

void KolviSdk::initializeAdmobHouseInterstitial() {
    if (initAdmobHouseInterstitial) return;
    adMob.RequestHouseInterstitial(admobHouseInterstitialID);
    initAdmobHouseInterstitial = true;
}

void KolviSdk::initializeAdmobRewardedVideo() {
    if (initAdmobRewarded) return;
    adMob.RequestRewardBasedVideo(admobRewardedID);
    initAdmobRewarded = true;
}

// The flag must be cleared first, or initialize() would stop at it again. gateChecked_ stays true,
// so firstStartPending is not asked a second time.
void KolviSdk::GateAnswered() {
    if (!waitingForGate_) return;
    waitingForGate_ = false;
    initialize();
}

// The early returns come before IsFirst() is read, so a request made while the gate is open, or
// with an id out of range, does not use up the skipped first request.
void KolviSdk::ShowSequence(int sequenceId) {
    if (waitingForGate_) return;
    if (sequenceId < 0 || size_t(sequenceId) >= adSequences.size()) return;
    AdSequence& s = adSequences[size_t(sequenceId)];
    if (s.adSequence.empty()) return;
    // A count set from outside the sources' range starts the round again.
    if (s.count < 0 || size_t(s.count) >= s.adSequence.size()) s.count = 0;
    AdNetwork source = s.adSequence[size_t(s.count)];
    // The order of the two tests matters: IsFirst() changes isFirst, and is not called when
    // skipFirst is off. The skipped request returns before count moves, so the following one still
    // shows this same source.
    if (s.skipFirst && s.IsFirst()) return;
    // Moved on before the show, so a source that fails has still had its turn. With three sources
    // count runs 0, 1, 2, 0; the log line prints the new value, which is the index of the next
    // turn.
    s.count = (s.count + 1) % int(s.adSequence.size());
    Log::write(std::to_string(s.count));
    Log::write(adNetworkName(source));
    // Copied: a source's show may reach back into the sequences (a panel that calls the SDK).
    AdNetwork failOver = s.failOver, failOver2 = s.failOver2;
    if (!showAdNetwork(source)) ShowFailover(source, failOver, failOver2);
}

// False is what starts a fail-over. EMPTY and numbers without a case return true, so such a turn
// shows nothing and nothing replaces it.
bool KolviSdk::showAdNetwork(AdNetwork currNetwork) {
    switch (currNetwork) {
    case AdNetwork::ADMOBINTERSTITIAL:
        return ShowAdmobInterstitial();
    case AdNetwork::ADMOBHOUSEINTERSTITIAL:
        return ShowAdmobHouseInterstitial();
    case AdNetwork::VIDEOADS:
        return ShowVideoAd();
    case AdNetwork::VIDEOREWARDEDADS:
        return ShowVideoRewardedAd();
    case AdNetwork::KOLVIINTERSTITIAL:
        return showKolviInterstitial();
    case AdNetwork::ADMOBREWARDEDVIDEO:
        return ShowAdmobRewardedVideo();
    default:
        return true;
    }
}

// One attempt per fail-over and no recursion: a fail-over that fails does not fall over again, so
// no configuration can loop.
void KolviSdk::ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2) {
    Log::write("Failed: " + adNetworkName(current));
    if (failOver == current) return;
    // An EMPTY failOver gives true here, so failOver2 is tried only after a first fail-over that
    // had nothing ready. If ADMOBINTERSTITIAL fails with the house interstitial and then the
    // rewarded video behind it, the video is asked only when the house unit returns false.
    bool r = showAdNetwork(failOver);
    Log::write(std::string("fail over result ") + (r ? "True" : "False"));
    if (!r && failOver2 != failOver) showAdNetwork(failOver2);
}

// The result is kept before the new request, as it tells about the advert just asked for. The
// request follows a failure too, so that a later turn may find one loaded.
bool KolviSdk::ShowAdmobInterstitial() {
    bool r = adMob.ShowInterstitial();
    adMob.RequestInterstitial(admobInterstitialID);
    return r;
}

bool KolviSdk::ShowAdmobHouseInterstitial() {
    bool r = adMob.ShowHouseInterstitial();
    adMob.RequestHouseInterstitial(admobHouseInterstitialID);
    return r;
}

// True even without a panel: a missing one makes an empty turn, not a fail-over.
bool KolviSdk::showKolviInterstitial() {
    if (CrossPromo* panel = crossPromo.get()) panel->showKolviAds();
    return true;
}

bool KolviSdk::ShowAdmobRewardedVideo() {
    // Tested here as well as in ShowSequence(), because reflect() offers this method as an
    // operation of its own.
    if (waitingForGate_) return false;
    bool r = false;
    if (adMob.rewardBasedVideo && adMob.rewardBasedVideo->isLoaded()) {
        adMob.rewardBasedVideo->show();
        r = true;
    }
    adMob.RequestRewardBasedVideo(admobRewardedID);
    return r;
}

bool KolviSdk::ShowVideoAd() {
    Log::write("Please use admob mediation");
    return true;
}

bool KolviSdk::ShowVideoRewardedAd() {
    Log::write("Please use admob mediation");
    return true;
}

void KolviSdk::ShowBanner() {
    if (!adMob.bannerView) return;
    initializeAdmobBanner();
    adMob.ShowAdmobBanner();
}

void KolviSdk::HideBanner() {
    if (adMob.bannerView) adMob.HideAdmobBanner();
}

void KolviSdk::ShowNative() {
    if (waitingForGate_) return;
    initializeAdmobNative();
    adMob.ShowAdmobNative();
}

void KolviSdk::HideNative() {
    adMob.HideAdmobNative();
}

std::string KolviSdk::MoreFunURL() {
    return moreFunURL;
}

std::string KolviSdk::RateUsURL() {
    return rateUsURL;
}

// A gender other than 0 or 1 is sent as Unknown. The birth year is the current local year less the
// age, so 7 in 2024 gives 2017 whether or not the birthday has passed.
void KolviSdk::SetGenderAge(int gender, int age) {
    auto g = gender == 0   ? Analytics::Gender::Male
             : gender == 1 ? Analytics::Gender::Female
                           : Analytics::Gender::Unknown;
    Analytics::setUserGender(g);
    int birthYear = gameObject().world().service<App>().localDate().year - age;
    Analytics::setUserBirthYear(birthYear);
    Log::write(std::string("Gender set : ") + Analytics::genderName(g) +
               " Birth year: " + std::to_string(birthYear));
}

void KolviSdk::setGenderAgeText(const std::string& genderAndAge) {
    int gender = 0, age = 0;
    // Both numbers must convert: "1 7" gives gender 1 and age 7, while "1" alone converts one and
    // throws. Text after the second number is ignored.
    if (std::sscanf(genderAndAge.c_str(), "%d %d", &gender, &age) != 2)
        throw ContentError("SetGenderAge takes \"GENDER AGE\", not \"" + genderAndAge + "\"", "SetGenderAge");
    SetGenderAge(gender, age);
}

void KolviSdk::LogScreen(const std::string& title) {
    Analytics::customEvent(title);
}

// Members are registered under these strings, so renaming one affects whatever looks it up by
// name. "SetGenderAge" is bound to setGenderAgeText(), which takes the single string, and not to
// the method of that name.
void KolviSdk::reflect(TypeBuilder<KolviSdk>& t) {
    t.field("adSequences", &KolviSdk::adSequences)
        .field("admobBanner", &KolviSdk::admobBanner)
        .field("admobNative", &KolviSdk::admobNative)
        .field("hideNativeOnStart", &KolviSdk::hideNativeOnStart)
        .field("admobBannerSize", &KolviSdk::admobBannerSize)
        .field("admobBannerPosition", &KolviSdk::admobBannerPosition)
        .field("admobNativePosition", &KolviSdk::admobNativePosition)
        .field("gpMoreFunURL", &KolviSdk::gpMoreFunURL)
        .field("gpAdmobBannerID", &KolviSdk::gpAdmobBannerID)
        .field("gpAdmobInterstitialID", &KolviSdk::gpAdmobInterstitialID)
        .field("gpAdmobNativeID", &KolviSdk::gpAdmobNativeID)
        .field("gpAdmobHouseInterstitialID", &KolviSdk::gpAdmobHouseInterstitialID)
        .field("gpAdmobRewardedID", &KolviSdk::gpAdmobRewardedID)
        .field("amAdmobBannerID", &KolviSdk::amAdmobBannerID)
        .field("amAdmobInterstitialID", &KolviSdk::amAdmobInterstitialID)
        .field("amAdmobNativeID", &KolviSdk::amAdmobNativeID)
        .field("amAdmobHouseInterstitialID", &KolviSdk::amAdmobHouseInterstitialID)
        .field("amAdmobRewardedID", &KolviSdk::amAdmobRewardedID)
        .field("aSMoreFunURL", &KolviSdk::aSMoreFunURL)
        .field("aSRateUsURL", &KolviSdk::aSRateUsURL)
        .field("aSAdmobBannerID", &KolviSdk::aSAdmobBannerID)
        .field("aSAdmobInterstitialID", &KolviSdk::aSAdmobInterstitialID)
        .field("aSAdmobNativeID", &KolviSdk::aSAdmobNativeID)
        .field("aSAdmobHouseInterstitialID", &KolviSdk::aSAdmobHouseInterstitialID)
        .field("aSAdmobRewardedID", &KolviSdk::aSAdmobRewardedID)
        .field("KolviCrossPromo", &KolviSdk::KolviCrossPromo)
        .field("moreFunURL", &KolviSdk::moreFunURL)
        .field("rateUsURL", &KolviSdk::rateUsURL)
        .field("initAdmobBanner", &KolviSdk::initAdmobBanner)
        .field("initAdmobNative", &KolviSdk::initAdmobNative)
        .field("initAdmobInterstitial", &KolviSdk::initAdmobInterstitial)
        .field("initAdmobHouseInterstitial", &KolviSdk::initAdmobHouseInterstitial)
        .field("initAdmobRewarded", &KolviSdk::initAdmobRewarded)
        .op("ShowSequence", &KolviSdk::ShowSequence)
        .op("ShowBanner", &KolviSdk::ShowBanner)
        .op("HideBanner", &KolviSdk::HideBanner)
        .op("ShowNative", &KolviSdk::ShowNative)
        .op("HideNative", &KolviSdk::HideNative)
        .op("LogScreen", &KolviSdk::LogScreen)
        .op("SetGenderAge", &KolviSdk::setGenderAgeText)
        .op("ShowAdmobRewardedVideo", &KolviSdk::ShowAdmobRewardedVideo)
        .op("GateAnswered", &KolviSdk::GateAnswered);
}

} // namespace bw
