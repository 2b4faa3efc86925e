// The heaviest frames of the missions on foot, headless: level 1 just after every tree has been cut
// (all their parts tumbling while the groups walk) and level 9 in the middle of its battle (every
// soldier and enemy moving through the trigger of the stop line). Each run rebuilds the moment
// outside the timing and then times the frames that follow it; beside it, the physics steps alone
// over the same frames, so the two give physics' share of the frame.
#include "app/registration.h"
#include "clock/clock.h"
#include "engine/engine.h"
#include "missions/battle.h"
#include "missions/woodcutters.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace bw;

namespace {

constexpr int kFrames = 12; // 0.2 s of game: ten fixed steps
constexpr double kFrame = 1.0 / 60;

std::unique_ptr<Engine> gamePlayAt(int level) {
    registerAllTypes();
    auto engine = std::make_unique<Engine>();
    engine->store().setInt("level", level);
    engine->scenes().loadNow("GamePlay");
    engine->frame(kFrame);
    return engine;
}

/// Level 1 with its playable part on and every tree cut in the last few frames.
std::unique_ptr<Engine> level1AllCut() {
    std::unique_ptr<Engine> e = gamePlayAt(1);
    World& w = e->world();
    w.dispatch(nullptr, [&] { w.findObjectOfType<FirstLevelAnimation>()->HideObjects(); });
    e->frame(kFrame);
    Transform& group = w.findByPath("/Levels/Level 1/World/Playable/PlayerGroup")->transform();
    GameObject* trees = w.findByPath("/Levels/Level 1/World/Trees");
    // The group steps onto each tree in turn; a step of physics falls every 1.2 frames.
    for (GameObject* tree : std::vector<GameObject*>(trees->children())) {
        group.setPosition(tree->transform().position() + glm::vec3(-1.2f, 0, 0));
        e->frame(kFrame);
        e->frame(kFrame);
    }
    return e;
}

/// Level 9 two seconds into its battle: the four units on the field, every fighter on the move.
std::unique_ptr<Engine> level9Battle() {
    std::unique_ptr<Engine> e = gamePlayAt(9);
    World& w = e->world();
    for (int u = 1; u <= 4; ++u)
        w.findByPath("/Levels/Level 9/World/Army/Unit" + std::to_string(u))->setActive(true);
    Counter* counter = w.findObjectOfType<Counter>();
    counter->level9Controls = ObjRef(&w.spawn("DragPanel")); // the drag panel comes with its own content
    e->frame(kFrame);
    for (int i = 0; i < 4; ++i)
        w.dispatch(counter, [&] { counter->Counting(); });
    for (int i = 0; i < 210; ++i)
        e->frame(kFrame);
    return e;
}

void heavyFrames(benchmark::State& state, std::unique_ptr<Engine> (*moment)()) {
    size_t bodies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e = moment();
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i)
            e->frame(kFrame);
        state.PauseTiming();
        bodies = e->service<PhysicsWorld>().stats().bodies;
        e.reset();
        state.ResumeTiming();
    }
    state.counters["bodies"] = double(bodies);
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void physicsSteps(benchmark::State& state, std::unique_ptr<Engine> (*moment)()) {
    // The same stretch of game time, in the fixed steps the frames would have run.
    const int steps = int(kFrames * kFrame / Clock::kFixedStep + 0.5);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e = moment();
        state.ResumeTiming();
        for (int i = 0; i < steps; ++i)
            e->service<PhysicsWorld>().step(float(Clock::kFixedStep));
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Level1TreesFalling_Frame(benchmark::State& s) {
    heavyFrames(s, level1AllCut);
}
void BM_Level1TreesFalling_PhysicsOnly(benchmark::State& s) {
    physicsSteps(s, level1AllCut);
}
void BM_Level9Battle_Frame(benchmark::State& s) {
    heavyFrames(s, level9Battle);
}
void BM_Level9Battle_PhysicsOnly(benchmark::State& s) {
    physicsSteps(s, level9Battle);
}
BENCHMARK(BM_Level1TreesFalling_Frame)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_Level1TreesFalling_PhysicsOnly)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_Level9Battle_Frame)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_Level9Battle_PhysicsOnly)->Unit(benchmark::kMicrosecond)->Iterations(40);

} // namespace
