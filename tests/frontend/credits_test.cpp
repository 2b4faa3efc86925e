#include "support.h"

#include "app/log.h"
#include "frontend/credits.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "tween/tweens.h"
#include "ui/event_system.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {

struct GamePlayCredits {
    bwtest::TempDir store;
    bwtest::TestEngine t{[this] {
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    GameObject* root = nullptr;
    explicit GamePlayCredits() {
        t.engine.store().setInt("level", 10);
        t.engine.store().flush();
        t.engine.scenes().loadNow("GamePlay");
        t.frames(1);
        root = t.engine.world().findByPath("/Canvas/KolviCredits");
    }
    bool on(const char* path) {
        GameObject* o = t.engine.world().findByPath(path);
        return o && o->activeInHierarchy();
    }
};

} // namespace

// The roll as the last mission's end shows it, from the gameplay scene's own copy of the credits.
TEST(Credits, TheRollRunsItsStepsInOrderAndOnTime) {
    GamePlayCredits g;
    ASSERT_NE(g.root, nullptr);
    ASSERT_FALSE(g.root->activeSelf());
    ASSERT_TRUE(g.on("/Canvas/CannonControls"));
    g.root->setActive(true);
    g.t.frames(1);

    // At once: the mission's interface goes, the names are in, 3 s before the panel shows them.
    EXPECT_FALSE(g.on("/Canvas/pnGamePlay"));
    EXPECT_FALSE(g.on("/Canvas/ProgressBar"));
    EXPECT_FALSE(g.on("/Canvas/CannonControls"));
    auto* dev = g.t.engine.world().findByPath("/Canvas/KolviCredits/CreditsPanel/AnimateText/DeveloperName");
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->getComponent<Text>()->text, "The Bulwark team");

    // The fade screen grows from 1 to 2 over 5 s from 0.5 s, easing out (OutQuad); 0 = not looked at.
    struct Step {
        double at;
        bool fade, panel, final;
        float scale;
    };
    const Step steps[] = {
        {0.4, false, false, false, 1}, {0.6, true, false, false, 0}, {2.9, true, false, false, 1.7296f},
        {3.1, true, true, false, 0},   {5.4, true, true, false, 2},  {5.6, false, true, false, 0},
        {12.9, false, true, false, 0}, {13.1, true, true, false, 2}, {14.9, true, true, false, 2},
        {15.1, true, false, true, 0},  {17.9, true, false, true, 0}, {18.1, false, false, true, 0},
        {25.0, false, false, true, 0},
    };
    GameObject* fade = g.t.engine.world().findByPath("/Canvas/KolviCredits/FadeScreen");
    ASSERT_NE(fade, nullptr);
    double now = 1.0 / 60;
    for (const Step& s : steps) {
        g.t.frames(int((s.at - now) * 60 + 0.5));
        now = s.at;
        SCOPED_TRACE("at " + std::to_string(s.at) + " s");
        EXPECT_EQ(g.on("/Canvas/KolviCredits/FadeScreen"), s.fade);
        EXPECT_EQ(g.on("/Canvas/KolviCredits/CreditsPanel"), s.panel);
        EXPECT_EQ(g.on("/Canvas/KolviCredits/FinalScreen"), s.final);
        if (s.scale > 0) {
            EXPECT_NEAR(fade->transform().localScale().x, s.scale, 0.02);
        }
        if (s.at == 13.1) {
            auto* block = g.t.engine.world().findByPath("/Canvas/KolviCredits/CreditsPanel/AnimateText");
            EXPECT_FLOAT_EQ(block->transform().localPosition().y, 972);
        }
    }
    // Off and on again does not start the roll over.
    g.root->setActive(false);
    g.root->setActive(true);
    g.t.seconds(4);
    EXPECT_FALSE(g.on("/Canvas/KolviCredits/CreditsPanel"));
    EXPECT_TRUE(g.on("/Canvas/KolviCredits/FinalScreen"));

    // The closing screen's main menu button goes the level flow's way: the cover, then the menu.
    GameObject* menu = g.t.engine.world().findByPath("/Canvas/KolviCredits/FinalScreen/btnMenu");
    ASSERT_NE(menu, nullptr);
    g.t.engine.events().send(*menu, EvPointerClick);
    EXPECT_TRUE(g.on("/Canvas/PleaseWait"));
    g.t.seconds(1);
    EXPECT_EQ(g.t.engine.scenes().activeSceneName(), "MainMenu");
}

