#include "support.h"

#include "app/app.h"
#include "audio/audio.h"
#include "monetisation/kolvi_sdk.h"
#include "scene/scene_manager.h"
#include "store/store.h"
#include "ui/event_system.h"

#include <gtest/gtest.h>

using namespace bw;

// The store buttons go through the ad entry point and the checked URL opener; every button clicks.
TEST(MainMenu, StoreButtonsOpenTheSdkLinksAndEveryButtonClicks) {
    bwtest::TempDir store;
    EngineOptions o = bwtest::testOptions();
    o.storeDir = store.path().string();
    bwtest::TestEngine t(o);
    World& w = t.engine.world();
    GameObject& sdkObject = w.create("Sdk", nullptr, t.scene);
    w.dontDestroyOnLoad(sdkObject);
    sdkObject.addComponent<KolviSdk>().gpMoreFunURL = "https://example.org/more-games";
    w.activate(sdkObject);
    t.engine.store().setInt("Splash", 1);
    t.engine.scenes().loadNow("MainMenu");
    t.frames(1);

    auto click = [&](const char* path) {
        GameObject* b = w.findByPath(path);
        ASSERT_NE(b, nullptr) << path;
        t.engine.events().send(*b, EvPointerClick);
    };
    click("/Canvas/MainMenu/btnMoreFun");
    click("/Canvas/MainMenu/btnRate");
    const std::vector<std::string> expected = {"https://example.org/more-games",
                                               "https://play.google.com/store/apps/details?id=" +
                                                   t.engine.app().bundleIdentifier()};
    EXPECT_EQ(t.engine.app().openedUrls(), expected);
    EXPECT_TRUE(w.findByPath("/Canvas/MainMenu")->activeInHierarchy());

    click("/Canvas/MainMenu/btnHelp");
    click("/Canvas/HelpScreen/Card/btnBack");
    size_t clicks = 0;
    for (auto& p : t.engine.audio().played())
        clicks += p.clip == "click";
    EXPECT_EQ(clicks, 4u);
}
