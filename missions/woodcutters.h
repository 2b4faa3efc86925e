#pragma once
#include "anim/animator.h"
#include "core/progress_bar.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <vector>

namespace bw {

/// One group of woodcutters: walks forward and turns while its on-screen buttons are held, or, when
/// computer-driven, walks straight ahead by itself until it is told to stop.
class CuttingTreeChar : public Component, public TaskControls {
public:
    std::vector<CompRef<Animator>> anim; ///< the workers' animators ("walk", "idle")
    std::vector<ObjRef> character;       ///< worker models kept facing the group's way
    float speed = 10;                    ///< units per second
    float trunSpeed = 10;                ///< degrees per second
    ObjRef controls;                     ///< the panel with the three steering buttons
    ObjRef progress;                     ///< the mission's progress display
    bool aI = false;                     ///< computer-driven: walks by itself, ignores the buttons
    bool move = false;                   ///< the forward button is held

    /// Ends computer driving for good: the group stands idle and the buttons steer it from now on.
    void StopAi();
    void OnPointerDown();
    void OnPointerUp();
    void LeftPointerDown();
    void LeftPointerUp();
    void RightPointerDown();
    void RightPointerUp();

    void start() override;
    /// The task is done: the steering buttons go.
    void taskDone() override;
    void update() override;
    static void reflect(TypeBuilder<CuttingTreeChar>& t);

private:
    void setAll(const char* parameter, bool value);
    /// A steering button went down or up: sets its flag and the walk animation.
    void button(bool& flag, bool down);
    bool moveLeft = false;
    bool moveRight = false;
};

/// The second half of level 1's opening: from the battle camera to the story text scrolling up,
/// then the playable part of the level and the briefing.
class FirstLevelAnimation : public Component {
public:
    ObjRef camera1;    ///< the camera of the opening battle
    ObjRef camera2;    ///< the camera of the story text
    ObjRef controls;   ///< the player's steering buttons
    ObjRef activate;   ///< switched on when the intro ends
    ObjRef hide;       ///< switched off when the intro ends
    ObjRef text;       ///< the story text that scrolls up
    ObjRef textParent; ///< the panel holding the story text

    /// Starts the text scene; every call runs its own copy of the sequence.
    void ChangeView();
    void StartWorkNow();
    void HideObjects();
    /// A tap or key while the story scrolls: it ends at once, and what follows its end follows.
    void SkipStory();

    static void reflect(TypeBuilder<FirstLevelAnimation>& t);

private:
    void storyEnded(uint64_t scroll);
    std::vector<uint64_t> scrolls_; ///< the story scrolls still running
    bool skipped_ = false;          ///< the story was skipped: it is not started again
};

} // namespace bw
