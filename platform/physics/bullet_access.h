#pragma once
// Inside the engine only (the vehicle code): the Bullet objects behind the physics components.
#include "physics/physics.h"

#include <functional>

class btDiscreteDynamicsWorld;
class btRigidBody;
class btCollisionObject;

namespace bw {

/// The Bullet world of `world`; actions added to it (a raycast vehicle) run inside each step.
btDiscreteDynamicsWorld& bulletWorld(PhysicsWorld& world);
/// The Bullet body of `body`, built now if it was waiting for the next step; nullptr while it is
/// out of the world (switched off, no collider, bad pose). Valid until the body is switched off,
/// its colliders change or it is removed.
btRigidBody* bulletBody(Rigidbody& body);
/// Told when the Bullet body of a Rigidbody has been built (`now` set) and just before it goes (`now`
/// null): it is rebuilt when its colliders, scale or kind change. Something bound to it (a raycast
/// vehicle's action) must leave the Bullet world before its body does, and bind to the new one.
using BodyWatcher = std::function<void(Rigidbody& body, btRigidBody* now)>;
/// Starts telling `watcher`; returns a token for unwatchBodies.
int watchBodies(PhysicsWorld& world, BodyWatcher watcher);
void unwatchBodies(PhysicsWorld& world, int token);
/// The collider that a Bullet object (and, for a compound, its child `part`) stands for, or nullptr.
Collider3D* colliderOf(PhysicsWorld& world, const btCollisionObject* object, int part = -1);

} // namespace bw
