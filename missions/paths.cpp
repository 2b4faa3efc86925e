/*
 * Moves and turns objects: followers step along a waypoint list, an arrow faces the target, a
 * character walks up to the player, wheels spin. WayPoints flattens its child tree into paht_objs,
 * which FollowWayPoints reads by index, so the list has to be filled before a follower's first
 * update. The other components work alone, and PlayerFollower moves on the fixed step instead of
 * per frame.
 */
#include "missions/paths.h"

#include "anim/animator.h"
#include "app/log.h"
#include "character/character_controller.h"
#include "clock/clock.h"
#include "core/preferences.h"
#include "physics/collider.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cmath>

namespace bw {

// ---- WayPoints -------------------------------------------------------------------------------

void WayPoints::rebuild() {
    thaArray.clear();
    // Depth first, a parent before its children: children A (holding A1) and B give A, A1, B. The
    // root itself is not a waypoint. The lambda takes itself as a parameter because it cannot call
    // itself by name.
    auto collect = [this](auto& self, GameObject& o) -> void {
        for (GameObject* c : o.children()) {
            thaArray.emplace_back(c);
            self(self, *c);
        }
    };
    collect(collect, gameObject());
    paht_objs = thaArray;
}

void WayPoints::reflect(TypeBuilder<WayPoints>& t) {
    t.field("rayColor", &WayPoints::rayColor).field("paht_objs", &WayPoints::paht_objs);
    t.op("rebuild", &WayPoints::rebuild);
}

// ---- FollowWayPoints -------------------------------------------------------------------------

void FollowWayPoints::update() {
    WayPoints& path = *pathToFollow;
    if (path.paht_objs.empty()) {
        // Said once: a follower with nowhere to go stays where it is.
        setEnabled(false);
        throw ContentError("the path " + path.gameObject().path() + " has no waypoints", "pathToFollow");
    }
    if (!std::isfinite(speed) || !std::isfinite(rotationSpeed)) {
        setEnabled(false);
        throw ContentError("speed and rotationSpeed must be numbers", "speed");
    }
    // The list may have been rebuilt shorter, or the index set from outside, since the last frame.
    if (currentWayPointID < 0 || size_t(currentWayPointID) >= path.paht_objs.size()) currentWayPointID = 0;
    glm::vec3 goal = path.paht_objs[size_t(currentWayPointID)]->transform().position();
    Transform& t = transform();
    glm::vec3 here = t.position();
    float d = glm::distance(goal, here);
    float step = std::max(speed, 0.0f) * Time::deltaTime();
    // Landing on the goal once the step covers the distance prevents overshoot, and a division by
    // zero at d = 0. With d = 5 and a step of 0.5 the object moves a tenth of the way.
    glm::vec3 moved = d <= step ? goal : here + (goal - here) * (step / d);
    t.setPosition(moved);
    // lookRotation takes a zero direction (standing on the waypoint) as no rotation.
    float k = std::clamp(rotationSpeed * Time::deltaTime(), 0.0f, 1.0f);
    t.setRotation(glm::slerp(t.rotation(), lookRotation(goal - moved), k));
    // The reach test uses the distance before the move: the switch comes a frame after arriving.
    if (d <= reachDistance) ++currentWayPointID;
    // After the last waypoint comes the first again, so the follower goes round for as long as it
    // has speed.
    if (size_t(currentWayPointID) >= path.paht_objs.size()) currentWayPointID = 0;
}

void FollowWayPoints::onTriggerEnter(Collider& other) {
    touched(other.gameObject());
}

// Matches the tag, where the carts match the object's name. At speed 0 update keeps running and
// still turns the object toward its waypoint.
void FollowWayPoints::touched(GameObject& other) {
    if (other.tag() == "Destination" && Preferences::Instance().Level() == 1) speed = 0;
}

void FollowWayPoints::reflect(TypeBuilder<FollowWayPoints>& t) {
    t.field("pathToFollow", &FollowWayPoints::pathToFollow)
        .field("currentWayPointID", &FollowWayPoints::currentWayPointID)
        .field("speed", &FollowWayPoints::speed)
        .field("rotationSpeed", &FollowWayPoints::rotationSpeed);
}

// ---- DirectionalArrwo ------------------------------------------------------------------------

void DirectionalArrwo::start() {
    GameObject* found = gameObject().world().findWithTag("Target");
    if (!found) throw ContentError("no active object tagged \"Target\" to point at", "target");
    target = ObjRef(found);
    // Comes after the throw above, so the child is not switched on without a target.
    gameObject().childAt(0).setActive(true);
}

void DirectionalArrwo::update() {
    GameObject* t = target.get();
    if (!t) return; // reported when it started, or gone since: the arrow keeps its last heading
    Transform& self = transform();
    self.setRotation(lookRotation(t->transform().position() - self.position()));
}

void DirectionalArrwo::reflect(TypeBuilder<DirectionalArrwo>&) {}

// ---- PlayerFollower --------------------------------------------------------------------------

void PlayerFollower::play(const AnimClipRef& clip, bool loop) {
    auto& player = gameObject().requireComponent<ClipPlayer>("ClipPlayer");
    player.clip = clip.name;
    player.loop = loop;
    player.Play(clip.name);
}

void PlayerFollower::start() {
    controller = &gameObject().requireComponent<CharacterController>("CharacterController");
    play(Idle, true);
}

// Walks while the player is more than 3 and at most followRange away. At 3 or less isNear is set,
// and as nothing here clears it, the walk does not resume when the player moves off.
void PlayerFollower::fixedUpdate() {
    float step = Time::fixedDeltaTime();
    Transform& self = transform();
    float d = glm::distance(targetPlayer->transform().position(), self.position());
    Log::write("Distance: " + formatNumber(d));
    if (d <= float(followRange) && d > 3 && !isNear) {
        glm::vec3 to = targetPlayer->transform().position() - self.position();
        to.y = 0;
        // A fixed step of 0.02 s closes a fifth of the remaining angle.
        self.setRotation(glm::slerp(self.rotation(), lookRotation(to), std::min(step * 10, 1.0f)));
        Log::write("InSide Outer IF");
        if (controller->isGrounded()) {
            Log::write("Inside Inner IF");
            // On the ground the velocity is set anew, which also drops the fall speed gathered so
            // far; in the air the old velocity is kept and gravity adds to it.
            moveDirection = self.rotation() * glm::vec3(0, 0, 10) * maxForwardSpeed;
        }
        moveDirection.y -= gravity * step;
        controller->move(moveDirection * step);
        play(Walk, false);
    } else if (d <= 5) {
        isNear = true;
        play(Idle, false);
    }
}

void PlayerFollower::reflect(TypeBuilder<PlayerFollower>& t) {
    t.field("maxForwardSpeed", &PlayerFollower::maxForwardSpeed)
        .field("gravity", &PlayerFollower::gravity)
        .field("Idle", &PlayerFollower::Idle)
        .field("Walk", &PlayerFollower::Walk)
        .field("targetPlayer", &PlayerFollower::targetPlayer)
        .field("followRange", &PlayerFollower::followRange);
}

// ---- WheelMover ------------------------------------------------------------------------------

void WheelMover::update() {
    // Degrees per frame, not per second: the spin follows the frame rate and ignores the pause.
    float angle = direction * turnSpeed;
    // The turns apply in the order X, Y, Z, so with several flags on, each starts from the result
    // of the one before.
    if (X) transform().rotateSelf({1, 0, 0}, angle);
    if (Y) transform().rotateSelf({0, 1, 0}, angle);
    if (Z) transform().rotateSelf({0, 0, 1}, angle);
}

void WheelMover::reflect(TypeBuilder<WheelMover>& t) {
    t.field("turnSpeed", &WheelMover::turnSpeed)
        .field("X", &WheelMover::X)
        .field("Y", &WheelMover::Y)
        .field("Z", &WheelMover::Z)
        .field("direction", &WheelMover::direction);
}

} // namespace bw
