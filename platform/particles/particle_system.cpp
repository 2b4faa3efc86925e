/*
 * Emits, moves and reports the particles of one emitter. Play, Emit and the fixed update all send
 * particles through spawn, which holds the count to maxParticles and places them in world space.
 * Each fixed update first adds what the rate and the cycle owe, then steps the buffer, with a ray
 * cast against colliders when collide is set and a physics world is found. Hits gathered in hits_
 * reach the components only once that step is over.
 */
#include "particles/particle_system.h"

#include "app/log.h"
#include "clock/clock.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace bw {
namespace {

Color mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

void ParticleSystem::checkSettings() {
    if (checked_) return;
    checked_ = true;
    // Bad numbers are refused one by one, each with its line, and the emitter runs on with a safe
    // value: nothing here may hang the loop, put a NaN into a position or allocate without bound.
    std::string problems;
    auto refuse = [&](const char* field, const std::string& why) {
        problems += problems.empty() ? "" : "; ";
        problems += std::string(field) + " " + why;
    };
    // NaN fails every comparison, so rate < 0 alone would let it through; isfinite catches it, and
    // infinity too.
    if (!std::isfinite(rate) || rate < 0) {
        refuse("rate", "must be a number of 0 or more; nothing is emitted by rate");
        rate = 0;
    }
    // A lifetime of 0 makes spawn return at once, so no particle is stored whose age lifeFraction
    // would divide by zero.
    if (!std::isfinite(lifetime) || lifetime <= 0) {
        refuse("lifetime", "must be above 0; the emitter sends nothing");
        lifetime = 0;
    }
    if (burstCount < 0) {
        refuse("burstCount", "is negative; no burst");
        burstCount = 0;
    }
    // spawn converts this to size_t, where a negative number would turn into a huge limit.
    if (maxParticles < 0) {
        refuse("maxParticles", "is negative; the emitter sends nothing");
        maxParticles = 0;
    } else if (maxParticles > kParticleCap) {
        refuse("maxParticles",
               "asks for " + std::to_string(maxParticles) + "; held to " + std::to_string(kParticleCap));
        maxParticles = kParticleCap;
    }
    for (auto [name, value] : {std::pair<const char*, float*>{"speed", &speed},
                               {"spread", &spread},
                               {"radius", &radius},
                               {"gravity", &gravity},
                               {"duration", &duration},
                               {"startSize", &startSize},
                               {"endSize", &endSize},
                               {"bounce", &bounce}}) {
        if (!std::isfinite(*value)) {
            refuse(name, "is not a number; taken as 0");
            *value = 0;
        }
    }
    if (!problems.empty())
        Log::write("Content error: ParticleSystem on " + gameObject().path() + ": " + problems);
}

void ParticleSystem::awake() {
    random_.seed(uint32_t(seed));
    checkSettings();
}

void ParticleSystem::start() {
    if (playOnAwake) Play();
}

// A restart drops the owed fraction and the cycle time but keeps living particles, so the burst
// gets only the room they leave.
void ParticleSystem::Play() {
    checkSettings();
    emitting_ = true;
    cycleTime_ = 0;
    owed_ = 0;
    spawn(burstCount);
}

void ParticleSystem::Stop() {
    emitting_ = false;
}

void ParticleSystem::Emit(int count) {
    checkSettings();
    spawn(count);
}

void ParticleSystem::spawn(int count) {
    if (lifetime <= 0) return;
    // The inner min keeps the unsigned subtraction from wrapping when more particles live than
    // maxParticles allows. With a limit of 1000 and 990 alive, room is 10, so a request for 25
    // sends 10.
    size_t room = size_t(maxParticles) - std::min(particles_.size(), size_t(maxParticles));
    size_t n = std::min(room, size_t(std::max(count, 0)));
    if (n == 0) return;
    particles_.reserve(std::min(size_t(maxParticles), particles_.size() + n));
    const Transform& t = transform();
    glm::vec3 origin = t.position();
    glm::quat rotation = t.rotation();
    std::uniform_real_distribution<float> unit(0, 1);
    // Equal ranges of z cover equal areas of a sphere, so a uniform z between this cosine and 1
    // spreads directions evenly. A spread of 15 gives z from about 0.966 to 1; 180 covers the
    // whole sphere.
    float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    for (size_t k = 0; k < n; ++k) {
        // A direction spread evenly over the cap of the cone about +Z.
        float z = 1 - unit(random_) * (1 - cosSpread);
        float phi = glm::two_pi<float>() * unit(random_);
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        glm::vec3 dir(r * std::cos(phi), r * std::sin(phi), z);
        glm::vec3 offset(0.0f);
        if (radius > 0) {
            glm::vec3 p(unit(random_) * 2 - 1, unit(random_) * 2 - 1, unit(random_) * 2 - 1);
            // Points in the cube's corners are pulled onto the unit sphere, so an offset is not
            // longer than radius.
            if (glm::length(p) > 1) p = glm::normalize(p);
            offset = p * radius;
        }
        particles_.emit(origin + rotation * offset, rotation * dir * speed, lifetime);
    }
}

void ParticleSystem::fixedUpdate() {
    float dt = Time::fixedDeltaTime();
    if (emitting_) {
        cycleTime_ += dt;
        // The fraction carries over between steps: at 80 per second and steps of 0.02 s, 1.6 are
        // owed, 1 is sent and 0.6 kept; the next step owes 2.2 and sends 2.
        owed_ += double(rate) * dt;
        double due = std::floor(owed_);
        owed_ -= due;
        // Cut to the cap while still a double, since a value beyond int's range has no defined
        // conversion. Particles that find no room are dropped, not owed again.
        spawn(int(std::min(due, double(kParticleCap))));
        if (cycleTime_ >= duration) {
            // A duration of 0 ends emission after this one step; looping on it would send a burst
            // in every step.
            if (looping && duration > 0) {
                cycleTime_ = 0;
                spawn(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    if (particles_.empty()) return;
    hits_.clear();
    PhysicsWorld* physics = collide ? gameObject().world().findService<PhysicsWorld>() : nullptr;
    if (!physics) {
        particles_.step(dt, {0, -gravity, 0}, nullptr, bounce, hits_);
        return;
    }
    const GameObject* self = &gameObject();
    const Rigidbody* ride = nullptr;
    for (const GameObject* o = self; o && !ride; o = o->parent())
        ride = o->getComponent<Rigidbody>();
    CastQuery query;
    query.layerMask = uint32_t(collisionMask);
    query.accept = [self, ride](const Collider& c) {
        // Without these two refusals, particles could hit the emitter's own colliders, or those of
        // the body carrying it, as soon as they start.
        if (ride && c.attachedRigidbody() == ride) return false;
        for (const GameObject* o = &c.gameObject(); o; o = o->parent())
            if (o == self) return false;
        return true;
    };
    SegmentCast cast = [&](const glm::vec3& from, const glm::vec3& to, SegmentHit& hit) {
        glm::vec3 d = to - from;
        float length = glm::length(d);
        if (length <= 0) return false;
        query.maxDistance = length;
        RaycastHit h;
        if (!physics->raycast(from, d, h, query) || !h.collider) return false;
        // A hit 0.5 along a segment 2 long gives a fraction of 0.25.
        hit = {h.collider->gameObject().id(), h.point, h.normal, h.distance / length};
        return true;
    };
    particles_.step(dt, {0, -gravity, 0}, &cast, bounce, hits_);
    if (!hits_.empty()) reportHits();
}

void ParticleSystem::reportHits() {
    World& world = gameObject().world();
    ObjectId self = gameObject().id();
    for (const auto& hit : hits_) {
        // A reaction may destroy what was hit, or the emitter itself: look both up again each time.
        GameObject* other = world.get(hit.object);
        GameObject* me = world.get(self);
        if (!me || !other || other->destroyed()) continue;
        // Size and element are read afresh each turn, since a callback may add components and the
        // list may then move in memory.
        for (size_t i = 0; i < me->components().size(); ++i) {
            Component* c = me->components()[i].get();
            if (!c->isActiveAndEnabled()) continue;
            world.dispatch(c, [&] { c->onParticleCollision(*other); });
        }
    }
}

// Going from 0.2 to 0.6, a particle at half its life measures 0.4; the clamp keeps it from
// overshooting endSize.
float ParticleSystem::sizeOf(size_t i) const {
    float t = std::clamp(particles_.lifeFraction(i), 0.0f, 1.0f);
    return startSize + (endSize - startSize) * t;
}

Color ParticleSystem::colorOf(size_t i) const {
    return mix(startColor, endColor, std::clamp(particles_.lifeFraction(i), 0.0f, 1.0f));
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("rate", &ParticleSystem::rate)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("spread", &ParticleSystem::spread)
        .field("radius", &ParticleSystem::radius)
        .field("gravity", &ParticleSystem::gravity)
        .field("startSize", &ParticleSystem::startSize)
        .field("endSize", &ParticleSystem::endSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("collide", &ParticleSystem::collide)
        .field("bounce", &ParticleSystem::bounce)
        .field("seed", &ParticleSystem::seed)
        .field("collisionMask", &ParticleSystem::collisionMask);
    t.op("Play", &ParticleSystem::Play).op("Stop", &ParticleSystem::Stop).op("Emit", &ParticleSystem::Emit);
}

} // namespace bw
