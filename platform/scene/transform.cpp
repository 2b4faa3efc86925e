/*
 * Converts between Euler angles, quaternions and look directions, and works out scene object
 * poses. Only the pose relative to the parent is stored; world values are computed on each call by
 * walking up the parent chain, so moving an ancestor needs no update below it. World setters bring
 * their value into the parent's space before storing it. A setter advances the change counter of
 * its own transform, not those of its descendants.
 */
#include "scene/transform.h"

#include "scene/object.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace bw {
namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float wrap360(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself, so values this close to a full turn
    // become 0.
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}
} // namespace

glm::quat quatFromEuler(const glm::vec3& d) {
    glm::quat qy = glm::angleAxis(d.y * kDeg, glm::vec3(0, 1, 0));
    glm::quat qx = glm::angleAxis(d.x * kDeg, glm::vec3(1, 0, 0));
    glm::quat qz = glm::angleAxis(d.z * kDeg, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 eulerFromQuat(const glm::quat& qIn) {
    glm::quat q = glm::normalize(qIn);
    // R = Ry * Rx * Rz; read the angles back from the rotation matrix.
    glm::mat3 m = glm::mat3_cast(q);
    // glm is column-major: m[col][row].
    float r12 = m[2][1]; // row 1, col 2 = -sin(x)
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = glm::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]); // r02, r22
        z = std::atan2(m[0][1], m[1][1]); // r10, r11
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        // With x at 90 only y - z is defined: (90, 50, 20) reads back as (90, 30, 0), the same
        // rotation.
        z = 0.0f;
    }
    return {wrap360(x / kDeg), wrap360(y / kDeg), wrap360(z / kDeg)};
}

glm::quat lookRotation(const glm::vec3& direction, const glm::vec3& up) {
    float len = glm::length(direction);
    if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
    glm::vec3 f = direction / len;
    glm::vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: pick any right axis.
        r = glm::cross(glm::vec3(0, 0, 1), f);
        if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
    }
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

void Transform::setLocalRotation(const glm::quat& q) {
    float len2 = glm::dot(q, q);
    localRotation_ = len2 < 1e-12f ? glm::quat(1, 0, 0, 0) : q / std::sqrt(len2);
    ++changes_;
}

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

glm::mat4 Transform::localToWorld() const {
    glm::mat4 m = localMatrix();
    for (Transform* p = parent(); p; p = p->parent())
        m = p->localMatrix() * m;
    return m;
}

glm::vec3 Transform::position() const {
    Transform* p = parent();
    if (!p) return localPosition_;
    return glm::vec3(p->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::setPosition(const glm::vec3& world) {
    Transform* p = parent();
    localPosition_ = p ? glm::vec3(p->worldToLocal() * glm::vec4(world, 1.0f)) : world;
    ++changes_;
}

glm::quat Transform::rotation() const {
    glm::quat q = localRotation_;
    for (Transform* p = parent(); p; p = p->parent())
        q = p->localRotation_ * q;
    return q;
}

void Transform::setRotation(const glm::quat& world) {
    float len2 = glm::dot(world, world);
    // Counted before the early return, so both outcomes register as a change.
    ++changes_;
    if (len2 < 1e-12f) {
        localRotation_ = glm::quat(1, 0, 0, 0);
        return;
    }
    glm::quat w = world / std::sqrt(len2);
    Transform* p = parent();
    // World is parent * local, hence local is inverse(parent) * world: under a parent yawed 90, a
    // world yaw of 120 is stored as 30.
    localRotation_ = p ? glm::normalize(glm::inverse(p->rotation()) * w) : w;
}

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale_;
    for (Transform* p = parent(); p; p = p->parent())
        s *= p->localScale_;
    return s;
}

void Transform::rotateSelf(const glm::vec3& axis, float degrees) {
    // Multiplying on the right turns about the object's own axis; on the left it would be the
    // parent's. The axis must not be zero, and normalizing the product stops rounding drift from
    // building up over repeated turns.
    localRotation_ = glm::normalize(localRotation_ * glm::angleAxis(degrees * kDeg, glm::normalize(axis)));
    ++changes_;
}

} // namespace bw
