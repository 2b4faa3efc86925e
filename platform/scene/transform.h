#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bw {

class GameObject;

/// Euler angles in degrees, applied Z first, then X, then Y (roll, pitch, yaw), the order the game's
/// content and rotation tweens use.
glm::quat quatFromEuler(const glm::vec3& degrees);
/// The inverse of quatFromEuler, each angle in [0, 360).
glm::vec3 eulerFromQuat(const glm::quat& q);
/// The rotation whose forward axis (+Z) looks along `direction` with `up` kept upright;
/// a zero direction gives no rotation.
glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up = {0, 1, 0});

/// Position, rotation and scale of a scene object relative to its parent. +Y is up, +Z forward,
/// +X right; a positive turn about +Y takes forward towards right (clockwise seen from above).
class Transform {
public:
    Transform() = default;
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    /// Gives a stored transform to a new owner, with no offset, rotation or scaling.
    void reset(GameObject& owner) {
        const uint32_t changes = changes_ + 1;
        *this = Transform(owner);
        changes_ = changes;
    }
    /// Counts the changes of this transform's own pose (and of its place in the hierarchy), so a
    /// system that mirrors poses can tell what moved since it last looked without recomputing.
    uint32_t changes() const { return changes_; }
    /// Counts a change made from outside (a new parent).
    void markChanged() { ++changes_; }

    GameObject& gameObject() const { return *owner_; }

    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p) {
        // Component by component: a value fresh from vector registers goes straight to memory.
        localPosition_.x = p.x;
        localPosition_.y = p.y;
        localPosition_.z = p.z;
        ++changes_;
    }
    const glm::quat& localRotation() const { return localRotation_; }
    /// A zero (or nearly zero) quaternion is taken as no rotation.
    void setLocalRotation(const glm::quat& q);
    glm::vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }
    void setLocalEulerAngles(const glm::vec3& degrees) {
        localRotation_ = quatFromEuler(degrees);
        ++changes_;
    }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s) {
        localScale_ = s;
        ++changes_;
    }

    /// World-space pose, computed from the parent chain.
    glm::vec3 position() const;
    void setPosition(const glm::vec3& world);
    glm::quat rotation() const;
    /// Sets the world rotation; a zero quaternion leaves no rotation relative to the parent.
    void setRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    void setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEuler(degrees)); }
    /// The world scale, ignoring any shear from rotated non-uniform parents.
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    /// Moves by `delta` given in the object's own axes (scaled by nothing).
    void translateSelf(const glm::vec3& delta) {
        localPosition_ += localRotation_ * delta;
        ++changes_;
    }
    /// Turns about one of the object's own axes by `degrees`.
    void rotateSelf(const glm::vec3& axis, float degrees);

    Transform* parent() const;

private:
    GameObject* owner_ = nullptr;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    uint32_t changes_ = 0;
};

} // namespace bw
