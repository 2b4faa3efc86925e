/*
 * Takes a level's scene from its opening wait panel to its end card and on to the next scene.
 * LevelComplete and GameOver each set a flag and start a routine, and the two flags let just the
 * first outcome show its card. The button methods change the time scale, the level in Preferences
 * or the scene. The time scale is shared state: btn_pause stops it, and btn_resume, btn_MainMenu
 * and start set it back to 1.
 */
#include "core/game_manager.h"

#include "app/app.h"
#include "app/log.h"
#include "audio/audio.h"
#include "clock/clock.h"
#include "core/game_sounds.h"
#include "core/mission_ai.h"
#include "core/preferences.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/parent_gate.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"

namespace bw {

void GameManager::awake() {
    pnPleaseWait->setActive(true);
    invoke("HideBlack", 1.0);
    KolviSdk::Require(gameObject().world()).ShowSequence(1);
    KolviSdk::Require(gameObject().world()).HideBanner();
}

void GameManager::start() {
    // btn_Next and btn_Replay load a scene without touching the time scale, so one left at 0 by
    // btn_pause is put right here, as is paused audio.
    Time::setTimeScale(1);
    AudioListener::setPause(false);
    if (!levelManager)
        levelManager = CompRef<LevelManager>(gameObject().world().findObjectOfType<LevelManager>());
    // The log stays off from here on, in this scene and the ones after it.
    Log::setEnabled(false);
}

// The assigned reference comes first, then a search of the world, which also serves a call made
// before start has filled levelManager. With neither it throws, since a count of 0 would make any
// level look like the last one.
int GameManager::numberOfLevels() const {
    if (LevelManager* lm = levelManager.get()) return int(lm->Levels.size());
    if (auto* lm = gameObject().world().findObjectOfType<LevelManager>()) return int(lm->Levels.size());
    throw ContentError("no LevelManager to count the levels", "levelManager");
}

void GameManager::LevelComplete() {
    // isCompleted is set before isOver is tested, so a win after a loss marks itself but shows
    // nothing. GameOver does the same the other way round, so a repeated or opposite report starts
    // no second routine.
    if (isCompleted) return;
    isCompleted = true;
    Log::write("Level Complete Fun");
    if (isOver) return;
    if (Preferences::Instance().Level() == 9) level9HideObjects->setActive(false);
    startRoutine(waitlevelComplete());
}

Routine GameManager::waitlevelComplete() {
    Log::write("Level Complete");
    celebrate(true);
    int levels = numberOfLevels();
    Preferences::Instance().recordWin(levels);
    progressBar->setActive(false);
    pnGamePlay->setActive(false);
    hideDriveControls();
    pnLevelComplete->setActive(true);
    // With 10 levels the button goes at level 10 and stays at level 9.
    if (Preferences::Instance().Level() >= levels) nextButton->setActive(false);
    co_await WaitSeconds{0.1};
    KolviSdk::Require(gameObject().world()).ShowBanner();
    KolviSdk::Require(gameObject().world()).ShowSequence(2);
}

// A world without GameSounds ends the attempt without a jingle, not with an error.
void GameManager::celebrate(bool won) {
    // The level's music gives way to the jingle of how the attempt ended.
    if (auto* sounds = gameObject().world().findObjectOfType<GameSounds>()) {
        sounds->StopMusic();
        sounds->Play(won ? sounds->levelComplete : sounds->gameOver);
    }
}

void GameManager::hideDriveControls() {
    // The cart's buttons would only lie under the end card, doing nothing: they go with the
    // in-play panel. Levels played without them (and without a briefing) have nothing to hide.
    auto* mission = gameObject().world().findObjectOfType<MissionAI>();
    if (mission && mission->driveControls) mission->driveControls->setActive(false);
}

void GameManager::GameOver() {
    if (isOver) return;
    isOver = true;
    Log::write("Game Over Fun");
    if (isCompleted) return;
    startRoutine(waitGameOver());
}

// Follows the steps of waitlevelComplete but records no win. The end card goes up before the 0.1 s
// wait; the banner and sequence 2 come after it.
Routine GameManager::waitGameOver() {
    celebrate(false);
    progressBar->setActive(false);
    pnGameOver->setActive(true);
    pnGamePlay->setActive(false);
    hideDriveControls();
    co_await WaitSeconds{0.1};
    KolviSdk::Require(gameObject().world()).ShowBanner();
    KolviSdk::Require(gameObject().world()).ShowSequence(2);
}

void GameManager::btn_Next() {
    Preferences& prefs = Preferences::Instance();
    // With 10 levels, 9 becomes 10 while 10 stays 10, so the level never passes the last one.
    if (prefs.Level() < numberOfLevels()) prefs.setLevel(prefs.Level() + 1);
    pnPleaseWait->setActive(true);
    gameObject().world().service<SceneManager>().load("LoadingScene");
}

void GameManager::btn_Replay() {
    pnPleaseWait->setActive(true);
    gameObject().world().service<SceneManager>().load("LoadingScene");
}

void GameManager::btn_MainMenu() {
    // A press from the pause panel arrives with the scale at 0, so time is set running before
    // lateMenuGo begins its 0.9 s wait.
    Time::setTimeScale(1);
    startRoutine(lateMenuGo());
}

Routine GameManager::lateMenuGo() {
    pnPleaseWait->setActive(true);
    co_await WaitSeconds{0.9};
    gameObject().world().service<SceneManager>().load("MainMenu");
}

void GameManager::btn_pause() {
    Time::setTimeScale(0);
    pnGamePlay->setActive(false);
    // Tested after pnGamePlay is hidden, so the bar has to sit outside that panel: beneath it, it
    // would already count as inactive, and isProgress would not be set for btn_resume.
    if (progressBar->activeInHierarchy()) {
        progressBar->setActive(false);
        isProgress = true;
    }
    // An open briefing is closed through MissionAI, not just hidden, and btn_resume does not
    // reopen it. A briefing on screen with no MissionAI to be found is an error in the content.
    if (missionPanel->activeInHierarchy()) {
        auto* mission = gameObject().world().findObjectOfType<MissionAI>();
        if (!mission) throw ContentError("no active MissionAI to close the briefing", "missionPanel");
        mission->CloseBriefening();
    }
    pnPause->setActive(true);
    KolviSdk::Require(gameObject().world()).ShowBanner();
    KolviSdk::Require(gameObject().world()).ShowSequence(2);
}

void GameManager::btn_resume() {
    if (isProgress) progressBar->setActive(true);
    Time::setTimeScale(1);
    // Play runs again, so sound does too, whatever held it while the game stood still.
    AudioListener::setPause(false);
    pnGamePlay->setActive(true);
    pnPause->setActive(false);
    KolviSdk::Require(gameObject().world()).HideBanner();
}

void GameManager::btn_moreFun() {
    ParentGate::openLink(gameObject().world(), KolviSdk::Require(gameObject().world()).MoreFunURL());
}

void GameManager::btn_rateus() {
    ParentGate::openLink(gameObject().world(), KolviSdk::Require(gameObject().world()).RateUsURL());
}

void GameManager::BlinkingScreen() {
    fadinOutScreen->setActive(true);
    invoke("HideBlackScree", 5.0);
}

void GameManager::HideBlack() {
    pnPleaseWait->setActive(false);
}

void GameManager::HideBlackScree() {
    fadinOutScreen->setActive(false);
}

// awake and BlinkingScreen pass two of these op names to invoke as strings, so renaming HideBlack
// or HideBlackScree here means changing the string there too.
void GameManager::reflect(TypeBuilder<GameManager>& t) {
    t.field("pnLevelComplete", &GameManager::pnLevelComplete)
        .field("pnGamePlay", &GameManager::pnGamePlay)
        .field("pnGameOver", &GameManager::pnGameOver)
        .field("pnPause", &GameManager::pnPause)
        .field("nextButton", &GameManager::nextButton)
        .field("pnPleaseWait", &GameManager::pnPleaseWait)
        .field("fadinOutScreen", &GameManager::fadinOutScreen)
        .field("progressBar", &GameManager::progressBar)
        .field("missionPanel", &GameManager::missionPanel)
        .field("level9HideObjects", &GameManager::level9HideObjects)
        .field("levelManager", &GameManager::levelManager)
        .field("isCompleted", &GameManager::isCompleted)
        .field("isOver", &GameManager::isOver)
        .field("isProgress", &GameManager::isProgress)
        .op("LevelComplete", &GameManager::LevelComplete)
        .op("GameOver", &GameManager::GameOver)
        .op("BlinkingScreen", &GameManager::BlinkingScreen)
        .op("btn_Next", &GameManager::btn_Next)
        .op("btn_Replay", &GameManager::btn_Replay)
        .op("btn_MainMenu", &GameManager::btn_MainMenu)
        .op("btn_pause", &GameManager::btn_pause)
        .op("btn_resume", &GameManager::btn_resume)
        .op("btn_moreFun", &GameManager::btn_moreFun)
        .op("btn_rateus", &GameManager::btn_rateus)
        .op("HideBlack", &GameManager::HideBlack)
        .op("HideBlackScree", &GameManager::HideBlackScree);
}

} // namespace bw
