#pragma once
// The whole game pointed at a test's promotion server, and a look at the lines it logged.
#include "app/log.h"
#include "engine/engine.h"
#include "store/store.h"
#include "support.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace bwtest {

/// Lines of the trace that start with `prefix`; `last` gets the last of them.
inline int linesStartingWith(const std::string& prefix, std::string* last = nullptr) {
    int n = 0;
    for (const bw::TraceLine& l : bw::Log::trace())
        if (l.text.rfind(prefix, 0) == 0) {
            ++n;
            if (last) *last = l.text;
        }
    return n;
}

/// An engine with the game's content and a settings file naming the server and a short low-speed
/// limit. The whole-transfer limit is long: on a busy machine a fast server must still be able to
/// send a body past the cap before it runs out, so each case ends the way it is meant to.
struct GameWithServer {
    explicit GameWithServer(const std::string& server) {
        std::ofstream(dir.path() / "settings.json") << nlohmann::json{
            {"promotionServer", server},
            {"downloadTimeoutSeconds", 60},
            {"downloadLowSpeedSeconds", 1},
            {"downloadLowSpeedBytes", 64}}.dump();
        bw::EngineOptions o = testOptions();
        o.settingsFile = (dir.path() / "settings.json").string();
        engine = std::make_unique<bw::Engine>(o);
        // A store whose first-start questions were answered: the adverts do not wait for them.
        engine->store().setInt("Splash", 1);
    }
    /// Headless frames as a scripted run makes them: a download in flight gives each its 1/60 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            auto began = std::chrono::steady_clock::now();
            engine->frame(1.0 / 60.0);
            engine->waitOnServices(
                1.0 / 60.0 - std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        }
    }
    TempDir dir;
    std::unique_ptr<bw::Engine> engine;
};

} // namespace bwtest
