/*
 * Sets up the scene for one mission: start picks the row for the mission, which switches the drive
 * controls and camera rig, tunes the camera and, in most rows, shows the task text. The small
 * helpers look up the rig's components at each call and throw a ContentError when one is lacking.
 * showTask fills the text before ShowBriefening drops the card, and that in turn schedules
 * CloseBriefening.
 */
#include "core/mission_ai.h"

#include "camera/camera_rig.h"
#include "scene/world.h"
#include "scene/object.h"
#include "tween/tweens.h"

namespace bw {

namespace {
// Mission 6 gets here with the rig already switched off, so the search has to cover inactive
// objects too.
template <class T> T& rigPart(GameObject& rig, const char* what) {
    if (T* c = rig.getComponentInChildren<T>(true)) return *c;
    throw ContentError(std::string("the camera rig has no ") + what, "freeRegCam");
}
} // namespace

void MissionAI::setTarget() {
    rigPart<FreeLookRig>(*freeRegCam, "FreeLookRig").setTarget(camTarget.get());
}
void MissionAI::setLookAngle(float d) {
    rigPart<FreeLookRig>(*freeRegCam, "FreeLookRig").lookAngle = d;
}
void MissionAI::setClosestDistance(float d) {
    rigPart<WallClipGuard>(*freeRegCam, "WallClipGuard").closestDistance = d;
}
void MissionAI::firstChildOn() {
    freeRegCam->childAt(0).setActive(true);
}

void MissionAI::showTask(int number) {
    // Mission numbers start at 1, so 10 reads entry 9. The list is a reflected field and may be
    // shorter than the ten default texts, hence the check against its real size.
    if (number < 1 || size_t(number) > missions.size()) {
        throw ContentError("no task text for mission " + std::to_string(number), "missions");
    }
    txtStory->text = missions[size_t(number - 1)];
    ShowBriefening();
}

void MissionAI::start() {
    // One row per mission; the order of the steps within a row matters (see Mission5 and Mission8).
    switch (mission) {
    // This row switches nothing on and shows no task text; it only adjusts the camera.
    case Mission::Mission1:
        setTarget();
        setLookAngle(180);
        setClosestDistance(5);
        break;
    case Mission::Mission2:
        driveControls->setActive(true);
        freeRegCam->setActive(true);
        setTarget();
        firstChildOn();
        setLookAngle(0);
        setClosestDistance(5);
        showTask(2);
        break;
    case Mission::Mission3:
        driveControls->setActive(true);
        freeRegCam->setActive(true);
        setTarget();
        firstChildOn();
        setLookAngle(-90);
        setClosestDistance(5);
        showTask(3);
        break;
    case Mission::Mission4:
        driveControls->setActive(true);
        freeRegCam->setActive(true);
        setTarget();
        setLookAngle(180);
        setClosestDistance(6);
        showTask(4);
        break;
    case Mission::Mission5:
        // The rig comes on before the drive controls here, and the look angle is set before the
        // rig's first child is activated, the reverse of missions 2 and 3.
        freeRegCam->setActive(true);
        driveControls->setActive(true);
        setTarget();
        setLookAngle(-90);
        firstChildOn();
        setClosestDistance(10);
        showTask(5);
        break;
    case Mission::Mission6:
        // The rig is off for this mission, yet its angle and distance are still set; no target is
        // given.
        freeRegCam->setActive(false);
        setLookAngle(0);
        setClosestDistance(7);
        showTask(6);
        break;
    case Mission::Mission7:
        driveControls->setActive(true);
        freeRegCam->setActive(true);
        setTarget();
        setLookAngle(-90);
        setClosestDistance(5);
        showTask(7);
        break;
    case Mission::Mission8:
        driveControls->setActive(true);
        freeRegCam->setActive(true);
        // Unlike in missions 2 and 3, the first child is already on when the target is set.
        firstChildOn();
        setTarget();
        firstChildOn();
        setLookAngle(-90);
        setClosestDistance(8);
        showTask(8);
        break;
    case Mission::Mission9:
        freeRegCam->setActive(true);
        setTarget();
        setLookAngle(0);
        setClosestDistance(4);
        showTask(9);
        break;
    case Mission::Mission10:
        // No camera values are set here, so the rig keeps what the scene gave it.
        freeRegCam->setActive(false);
        showTask(10);
        break;
    }
}

void MissionAI::ShowBriefening() {
    missionPanel->setActive(true);
    // The drop takes 1 s of the 3 s before closing begins, so the card rests in place for about 2
    // s.
    gameObject().world().service<Tweens>().localMoveY(*panelChild, 297, 1.0).ease(Ease::OutBounce);
    invoke("CloseBriefening", 3.0);
}

void MissionAI::CloseBriefening() {
    // The panel is hidden in the completion callback and not right away, or the card would vanish
    // before its way out could be seen.
    gameObject().world()
        .service<Tweens>()
        .localMoveY(*panelChild, 1102, 1.0)
        .ease(Ease::OutBounce)
        .realTime()
        .onComplete([this] { missionPanel->setActive(false); });
}

void MissionAI::reflect(TypeBuilder<MissionAI>& t) {
    t.field("mission", &MissionAI::mission)
        .field("driveControls", &MissionAI::driveControls)
        .field("freeRegCam", &MissionAI::freeRegCam)
        .field("camTarget", &MissionAI::camTarget)
        .field("missionPanel", &MissionAI::missionPanel)
        .field("panelChild", &MissionAI::panelChild)
        .field("txtStory", &MissionAI::txtStory)
        .field("missions", &MissionAI::missions)
        .op("ShowBriefening", &MissionAI::ShowBriefening)
        .op("CloseBriefening", &MissionAI::CloseBriefening);
}

} // namespace bw
