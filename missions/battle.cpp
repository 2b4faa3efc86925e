/*
 * Plays the staged battles, with the mission number from Preferences choosing the script. In
 * mission 9 Counter leads: the fourth drop blinks the screen, then the camera changes, soldiers
 * and enemies advance, they fight, and the enemies fall one by one. In mission 1 soldiers and
 * enemies start themselves on their own timers, and in mission 10 the enemies just walk and stop.
 * The fighters share no state; they are moved along by direct calls and by delayed calls made by
 * name.
 */
#include "missions/battle.h"

#include "app/log.h"
#include "clock/clock.h"
#include "core/game_manager.h"
#include "core/game_sounds.h"
#include "core/preferences.h"
#include "missions/scene_lookup.h"
#include "missions/woodcutters.h"
#include "physics/collider.h"
#include "scene/object.h"

#include <algorithm>

namespace bw {

namespace {
GameManager& gameManager(const GameObject& from) {
    return sceneComponent<GameManager>(from, "GameManager");
}
Animator& ownAnimator(GameObject& object) {
    return object.requireComponent<Animator>("Animator");
}
} // namespace

// ---- Counter ------------------------------------------------------------------------------------

void Counter::start() {
    if (soldiers.empty()) reportEmpty(*this, "soldiers", "no soldiers for the battle");
    if (enemies.empty()) reportEmpty(*this, "enemies", "no enemies for the battle");
    if (Preferences::Instance().Level() == 9) level9Controls->setActive(true);
}

// Drops outside mission 9 are logged but not counted.
void Counter::Counting() {
    Log::write("Count: " + std::to_string(count));
    if (Preferences::Instance().Level() != 9) return;
    ++count;
    Log::write("Count is: " + std::to_string(count));
    // Exactly the fourth: a fifth drop must not start the battle again.
    if (count == 4) {
        gameManager(gameObject()).BlinkingScreen();
        invoke("ChangeCamera", 1.5);
    }
}

// Comes 1.5 seconds after the screen starts to blink. The drag panel goes off here, so the army is
// placed by the time ReadyNow sends it forward.
void Counter::ChangeCamera() {
    level9Controls->setActive(false);
    camera->setActive(false);
    secondCam->setActive(true);
    ReadyNow();
    if (Preferences::Instance().Level() == 9)
        sceneComponent<MoveFarward>(gameObject(), "MoveFarward").SpeedZero();
}

// Timed from this call in mission 9: enemies fight at 8 seconds, soldiers stop at 10 unless a
// "Stop" trigger halts them earlier, the last enemy falls at 17 with the default
// enemiesFallWithin, and soldiers halted at 10 stand at ease at 20. These delays sit in separate
// methods, so a change to one has to be checked against the others.
void Counter::ReadyNow() {
    for (const ObjRef& s : soldiers)
        s->requireComponent<SoldierController>("SoldierController").StartRunnig();
    for (const ObjRef& e : enemies)
        e->requireComponent<Enemy>("Enemy").Walking();
    invoke("StartFighting", 10.0);
}

void Counter::StartFighting() {
    for (const ObjRef& s : soldiers)
        s->requireComponent<SoldierController>("SoldierController").StopeAndFight();
    for (const ObjRef& e : enemies)
        e->requireComponent<Enemy>("Enemy").StartFighting();
    startRoutine(EnemiesFall());
}

Routine Counter::EnemiesFall() {
    // With 14 enemies and the default 7 seconds the gap is 0.5: the first falls after half a
    // second, the last at 7. The max keeps the divisor at one for an empty list.
    const float gap = enemiesFallWithin / float(std::max<size_t>(enemies.size(), 1));
    // The loop is suspended between enemies, so the list must not grow or shrink until the last
    // one has fallen.
    for (const ObjRef& e : enemies) {
        co_await WaitSeconds{gap};
        e->requireComponent<Enemy>("Enemy").Killed();
    }
}

// invoke takes its method as a string, and those strings match the op names here; a rename has to
// change both.
void Counter::reflect(TypeBuilder<Counter>& t) {
    t.field("soldiers", &Counter::soldiers)
        .field("enemies", &Counter::enemies)
        .field("camera", &Counter::camera)
        .field("secondCam", &Counter::secondCam)
        .field("level9Controls", &Counter::level9Controls)
        .field("count", &Counter::count)
        .field("enemiesFallWithin", &Counter::enemiesFallWithin)
        .op("Counting", &Counter::Counting)
        .op("ChangeCamera", &Counter::ChangeCamera)
        .op("ReadyNow", &Counter::ReadyNow)
        .op("StartFighting", &Counter::StartFighting);
}

// ---- SoldierController --------------------------------------------------------------------------

void SoldierController::start() {
    anim = CompRef<Animator>(&ownAnimator(gameObject()));
    // In other missions a soldier waits for Counter to call StartRunnig.
    if (Preferences::Instance().Level() == 1) {
        StartRunnig();
        invoke("StopeAndFight", 8.0);
        invoke("IdleNow", 20.0);
    }
}

void SoldierController::update() {
    // Scaled by frame time, so the distance covered does not depend on the frame rate, and a time
    // scale of 0 holds the soldier in place.
    if (move) transform().translateSelf({0, 0, speed * Time::deltaTime()});
}

void SoldierController::onTriggerEnter(Collider& other) {
    if (other.gameObject().name() == "Stop") StopeAndFight();
}

void SoldierController::StartRunnig() {
    playSound(gameObject(), &GameSounds::march);
    move = true;
    anim->SetBool("run", true);
}

// Reached from a timer, from Counter or from a "Stop" trigger. Each call books its own IdleNow ten
// seconds on, which is what ends the fight for this soldier.
void SoldierController::StopeAndFight() {
    playSound(gameObject(), &GameSounds::battle);
    move = false;
    anim->SetBool("sward", true);
    anim->SetBool("run", false);
    invoke("IdleNow", 10.0);
}

void SoldierController::IdleNow() {
    move = false;
    anim->SetBool("sward", false);
    anim->SetBool("idle", true);
    // Standing at ease also moves the mission on: mission 9 is completed, while mission 1 blinks
    // the screen and changes the view 1.5 seconds later.
    int level = Preferences::Instance().Level();
    if (level == 9) gameManager(gameObject()).LevelComplete();
    if (level == 1) {
        gameManager(gameObject()).BlinkingScreen();
        invoke("CallingToStartWork", 1.5);
    }
}

void SoldierController::CallingToStartWork() {
    sceneComponent<FirstLevelAnimation>(gameObject(), "FirstLevelAnimation").ChangeView();
}

void SoldierController::reflect(TypeBuilder<SoldierController>& t) {
    t.field("speed", &SoldierController::speed)
        .field("anim", &SoldierController::anim)
        .field("move", &SoldierController::move)
        .op("StartRunnig", &SoldierController::StartRunnig)
        .op("StopeAndFight", &SoldierController::StopeAndFight)
        .op("IdleNow", &SoldierController::IdleNow)
        .op("CallingToStartWork", &SoldierController::CallingToStartWork);
}

// ---- Enemy --------------------------------------------------------------------------------------

void Enemy::start() {
    anim = CompRef<Animator>(&ownAnimator(gameObject()));
    // Mission 9 is absent because Counter calls Walking there. In mission 10, at the default
    // walkSpeed of 0.01, twenty seconds of walking cover 0.2 units.
    switch (Preferences::Instance().Level()) {
    case 1:
        invoke("StartFighting", 6.0);
        Walking();
        break;
    case 10:
        Walking();
        invoke("Stop", 20.0);
        break;
    default:
        break;
    }
}

void Enemy::update() {
    if (move) transform().translateSelf({0, 0, walkSpeed * Time::deltaTime()});
}

void Enemy::Walking() {
    move = true;
    anim->SetBool("walk", true);
    // This comes two seconds before Counter's own StartFighting call, which then sets the same
    // values again.
    if (Preferences::Instance().Level() == 9) invoke("StartFighting", 8.0);
}

void Enemy::StartFighting() {
    move = false;
    anim->SetBool("sward", true);
}

// Clears both "sward" and "walk", since StartFighting leaves "walk" set. Called by Counter's
// routine and, for cannon targets, by downTarget.
void Enemy::Killed() {
    playSound(gameObject(), &GameSounds::hit);
    move = false;
    anim->SetBool("sward", false);
    anim->SetBool("walk", false);
    anim->SetBool("death", true);
}

void Enemy::Stop() {
    anim->SetBool("walk", false);
    anim->SetBool("idle", true);
    move = false;
}

void Enemy::reflect(TypeBuilder<Enemy>& t) {
    t.field("walkSpeed", &Enemy::walkSpeed)
        .field("anim", &Enemy::anim)
        .field("move", &Enemy::move)
        .op("Walking", &Enemy::Walking)
        .op("StartFighting", &Enemy::StartFighting)
        .op("Killed", &Enemy::Killed)
        .op("Stop", &Enemy::Stop);
}

// ---- MoveFarward --------------------------------------------------------------------------------

void MoveFarward::update() {
    if (move) transform().translateSelf({0, 0, moveSpeed * Time::deltaTime()});
}

void MoveFarward::SpeedZero() {
    invoke("StopNow", 25.0);
}

// Leaves move as it is; update goes on running with a step of zero.
void MoveFarward::StopNow() {
    moveSpeed = 0;
}

void MoveFarward::reflect(TypeBuilder<MoveFarward>& t) {
    t.field("moveSpeed", &MoveFarward::moveSpeed)
        .field("move", &MoveFarward::move)
        .op("SpeedZero", &MoveFarward::SpeedZero)
        .op("StopNow", &MoveFarward::StopNow);
}

} // namespace bw
