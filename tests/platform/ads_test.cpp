// The simulated ad network and its settings; the ad network wrapper and the native template advert.
#include "ads/mobile_ads.h"
#include "app/app.h"
#include "app/log.h"
#include "monetisation/ad_mob.h"
#include "monetisation/cross_promo.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/native_advance.h"
#include "monetisation/parent_gate.h"
#include "monetisation/promo_icon.h"
#include "net/net.h"
#include "store/store.h"
#include "support.h"
#include "ui/ui.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace bw;

// The settings pass App first, as in the game, so a key that both checked would show up twice.
TEST(AdNetworkSettings, WrongTypesAndRangesTakeTheDefaultsWithOneLineEach) {
    // The lambda rebuilds the whole log line, so the comparison below is exact and a change to any
    // word of the message must be made here too.
    const auto line = [](const std::string& key, const std::string& expected) {
        return "Setting adNetwork." + key + " should be " + expected + "; using its default";
    };
    const std::string seconds = "a number of seconds from 0 to 3600";
    const std::string units = "true, false or a list of them";
    // Each entry breaks one key only. The numbers sit just outside the range where they can: -1 is
    // below 0 and 3601 is above 3600. In "fill", a single wrong element spoils a whole list, as in
    // [true, 1], and a misspelt unit gets the same line as a wrong value.
    const std::pair<const char*, std::string> cases[] = {
        {R"({"loadSeconds": -1})", line("loadSeconds", seconds)},
        {R"({"loadSeconds": 3601})", line("loadSeconds", seconds)},
        {R"({"loadSeconds": "soon"})", line("loadSeconds", seconds)},
        {R"({"videoSeconds": -0.5})", line("videoSeconds", seconds)},
        {R"({"videoSeconds": 1e17})", line("videoSeconds", seconds)},
        {R"({"fill": {"banner": "yes"}})", line("fill.banner", units)},
        {R"({"fill": {"banner": []}})", line("fill.banner", units)},
        {R"({"fill": {"banner": [true, 1]}})", line("fill.banner", units)},
        {R"({"fill": {"baner": 1}})", line("fill.baner", units)},
        {R"({"fill": [true]})", line("fill", "an object of units, each " + units)},
        {R"({"reward": 10})", line("reward", "an object with a number \"amount\" and a text \"type\"")},
        {R"({"reward": {"amount": "ten"}})", line("reward.amount", "a number from -1000000000 to 1000000000")},
        {R"({"reward": {"amount": 1e300}})", line("reward.amount", "a number from -1000000000 to 1000000000")},
        {R"({"reward": {"type": 5}})", line("reward.type", "a text")},
        {R"({"failureMessage": 5})", line("failureMessage", "a text")},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        // Cleared before App is built, because a line written by App counts towards the one line
        // allowed as much as a line from readAdNetworkSettings.
        Log::clearTrace();
        App app(nlohmann::json{{"adNetwork", nlohmann::json::parse(json)}});
        AdNetworkSettings s = readAdNetworkSettings(app.settings());
        ASSERT_EQ(Log::trace().size(), 1u);
        EXPECT_EQ(Log::trace()[0].text, expected);
        // The defaults are checked in full for each case, so a bad key must neither leak its own
        // value nor disturb the others. A refused unit leaves no entry in "fill" at all, not an
        // entry that says false.
        EXPECT_EQ(s.loadSeconds, 1.0);
        EXPECT_EQ(s.videoSeconds, 5.0);
        EXPECT_TRUE(s.fill.empty());
        EXPECT_EQ(s.rewardAmount, 10);
        EXPECT_EQ(s.rewardType, "coins");
        EXPECT_EQ(s.failureMessage, "No fill");
    }
}

