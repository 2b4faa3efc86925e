#include "support.h"

#include "app/app.h"
#include "audio/audio.h"
#include "monetisation/kolvi_sdk.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/event_system.h"
#include "ui/ui.h"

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
    t.engine.audio().setPaused(true); // as a paused level leaves it
    t.engine.scenes().loadNow("MainMenu");
    t.frames(1);
    EXPECT_FALSE(t.engine.audio().paused()) << "the menu lifts the audio pause";

    auto click = [&](const char* path) {
        GameObject* b = w.findByPath(path);
        ASSERT_NE(b, nullptr) << path;
        t.engine.events().send(*b, EvPointerClick);
    };
    // Each link waits for a grown-up's answer; a wrong one opens nothing.
    click("/Canvas/MainMenu/btnMoreFun");
    EXPECT_TRUE(bwtest::answerParentGate(w, false));
    EXPECT_TRUE(t.engine.app().openedUrls().empty());
    EXPECT_TRUE(bwtest::answerParentGate(w));
    click("/Canvas/MainMenu/btnRate");
    EXPECT_TRUE(bwtest::answerParentGate(w));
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

// The splash spins the busy indicator while it waits; it goes once the main menu is in, and a level
// chosen with Continue spins it again until the loading screen is in.
TEST(MainMenu, TheBusySpinnerCoversTheSceneChangesItWasStartedFor) {
    bwtest::TempDir store;
    EngineOptions o = bwtest::testOptions();
    o.storeDir = store.path().string();
    bwtest::TestEngine t(o);
    t.engine.store().setInt("Splash", 1);
    t.engine.scenes().loadNow("Splash");
    t.seconds(2.9);
    EXPECT_TRUE(t.engine.app().busyIndicatorOn());
    EXPECT_EQ(t.engine.app().busyIndicatorStyle(), 0);
    t.seconds(0.2);
    ASSERT_EQ(t.engine.scenes().activeSceneName(), "MainMenu");
    EXPECT_FALSE(t.engine.app().busyIndicatorOn());

    t.engine.events().send(*t.engine.world().findByPath("/Canvas/MainMenu/btnPlay"), EvPointerClick);
    t.frames(1);
    t.engine.events().send(*t.engine.world().findByPath("/Canvas/LevelPanel/btnContinue"), EvPointerClick);
    EXPECT_TRUE(t.engine.app().busyIndicatorOn());
    t.frames(1);
    EXPECT_EQ(t.engine.scenes().activeSceneName(), "LoadingScene");
    EXPECT_FALSE(t.engine.app().busyIndicatorOn());
}

// Every button of the menu and of the level strip is the front-most thing wherever a child taps it,
// at every window shape, with the sponsored picture in: at 4:3 the picture once lay over half of the
// sound switch, so a tap there opened the advert instead.
TEST(MainMenu, EveryButtonIsReachableAtEveryWindowShape) {
    bwtest::TempDir store;
    EngineOptions o = bwtest::testOptions();
    o.storeDir = store.path().string();
    bwtest::TestEngine t(o);
    t.engine.store().setInt("Splash", 1);
    t.engine.scenes().loadNow("MainMenu");
    t.seconds(1.5); // the sponsored picture has come in by now
    for (const char* panel : {"/Canvas/MainMenu", "/Canvas/LevelPanel"}) {
        if (std::string(panel) == "/Canvas/LevelPanel")
            t.engine.events().send(*t.engine.world().findByPath("/Canvas/MainMenu/btnPlay"), EvPointerClick);
        bwtest::atEveryWindowShape(t, [&](const bwtest::WindowShape& s) {
            int buttons = 0;
            for (const std::string& covered : bwtest::coveredButtons(t, panel, s.name, buttons))
                ADD_FAILURE() << covered;
            EXPECT_GE(buttons, 3) << panel << " at " << s.name;
        });
    }
}
