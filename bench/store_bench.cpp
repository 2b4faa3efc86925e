#include "store/store.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The record's keys as a save writes them.
const std::array<std::string, 14> keys = {
    "level",        "levelUnlock", "score",  "rateUs",   "control",  "swordSelected", "sword1Unlock",
    "sword2Unlock", "Once",        "Splash", "pattern1", "pattern2", "pattern3",      "pattern4"};

// A store on the real disk: a store in memory, or on tmpfs, would leave the fsync out. The temp
// folder is tmpfs on many systems, so the store goes under $BULWARK_BENCH_DIR, or else the folder
// the benchmark runs in.
struct DiskStore {
    explicit DiskStore(benchmark::State& state) {
        const char* env = std::getenv("BULWARK_BENCH_DIR");
        fs::path base = env && *env ? fs::path(env) : fs::current_path();
        std::string pattern = (base / "bw-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            state.SkipWithError(("cannot make a folder under " + base.string()).c_str());
            return;
        }
        dir = pattern;
        store = bw::Store::open(dir.string());
    }
    ~DiskStore() {
        store.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    fs::path dir;
    std::unique_ptr<bw::Store> store;
};

// One save as a setter does it: fourteen sets, one of them a new value, then a synchronous flush.
void saveRecord(bw::Store& s, int changed, int value) {
    for (int k = 0; k < 10; ++k)
        s.setInt(keys[k], k == changed ? value : 1);
    for (int k = 10; k < 14; ++k)
        s.setString(keys[k], "mat");
    s.flush();
}

void BM_StoreSave(benchmark::State& state) {
    DiskStore d(state);
    if (!d.store) return;
    int value = 0;
    for (auto _ : state)
        saveRecord(*d.store, 0, ++value);
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kNanosecond);

// The first save on a fresh store, or any save where every value moved: fourteen rows committed.
void BM_StoreSaveAllChanged(benchmark::State& state) {
    DiskStore d(state);
    if (!d.store) return;
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (int k = 0; k < 10; ++k)
            d.store->setInt(keys[k], value);
        for (int k = 10; k < 14; ++k)
            d.store->setString(keys[k], std::to_string(value));
        d.store->flush();
    }
}
BENCHMARK(BM_StoreSaveAllChanged)->Unit(benchmark::kNanosecond);

// The floor: the same fourteen writes into a flat array, nothing persisted.
void BM_StoreSaveBaseline(benchmark::State& state) {
    std::array<int, 14> record{};
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (int k = 0; k < 14; ++k)
            record[size_t(k)] = k == 0 ? value : 1;
        benchmark::DoNotOptimize(record.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreSaveBaseline)->Unit(benchmark::kNanosecond);

} // namespace