// A decimal reward amount is the network's own form; a bad unit or sub-key leaves its neighbours be.
TEST(AdNetworkSettings, GoodValuesSurviveNextToABadOne) {
    Log::clearTrace();
    // Both ends of the seconds range are used here, 3600 and 0, to show that they are allowed. The
    // two bad values are the banner's "yes" and the reward type 3.
    App app(nlohmann::json::parse(R"({"adNetwork": {"loadSeconds": 3600, "videoSeconds": 0,
        "fill": {"banner": "yes", "interstitial": [true, false]}, "reward": {"amount": 2.5, "type": 3}}})"));
    AdNetworkSettings s = readAdNetworkSettings(app.settings());
    // The space at the end of the prefix ties the match to this exact key. With the total of two
    // below, these checks leave no room for a line about a good value.
    EXPECT_EQ(bwtest::logCountStartingWith("Setting adNetwork.fill.banner "), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Setting adNetwork.reward.type "), 1);
    EXPECT_EQ(Log::trace().size(), 2u);
    EXPECT_EQ(s.loadSeconds, 3600);
    EXPECT_EQ(s.videoSeconds, 0);
    // Only the interstitial is left. The count is taken before the indexing on the next line, so
    // the lookup cannot influence it.
    EXPECT_EQ(s.fill.size(), 1u);
    EXPECT_EQ(s.fill[AdFormat::Interstitial], (std::vector<bool>{true, false}));
    EXPECT_EQ(s.rewardAmount, 2.5);
    EXPECT_EQ(s.rewardType, "coins");
}

namespace {
// An engine whose settings are `json`.
struct AdsEngine {
    explicit AdsEngine(const std::string& json) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is therefore complete before the engine below is given its path.
        std::ofstream(dir.path() / "settings.json") << json;
        bw::EngineOptions o = bwtest::testOptions();
        o.settingsFile = (dir.path() / "settings.json").string();
        t = std::make_unique<bwtest::TestEngine>(o);
        // A store whose first-start questions were answered: the adverts do not wait for them.
        t->engine.store().setInt("Splash", 1);
    }
    // Declared before the engine on purpose: members are destroyed in reverse order, so the engine
    // is gone before the directory holding its settings file.
    bwtest::TempDir dir;
    std::unique_ptr<bwtest::TestEngine> t;
};
} // namespace

TEST(AdMobWrapper, RequestsShowsAndEvents) {
    // The fill list answers interstitial requests in turn: the first one loads after 0.5 seconds
    // and the second finds no advert.
    AdsEngine e(R"({"adNetwork": {"loadSeconds": 0.5, "fill": {"interstitial": [true, false]}}})");
    AdMob ad;
    ad.attach(e.t->engine.world());
    // Nothing exists yet: showing and hiding do nothing.
    ad.HideAdmobNative();
    ad.ShowAdmobBanner();
    EXPECT_FALSE(ad.ShowInterstitial());
    ad.RequestInterstitial("ca-app-pub-1/1");
    EXPECT_FALSE(ad.ShowInterstitial()); // still loading
    e.t->seconds(0.5);
    EXPECT_TRUE(ad.ShowInterstitial());
    EXPECT_FALSE(ad.ShowInterstitial()); // an advert is shown once
    ad.RequestInterstitial("ca-app-pub-1/1");
    // Waiting 0.6 seconds outlasts the 0.5 second load, so the refusal below comes from the empty
    // answer and not from a load still under way.
    e.t->seconds(0.6);
    EXPECT_FALSE(ad.ShowInterstitial()); // the second request did not fill

    Log::clearTrace();
    // Three requests with no time passing between them, so each new one arrives while the one
    // before is still loading. The rewarded unit has no entry in "fill", and it loads all the
    // same.
    for (int i = 0; i < 3; ++i)
        ad.RequestRewardBasedVideo("ca-app-pub-1/2");
    // Requesting again must not subscribe again: with three handlers, one load would be logged
    // three times.
    EXPECT_EQ(ad.rewardBasedVideo->onAdLoaded.handlers(), 1u);
    e.t->seconds(0.6);
    EXPECT_EQ(bwtest::logCount("HandleRewardBasedVideoLoaded event received"), 1); // the last load only
    // The handler is called directly, so the amount's printed form can be checked without playing
    // a video: 2.5 keeps its fraction, while 10 below prints without a decimal point.
    ad.HandleRewardBasedVideoRewarded({{}, 2.5, "gems"});
    EXPECT_EQ(bwtest::logCount("HandleRewardBasedVideoRewarded event received for 2.5 gems"), 1);
    ad.HandleRewardBasedVideoRewarded({{}, 10, "coins"});
    EXPECT_EQ(bwtest::logCount("HandleRewardBasedVideoRewarded event received for 10 coins"), 1);
}

