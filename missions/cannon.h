#pragma once
#include "core/progress_bar.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

#include <vector>

namespace bw {

/// The cannon of level 10: two held buttons turn it, a third fires a ball from the muzzle.
class Canon : public Component, public TaskControls {
public:
    ObjRef canon;       ///< the part that turns
    float speed = 10;   ///< degrees per second while a turn button is held
    TemplateRef bullet; ///< the ball: a rigid body with a Bullet
    ObjRef bulletPos;   ///< the muzzle: where a ball starts and the axis it flies along
    ObjRef controls;    ///< the three buttons
    ObjRef playSprite;  ///< the fire button's image, which pulses
    bool rotateLeft = false;
    bool rotateRight = false;
    /// Once the task is done, the enemies still standing give up and fall, one after another:
    /// seconds before the first falls, and between one and the next.
    float giveUpDelay = 0.4f;
    float giveUpInterval = 0.3f;

    void LeftPointerDown() { rotateLeft = true; }
    void LeftPointerUp() { rotateLeft = false; }
    void RighPinterDown() { rotateRight = true; }
    void RightPinterUp() { rotateRight = false; }
    /// Fires one ball, every press.
    void Firing();
    /// One beat of the fire button's pulse; it goes on for as long as the cannon lives.
    void AnimateButtons();

    void start() override;
    void update() override;
    /// The last needed hit: the battle is won, so no enemy is left standing in the picture.
    void taskDone() override;
    static void reflect(TypeBuilder<Canon>& t);

private:
    Routine EnemiesGiveUp();
};

/// A cannon ball: each target ("Interact") it passes through dies and counts; the first one blasts.
class Bullet : public Component {
public:
    TemplateRef blastPrefab;
    bool fire = false; ///< this ball has made its blast
    /// Seconds a ball flies before it is taken away, hit or not: held-down firing must not fill
    /// the world with balls.
    float lifeTime = 8;
    /// The puff of dust left where a ball comes down on the ground, so that a miss shows too.
    TemplateRef landingPrefab;
    float groundLevel = 0; ///< the height of the ground a ball comes down on
    bool landed = false;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    static void reflect(TypeBuilder<Bullet>& t);
};

/// Moves its object along its own right axis, one unit per second of game time, without end.
class BreakWall : public Component {
public:
    void update() override;
    static void reflect(TypeBuilder<BreakWall>&) {}
};

/// Catches 2D bodies named "Enemy": each that touches it goes, and the next marker shows.
class CollisonTwoD : public Component {
public:
    std::vector<ObjRef> positions; ///< markers, switched off, shown one per caught body
    int count = 0;                 ///< bodies caught so far

    void onCollisionEnter2D(Collider& other) override;
    static void reflect(TypeBuilder<CollisonTwoD>& t);
};

} // namespace bw
