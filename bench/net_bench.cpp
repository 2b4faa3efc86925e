// Outside input on the main loop: polling the network with nothing to do, reading a feed at its
// byte cap, checking and decoding a promotion picture, and the longest frame while a picture
// downloads slowly from a local server.
#include "app/registration.h"
#include "engine/engine.h"
#include "image/image.h"
#include "monetisation/promo_feed.h"
#include "net/net.h"
#include "scene_loading/scene_manager.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <random>
#include <thread>

using namespace bw;

namespace {

void BM_NetPollIdle(benchmark::State& state) {
    Net net("https://promo.example", NetLimits{});
    for (auto _ : state)
        net.poll();
}
BENCHMARK(BM_NetPollIdle);

// A feed just under the 256 KiB cap: about 1,700 games, the picked one near the end.
std::string bigFeed() {
    std::string s = "<games><count id=\"1700\"/>";
    for (int i = 1; s.size() < kFeedByteCap - 200; ++i)
        s += "<game id=\"" + std::to_string(i) + "\"><promoText>Game number " + std::to_string(i) +
             "</promoText><thumbURL>https://promo.example/img/" + std::to_string(i) +
             ".png</thumbURL><Link>market://details?id=com.example.game" + std::to_string(i) +
             "</Link></game>";
    return s + "</games>";
}

void BM_ReadFeed256KiB(benchmark::State& state) {
    const std::string feed = bigFeed();
    for (auto _ : state) {
        int count = 3;
        double pick = 1600;
        FeedOutcome r = readPromoFeed(feed, count, pick, "com.bulwark.wallbuilder");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(feed.size()));
}
BENCHMARK(BM_ReadFeed256KiB)->Unit(benchmark::kMicrosecond);

// A 512 x 512 picture with soft gradients and some noise, as a promotion image would have.
std::string png512() {
    std::vector<uint8_t> px(512 * 512 * 3);
    std::mt19937 rng(7);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            uint8_t* p = &px[size_t(y * 512 + x) * 3];
            p[0] = uint8_t(x / 2 + rng() % 8);
            p[1] = uint8_t(y / 2 + rng() % 8);
            p[2] = uint8_t((x + y) / 4);
        }
    return encodePng(px.data(), 512, 512, 3);
}

void BM_CheckAndDecode512(benchmark::State& state) {
    const std::string png = png512();
    const auto* data = reinterpret_cast<const uint8_t*>(png.data());
    for (auto _ : state) {
        DecodedImage img;
        bool ok = decodeImage(data, png.size(), img);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["png_bytes"] = double(png.size());
}
BENCHMARK(BM_CheckAndDecode512)->Unit(benchmark::kMillisecond);

// The game loop as the window runs it (no pacing by the network), on the gameplay scene, for the
// time a 2 MiB picture takes at 64 KiB/s; the same number of frames again with no download.
void BM_LongestFrameWhileDownloading(benchmark::State& state) {
    httplib::Server server;
    int port = server.bind_to_any_port("127.0.0.1");
    std::atomic<bool> stop{false};
    server.Get("/big.png", [&stop](const httplib::Request&, httplib::Response& r) {
        r.set_content_provider(
            kImageByteCap, "image/png", [&stop](size_t offset, size_t, httplib::DataSink& sink) {
                static const std::string chunk(4096, 'x');
                std::this_thread::sleep_for(std::chrono::microseconds(62500)); // 4 KiB / 62.5 ms = 64 KiB/s
                if (stop) return false;
                size_t n = std::min(chunk.size(), kImageByteCap - offset);
                return sink.write(chunk.data(), n);
            });
    });
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();

    std::string settings = "/tmp/bulwark-net-bench.json";
    std::ofstream(settings) << "{\"promotionServer\": \"http://127.0.0.1:" << port
                            << "\", \"downloadTimeoutSeconds\": 120}";
    registerAllTypes();
    EngineOptions o;
    o.settingsFile = settings;
    o.headless = false; // frames are paced by the loop below, as in the window
    for (auto _ : state) {
        Engine engine(o);
        engine.scenes().loadNow("GamePlay");
        auto frameLoop = [&](auto&& running) {
            std::vector<double> ms;
            auto next = std::chrono::steady_clock::now();
            while (running()) {
                auto t0 = std::chrono::steady_clock::now();
                engine.frame(1.0 / 60.0);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            return ms;
        };
        auto d =
            engine.service<Net>().get("http://127.0.0.1:" + std::to_string(port) + "/big.png", kImageByteCap);
        std::vector<double> during = frameLoop([&] { return !d->done(); });
        size_t frames = during.size();
        std::vector<double> idle = frameLoop([&, n = size_t(0)]() mutable { return n++ < frames; });
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        state.counters["bytes"] = double(d->bytes().size());
        state.counters["frames"] = double(frames);
        state.counters["max_ms_download"] = *std::max_element(during.begin(), during.end());
        state.counters["max_ms_idle"] = *std::max_element(idle.begin(), idle.end());
        state.counters["median_ms_download"] = median(during);
        state.counters["median_ms_idle"] = median(idle);
        if (d->failed()) state.SkipWithError(d->error().c_str());
    }
    stop = true;
    server.stop();
    serving.join();
    std::remove(settings.c_str());
}
BENCHMARK(BM_LongestFrameWhileDownloading)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
