#pragma once
#include "anim/animator.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

#include <vector>

namespace bw {

/// Mission 9's count of army units dropped on the battlefield; the fourth starts the battle.
class Counter : public Component {
public:
    std::vector<ObjRef> soldiers; ///< each with a SoldierController
    std::vector<ObjRef> enemies;  ///< each with an Enemy
    ObjRef camera;                ///< the camera while the army is placed
    ObjRef secondCam;             ///< the battle camera
    ObjRef level9Controls;        ///< the drag panel
    int count = 0;                ///< army units placed so far
    /// Seconds into the fight by which every enemy has fallen, one after another, so that the
    /// field shows the army winning before it stands at ease.
    float enemiesFallWithin = 7;

    /// One accepted drop.
    void Counting();
    void ChangeCamera();
    void ReadyNow();
    void StartFighting();

    void start() override;
    static void reflect(TypeBuilder<Counter>& t);

private:
    Routine EnemiesFall();
};

/// One soldier: runs forward, stops and fights, then stands at ease.
class SoldierController : public Component {
public:
    float speed = 0;        ///< running speed, units per second
    CompRef<Animator> anim; ///< the soldier's own animator ("run", "sward", "idle")
    bool move = false;      ///< runs forward this frame

    void StartRunnig();
    void StopeAndFight();
    void IdleNow();
    void CallingToStartWork();

    void start() override;
    void update() override;
    /// A soldier that runs into a trigger named "Stop" stops and fights there.
    void onTriggerEnter(Collider& other) override;
    static void reflect(TypeBuilder<SoldierController>& t);
};

/// One enemy: walks forward, fights, stands or dies.
class Enemy : public Component {
public:
    float walkSpeed = 0.01f; ///< units per second
    CompRef<Animator> anim;  ///< the enemy's own animator ("walk", "sward", "idle", "death")
    bool move = false;       ///< walks forward this frame

    void Walking();
    void StartFighting();
    void Killed();
    void Stop();

    void start() override;
    void update() override;
    static void reflect(TypeBuilder<Enemy>& t);
};

/// Moves its object forward; in mission 9 it stops some time after the battle starts.
class MoveFarward : public Component {
public:
    float moveSpeed = 0; ///< units per second
    bool move = false;

    void SpeedZero();
    void StopNow();

    void update() override;
    static void reflect(TypeBuilder<MoveFarward>& t);
};

/// Marks a fighter in the content; it does nothing by itself.
class FightingCharacters : public Component {
public:
    static void reflect(TypeBuilder<FightingCharacters>&) {}
};

} // namespace bw