TEST(AdMobWrapper, DevelopmentBuildsUseTheSampleUnits) {
    for (bool dev : {false, true}) {
        AdsEngine e(std::string(R"({"developmentBuild": )") + (dev ? "true" : "false") + "}");
        AdMob ad;
        ad.attach(e.t->engine.world());
        // The unit ids are read straight after the requests, so no load has to finish for this
        // test.
        ad.RequestBanner("ca-app-pub-1/10", AdSize::banner(), AdPosition::Top);
        ad.RequestHouseInterstitial("ca-app-pub-1/11");
        ad.RequestNativeExpressAdView("ca-app-pub-1/12", AdPosition::Center);
        EXPECT_EQ(ad.bannerView->unitId(), dev ? SampleAdUnits::kBanner : "ca-app-pub-1/10");
        EXPECT_EQ(ad.houseInterstitial->unitId(), dev ? SampleAdUnits::kInterstitial : "ca-app-pub-1/11");
        EXPECT_EQ(ad.nativeExpressAdView->unitId(), dev ? SampleAdUnits::kNativeExpress : "ca-app-pub-1/12");
        // The request names no size, so this one comes from the wrapper, and it is the same in
        // both kinds of build.
        EXPECT_EQ(ad.nativeExpressAdView->size(), (AdSize{280, 250}));
    }
}

TEST(AdMobWrapper, TheNativeViewHidesItselfOnLoadWhenAsked) {
    AdsEngine e("{}");
    AdMob ad;
    ad.attach(e.t->engine.world());
    // Set before the request, because the wish is acted on when the advert loads. Until then the
    // view counts as shown, as the first check expects.
    ad.hideNative = true;
    ad.RequestNativeExpressAdView("n", AdPosition::Bottom);
    EXPECT_TRUE(ad.nativeExpressAdView->shown());
    // With empty settings the load time is the default of 1 second.
    e.t->seconds(1.0);
    EXPECT_TRUE(ad.nativeExpressAdView->loaded());
    EXPECT_FALSE(ad.nativeExpressAdView->shown());
    // The flag is still set here, yet an explicit show wins: hiding happens at the load and is not
    // enforced afterwards.
    ad.ShowAdmobNative();
    EXPECT_TRUE(ad.nativeExpressAdView->shown());
}

TEST(KolviSdkBanner, WithTheBannerOffNothingIsRequestedOrShown) {
    AdsEngine e("{}");
    bw::GameObject& o = e.t->engine.world().create("Sdk", nullptr, e.t->scene);
    auto& sdk = o.addComponent<KolviSdk>();
    // Both fields are set before the object is activated, so whatever the component does on
    // activation already sees the banner switched off.
    sdk.admobBanner = false;
    sdk.admobBannerSize = BannerSize(9); // outside the sizes: would request nothing either
    e.t->engine.world().activate(o);
    sdk.ShowBanner();
    sdk.HideBanner();
    EXPECT_EQ(e.t->engine.service<MobileAds>().requests(AdFormat::Banner), 0);
    EXPECT_FALSE(sdk.initAdmobBanner);
    sdk.initializeAdmobBanner();
    // The flag records that the initialisation ran, not that a banner exists: it turns true while
    // the view stays null and the request count stays at zero.
    EXPECT_TRUE(sdk.initAdmobBanner);
    EXPECT_EQ(sdk.adMob.bannerView, nullptr);
    EXPECT_EQ(e.t->engine.service<MobileAds>().requests(AdFormat::Banner), 0);
}

