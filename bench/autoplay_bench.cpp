// The game played by the autoplay bot headless, as `bulwark --headless --autoplay all` does (and
// levels 6, 9 and 10 alone): wall time, game time, and the heaviest frame with what it spent on 3D
// physics, 2D physics, particle systems and the rest of the logic, the scene it began in, and how
// many frames took more than 2 ms. Writing progress to disk (a synchronous transaction, in the
// frame that changes it) is the disk's time, not the game's: it is counted apart.
#include "app/autoplay.h"
#include "app/registration.h"
#include "content/registry.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "physics/physics2d.h"
#include "scene/scene_manager.h"
#include "scene/world.h"
#include "store/store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct FrameCost {
    double total = 0, physics3d = 0, physics2d = 0, particles = 0;
    double disk = 0;   ///< writing progress to disk, left out of `total`
    std::string scene; ///< the scene the frame began in
};

void WholeGameByTheBot(benchmark::State& state) {
    bw::registerAllTypes();
    const bw::TypeInfo* particles = bw::Registry::global().find("ParticleSystem");
    const char* base = std::getenv("BULWARK_BENCH_DIR");
    std::filesystem::path dir =
        std::filesystem::path(base && *base ? base : ".") / ("bw-autoplay-bench-" + std::to_string(getpid()));
    std::string which = state.range(0) == 0 ? "all" : std::to_string(state.range(0));
    FrameCost heaviest;
    double wall = 0, game = 0, maxParticles = 0, maxDisk = 0;
    int rc = 0, over2ms = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        bw::EngineOptions o;
        o.storeDir = dir.string();
        o.prepareAhead = true; // as the game starts
        bw::Engine engine(o);
        heaviest = {};
        over2ms = 0;
        maxParticles = 0;
        maxDisk = 0;
        auto start = Clock::now();
        double gameStart = engine.clock().time();
        rc = bw::runAutoplay(engine, which, [&] {
            engine.resetCosts();
            engine.world().meter(particles);
            std::string scene = engine.scenes().activeSceneName();
            double diskBefore = engine.store().writeSeconds();
            auto t = Clock::now();
            engine.frame(1.0 / 60.0);
            double disk = engine.store().writeSeconds() - diskBefore;
            FrameCost c{std::chrono::duration<double>(Clock::now() - t).count() - disk,
                        engine.services().secondsOf<bw::PhysicsWorld>(),
                        engine.services().secondsOf<bw::Physics2D>(), engine.world().meteredSeconds(), disk,
                        std::move(scene)};
            over2ms += c.total > 2e-3;
            maxParticles = std::max(maxParticles, c.particles);
            maxDisk = std::max(maxDisk, c.disk);
            if (c.total > heaviest.total) heaviest = std::move(c);
        });
        wall = std::chrono::duration<double>(Clock::now() - start).count();
        game = engine.clock().time() - gameStart;
    }
    std::filesystem::remove_all(dir);
    state.SetLabel(rc != 0 ? "not every level was completed (see the lines above)"
                           : "heaviest frame in " + heaviest.scene);
    state.counters["wall_s"] = wall;
    state.counters["game_s"] = game;
    state.counters["x_real_time"] = wall > 0 ? game / wall : 0;
    state.counters["frames_over_2ms"] = over2ms;
    state.counters["max_frame_ms"] = heaviest.total * 1e3;
    state.counters["max_frame_physics3d_ms"] = heaviest.physics3d * 1e3;
    state.counters["max_frame_physics2d_ms"] = heaviest.physics2d * 1e3;
    state.counters["max_frame_particles_ms"] = heaviest.particles * 1e3;
    state.counters["max_frame_other_logic_ms"] =
        (heaviest.total - heaviest.physics3d - heaviest.physics2d - heaviest.particles) * 1e3;
    state.counters["max_particles_ms"] = maxParticles * 1e3; // the heaviest frame for particles alone
    state.counters["max_disk_write_ms"] = maxDisk * 1e3;     // the longest save of progress in a frame
}
BENCHMARK(WholeGameByTheBot)->Arg(0)->Arg(6)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
