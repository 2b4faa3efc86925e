/*
 * Plays out two mission endings that both finish in completeLevel, which needs an active
 * GameManager in the scene. PlacingNow queues staggered tweens and starts WaitForAnim, a separate
 * timer that never looks at those tweens. StartWorking sets off repeated PlacingWalls calls, which
 * share count (next piece) and wallCount (finished sets) and stop themselves when a set is done.
 */
#include "missions/placing.h"

#include "anim/animator.h"
#include "app/log.h"
#include "core/game_manager.h"
#include "core/game_sounds.h"
#include "missions/scene_lookup.h"
#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"

namespace bw {

namespace {
void completeLevel(const GameObject& from) {
    sceneComponent<GameManager>(from, "GameManager").LevelComplete();
}
} // namespace

void PlacingObjects::PlacingNow() {
    Tweens& tweens = gameObject().world().service<Tweens>();
    World& world = gameObject().world();
    // Nothing to place still completes the level on time.
    if (placingObjects.empty()) reportEmpty(*this, "placingObjects", "nothing to place");
    // The member delay itself is advanced, also for a skipped pair, which keeps its time slot.
    // From 0.2, three objects start at 0.2, 0.5 and 0.8 s, and delay is left at 1.1 for a further
    // call.
    for (size_t i = 0; i < placingObjects.size(); ++i, delay += 0.3f) {
        GameObject* object = placingObjects[i].get();
        GameObject* place = i < placingObjectsPositions.size() ? placingObjectsPositions[i].get() : nullptr;
        if (!object || !place) {
            // One missing pair leaves that object where it is; the rest still lands and the level
            // still completes, so the mission can always be finished.
            world.reportContentError(this,
                                     ContentError("placing object " + std::to_string(i) + " has no " +
                                                      (object ? "place" : "object"),
                                                  object ? "placingObjectsPositions" : "placingObjects"));
            continue;
        }
        // Detached first, so that a carrier still moving does not drag the object along during its
        // flight.
        object->setParent(nullptr, true);
        // Targets are read now: a place that moves later is not followed.
        Transform& to = place->transform();
        tweens.move(*object, to.position(), animationSpeed).ease(Ease::Linear).delay(delay);
        tweens.rotate(*object, to.eulerAngles(), animationSpeed).ease(Ease::Linear).delay(delay);
        tweens.scale(*object, 1.0f, animationSpeed).ease(Ease::Linear).delay(delay);
    }
    playSound(gameObject(), &GameSounds::place);
    ++running;
    startRoutine(WaitForAnim());
}

Routine PlacingObjects::WaitForAnim() {
    // This wait does not grow with the list. With the default values the third object lands at 0.8
    // + 1 = 1.8 s, inside the 2 s, and a fourth would land at 2.1 s.
    co_await WaitSeconds{completTime};
    Log::write("completed now.");
    // Lowered before completing, so endingUnderWay no longer counts this sequence during
    // LevelComplete, nor after a ContentError from a scene without a GameManager.
    --running;
    completeLevel(gameObject());
}

void PlacingObjects::reflect(TypeBuilder<PlacingObjects>& t) {
    t.field("placingObjects", &PlacingObjects::placingObjects)
        .field("placingObjectsPositions", &PlacingObjects::placingObjectsPositions)
        .field("animationSpeed", &PlacingObjects::animationSpeed)
        .field("delay", &PlacingObjects::delay)
        .field("completTime", &PlacingObjects::completTime)
        .op("PlacingNow", &PlacingObjects::PlacingNow);
}

void WorkingCharacters::start() {
    controls->setActive(true);
}

void WorkingCharacters::setWork(bool on) {
    for (const ObjRef& w : workers) {
        w->requireComponent<Animator>("Animator").SetBool("work", on);
        if (!on) Log::write("Working now");
    }
}

void WorkingCharacters::StartWorking() {
    controls->setActive(false);
    count = 0;
    setWork(false);
    playSound(gameObject(), &GameSounds::build);
    // cancelInvoke in PlacingWalls uses the same string, so the two change together.
    invokeRepeating("PlacingWalls", 0, 0.25);
}

void WorkingCharacters::StopWorking(float /*stopTime*/) {
    setWork(true);
}

void WorkingCharacters::PlacingWalls() {
    placingParts = wallCount == 0 ? &wallsParts : wallCount == 1 ? &wallsParts0 : &wallsParts1;
    // A set of n pieces takes n + 1 calls: four pieces appear at 0, 0.25, 0.5 and 0.75 s, and the
    // call at 1 s closes the set. An empty set closes on its first call.
    if (size_t(count) < placingParts->size()) {
        (*placingParts)[size_t(count)]->setActive(true);
        ++count;
        return;
    }
    controls->setActive(true);
    cancelInvoke("PlacingWalls");
    count = 0;
    ++wallCount;
    // The controls come back after the first and second sets only; from the third on they are
    // hidden again once the level completes.
    if (wallCount >= 3) {
        completeLevel(gameObject());
        controls->setActive(false);
    }
}

void WorkingCharacters::reflect(TypeBuilder<WorkingCharacters>& t) {
    t.field("controls", &WorkingCharacters::controls)
        .field("workers", &WorkingCharacters::workers)
        .field("wallsParts", &WorkingCharacters::wallsParts)
        .field("wallsParts0", &WorkingCharacters::wallsParts0)
        .field("wallsParts1", &WorkingCharacters::wallsParts1)
        .field("count", &WorkingCharacters::count)
        .field("wallCount", &WorkingCharacters::wallCount)
        .op("StartWorking", &WorkingCharacters::StartWorking)
        .op("StopWorking", &WorkingCharacters::StopWorking)
        .op("PlacingWalls", &WorkingCharacters::PlacingWalls);
}

} // namespace bw
