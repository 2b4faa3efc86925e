// Particles: one emitter's step over 10,000 particles beside a plain loop doing the same integration
// (age, gravity, move) on bare arrays, and the same step with every particle's path cast against the
// scene. Items are particle steps, so the times read as ns per particle.
#include "app/registration.h"
#include "engine/engine.h"
#include "particles/particle_buffer.h"
#include "particles/particle_system.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace bw;

namespace {

constexpr int kParticles = 10000;
constexpr float kStep = 0.02f;

void fill(ParticleBuffer& b) {
    b.clear();
    for (int i = 0; i < kParticles; ++i)
        b.emit({float(i % 100), 50.0f + float(i / 100), 0}, {0, 1, 0}, 1e9f);
}

void BM_ParticlesPlainLoop(benchmark::State& state) {
    std::vector<glm::vec3> pos(kParticles), vel(kParticles, glm::vec3(0, 1, 0));
    std::vector<float> age(kParticles, 0), life(kParticles, 1e9f);
    for (int i = 0; i < kParticles; ++i)
        pos[size_t(i)] = {float(i % 100), 50.0f + float(i / 100), 0};
    const glm::vec3 g(0, -9.81f, 0);
    for (auto _ : state) {
        size_t alive = 0;
        for (size_t i = 0; i < pos.size(); ++i) {
            age[i] += kStep;
            alive += age[i] < life[i];
        }
        for (size_t i = 0; i < pos.size(); ++i) {
            vel[i] += g * kStep;
            pos[i] += vel[i] * kStep;
        }
        benchmark::DoNotOptimize(alive);
        benchmark::DoNotOptimize(pos.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticlesPlainLoop);

void BM_ParticleBufferStep(benchmark::State& state) {
    ParticleBuffer b;
    fill(b);
    std::vector<ParticleBuffer::Hit> hits;
    for (auto _ : state) {
        b.step(kStep, {0, -9.81f, 0}, nullptr, 0, hits);
        benchmark::DoNotOptimize(b.positions().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleBufferStep);

} // namespace

// The same 10,000 particles as an emitter of the running engine, a whole frame with one physics step,
// without and with collisions: each collision step casts every particle's path through the physics
// layer against a floor the particles bounce on and come to rest on (so every path meets it, the
// dearest case).
namespace {

void emitterBench(benchmark::State& state, bool collide) {
    registerAllTypes();
    Engine engine;
    World& w = engine.world();
    int scene = w.createScene("Bench", true);
    GameObject& ground = w.create("Ground", nullptr, scene);
    ground.transform().setLocalPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {400, 1, 400};
    w.activate(ground);
    GameObject& o = w.create("Emitter", nullptr, scene);
    o.transform().setLocalPosition({0, 3, 0});
    o.transform().setLocalEulerAngles({-90, 0, 0}); // up: they rise, fall and land
    auto& ps = o.addComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.lifetime = 1e9f;
    ps.speed = 4;
    ps.spread = 60;
    ps.radius = 20;
    ps.maxParticles = kParticles;
    ps.collide = collide;
    ps.bounce = 0.4f;
    w.activate(o);
    engine.frame(0); // starts the emitter
    ps.Emit(kParticles);
    // One physics step a frame, as the game runs; a second of flight before timing.
    for (int i = 0; i < 50; ++i)
        engine.frame(Clock::kFixedStep);
    for (auto _ : state)
        engine.frame(Clock::kFixedStep);
    if (ps.particleCount() != size_t(kParticles)) state.SkipWithError("particles were lost");
    state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}

void BM_ParticleEmitterStep(benchmark::State& state) {
    emitterBench(state, false);
}
BENCHMARK(BM_ParticleEmitterStep);

void BM_ParticleEmitterStepColliding(benchmark::State& state) {
    emitterBench(state, true);
}
BENCHMARK(BM_ParticleEmitterStepColliding)->Unit(benchmark::kMicrosecond);

} // namespace
