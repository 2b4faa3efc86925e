#pragma once
#include "anim/animator.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <vector>

namespace bw {

/// The player's horse cart: the horse walks and the wheels rumble while it moves; arriving at the
/// "Destination" stops it for good and counts the task, or in level 8 starts the walking group.
class HourseCart : public Component {
public:
    CompRef<Animator> anim;         ///< the horse ("walk")
    ObjRef activateObjec;           ///< level 8: the walking group, with its PlacingObjects
    ObjRef deactivateObjects;       ///< level 8: hidden when the group appears
    std::vector<ObjRef> characters; ///< level 8: the group's characters, each with an Animator
    /// Level 8: what the briefing card says while the group carries its load in (none: no card).
    std::string arrivalHint;

    /// 1.5 s after a level-8 arrival: the group walks for 6 s, then places its load.
    void MoveLevel8Characters();
    /// What a trigger contact with `other` does.
    void touched(GameObject& other);
    void onTriggerEnter(Collider& other) override;

    void start() override;
    void update() override;
    static void reflect(TypeBuilder<HourseCart>& t);
};

/// The player's bull cart: the bulls (and in level 4 the workers beside it) walk and the wheels
/// turn while it moves; arriving at the "Destination" counts the task and stops it.
class BullCart : public Component {
public:
    std::vector<CompRef<Animator>> anim;       ///< the bulls ("walk")
    std::vector<CompRef<Animator>> characters; ///< level 4: the workers beside the cart ("walk")
    std::vector<CompRef<ClipPlayer>> wheelAnimation;
    bool wheel = false; ///< the wheel clips are played and stopped

    void touched(GameObject& other);
    void onTriggerEnter(Collider& other) override;
    void start() override;
    void update() override;
    static void reflect(TypeBuilder<BullCart>& t);

private:
    void setWalking(bool on);
    bool walk = false;
};

/// The computer's bull cart, driven along a path by its FollowWayPoints; its arrival counts as one of
/// the mission's tasks.
class AiBulCart : public Component {
public:
    CompRef<Animator> anim; ///< the bulls ("idle")
    std::vector<CompRef<ClipPlayer>> animation;

    void touched(GameObject& other);
    void onTriggerEnter(Collider& other) override;
    void start() override;
    static void reflect(TypeBuilder<AiBulCart>& t);
};

} // namespace bw
