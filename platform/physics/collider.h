#pragma once
#include "scene/component.h"

namespace bw {

class Rigidbody;

/// What every collider shares, 3D and 2D alike: contact calls name the other side by its collider.
/// Removing or switching off a collider takes it out of the world at once; it then reports nothing.
class Collider : public Component {
public:
    /// Overlap only: the collider reports contacts and pushes nothing.
    bool isTrigger = false;

    /// The 3D rigid body that moves this collider (on its own object or an ancestor), or nullptr.
    virtual Rigidbody* attachedRigidbody() const { return nullptr; }
};

} // namespace bw
