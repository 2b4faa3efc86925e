#pragma once
#include "core/level_manager.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

namespace bw {

/// Runs one level attempt of the gameplay scene: pause and resume, level complete (unlocking the
/// next level) or game over, next, replay and main menu, and the blinking cover for cuts.
class GameManager : public Component {
public:
    ObjRef pnLevelComplete;
    ObjRef pnGamePlay;
    ObjRef pnGameOver;
    ObjRef pnPause;
    ObjRef nextButton;
    ObjRef pnPleaseWait;
    ObjRef fadinOutScreen;
    ObjRef progressBar;
    ObjRef missionPanel;
    ObjRef level9HideObjects;
    CompRef<LevelManager> levelManager;
    bool isCompleted = false;
    bool isOver = false;
    bool isProgress = false;

    /// Ends the attempt as completed; only the first call (and none after a game over) shows anything.
    void LevelComplete();
    /// Ends the attempt as lost; none after a completion shows anything.
    void GameOver();
    /// Shows the blinking cover for 5 s.
    void BlinkingScreen();

    void btn_Next();
    void btn_Replay();
    void btn_MainMenu();
    void btn_pause();
    void btn_resume();
    void btn_moreFun();
    void btn_rateus();

    void HideBlack();
    void HideBlackScree();

    void awake() override;
    void start() override;
    static void reflect(TypeBuilder<GameManager>& t);

private:
    Routine waitlevelComplete();
    Routine waitGameOver();
    Routine lateMenuGo();
    int numberOfLevels() const;
    void celebrate(bool won);
    void hideDriveControls();
};

} // namespace bw
