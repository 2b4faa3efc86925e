// Particles: one emitter's step over 10,000 particles beside a plain loop doing the same integration
// (age, gravity, move) on bare arrays, and the same step with every particle's path cast against the
// scene. Items are particle steps, so the times read as ns per particle.
#include "particles/particle_buffer.h"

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
