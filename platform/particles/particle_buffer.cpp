#include "particles/particle_buffer.h"

namespace bw {

void ParticleBuffer::clear() {
    position_.clear();
    velocity_.clear();
    age_.clear();
    lifetime_.clear();
    hitObjects_.clear();
}

void ParticleBuffer::reserve(size_t n) {
    position_.reserve(n);
    velocity_.reserve(n);
    age_.reserve(n);
    lifetime_.reserve(n);
    hitObjects_.reserve(n);
}

void ParticleBuffer::emit(const glm::vec3& position, const glm::vec3& velocity, float lifetime) {
    position_.push_back(position);
    velocity_.push_back(velocity);
    age_.push_back(0);
    lifetime_.push_back(lifetime);
    hitObjects_.push_back({});
}

void ParticleBuffer::removeAt(size_t i) {
    size_t last = position_.size() - 1;
    if (i != last) {
        position_[i] = position_[last];
        velocity_[i] = velocity_[last];
        age_[i] = age_[last];
        lifetime_[i] = lifetime_[last];
        hitObjects_[i] = hitObjects_[last];
    }
    position_.pop_back();
    velocity_.pop_back();
    age_.pop_back();
    lifetime_.pop_back();
    hitObjects_.pop_back();
}

bool ParticleBuffer::remembers(size_t i, ObjectId o) const {
    for (const ObjectId& h : hitObjects_[i])
        if (h == o) return true;
    return false;
}

void ParticleBuffer::remember(size_t i, ObjectId o) {
    auto& memory = hitObjects_[i];
    for (ObjectId& h : memory)
        if (!h) {
            h = o;
            return;
        }
    // Full: forget the oldest. A particle that bounced off this many objects has little life left.
    for (size_t k = 1; k < kHitMemory; ++k)
        memory[k - 1] = memory[k];
    memory[kHitMemory - 1] = o;
}

void ParticleBuffer::step(float dt, const glm::vec3& gravity, const SegmentCast* cast, float bounce,
                          std::vector<Hit>& hits) {
    // Ageing first, in its own pass: removal reorders the arrays, and the move below reports hits by
    // index, so nothing may be removed while it runs except at the index being looked at.
    for (size_t i = 0; i < age_.size();) {
        age_[i] += dt;
        if (age_[i] >= lifetime_[i])
            removeAt(i);
        else
            ++i;
    }
    if (!cast) {
        for (size_t i = 0; i < position_.size(); ++i) {
            velocity_[i] += gravity * dt;
            position_[i] += velocity_[i] * dt;
        }
        return;
    }
    for (size_t i = 0; i < position_.size();) {
        glm::vec3 v = velocity_[i] + gravity * dt;
        glm::vec3 from = position_[i], to = from + v * dt;
        SegmentHit hit;
        if (!(*cast)(from, to, hit)) {
            velocity_[i] = v;
            position_[i] = to;
            ++i;
            continue;
        }
        // A rebounding particle keeps hitting what it lies on: it still rebounds, but each object
        // is reported once.
        if (!remembers(i, hit.object)) {
            hits.push_back({uint32_t(i), hit.object});
            remember(i, hit.object);
        }
        if (bounce <= 0) {
            removeAt(i);
            continue;
        }
        glm::vec3 n = glm::length(hit.normal) > 0 ? glm::normalize(hit.normal) : glm::vec3(0, 1, 0);
        velocity_[i] = (v - 2.0f * glm::dot(v, n) * n) * bounce;
        // Back off the surface a little so the next step does not start inside it.
        position_[i] = hit.point + n * 1e-3f;
        ++i;
    }
}

} // namespace bw
