// The game played by the autoplay bot headless, as `bulwark --headless --autoplay all` does (and
// levels 6, 9 and 10 alone). Every frame is timed twice: in this thread's processor time, what the
// frame cost, and in wall time, which on a busy machine also holds the time other programs ran.
// The heaviest frame is the one that cost the most processor time; its parts (3D physics, 2D
// physics, particle systems, the rest of the logic) are that same frame's, also in processor time.
// Writing progress to disk (a synchronous transaction, in the frame that changes it) is the disk's
// time, not the game's: it is counted apart and left out of the frame.
//
// Each run plays the game several times and reports the play in the middle by processor time,
// every figure from that one play, so a row never mixes figures of different plays.
#include "app/autoplay.h"
#include "app/registration.h"
#include "clock/clock.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "physics/physics2d.h"
#include "scene/registry.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;

double wallSeconds() {
    return std::chrono::duration<double>(WallClock::now().time_since_epoch()).count();
}

struct FrameCost {
    double cpu = 0, wall = 0;                         ///< the frame, its save to disk left out
    double physics3d = 0, physics2d = 0, particles = 0; ///< processor time
    double disk = 0;                                  ///< writing progress to disk (wall time)
    std::string scene;                                ///< the scene the frame began in
};

struct Play {
    int rc = 0;
    double cpu = 0, wall = 0, game = 0; ///< the whole play, saves to disk included
    double maxParticles = 0, maxDisk = 0, maxWall = 0;
    int over2ms = 0; ///< frames that cost more than 2 ms of processor time
    FrameCost heaviest;
};

Play playOnce(const std::filesystem::path& dir, const std::string& which, const bw::TypeInfo* particles) {
    std::filesystem::remove_all(dir);
    bw::EngineOptions o;
    o.storeDir = dir.string();
    o.prepareAhead = true; // as the game starts
    bw::Engine engine(o);
    Play p;
    const double cpuStart = bw::threadCpuSeconds(), wallStart = wallSeconds();
    const double gameStart = engine.clock().time();
    p.rc = bw::runAutoplay(engine, which, [&] {
        engine.resetCosts();
        engine.world().meter(particles);
        std::string scene = engine.scenes().activeSceneName();
        const double diskBefore = engine.store().writeSeconds();
        const double cpu = bw::threadCpuSeconds(), wall = wallSeconds();
        engine.frame(1.0 / 60.0);
        const double disk = engine.store().writeSeconds() - diskBefore;
        // The save's processor share is at most its wall time.
        const double cpuSpent = bw::threadCpuSeconds() - cpu, wallSpent = wallSeconds() - wall;
        FrameCost c{std::max(0.0, cpuSpent - disk),
                    std::max(0.0, wallSpent - disk),
                    engine.services().secondsOf<bw::PhysicsWorld>(),
                    engine.services().secondsOf<bw::Physics2D>(),
                    engine.world().meteredSeconds(),
                    disk,
                    std::move(scene)};
        p.over2ms += c.cpu > 2e-3;
        p.maxParticles = std::max(p.maxParticles, c.particles);
        p.maxDisk = std::max(p.maxDisk, c.disk);
        p.maxWall = std::max(p.maxWall, c.wall);
        if (c.cpu > p.heaviest.cpu) p.heaviest = std::move(c);
    });
    p.cpu = bw::threadCpuSeconds() - cpuStart;
    p.wall = wallSeconds() - wallStart;
    p.game = engine.clock().time() - gameStart;
    return p;
}

constexpr int kPlays = 3;

void WholeGameByTheBot(benchmark::State& state) {
    bw::registerAllTypes();
    const bw::TypeInfo* particles = bw::Registry::global().find("ParticleSystem");
    const char* base = std::getenv("BULWARK_BENCH_DIR");
    std::filesystem::path dir =
        std::filesystem::path(base && *base ? base : ".") / ("bw-autoplay-bench-" + std::to_string(getpid()));
    std::string which = state.range(0) == 0 ? "all" : std::to_string(state.range(0));
    std::vector<Play> plays;
    for (auto _ : state) {
        plays.clear();
        for (int i = 0; i < kPlays; ++i)
            plays.push_back(playOnce(dir, which, particles));
    }
    std::filesystem::remove_all(dir);
    std::sort(plays.begin(), plays.end(), [](const Play& a, const Play& b) { return a.cpu < b.cpu; });
    const Play& p = plays[plays.size() / 2];
    const FrameCost& h = p.heaviest;
    state.SetLabel(p.rc != 0 ? "not every level was completed (see the lines above)"
                             : "median of " + std::to_string(kPlays) + " plays; heaviest frame in " + h.scene);
    state.counters["cpu_s"] = p.cpu;
    state.counters["wall_s"] = p.wall;
    state.counters["game_s"] = p.game;
    state.counters["x_real_time"] = p.cpu > 0 ? p.game / p.cpu : 0; // on processor time
    state.counters["frames_over_2ms"] = p.over2ms;
    state.counters["max_frame_ms"] = h.cpu * 1e3;
    state.counters["max_frame_wall_ms"] = h.wall * 1e3; // the same frame on the wall clock
    state.counters["max_frame_physics3d_ms"] = h.physics3d * 1e3;
    state.counters["max_frame_physics2d_ms"] = h.physics2d * 1e3;
    state.counters["max_frame_particles_ms"] = h.particles * 1e3;
    state.counters["max_frame_other_logic_ms"] =
        std::max(0.0, h.cpu - h.physics3d - h.physics2d - h.particles) * 1e3;
    state.counters["max_particles_ms"] = p.maxParticles * 1e3; // the heaviest frame for particles alone
    state.counters["max_wall_frame_ms"] = p.maxWall * 1e3;     // the longest frame on the wall clock
    state.counters["max_disk_write_ms"] = p.maxDisk * 1e3;     // the longest save of progress in a frame
}
BENCHMARK(WholeGameByTheBot)->Arg(0)->Arg(6)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
