#include "missions/woodcutters.h"

#include "clock/clock.h"
#include "core/game_manager.h"
#include "core/mission_ai.h"
#include "scene/world.h"
#include "missions/scene_lookup.h"
#include "scene/object.h"
#include "tween/tweens.h"
#include "vehicle/world_bounds.h"

namespace bw {

void CuttingTreeChar::start() {
    if (anim.empty()) reportEmpty(*this, "anim", "no workers in the group");
    controls->setActive(true);
    progress->setActive(true);
}

void CuttingTreeChar::taskDone() {
    if (controls) controls->setActive(false);
}

void CuttingTreeChar::update() {
    Transform& t = transform();
    float dt = Time::deltaTime();
    if (move) t.translateSelf({0, 0, speed * dt});
    // A computer-driven group that also has its forward flag set walks at twice the speed.
    if (aI) t.translateSelf({0, 0, speed * dt});
    // The level's fence stops a group as it stops a cart.
    if (const WorldBounds* bounds = WorldBounds::of(gameObject().world()))
        t.setPosition(bounds->keepInside(t.position(), 2));
    if (moveLeft)
        t.rotateSelf({0, 1, 0}, -trunSpeed * dt);
    else if (moveRight)
        t.rotateSelf({0, 1, 0}, trunSpeed * dt);
    // The models' own animations may turn them; they always face the way the group goes.
    for (const ObjRef& c : character)
        if (GameObject* o = c.get()) o->transform().setRotation(glm::quat(0, 0, 0, 0));
}

void CuttingTreeChar::setAll(const char* parameter, bool value) {
    for (const CompRef<Animator>& a : anim)
        a->SetBool(parameter, value);
}

void CuttingTreeChar::StopAi() {
    if (!aI) return;
    aI = false;
    setAll("idle", true);
}

void CuttingTreeChar::button(bool& flag, bool down) {
    if (aI) return;
    flag = down;
    // Letting go of a turn button stops the walk even while the other turn is held; only a held
    // forward button keeps it.
    if (down || &flag == &move || !move) setAll("walk", down);
}

void CuttingTreeChar::OnPointerDown() {
    button(move, true);
}
void CuttingTreeChar::OnPointerUp() {
    button(move, false);
}
void CuttingTreeChar::LeftPointerDown() {
    button(moveLeft, true);
}
void CuttingTreeChar::LeftPointerUp() {
    button(moveLeft, false);
}
void CuttingTreeChar::RightPointerDown() {
    button(moveRight, true);
}
void CuttingTreeChar::RightPointerUp() {
    button(moveRight, false);
}

void CuttingTreeChar::reflect(TypeBuilder<CuttingTreeChar>& t) {
    t.field("anim", &CuttingTreeChar::anim)
        .field("character", &CuttingTreeChar::character)
        .field("speed", &CuttingTreeChar::speed)
        .field("trunSpeed", &CuttingTreeChar::trunSpeed)
        .field("controls", &CuttingTreeChar::controls)
        .field("progress", &CuttingTreeChar::progress)
        .field("aI", &CuttingTreeChar::aI)
        .field("move", &CuttingTreeChar::move)
        .field("moveLeft", &CuttingTreeChar::moveLeft)
        .field("moveRight", &CuttingTreeChar::moveRight)
        .op("StopAi", &CuttingTreeChar::StopAi)
        .op("OnPointerDown", &CuttingTreeChar::OnPointerDown)
        .op("OnPointerUp", &CuttingTreeChar::OnPointerUp)
        .op("LeftPointerDown", &CuttingTreeChar::LeftPointerDown)
        .op("LeftPointerUp", &CuttingTreeChar::LeftPointerUp)
        .op("RightPointerDown", &CuttingTreeChar::RightPointerDown)
        .op("RightPointerUp", &CuttingTreeChar::RightPointerUp);
}

void FirstLevelAnimation::ChangeView() {
    // Each soldier of the skirmish starts a copy of the sequence, a moment apart: once the story is
    // skipped, the copies still on their way do not bring it back.
    if (skipped_) return;
    camera1->setActive(false);
    camera2->setActive(true);
    sceneComponent<GameManager>(gameObject(), "GameManager").BlinkingScreen();
    invoke("StartWorkNow", 1.0);
}

void FirstLevelAnimation::StartWorkNow() {
    if (skipped_) return;
    textParent->setActive(true);
    Tween scroll = gameObject().world().service<Tweens>().localMoveY(*text, 914, 20.0);
    uint64_t id = scroll.id();
    scroll.onComplete([this, id] { storyEnded(id); });
    scrolls_.push_back(id);
}

void FirstLevelAnimation::storyEnded(uint64_t scroll) {
    std::erase(scrolls_, scroll);
    // Nothing is left to skip: its hint goes before the blink, not with the panel after it.
    if (GameObject* skip = textParent->findDescendant("Skip"); skip && scrolls_.empty()) skip->setActive(false);
    sceneComponent<GameManager>(gameObject(), "GameManager").BlinkingScreen();
    invoke("HideObjects", 1.5);
}

void FirstLevelAnimation::SkipStory() {
    if (scrolls_.empty()) return;
    skipped_ = true;
    // The text stands where the scroll would have left it, for the blink over the cut.
    glm::vec3 at = text->transform().localPosition();
    at.y = 914;
    text->transform().setLocalPosition(at);
    for (uint64_t id : std::vector<uint64_t>(scrolls_)) {
        gameObject().world().service<Tweens>().kill(id);
        storyEnded(id);
    }
}

void FirstLevelAnimation::HideObjects() {
    textParent->setActive(false);
    controls->setActive(true);
    camera2->setActive(false);
    activate->setActive(true);
    hide->setActive(false);
    MissionAI& mission = sceneComponent<MissionAI>(gameObject(), "MissionAI");
    mission.txtStory->text = "Cut The hilghlighted trees";
    mission.ShowBriefening();
}

void FirstLevelAnimation::reflect(TypeBuilder<FirstLevelAnimation>& t) {
    t.field("camera1", &FirstLevelAnimation::camera1)
        .field("camera2", &FirstLevelAnimation::camera2)
        .field("controls", &FirstLevelAnimation::controls)
        .field("activate", &FirstLevelAnimation::activate)
        .field("hide", &FirstLevelAnimation::hide)
        .field("text", &FirstLevelAnimation::text)
        .field("textParent", &FirstLevelAnimation::textParent)
        .op("ChangeView", &FirstLevelAnimation::ChangeView)
        .op("StartWorkNow", &FirstLevelAnimation::StartWorkNow)
        .op("HideObjects", &FirstLevelAnimation::HideObjects)
        .op("SkipStory", &FirstLevelAnimation::SkipStory);
}

} // namespace bw
