#pragma once
#include "scene/handle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

namespace bw {

/// Where a particle's path of one step first meets a collider.
struct SegmentHit {
    ObjectId object; ///< the object whose collider was hit
    glm::vec3 point{0.0f};
    glm::vec3 normal{0, 1, 0};
    float fraction = 1; ///< 0 at the segment's start, 1 at its end
};

/// Finds the first collider the segment from `from` to `to` crosses; false when it crosses none.
using SegmentCast = std::function<bool(const glm::vec3& from, const glm::vec3& to, SegmentHit& hit)>;

/// The particles of one emitter, stored as arrays of each quantity so that a step walks memory in
/// order. Dead particles are swapped out at once, so indices are not stable across a step.
class ParticleBuffer {
public:
    /// Objects one particle remembers having hit, so each is reported once per particle.
    static constexpr size_t kHitMemory = 4;

    /// One collision found in a step: which particle (index before any removal) hit what.
    struct Hit {
        uint32_t particle;
        ObjectId object;
    };

    size_t size() const { return position_.size(); }
    bool empty() const { return position_.empty(); }
    void clear();
    void reserve(size_t n);

    /// Adds a particle; the caller keeps the count under its cap.
    void emit(const glm::vec3& position, const glm::vec3& velocity, float lifetime);

    /// Ages every particle by `dt`, removes those past their lifetime, then moves the rest under
    /// `gravity` (an acceleration). With a cast, each particle's step is a segment: a particle that
    /// meets a collider dies there (bounce 0) or rebounds with its velocity mirrored and scaled by
    /// `bounce`; the hit goes into `hits` unless that particle has hit that object before.
    void step(float dt, const glm::vec3& gravity, const SegmentCast* cast, float bounce,
              std::vector<Hit>& hits);

    const std::vector<glm::vec3>& positions() const { return position_; }
    const std::vector<glm::vec3>& velocities() const { return velocity_; }
    /// Age over lifetime, 0 at birth to 1 at death.
    float lifeFraction(size_t i) const { return age_[i] / lifetime_[i]; }

private:
    void removeAt(size_t i);
    bool remembers(size_t i, ObjectId o) const;
    void remember(size_t i, ObjectId o);

    std::vector<glm::vec3> position_, velocity_;
    std::vector<float> age_, lifetime_;
    std::vector<std::array<ObjectId, kHitMemory>> hitObjects_; ///< empty ids after the last one
};

} // namespace bw
