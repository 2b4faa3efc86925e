/*
 * Opens the game and runs its menu. The splash starts the busy spinner, waits three seconds and
 * loads the MainMenu scene. There the menu's start sets two endless tweens going, builds the audio
 * source for the click, and brings up the banner. From then on each button plays the click first
 * and then switches panels through switchOrReport, opens a link through the parent gate, or quits.
 * The click needs the source that start makes, so start has to run before the first press.
 */
#include "frontend/main_menu.h"

#include "app/app.h"
#include "scene/world.h"
#include "frontend/content_refs.h"
#include "frontend/level_selection.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/parent_gate.h"
#include "scene/object.h"
#include "scene_loading/scene_manager.h"
#include "tween/tweens.h"

namespace bw {

// startDialog is static, so the splash can use it without a level selection panel in its scene.
void SplashScene::start() {
    LevelSelection::startDialog(gameObject().world().service<App>());
    startRoutine(lateStart());
}

Routine SplashScene::lateStart() {
    co_await WaitSeconds{3};
    gameObject().world().service<SceneManager>().load("MainMenu");
}

void SplashScene::reflect(TypeBuilder<SplashScene>&) {}

void MainMenuUI::start() {
    // Each step on its own: a missing picture must not leave the menu without its click or banner.
    setUpStep(*this, [&] { AnimateButtons(); });
    setUpStep(*this, [&] { RotateSprite(); });
    // The source is made here and replaces whatever the content put in srcBtnClick. It carries no
    // clip yet; PlaySound gives it one.
    srcBtnClick = CompRef<AudioSource>(&gameObject().addComponent<AudioSource>());
    // Audio pause and time scale are global, so whatever was in force when the menu opens is
    // undone here.
    AudioListener::setPause(false);
    Time::setTimeScale(1);
    KolviSdk::Require(gameObject().world()).ShowBanner();
}

void MainMenuUI::AnimateButtons() {
    Tweens& tweens = gameObject().world().service<Tweens>();
    // Each pulse takes two 0.3-second legs, down to 96% and back to full size, and the second
    // leg's end calls this method again. The callbacks run after this method has returned; tweens
    // refers to the world's service, not to a local object.
    tweens.scale(*playSprite, 0.96f, 0.3).onComplete([this, &tweens] {
        tweens.scale(*playSprite, 1.0f, 0.3).onComplete([this] { AnimateButtons(); });
    });
}

void MainMenuUI::RotateSprite() {
    Tweens& tweens = gameObject().world().service<Tweens>();
    // Five seconds to one side and five to the other, chained through onComplete like the pulse.
    // Linear easing keeps the turn even within each leg.
    tweens.rotate(*bgImage, {0, 0, -90}, 5).ease(Ease::Linear).onComplete([this, &tweens] {
        tweens.rotate(*bgImage, {0, 0, 90}, 5).ease(Ease::Linear).onComplete([this] { RotateSprite(); });
    });
}

void MainMenuUI::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

void MainMenuUI::btn_Play() {
    PlaySound();
    switchOrReport(*this, MainMenu, false, "MainMenu");
    switchOrReport(*this, panelLevel, true, "panelLevel");
}

void MainMenuUI::btn_help() {
    PlaySound();
    switchOrReport(*this, MainMenu, false, "MainMenu");
    switchOrReport(*this, helpScreen, true, "helpScreen");
}

void MainMenuUI::btn_help_Back() {
    PlaySound();
    switchOrReport(*this, MainMenu, true, "MainMenu");
    switchOrReport(*this, helpScreen, false, "helpScreen");
}

void MainMenuUI::btn_More_Fun() {
    PlaySound();
    ParentGate::openLink(gameObject().world(), KolviSdk::Require(gameObject().world()).MoreFunURL());
}

void MainMenuUI::btn_rate_Now() {
    PlaySound();
    // The menu is switched on straight after this call, whatever comes of the gate or the link.
    ParentGate::openLink(gameObject().world(), KolviSdk::Require(gameObject().world()).RateUsURL());
    switchOrReport(*this, MainMenu, true, "MainMenu");
}

void MainMenuUI::btn_Exit() {
    PlaySound();
    // The menu stays on beneath this panel, unlike with play and help, which switch it off.
    switchOrReport(*this, exit_Panel, true, "exit_Panel");
}

void MainMenuUI::btn_Exit_Yes() {
    PlaySound();
    gameObject().world().service<App>().quit();
}

void MainMenuUI::btn_Exit_No() {
    PlaySound();
    switchOrReport(*this, exit_Panel, false, "exit_Panel");
    switchOrReport(*this, MainMenu, true, "MainMenu");
}

void MainMenuUI::reflect(TypeBuilder<MainMenuUI>& t) {
    t.field("BtnClickClip", &MainMenuUI::BtnClickClip)
        .field("srcBtnClick", &MainMenuUI::srcBtnClick)
        .field("MainMenu", &MainMenuUI::MainMenu)
        .field("panelLevel", &MainMenuUI::panelLevel)
        .field("helpScreen", &MainMenuUI::helpScreen)
        .field("exit_Panel", &MainMenuUI::exit_Panel)
        .field("playSprite", &MainMenuUI::playSprite)
        .field("bgImage", &MainMenuUI::bgImage)
        .op("btn_Play", &MainMenuUI::btn_Play)
        .op("btn_help", &MainMenuUI::btn_help)
        .op("btn_help_Back", &MainMenuUI::btn_help_Back)
        .op("btn_More_Fun", &MainMenuUI::btn_More_Fun)
        .op("btn_rate_Now", &MainMenuUI::btn_rate_Now)
        .op("btn_Exit", &MainMenuUI::btn_Exit)
        .op("btn_Exit_Yes", &MainMenuUI::btn_Exit_Yes)
        .op("btn_Exit_No", &MainMenuUI::btn_Exit_No)
        .op("PlaySound", &MainMenuUI::PlaySound)
        .op("AnimateButtons", &MainMenuUI::AnimateButtons)
        .op("RotateSprite", &MainMenuUI::RotateSprite);
}

} // namespace bw
