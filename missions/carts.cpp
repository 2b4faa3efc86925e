#include "missions/carts.h"

#include "audio/audio.h"
#include "camera/camera_rig.h"
#include "core/game_manager.h"
#include "core/mission_ai.h"
#include "core/preferences.h"
#include "core/progress_bar.h"
#include "missions/paths.h"
#include "missions/placing.h"
#include "missions/scene_lookup.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"
#include "vehicle/car_controller.h"

namespace bw {
namespace {

float speedOf(const Component& cart) {
    return cart.gameObject().requireComponent<CarController>("CarController").currentSpeed;
}

/// Arrival's common steps: the cart's body is held fast and the drive controls let go of it.
void stopCart(GameObject& cart) {
    cart.requireComponent<Rigidbody>("Rigidbody").drag = 200;
    cart.requireComponent<CarController>("CarController").canControl = false;
}

/// The "Target" marker goes once something has arrived (no marker: nothing to hide).
void hideTarget(const GameObject& from) {
    if (GameObject* target = from.world().findWithTag("Target")) target->setActive(false);
}

/// The first child of the camera rig's object (the arrow holder) goes with the arrival.
void rigFirstChildOff(const GameObject& from) {
    sceneComponent<FreeLookRig>(from, "FreeLookRig").gameObject().childAt(0).setActive(false);
}

/// A cart must carry its drive (and the horse cart its sound) from the start; one that does not is
/// reported once and switched off, rather than failing in every frame.
void requireCartParts(Component& cart, bool sound) {
    GameObject& o = cart.gameObject();
    const char* missing = !o.getComponent<CarController>()            ? "CarController"
                          : (sound && !o.getComponent<AudioSource>()) ? "AudioSource"
                                                                      : nullptr;
    if (!missing) return;
    cart.setEnabled(false);
    throw ContentError(std::string("the cart has no ") + missing, missing);
}

void progress100(const GameObject& from) {
    sceneComponent<ProgressBar>(from, "ProgressBar").Progress(100);
}

} // namespace

// ---- HourseCart ------------------------------------------------------------------------------

void HourseCart::start() {
    requireCartParts(*this, true);
}

void HourseCart::update() {
    float speed = speedOf(*this);
    if (speed > 1) {
        anim->SetBool("walk", true);
        gameObject().requireComponent<AudioSource>("AudioSource").setEnabled(true);
    } else if (speed < 1) {
        anim->SetBool("walk", false);
        gameObject().requireComponent<AudioSource>("AudioSource").setEnabled(false);
    }
}

void HourseCart::onTriggerEnter(Collider& other) {
    touched(other.gameObject());
}

void HourseCart::touched(GameObject& other) {
    if (other.name() != "Destination") return;
    gameObject().setTag("Untagged");
    stopCart(gameObject());
    int level = Preferences::Instance().Level();
    if (level != 8) progress100(gameObject());
    if (level == 8) {
        sceneComponent<GameManager>(gameObject(), "GameManager").BlinkingScreen();
        gameObject().world().destroy(other);
        invoke("MoveLevel8Characters", 1.5);
    }
    hideTarget(gameObject());
    rigFirstChildOff(gameObject());
    gameObject().world().destroy(other);
}

void HourseCart::MoveLevel8Characters() {
    deactivateObjects->setActive(false);
    activateObjec->setActive(true);
    GameObject& group = *activateObjec;
    ObjectId groupId = group.id();
    gameObject().world()
        .service<Tweens>()
        .localMoveX(group, -13718.15f, 6.0)
        .ease(Ease::Linear)
        .onComplete([this, groupId] {
            GameObject* g = gameObject().world().get(groupId);
            if (!g) return;
            g->requireComponent<PlacingObjects>("PlacingObjects").PlacingNow();
            for (const ObjRef& c : characters)
                c->requireComponent<Animator>("Animator").SetBool("idle", true);
        });
    if (characters.empty()) throw ContentError("the walking group has no characters", "characters");
    sceneComponent<FreeLookRig>(gameObject(), "FreeLookRig").setTarget(characters.front().get());
    gameObject().setActive(false);
    // With the cart gone, its drive buttons would do nothing while the gate is carried in: they
    // go too, as they do when a walker's arrival starts a placing sequence.
    MissionAI& mission = sceneComponent<MissionAI>(gameObject(), "MissionAI");
    mission.driveControls->setActive(false);
    // Without the buttons a child may wonder whether to do anything: the card says to watch.
    if (!arrivalHint.empty()) {
        mission.txtStory->text = arrivalHint;
        mission.ShowBriefening();
    }
}

void HourseCart::reflect(TypeBuilder<HourseCart>& t) {
    t.field("anim", &HourseCart::anim)
        .field("activateObjec", &HourseCart::activateObjec)
        .field("deactivateObjects", &HourseCart::deactivateObjects)
        .field("characters", &HourseCart::characters)
        .field("arrivalHint", &HourseCart::arrivalHint);
    t.op("MoveLevel8Characters", &HourseCart::MoveLevel8Characters);
}

// ---- BullCart --------------------------------------------------------------------------------

void BullCart::setWalking(bool on) {
    walk = on;
    for (auto& a : anim)
        a->SetBool("walk", on);
    if (Preferences::Instance().Level() == 4)
        for (auto& c : characters)
            c->SetBool("walk", on);
    if (!wheel) return;
    for (auto& w : wheelAnimation) {
        if (on)
            w->Play("WheelAnim");
        else
            w->Stop("WheelAnim");
    }
}

void BullCart::start() {
    requireCartParts(*this, false);
}

void BullCart::update() {
    float speed = speedOf(*this);
    // Start at 1, stop below 1.5: between the two the state flips every frame, as the design has it.
    if (speed >= 1 && !walk)
        setWalking(true);
    else if (speed < 1.5f && walk)
        setWalking(false);
}

void BullCart::onTriggerEnter(Collider& other) {
    touched(other.gameObject());
}

void BullCart::touched(GameObject& other) {
    if (other.name() != "Destination") return;
    progress100(gameObject());
    stopCart(gameObject());
    hideTarget(gameObject());
    rigFirstChildOff(gameObject());
}

void BullCart::reflect(TypeBuilder<BullCart>& t) {
    t.field("anim", &BullCart::anim)
        .field("characters", &BullCart::characters)
        .field("wheelAnimation", &BullCart::wheelAnimation)
        .field("wheel", &BullCart::wheel);
}

// ---- AiBulCart -------------------------------------------------------------------------------

void AiBulCart::start() {
    for (auto& w : animation)
        w->Play("WheelAnim");
}

void AiBulCart::onTriggerEnter(Collider& other) {
    touched(other.gameObject());
}

void AiBulCart::touched(GameObject& other) {
    if (other.name() != "Destination") return;
    gameObject().setTag("Untagged");
    progress100(gameObject());
    gameObject().requireComponent<FollowWayPoints>("FollowWayPoints").speed = 0;
    anim->SetBool("idle", true);
    for (auto& w : animation)
        w->Stop("WheelAnim");
}

void AiBulCart::reflect(TypeBuilder<AiBulCart>& t) {
    t.field("anim", &AiBulCart::anim).field("animation", &AiBulCart::animation);
}

} // namespace bw
