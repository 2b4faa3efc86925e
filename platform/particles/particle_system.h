#pragma once
#include "particles/particle_buffer.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <cstdint>
#include <random>

namespace bw {

/// An emitter of particles: points that fly from the object along its forward axis (+Z) within a
/// cone, fall under gravity, grow or shrink and change colour over their life, and are drawn as
/// quads facing the camera, one draw call per emitter. With `collide`, each step's path of each
/// particle is cast against the scene's colliders, and every component on the emitter's object is
/// told of each object a particle hits (onParticleCollision), once per particle per object.
/// Particles live in world space and move in the physics steps, so a paused game freezes them.
/// Collisions are ray casts of the physics layer against solid colliders (not triggers) of the
/// layers in collisionMask, leaving out the emitter's own objects and the body it rides on.
class ParticleSystem : public Component {
public:
    /// No emitter holds more particles than this, whatever its content asks.
    static constexpr int kParticleCap = 50000;

    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;    ///< seconds of emission per cycle
    float rate = 10;       ///< particles per second while emitting
    int burstCount = 0;    ///< particles sent at once at the start of each cycle
    float lifetime = 2;    ///< seconds a particle lives
    float speed = 5;       ///< starting speed along the emitter's forward axis
    float spread = 15;     ///< half angle of the emission cone, degrees
    float radius = 0;      ///< particles start anywhere within this distance of the object
    float gravity = 9.81f; ///< downward acceleration, units per second squared
    float startSize = 0.2f, endSize = 0.2f;
    Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
    int maxParticles = 1000;
    bool collide = false;
    float bounce = 0;       ///< 0: a particle dies where it hits; above: it rebounds with this share of speed
    int seed = 1;           ///< the random sequence, so that every run emits the same particles
    int collisionMask = -1; ///< the layers particles collide with (bit n: layer n)

    /// Starts a cycle of emission (its burst at once).
    void Play();
    /// Stops emitting; living particles go on until their end.
    void Stop();
    /// Sends `count` particles now (up to the cap).
    void Emit(int count);
    bool isEmitting() const { return emitting_; }

    size_t particleCount() const { return particles_.size(); }
    const ParticleBuffer& particles() const { return particles_; }
    /// Size and colour of particle i at its age.
    float sizeOf(size_t i) const;
    Color colorOf(size_t i) const;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    static void reflect(TypeBuilder<ParticleSystem>& t);

private:
    void checkSettings();
    void spawn(int count);
    void reportHits();

    ParticleBuffer particles_;
    std::vector<ParticleBuffer::Hit> hits_;
    std::minstd_rand random_;
    bool emitting_ = false;
    bool checked_ = false;
    double cycleTime_ = 0; ///< seconds into the current cycle
    double owed_ = 0;      ///< particles due by the rate but not yet sent (a fraction)
};

} // namespace bw