TEST(Credits, PlayAgainReplaysTheLastLevel) {
    GamePlayCredits g;
    g.root->setActive(true);
    g.t.seconds(16);
    GameObject* again = g.t.engine.world().findByPath("/Canvas/KolviCredits/FinalScreen/btnAgain");
    ASSERT_NE(again, nullptr);
    g.t.engine.events().send(*again, EvPointerClick);
    g.t.frames(1);
    EXPECT_EQ(g.t.engine.scenes().activeSceneName(), "LoadingScene");
    EXPECT_EQ(g.t.engine.store().getInt("level", 0), 10);
}

// Without its three panels the roll cannot start; the hiding and the names still happen.
TEST(Credits, TooFewChildrenIsAContentErrorAndNoRoll) {
    bwtest::TestEngine t;
    GameObject& hud = t.engine.world().create("Hud", nullptr, t.scene);
    GameObject& root = t.engine.world().create("Credits", nullptr, t.scene);
    GameObject& panel = t.engine.world().create("Panel", &root, t.scene);
    GameObject& block = t.engine.world().create("Block", &panel, t.scene);
    GameObject& label = t.engine.world().create("Name", &block, t.scene);
    label.addComponent<Text>();
    t.engine.world().create("Fade", &root, t.scene); // and no closing screen
    auto& credits = root.addComponent<Credits>();
    credits.gameplay = ObjRef(&hud);
    credits.developer = "Ada";
    credits.develperName = CompRef<Text>(label.getComponent<Text>());
    panel.setActive(false);
    root.setActive(false);
    t.engine.world().activate(hud);
    t.engine.world().activate(root);
    root.setActive(true);
    t.seconds(4);
    EXPECT_FALSE(hud.activeSelf());
    EXPECT_EQ(label.getComponent<Text>()->text, "Ada");
    // Five fields left empty (two panels to hide, three labels), then the missing closing screen.
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Credits"), 6);
    EXPECT_EQ(
        bwtest::logCountStartingWith("Content error: Credits.child 2 on /Credits: /Credits has no child 2"),
        1);
    EXPECT_EQ(t.engine.tweens().count(), 0u);
    EXPECT_FALSE(panel.activeSelf()); // it would be on from 3 s
}

namespace {
struct Typist {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().spawn("Typist");
    KolviAutoType& type = o.addComponent<KolviAutoType>();
    GameObject& labelObject = t.engine.world().spawn("Label");
    Text& label = labelObject.addComponent<Text>();
};
} // namespace

TEST(KolviAutoType, TypesOneCharacterPerFrameAndPause) {
    Typist ty;
    ty.label.text = "old";
    ty.type.typeText(ty.label, "abc");
    EXPECT_EQ(ty.label.text, "a"); // the first letter at once
    ty.t.seconds(0.2);             // one frame and 0.2 s per letter: the second is not there yet
    EXPECT_EQ(ty.label.text, "a");
    ty.t.seconds(0.05);
    EXPECT_EQ(ty.label.text, "ab");
    ty.t.seconds(0.2);
    EXPECT_EQ(ty.label.text, "abc");
    ty.t.seconds(1);
    EXPECT_EQ(ty.label.text, "abc");

    // An empty message clears the label and ends at once.
    ty.type.typeText(ty.label, "");
    ty.t.seconds(0.5);
    EXPECT_EQ(ty.label.text, "");
}

// A second call clears the label; from then on both routines append, each at its own pace.
TEST(KolviAutoType, TwoCallsOnOneLabelInterleave) {
    Typist ty;
    ty.type.typeText(ty.label, "ab");
    ty.t.frames(1);
    ty.type.typeText(ty.label, "xy");
    EXPECT_EQ(ty.label.text, "x");
    ty.t.seconds(1);
    EXPECT_EQ(ty.label.text, "xby");
}

// Characters are 16-bit units: a character outside the basic plane takes two steps, and the label
// (UTF-8) never holds half of it.
TEST(KolviAutoType, ACharacterBeyondTheBasicPlaneTakesTwoStepsAndIsNeverHalfShown) {
    Typist ty;
    ty.type.typeText(ty.label, "a\xF0\x9F\x99\x82"
                               "b");
    ty.t.seconds(0.25);
    EXPECT_EQ(ty.label.text, "a"); // the first half waits for the second
    ty.t.seconds(0.22);
    EXPECT_EQ(ty.label.text, "a\xF0\x9F\x99\x82");
    ty.t.seconds(0.22);
    EXPECT_EQ(ty.label.text, "a\xF0\x9F\x99\x82"
                             "b");
}
