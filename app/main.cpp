#include "app/app.h"
#include "app/autoplay.h"
#include "app/log.h"
#include "app/options.h"
#include "app/registration.h"
#include "app/windowed.h"
#include "content/content.h"
#include "engine/engine.h"
#include "scene/scene_manager.h"
#include "scene/world.h"

#include <chrono>
#include <cstdio>
#include <thread>

#ifndef BULWARK_VERSION
#define BULWARK_VERSION "0.1.0"
#endif

using namespace bw;

namespace {

int checkContent(const Options& o) {
    EngineOptions eo;
    eo.contentDir = o.content;
    Log::setEnabled(false); // only the checker's own report goes to the terminal
    Engine engine(eo);
    std::vector<ContentProblem> problems = engine.content().check(engine.world());
    for (auto& p : problems)
        std::printf("%s\n", p.line().c_str());
    std::printf("%zu scenes, %zu templates checked: %zu problem%s\n", engine.content().sceneNames().size(),
                engine.content().templateNames().size(), problems.size(), problems.size() == 1 ? "" : "s");
    return problems.empty() ? 0 : 1;
}

int runHeadless(const Options& o) {
    Engine engine(engineOptions(o, true));
    if (!openTrace(o)) return 2;
    int rc = 0;
    if (!o.scenario.empty()) {
        rc = runScript(engine, o, nullptr, offscreenScreenshots());
    } else if (o.autoplaySet) {
        rc = runAutoplay(engine, o.autoplay, [&engine] { engine.frame(1.0 / 60.0); });
    } else {
        if (!openStartScene(engine, o)) return 2;
        // Without a script the headless game runs in real time until something quits it.
        auto next = std::chrono::steady_clock::now();
        while (!engine.app().quitRequested()) {
            engine.frame(1.0 / 60.0);
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
    }
    // A run that could not save the player's progress did not do what it was asked.
    if (!engine.saveBeforeExit() && rc == 0) rc = 1;
    Log::openTraceFile("");
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    // Log lines must reach a pipe or file as they are written: a headless run that is killed
    // would otherwise lose its last lines with the buffer.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "bulwark: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (o.help) {
        std::printf("%s", usageText());
        return 0;
    }
    if (o.version) {
        std::printf("bulwark %s\n", BULWARK_VERSION);
        return 0;
    }
    registerAllTypes();
    if (o.checkContent) return checkContent(o);
    if (!o.screenshot.empty()) return runScreenshot(o);
    if (!o.headless) {
        int rc = runWindowed(o);
        if (rc != kNoWindow) return rc;
    }
    return runHeadless(o);
}
