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
    World& w = t.engine.world();
    t.engine.store().setInt("Splash", 1);
    t.engine.scenes().loadNow("MainMenu");
    t.seconds(1.5); // the sponsored picture has come in by now
    auto within = [](const GameObject* o, const GameObject& root) {
        for (; o; o = o->parent())
            if (o == &root) return true;
        return false;
    };
    struct Shape {
        int w, h;
        const char* name;
    } shapes[] = {{1920, 1080, "16:9"}, {1024, 768, "4:3"}, {1280, 1024, "5:4"}, {2340, 1080, "19.5:9"}};
    auto checkButtons = [&](const char* panelPath, Shape s) {
        const GameObject* panel = w.findByPath(panelPath);
        ASSERT_NE(panel, nullptr) << panelPath;
        ASSERT_TRUE(panel->activeInHierarchy()) << panelPath;
        std::vector<const GameObject*> todo{panel};
        int buttons = 0;
        while (!todo.empty()) {
            const GameObject* o = todo.back();
            todo.pop_back();
            for (const GameObject* c : o->children())
                if (c->activeInHierarchy()) todo.push_back(c);
            const Button* b = o->getComponent<Button>();
            if (!b || !b->interactable) continue; // locked levels
            const RectTransform& rect = *o->getComponent<RectTransform>();
            glm::vec2 centre = rect.screenCentre();
            if (centre.x < 0 || centre.x > s.w) continue; // the strip's other pages
            ++buttons;
            // A child taps anywhere on it: the centre, and halfway from there to each corner (inside
            // a round button too).
            std::vector<glm::vec2> taps{centre};
            for (glm::vec2 corner : rect.screenCorners())
                taps.push_back((centre + corner) * 0.5f);
            for (glm::vec2 tap : taps) {
                const GameObject* hit = t.engine.events().hitTest(tap);
                EXPECT_TRUE(within(hit, *o)) << o->name() << " at " << s.name << ", (" << tap.x << ", " << tap.y
                                             << ") is under " << (hit ? hit->name() : std::string("nothing"));
            }
        }
        EXPECT_GE(buttons, 3) << panelPath;
    };
    for (Shape s : shapes) {
        t.engine.screen().setSize(s.w, s.h);
        t.frames(1);
        checkButtons("/Canvas/MainMenu", s);
    }
    t.engine.events().send(*w.findByPath("/Canvas/MainMenu/btnPlay"), EvPointerClick);
    for (Shape s : shapes) {
        t.engine.screen().setSize(s.w, s.h);
        t.frames(1);
        checkButtons("/Canvas/LevelPanel", s);
    }
}