TEST(NativeTemplateAd, ShowsItsTemplatesOnceAndCountsClicks) {
    AdsEngine e("{}");
    bw::GameObject& canvas = e.t->canvas();
    bw::GameObject& img = e.t->engine.world().create("Img", &canvas);
    img.addComponent<RectTransform>();
    auto& raw = img.addComponent<RawImage>();
    bw::GameObject& o = e.t->engine.world().create("Ad", &canvas);
    auto& native = o.addComponent<AdMobNativeAdvance>();
    // The image is connected before the canvas is activated, so the component has its target from
    // its first frame.
    native.imgMain = CompRef<RawImage>(&raw);
    e.t->engine.world().activate(canvas);
    e.t->frames(1);     // its start asks for the sample advert
    native.AdClicked(); // nothing has arrived: nothing happens
    EXPECT_EQ(bwtest::logCount("Clicking on native MainImage"), 0);

    // Two pixels at four bytes each make the 8 bytes of the buffer.
    DecodedImage pic{2, 1, std::vector<uint8_t>(8, 200)};
    auto other = std::make_shared<CustomNativeTemplateAd>(
        "12345678", std::vector<std::string>{"Image2"}, std::map<std::string, DecodedImage>{{"Image2", pic}},
        std::map<std::string, std::string>{});
    Log::clearTrace();
    // Handed over by hand before the requested sample arrives, so the untouched texture and the
    // log lines below belong to this advert alone.
    native.HandleCustomNativeAdLoaded(other);
    e.t->frames(1);
    EXPECT_FALSE(native.adLoaded);
    EXPECT_EQ(raw.textureWidth, 0);                          // an unknown template shows nothing ...
    EXPECT_EQ(bwtest::logCount("temlate id : 12345678"), 1); // ... but is logged
    EXPECT_EQ(bwtest::logCount("available assets name : Image2"), 1);

    e.t->seconds(1.0); // the sample advert the component asked for at its start
    // Many frames pass during that second, and the template must still be put up only once.
    EXPECT_EQ(bwtest::logCount("template 2 displayed"), 1);
    EXPECT_GT(raw.textureWidth, 0);
    // Each click waits for a grown-up: Back clicks nothing, a right answer clicks once.
    native.AdClicked();
    // A wrong answer leaves the gate open, which is why the next line can still find a live gate
    // and press Back on it.
    bwtest::answerParentGate(e.t->engine.world(), false);
    ParentGate::live(e.t->engine.world())->Back();
    EXPECT_EQ(native.customNativeTemplateAd->clicks(), 0);
    native.AdClicked();
    EXPECT_TRUE(bwtest::answerParentGate(e.t->engine.world()));
    // Passing the gate once is not remembered: this click has to be answered again before it
    // counts.
    native.AdClicked();
    EXPECT_TRUE(bwtest::answerParentGate(e.t->engine.world()));
    EXPECT_EQ(native.customNativeTemplateAd->clicks(), 2);
    EXPECT_EQ(native.customNativeTemplateAd->impressions(), 2);
    // Of the three clicks since the advert arrived, only the two that passed the gate are logged,
    // so the line is written after the answer and not at the tap.
    EXPECT_EQ(bwtest::logCount("Clicking on native MainImage"), 2);
}

