// Driving: a whole headless frame of a hauling level while its cart drives.
#include "app/registration.h"
#include "engine/engine.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "vehicle/drive_controls.h"

#include <benchmark/benchmark.h>

using namespace bw;

namespace {

// A headless frame of level 4 while the bull cart drives round in a circle over the dig area:
// logic, the vehicle and the physics world (no drawing).
void BM_DrivingFrameLevel4(benchmark::State& state) {
    registerAllTypes();
    Engine engine;
    engine.store().setInt("level", 4);
    engine.scenes().loadNow("GamePlay");
    for (int i = 0; i < 280; ++i)
        engine.frame(1.0 / 60); // past the cover and the briefing
    auto* controls = engine.world().findObjectOfType<DriveControls>();
    if (!controls) return state.SkipWithError("no drive controls in level 4");
    controls->AccelerateDown();
    controls->RightDown();
    for (auto _ : state)
        engine.frame(1.0 / 60);
    state.counters["objects"] = double(engine.world().objectCount());
}
BENCHMARK(BM_DrivingFrameLevel4)->Unit(benchmark::kMicrosecond);

} // namespace
