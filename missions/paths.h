#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <glm/glm.hpp>
#include <vector>

namespace bw {

class CharacterController;

/// An ordered list of waypoints, read by FollowWayPoints.
class WayPoints : public Component {
public:
    Color rayColor{1, 0, 0, 1};
    std::vector<ObjRef> paht_objs; ///< the waypoints in order, as stored with the scene

    /// What the scene editor does when it draws the path: every object below this one, parents
    /// before children, becomes a waypoint in that order.
    void rebuild();
    static void reflect(TypeBuilder<WayPoints>& t);

private:
    std::vector<ObjRef> thaArray;
};

/// Moves and turns its object along a WayPoints path, round and round.
class FollowWayPoints : public Component {
public:
    CompRef<WayPoints> pathToFollow;
    int currentWayPointID = 0;
    float speed = 0;         ///< units per second
    float rotationSpeed = 5; ///< share of the turn per second

    void update() override;
    void onTriggerEnter(Collider& other) override;
    void touched(GameObject& other);
    static void reflect(TypeBuilder<FollowWayPoints>& t);

private:
    float reachDistance = 1;
};

/// An arrow that always points at the object tagged "Target" found when it starts.
class DirectionalArrwo : public Component {
public:
    void start() override;
    void update() override;
    static void reflect(TypeBuilder<DirectionalArrwo>& t);

private:
    ObjRef target;
};

/// A walking character that follows its target while it is within followRange, until it has come
/// within 3 units; from then on it only stands.
class PlayerFollower : public Component {
public:
    float maxForwardSpeed = 6; ///< factor on the forward step of 10 units per second
    float gravity = 20;
    AnimClipRef Idle, Walk;
    ObjRef targetPlayer;
    int followRange = 20;

    void start() override;
    void fixedUpdate() override;
    static void reflect(TypeBuilder<PlayerFollower>& t);

private:
    void play(const AnimClipRef& clip, bool loop);
    CompRef<CharacterController> controller;
    glm::vec3 moveDirection{0.0f};
    bool isNear = false;
};

/// Spins its object about chosen local axes by a fixed angle every frame (even while paused).
class WheelMover : public Component {
public:
    float turnSpeed = 10; ///< degrees per frame
    bool X = false, Y = false, Z = false;
    float direction = 1;

    void update() override;
    static void reflect(TypeBuilder<WheelMover>& t);
};

} // namespace bw
