#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "ui/ui.h"

#include <string>
#include <vector>

namespace bw {

/// The ten missions in play order.
enum class Mission {
    Mission1,
    Mission2,
    Mission3,
    Mission4,
    Mission5,
    Mission6,
    Mission7,
    Mission8,
    Mission9,
    Mission10
};

/// Prepares the active level for its mission: drive controls, camera rig, task text, and the briefing
/// card that drops onto the screen for three seconds.
class MissionAI : public Component {
public:
    Mission mission = Mission::Mission1;
    ObjRef driveControls;
    ObjRef freeRegCam;
    ObjRef camTarget;
    ObjRef missionPanel;
    ObjRef panelChild;
    CompRef<Text> txtStory;
    std::vector<std::string> missions = {
        "Cut The highlighted trees",
        "Remove the trees from ground",
        "Take construction material to the construction area",
        "Digg out area for wall construction",
        "Take walls to the construction area",
        "Drag wall parts on the wall",
        "Follow arrows and place watch tower",
        "Take the gate parts to the construction area",
        "Drag army to the battle for war",
        "Shoot your enemies",
    };

    /// Shows the briefing panel with whatever txtStory holds and schedules its closing.
    void ShowBriefening();
    /// Lifts the card out (also while paused) and hides the panel.
    void CloseBriefening();

    void start() override;
    static void reflect(TypeBuilder<MissionAI>& t);

private:
    void setTarget();
    void setLookAngle(float degrees);
    void setClosestDistance(float distance);
    void firstChildOn();
    void showTask(int missionNumber);
};

} // namespace bw