TEST(PromotionServerSetting, OnlyHttpAndHttpsServersAreTaken) {
    const struct {
        nlohmann::json value;
        bool taken;
    } cases[] = {
        {"http://127.0.0.1:8765", true}, {"https://promo.example/", true}, {"ftp://promo.example", false},
        {"file:///etc", false},          {"javascript:alert(1)", false},   {42, false},
        {"http://a b/", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Cleared before both App and Net are built, since either could write the line that is
        // counted below.
        Log::clearTrace();
        App app(nlohmann::json{{"promotionServer", c.value}});
        Net net(app);
        if (c.taken) {
            // Searching backwards from position 0 can only match at the start, so this is a
            // "starts with" test. The first 12 characters are enough to compare and avoid
            // depending on a trailing slash.
            EXPECT_EQ(net.promotionUrl("/f.xml").rfind(c.value.get<std::string>().substr(0, 12), 0), 0u);
            EXPECT_EQ(bwtest::logCountStartingWith("Setting promotionServer"), 0);
        } else {
            // A refused value, whether a wrong scheme, a number or a host with a space, leaves the
            // built-in server in place.
            EXPECT_EQ(net.promotionServer(), "https://promo.bulwark.invalid");
            EXPECT_EQ(bwtest::logCountStartingWith("Setting promotionServer"),
                      1); // one line, whoever writes it
        }
    }
}

TEST(PromoIcon, ReadsTheFeedOfItsPlatform) {
    const struct {
        const char* platform;
        const char* path;
    } cases[] = {{"android", "/veruvorizireda/qz_android_icon2.xml"},
                 {"iphone", "/veruvorizireda/qz_ios_icon2.xml"},
                 {"other", "/veruvorizireda/qz_android_icon2.xml"}};
    for (auto& c : cases) {
        AdsEngine e(std::string(R"({"promotionServer": "http://127.0.0.1:9", "platform": ")") + c.platform +
                    "\"}");
        bw::GameObject& o = e.t->engine.world().create("Icon", nullptr, e.t->scene);
        PromoIcon2& icon = o.addComponent<PromoIcon2>();
        e.t->engine.world().activate(o); // its creation call fills in the feeds content left out
        // Only the resulting address is compared. For "other" it must equal the Android one,
        // whichever of the three feeds it was taken from.
        EXPECT_EQ(
            feedUrlFor(e.t->engine.app(), icon.crossPromoXMLUrlAndroid, icon.crossPromoXMLUrlIOS, icon.crossPromoXMLUrlWeb),
            std::string("http://127.0.0.1:9") + c.path)
            << c.platform;
    }
}

TEST(KolviServerAds, TheFirstSwitchOfARunStaysAndLaterCopiesGo) {
    AdsEngine e("{}");
    bw::World& w = e.t->engine.world();
    // Asking before any switch exists gives null and does not create one.
    EXPECT_EQ(KolviServerAds::Instance(w), nullptr);
    bw::GameObject& first = w.create("Switch", nullptr, e.t->scene);
    auto& kept = first.addComponent<KolviServerAds>();
    w.activate(first);
    bw::GameObject& second = w.create("Switch", nullptr, e.t->scene);
    second.addComponent<KolviServerAds>();
    w.activate(second);
    // The later copy is only expected to be gone after a frame, so nothing from the second object
    // may be relied on past this point.
    e.t->frames(1);
    EXPECT_EQ(KolviServerAds::Instance(w), &kept);
    // The object was created in the test's scene and has moved to the persistent one, so it no
    // longer belongs to a scene that can be left.
    EXPECT_EQ(first.sceneId(), bw::World::kPersistentScene);
    EXPECT_EQ(w.componentsOfType(bw::Registry::global().of<KolviServerAds>()).size(), 1u);
}

namespace {
// Answers yes to each template and asset question and resolves object references to null at once,
// so the errors collected come from the names in the JSON itself.
struct RecordingContext final : LoadContext {
    std::vector<std::string> errors;
    void resolveObject(const std::string&, std::function<void(GameObject*)> set) override { set(nullptr); }
    bool hasTemplate(const std::string&) const override { return true; }
    bool hasAsset(AssetKind, const std::string&) const override { return true; }
    void error(const std::string& m) override { errors.push_back(m); }
};
} // namespace

// Sequences as content may write them wrongly: unknown names are content errors and show nothing,
// numbers outside the sources show nothing, and no mix of sources and fail-overs loops.
TEST(KolviSdkSequences, BadSourcesFromContentEndAtOnce) {
    // None of the three units ever fills, so each attempt to show one takes the failure path that
    // leads to the fail-overs.
    AdsEngine e(
        R"({"adNetwork": {"fill": {"interstitial": false, "houseInterstitial": false, "rewarded": false}}})");
    RecordingContext ctx;
    std::vector<AdSequence> seqs;
    Codec<std::vector<AdSequence>>::load(
        nlohmann::json::parse(
            R"([{"adSequence": ["NOPE", 9], "failOver": "NOPE", "skipFirst": false, "extra": 1},
                                  {"adSequence": ["ADMOBINTERSTITIAL"], "failOver": "ADMOBINTERSTITIAL",
                                   "failOver2": "ADMOBINTERSTITIAL", "skipFirst": false},
                                  {"adSequence": ["ADMOBREWARDEDVIDEO"], "failOver": "ADMOBHOUSEINTERSTITIAL",
                                   "failOver2": "ADMOBREWARDEDVIDEO", "skipFirst": false}])"),
        seqs, ctx);
    // The errors come in the order of the sorted keys, as nlohmann::json keeps them: adSequence,
    // extra, failOver. The number 9 is no error at loading; it is dealt with when the sequence is
    // shown.
    EXPECT_EQ(ctx.errors, (std::vector<std::string>{"unknown AdNetwork value \"NOPE\"",
                                                    "unknown ad sequence field \"extra\"",
                                                    "unknown AdNetwork value \"NOPE\""}));
    bw::GameObject& o = e.t->engine.world().create("Sdk", nullptr, e.t->scene);
    auto& sdk = o.addComponent<KolviSdk>();
    e.t->engine.world().activate(o);
    sdk.adSequences = seqs;
    Log::clearTrace();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3; ++i)
            sdk.ShowSequence(i);
    // The first sequence moves on one entry per call: round one meets the unknown name, logged as
    // EMPTY, and round two meets the 9.
    EXPECT_EQ(bwtest::logCount("EMPTY"), 1);
    EXPECT_EQ(bwtest::logCount("9"), 1);
    // One failure per round. The fail-overs name the source that has just failed, and trying them
    // again would raise this count.
    EXPECT_EQ(bwtest::logCount("Failed: ADMOBINTERSTITIAL"), 2);
    EXPECT_EQ(bwtest::logCount("fail over result False"), 2); // only the third sequence falls over
    // Four over two rounds: the second sequence accounts for two, which leaves one more per round,
    // so a failed fail-over adds no line of this kind.
    EXPECT_EQ(bwtest::logCountStartingWith("Failed: "), 4);
}
