// Engine throughput: per-frame calls, delayed calls, routines and tweens, each beside a plain loop
// doing the same arithmetic on a flat array, so the ratio shows what the engine's bookkeeping costs.
#include "app/autoplay.h"
#include "app/registration.h"
#include "engine/engine.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "time/routine.h"
#include "time/scheduler.h"
#include "tween/tweens.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace bw;

namespace {

// What the game's walkers do every frame: step along their own forward axis.
struct Mover : Component {
    float speed = 1;
    void update() override { transform().translateSelf({0, 0, speed * 0.016f}); }
};
struct Counter : Component {
    int calls = 0;
    void Tick() { ++calls; }
    static void reflect(TypeBuilder<Counter>& t) { t.op("Tick", &Counter::Tick); }
    Routine loop() {
        for (;;) {
            ++calls;
            co_await NextFrame{};
        }
    }
};

void registerBenchTypes() {
    registerAllTypes();
    if (!Registry::global().find("BenchMover")) Registry::global().add<Mover>("BenchMover");
    if (!Registry::global().find("BenchCounter")) Registry::global().add<Counter>("BenchCounter");
}

struct BenchWorld {
    std::unique_ptr<Engine> engine;
    int scene;
    BenchWorld() {
        registerBenchTypes();
        engine = std::make_unique<Engine>();
        scene = engine->world().createScene("Bench", true);
    }
    GameObject& object() {
        GameObject& o = engine->world().create("o", nullptr, scene);
        return o;
    }
};

constexpr int kCalls = 10000;

// The sizes the walks are measured at: a level's worth, all ten levels' worth, and far beyond.
void sizes(benchmark::internal::Benchmark* b) {
    b->ArgName("items")->Arg(1000)->Arg(10000)->Arg(100000);
}

void BM_PerFrameCalls(benchmark::State& state) {
    const int64_t n = state.range(0);
    BenchWorld b;
    for (int64_t i = 0; i < n; ++i) {
        GameObject& o = b.object();
        o.addComponent<Mover>();
        o.transform().setLocalRotation(glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
        b.engine->world().activate(o);
    }
    b.engine->world().runStarts();
    b.engine->world().runUpdates(); // builds the update list once
    for (auto _ : state)
        b.engine->world().runUpdates();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PerFrameCalls)->Apply(sizes);

void BM_PerFrameCalls_PlainLoop(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<glm::vec3> position(n, glm::vec3(0));
    std::vector<glm::quat> rotation(n, glm::angleAxis(0.3f, glm::vec3(0, 1, 0)));
    std::vector<float> speed(n, 1);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            position[i] += rotation[i] * glm::vec3(0, 0, speed[i] * 0.016f);
        benchmark::DoNotOptimize(position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_PerFrameCalls_PlainLoop)->Apply(sizes);

void BM_DelayedCalls(benchmark::State& state) {
    BenchWorld b;
    GameObject& o = b.object();
    auto& c = o.addComponent<Counter>();
    b.engine->world().activate(o);
    Scheduler& s = b.engine->scheduler();
    const int64_t n = state.range(0);
    double now = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i)
            s.invoke(c.id(), "Tick", now + 0.001 * double(i % 97));
        now += 1.0;
        s.run(now);
    }
    benchmark::DoNotOptimize(c.calls);
    state.SetItemsProcessed(state.iterations() * n);
}
// `items` calls pending when the pass runs them.
BENCHMARK(BM_DelayedCalls)->Apply(sizes);

void BM_DelayedCalls_PlainLoop(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::vector<double> due(n);
    int calls = 0;
    double now = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            due[i] = now + 0.001 * double(i % 97);
        now += 1.0;
        for (size_t i = 0; i < n; ++i)
            calls += due[i] <= now;
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_DelayedCalls_PlainLoop)->Apply(sizes);

// Cancelling by name among many pending calls of other components: the same cost at 100 and at
// 10,000 pending.
void BM_CancelByName(benchmark::State& state) {
    BenchWorld b;
    std::vector<Counter*> counters;
    for (int i = 0; i < 100; ++i) {
        GameObject& o = b.object();
        counters.push_back(&o.addComponent<Counter>());
        b.engine->world().activate(o);
    }
    Scheduler& s = b.engine->scheduler();
    for (int64_t i = 0; i < state.range(0); ++i)
        s.invoke(counters[size_t(i) % 99 + 1]->id(), "Tick", 1.0 + 0.001 * double(i % 97));
    const ComponentId target = counters[0]->id();
    for (auto _ : state) {
        s.invoke(target, "Tick", 2.0);
        s.cancel(target, "Tick");
    }
    benchmark::DoNotOptimize(s.pendingCalls());
}
BENCHMARK(BM_CancelByName)->ArgName("pending")->Arg(100)->Arg(10000);

void BM_ResumeRoutines(benchmark::State& state) {
    BenchWorld b;
    GameObject& o = b.object();
    auto& c = o.addComponent<Counter>();
    b.engine->world().activate(o);
    for (int i = 0; i < kCalls; ++i)
        c.startRoutine(c.loop());
    double now = 0;
    for (auto _ : state)
        b.engine->scheduler().run(now += 0.016);
    benchmark::DoNotOptimize(c.calls);
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ResumeRoutines);

void BM_ResumeRoutines_PlainLoop(benchmark::State& state) {
    std::vector<int> counters(kCalls, 0);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            ++counters[size_t(i)];
        benchmark::DoNotOptimize(counters.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ResumeRoutines_PlainLoop);

void BM_PositionTweens(benchmark::State& state) {
    const int64_t n = state.range(0);
    BenchWorld b;
    Tweens& tw = b.engine->tweens();
    for (int64_t i = 0; i < n; ++i) {
        GameObject& o = b.object();
        b.engine->world().activate(o);
        tw.localMove(o, {float(i), 1, 2}, 1e9).ease(Ease::OutQuad);
    }
    tw.update(0.016, 0.016); // starts them
    for (auto _ : state)
        tw.update(0.016, 0.016);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PositionTweens)->Apply(sizes);

void BM_PositionTweens_PlainLoop(benchmark::State& state) {
    struct T {
        float from[3], to[3];
        double elapsed, duration;
    };
    const auto n = size_t(state.range(0));
    std::vector<T> ts(n, T{{0, 0, 0}, {1, 1, 2}, 0, 1e9});
    std::vector<float> pos(n * 3);
    for (auto _ : state) {
        for (size_t i = 0; i < ts.size(); ++i) {
            T& t = ts[i];
            t.elapsed += 0.016;
            float k = applyEase(Ease::OutQuad, float(t.elapsed / t.duration));
            for (int a = 0; a < 3; ++a)
                pos[i * 3 + size_t(a)] = t.from[a] + (t.to[a] - t.from[a]) * k;
        }
        benchmark::DoNotOptimize(pos.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_PositionTweens_PlainLoop)->Apply(sizes);

} // namespace

namespace {

// A whole headless frame of the gameplay scene for each mission (no drawing), with the level really
// being played: the bot plays it through the player's inputs up to half of its run (its groups
// walking, its cart on the road, its battle or cannon under way) and is stopped there, with whatever
// it was holding still held. What one 1/60 s frame of game logic, physics, events, tweens and
// bookkeeping then costs, with all ten worlds loaded. Waiting on an idle level instead (the intro,
// the briefing, a drag panel nobody touches) measures next to nothing.
struct StopTheBot {};

constexpr double kGameFrame = 1.0 / 60;

/// Lets the bot play `level` on a fresh engine for `frames` frames (all of it when it completes
/// sooner); `played` counts the frames it ran.
std::unique_ptr<Engine> levelBeingPlayed(int level, int frames, int& played) {
    auto engine = std::make_unique<Engine>();
    played = 0;
    Engine& e = *engine;
    try {
        runAutoplay(e, std::to_string(level), [&e, &played, frames] {
            e.frame(kGameFrame);
            if (++played == frames) throw StopTheBot{};
        });
    } catch (const StopTheBot&) {
    }
    return engine;
}

void BM_GameFrame(benchmark::State& state) {
    registerAllTypes();
    const int level = int(state.range(0));
    int whole = 0;
    levelBeingPlayed(level, -1, whole); // how long the bot's run of this level is
    int played = 0;
    std::unique_ptr<Engine> engine = levelBeingPlayed(level, whole / 2, played);
    if (played != whole / 2) {
        state.SkipWithError("the bot did not reach the middle of the level");
        return;
    }
    for (auto _ : state)
        engine->frame(kGameFrame);
    state.counters["objects"] = double(engine->world().objectCount());
    state.counters["level_s"] = double(played) * kGameFrame; // game time into the level
}
// Two seconds of play from the middle of the level, one frame an iteration.
BENCHMARK(BM_GameFrame)
    ->ArgName("level")
    ->DenseRange(1, 10)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(120)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Loading the gameplay scene at once (all ten levels' worlds built and created).
void BM_LoadGamePlay(benchmark::State& state) {
    registerAllTypes();
    Engine engine;
    for (auto _ : state)
        engine.scenes().loadNow("GamePlay");
    state.counters["objects"] = double(engine.world().objectCount());
}
BENCHMARK(BM_LoadGamePlay)->Unit(benchmark::kMillisecond);

} // namespace
