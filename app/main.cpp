#include "app/app.h"
#include "app/log.h"
#include "app/options.h"
#include "app/registration.h"
#include "app/windowed.h"
#include "content/content.h"
#include "engine/engine.h"
#include "scene/world.h"

#include <cstdio>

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
    return o.headless ? runGame(o, {}) : runWindowed(o);
}
