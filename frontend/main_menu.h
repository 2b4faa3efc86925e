#pragma once
#include "audio/audio.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

namespace bw {

/// The first scene: shows the busy spinner and opens the main menu three seconds later.
class SplashScene : public Component {
public:
    void start() override;
    static void reflect(TypeBuilder<SplashScene>& t);

private:
    Routine lateStart();
};

/// The main menu panel with its help screen and quit confirmation; every button clicks.
class MainMenuUI : public Component {
public:
    AudioClipRef BtnClickClip;
    CompRef<AudioSource> srcBtnClick;
    ObjRef MainMenu;
    ObjRef panelLevel;
    ObjRef helpScreen;
    ObjRef exit_Panel;
    ObjRef playSprite;
    ObjRef bgImage;

    void btn_Play();
    void btn_help();
    void btn_help_Back();
    void btn_More_Fun();
    void btn_rate_Now();
    void btn_Exit();
    void btn_Exit_Yes();
    void btn_Exit_No();
    /// Plays the menu click (the level selection clicks through this too).
    void PlaySound();

    /// The play button's pulse, started again each time it ends.
    void AnimateButtons();
    /// The background's slow swing, started again each time it ends.
    void RotateSprite();

    void start() override;
    static void reflect(TypeBuilder<MainMenuUI>& t);
};

} // namespace bw
