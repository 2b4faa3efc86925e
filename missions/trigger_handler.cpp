#include "missions/trigger_handler.h"

#include "app/log.h"
#include "camera/camera_rig.h"
#include "content/content.h"
#include "core/game_manager.h"
#include "core/game_sounds.h"
#include "core/mission_ai.h"
#include "core/preferences.h"
#include "core/progress_bar.h"
#include "missions/battle.h"
#include "missions/placing.h"
#include "missions/scene_lookup.h"
#include "missions/scenery.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

namespace bw {

namespace {
/// Metres a second that a felled tree's parts are sent off with, away from the woodcutters.
constexpr float kFallAway = 2.5f;

/// Ends the blink of every blinking part of `o`: each cycle ends at its next step, on its own look.
void stopBlinking(GameObject& o) {
    for (const auto& c : o.components())
        if (auto* blink = dynamic_cast<AnimatObjects*>(c.get())) blink->blinking = false;
    for (GameObject* child : o.children())
        stopBlinking(*child);
}

/// A copy of a template the handler names; an unset or unbuildable one is a content error.
GameObject* spawn(World& world, const TemplateRef& t, const char* field, const glm::vec3& at,
                  const glm::quat& rotation) {
    if (!t) throw ContentError("no template set", field);
    GameObject* copy = world.service<Content>().instantiate(world, t.name, at, rotation);
    if (!copy) throw ContentError("template \"" + t.name + "\" could not be copied", field);
    return copy;
}
} // namespace

void CollistionDetector::start() {
    if (ai && !aiCahr) reportEmpty(*this, "aiCahr", "a computer-driven handler names no group to stop");
}

void CollistionDetector::onTriggerEnter(Collider& collider) {
    GameObject& other = collider.gameObject();
    Log::write("Collision by tage : " + other.tag());
    // The four reactions are independent: one object may match more than one. A content error in
    // one ends the handling of this contact.
    if (other.tag() == "Interact") {
        int level = Preferences::Instance().Level();
        if (level == 1)
            cutTree(other);
        else if (level == 4)
            digOut(other);
    }
    if (other.name() == "Destination") arrive(other);
    if (other.tag() == "Enemy") other.requireComponent<Enemy>("Enemy").Killed();
    if (other.name() == "Break") breakUp(other);
}

void CollistionDetector::cutTree(GameObject& tree) {
    // Without its box the tree is never counted again.
    if (auto* box = tree.getComponent<BoxCollider>()) {
        box->setEnabled(false);
        tree.world().destroy(*box);
    }
    // Counted once, before the new bodies may bring more objects in.
    playSound(gameObject(), &GameSounds::chop);
    playSound(gameObject(), &GameSounds::treeFall);
    // A felled tree is no longer one to cut: its parts stop blinking, and they topple away from the
    // group that felled it rather than onto the woodcutters.
    glm::vec3 away = tree.transform().position() - transform().position();
    away.y = 0;
    away = glm::length(away) > 1e-3f ? glm::normalize(away) : transform().forward();
    size_t parts = tree.childCount();
    for (size_t i = 0; i < parts; ++i)
        if (GameObject* part = tree.child(i)) part->addComponent<Rigidbody>().setVelocity(away * kFallAway);
    stopBlinking(tree);
    sceneComponent<ProgressBar>(gameObject(), "ProgressBar").Progress(90);
    if (ai) {
        ++count;
        Log::write("Count : " + std::to_string(count));
        if (count > 6) aiCahr->StopAi();
    }
}

void CollistionDetector::digOut(GameObject& object) {
    glm::vec3 at = object.transform().position();
    World& world = object.world();
    world.destroy(object);
    world.destroy(*spawn(world, dustParticles, "dustParticles", at, glm::quat(1, 0, 0, 0)), 3.0);
    playSound(gameObject(), &GameSounds::dig);
    sceneComponent<ProgressBar>(gameObject(), "ProgressBar").Progress(90);
}

void CollistionDetector::arrive(GameObject& destination) {
    sceneComponent<GameManager>(gameObject(), "GameManager").BlinkingScreen();
    character->requireComponent<Rigidbody>("Rigidbody").drag = 200;
    startRoutine(ChangeCameraPos(destination.id()));
    destination.childAt(0).setActive(false);
}

Routine CollistionDetector::ChangeCameraPos(ObjectId destination) {
    co_await WaitSeconds{1.5};
    sceneComponent<FreeLookRig>(gameObject(), "FreeLookRig").setTarget(newCamTarget.get());
    sceneComponent<WallClipGuard>(gameObject(), "WallClipGuard").closestDistance = 15;
    ObjRef(gameObject().world(), destination)->requireComponent<PlacingObjects>("PlacingObjects").PlacingNow();
    sceneComponent<MissionAI>(gameObject(), "MissionAI").driveControls->setActive(false);
}

void CollistionDetector::breakUp(GameObject& object) {
    Transform& first = object.childAt(0).transform();
    spawn(object.world(), breakPrefab, "breakPrefab", first.position(), first.rotation());
    object.world().destroy(object);
}

void CollistionDetector::reflect(TypeBuilder<CollistionDetector>& t) {
    t.field("ai", &CollistionDetector::ai)
        .field("aiCahr", &CollistionDetector::aiCahr)
        .field("dustParticles", &CollistionDetector::dustParticles)
        .field("character", &CollistionDetector::character)
        .field("breakPrefab", &CollistionDetector::breakPrefab)
        .field("newCamTarget", &CollistionDetector::newCamTarget)
        .field("count", &CollistionDetector::count);
}

} // namespace bw
