// Checking content: one scene file of 1, 4 and 16 MB, read, built, resolved and unloaded by the
// content checker. Time per MB should stay flat as the file grows; "bytes_per_second" shows it.
// And what it costs the engine's start to read and plan the game's content ahead.
#include "app/registration.h"
#include "content/content.h"
#include "engine/engine.h"
#include "scene/world.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace bw;
namespace fs = std::filesystem;

namespace {

// A content folder with one scene of about `megabytes`: many roots, each with a mesh, a child, and
// a manager whose reference names the previous root's child (resolved by absolute path).
fs::path makeContent(int megabytes) {
    fs::path dir = fs::temp_directory_path() /
                   ("bw-content-bench-" + std::to_string(getpid()) + "-" + std::to_string(megabytes));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    std::ofstream out(dir / "scenes" / "Big.json");
    out << "{\"objects\": [";
    size_t written = 0;
    for (int i = 0; written < size_t(megabytes) << 20; ++i) {
        std::string o =
            std::string(i ? "," : "") + "{\"name\": \"Obj" + std::to_string(i) +
            "\", \"position\": [1, 0, 2], \"components\": [{\"type\": \"MeshRenderer\", \"mesh\": "
            "\"Box\"}, {\"type\": \"GameManager\", \"pnPause\": \"/Obj" +
            std::to_string(i > 0 ? i - 1 : 0) +
            "/Kid\"}], \"children\": [{\"name\": \"Kid\", \"components\": [{\"type\": "
            "\"RectTransform\", \"size\": [10, 20]}]}]}";
        out << o;
        written += o.size();
    }
    out << "]}";
    return dir;
}

void BM_CheckScene(benchmark::State& state) {
    registerAllTypes();
    int megabytes = int(state.range(0));
    fs::path dir = makeContent(megabytes);
    EngineOptions o;
    o.contentDir = dir.string();
    for (auto _ : state) {
        // A new engine each time: the content keeps what it parsed, and the check must read the file.
        Engine engine(o);
        auto problems = engine.content().check(engine.world());
        if (!problems.empty()) state.SkipWithError(problems.front().line().c_str());
        benchmark::DoNotOptimize(problems.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) *
                            int64_t(fs::file_size(dir / "scenes" / "Big.json")));
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_CheckScene)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Starting the engine on the game's own content, without and with reading and planning every scene
// and template ahead (what the game does so that no frame pays for a first read).
void BM_StartEngine(benchmark::State& state) {
    registerAllTypes();
    EngineOptions o;
    o.prepareAhead = state.range(0) != 0;
    for (auto _ : state) {
        Engine engine(o);
        benchmark::DoNotOptimize(&engine);
    }
    state.SetLabel(o.prepareAhead ? "prepared ahead" : "nothing read yet");
}
BENCHMARK(BM_StartEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
