#include "monetisation/kolvi_sdk.h"

#include "ads/mobile_ads.h"
#include "app/app.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {
// Asks for the SDK from its own creation call, which runs before the SDK's on the same object.
struct AsksFirst : Component {
    KolviSdk* found = nullptr;
    void awake() override { found = KolviSdk::Instance(gameObject().world()); }
};

KolviSdk& sdkObject(bwtest::TestEngine& t, const std::string& moreFun, AsksFirst** asker = nullptr) {
    GameObject& o = t.engine.world().create("KolviSdk", nullptr, t.scene);
    if (asker) {
        bwtest::registerOnce<AsksFirst>("AsksFirst");
        *asker = &o.addComponent<AsksFirst>();
    }
    auto& sdk = o.addComponent<KolviSdk>();
    sdk.gpMoreFunURL = moreFun;
    t.engine.world().activate(o);
    return sdk;
}
} // namespace

// Each engine of a process builds its world afresh and hands out the same handles again.
TEST(KolviSdk, EachEngineRegistersItsOwnSdk) {
    for (const char* moreFun : {"https://example.org/first", "https://example.org/second"}) {
        SCOPED_TRACE(moreFun);
        bwtest::TestEngine t;
        KolviSdk& sdk = sdkObject(t, moreFun);
        EXPECT_EQ(KolviSdk::Instance(t.engine.world()), &sdk);
        EXPECT_EQ(sdk.MoreFunURL(), moreFun);
        EXPECT_EQ(sdk.gameObject().sceneId(), World::kPersistentScene);
    }
}

TEST(KolviSdk, TheRateLinkIsThisGamesStorePageAndOpens) {
    bwtest::TestEngine t;
    KolviSdk& sdk = sdkObject(t, "https://example.org/more");
    EXPECT_EQ(sdk.RateUsURL(), "https://play.google.com/store/apps/details?id=com.bulwark.wallbuilder");
    EXPECT_TRUE(t.engine.app().openUrl(sdk.RateUsURL()));
    EXPECT_EQ(App(nlohmann::json{{"storePage", "https://store.example/app?id="}}).storePage(),
              "https://store.example/app?id=");
}

TEST(KolviSdk, FoundBeforeItsCreationCallItIsReadyAtOnce) {
    bwtest::TestEngine t;
    AsksFirst* asker = nullptr;
    KolviSdk& sdk = sdkObject(t, "https://example.org/more", &asker);
    EXPECT_EQ(asker->found, &sdk);
    EXPECT_EQ(KolviSdk::Instance(t.engine.world()), &sdk);
    EXPECT_EQ(sdk.MoreFunURL(), "https://example.org/more");
    EXPECT_EQ(sdk.RateUsURL(), t.engine.app().storePage() + t.engine.app().bundleIdentifier());
    EXPECT_EQ(sdk.gameObject().sceneId(), World::kPersistentScene);
}

// On a device that has not been asked the first-start questions, no advert of any kind is asked
// for (not even by the game's call points) until they are answered; then the configured units are.
TEST(KolviSdk, NothingIsRequestedBeforeTheFirstStartQuestions) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().create("KolviSdk", nullptr, t.scene);
    auto& sdk = o.addComponent<KolviSdk>();
    sdk.admobBanner = sdk.admobNative = true;
    sdk.adSequences.push_back({0, {AdNetwork::ADMOBINTERSTITIAL, AdNetwork::ADMOBREWARDEDVIDEO}});
    sdk.adSequences.back().skipFirst = false;
    t.engine.world().activate(o);
    MobileAds& ads = t.engine.service<MobileAds>();
    auto requested = [&] {
        int n = 0;
        for (AdFormat f : {AdFormat::Banner, AdFormat::Native, AdFormat::Interstitial, AdFormat::Rewarded})
            n += ads.requests(f);
        return n;
    };
    EXPECT_TRUE(sdk.waitingForGate());
    sdk.ShowBanner();
    sdk.ShowNative();
    sdk.ShowSequence(0);
    EXPECT_FALSE(sdk.ShowAdmobRewardedVideo());
    t.frames(90);
    EXPECT_EQ(requested(), 0);
    EXPECT_EQ(sdk.RateUsURL(), t.engine.app().storePage() + t.engine.app().bundleIdentifier());

    sdk.GateAnswered();
    EXPECT_FALSE(sdk.waitingForGate());
    EXPECT_EQ(ads.requests(AdFormat::Banner), 1);
    EXPECT_EQ(ads.requests(AdFormat::Native), 1);
    EXPECT_EQ(ads.requests(AdFormat::Interstitial), 1);
    EXPECT_EQ(ads.requests(AdFormat::Rewarded), 1);
}
