// The game in a browser page. The page (web/pre.js) has loaded the content and the stored progress
// from IndexedDB before main runs; it passes `--autoplay` from the address and the store folder as
// arguments. The loop gives the thread back to the browser once per animation frame, so the tab
// draws, takes input and stops the game while it is hidden (no animation frames come then).
#include "app/app.h"
#include "app/autoplay.h"
#include "app/input_driver.h"
#include "app/log.h"
#include "app/options.h"
#include "app/registration.h"
#include "audio/audio.h"
#include "audio_device/device_audio.h"
#include "engine/engine.h"
#include "app/input_driver.h"
#include "physics/physics.h"
#include "render/renderer.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/ui.h"
#include "window/window.h"

#include <chrono>
#include <cstdio>
#include <emscripten.h>
#include <emscripten/html5.h>

using namespace bw;

extern "C" void bw_include_sdl_audio_helpers(); // web/library.js

namespace {

// Waits for the browser's next animation frame; the page draws what the frame left on the canvas.
EM_ASYNC_JS(void, nextAnimationFrame, (), { await new Promise((resolve) => requestAnimationFrame(() => resolve())); });

EM_JS(void, openInNewTab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

// Copies the progress store to IndexedDB when the frame saved (web/pre.js).
EM_JS(void, afterFrame, (), {
    if (Module.bulwarkAfterFrame) Module.bulwarkAfterFrame();
});

EM_JS(void, firstFrameDrawn, (), {
    if (Module.bulwarkFirstFrame) Module.bulwarkFirstFrame();
});

constexpr double kFixedFrame = 1.0 / 60.0;
// The bot runs fixed frames until this much of an animation frame is used, then lets it draw.
constexpr double kBotSecondsPerAnimationFrame = 0.014;

using Steady = std::chrono::steady_clock;

// The engine main() runs, for the page's calls into the game (nullptr before and after it).
Engine* g_pageEngine = nullptr;

double secondsSince(Steady::time_point t) {
    return std::chrono::duration<double>(Steady::now() - t).count();
}

glm::ivec2 canvasCssSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size("#canvas", &w, &h);
    return {std::max(1, int(w)), std::max(1, int(h))};
}

void attachDevices(Engine& engine, Window& window) {
    engine.app().setOpener([](const std::string& url) { openInNewTab(url.c_str()); });
    // Browsers start sound only after a touch or a key; the page resumes it then.
    bw_include_sdl_audio_helpers();
    if (std::unique_ptr<Audio> device = openDeviceAudio(engine.content())) engine.setAudio(std::move(device));
    window.onFocusChanged = [&engine](bool focused) { engine.audio().setFocusPaused(!focused); };
    window.physics = engine.findService<PhysicsWorld>();
}

int playInteractive(Engine& engine, Window& window, const Options& o) {
    engine.scenes().loadNow(o.scene.empty() ? "Splash" : o.scene);
    auto last = Steady::now();
    bool first = true;
    while (!engine.app().quitRequested()) {
        if (!window.pollEvents(&engine.input())) break;
        engine.screen().setSize(window.drawableSize().x, window.drawableSize().y);
        double dt = secondsSince(last);
        last = Steady::now();
        // Back from a hidden tab: the game was stopped meanwhile and goes on where it was.
        if (first || dt > 0.5) dt = kFixedFrame;
        engine.frame(dt);
        afterFrame();
        if (first) firstFrameDrawn();
        first = false;
        nextAnimationFrame();
    }
    return 0;
}

int playAutoplay(Engine& engine, Window& window, Renderer& renderer, const std::string& which) {
    // Frames are drawn only when the page can show them: one per animation frame.
    auto slice = Steady::now();
    bool first = true;
    auto frame = [&] {
        window.pollEvents(nullptr);
        engine.screen().setSize(window.drawableSize().x, window.drawableSize().y);
        engine.frame(kFixedFrame);
        afterFrame();
        if (secondsSince(slice) < kBotSecondsPerAnimationFrame && !first) return;
        renderer.bind(engine.frameSources());
        renderer.render();
        if (first) firstFrameDrawn();
        first = false;
        nextAnimationFrame();
        slice = Steady::now();
    };
    return runAutoplay(engine, which, frame);
}

} // namespace

/// For the browser tests, which put real fingers on the page: where the UI object at a scene path is
/// (its centre in CSS pixels from the canvas's top left), whether it is shown, and its local x.
/// JSON; "null" when there is no such object. It reads the game and changes nothing.
/// The page writes the path here (a fixed buffer: calls through ccall would wait for the game's loop).
extern "C" EMSCRIPTEN_KEEPALIVE char* bw_describe_path_buffer() {
    static char path[512];
    return path;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* bw_describe_object(const char* path) {
    static std::string out;
    out = "null";
    if (!g_pageEngine) return out.c_str();
    GameObject* o = g_pageEngine->world().findByPath(path);
    if (!o) return out.c_str();
    const glm::ivec2 css = canvasCssSize();
    const Screen& screen = g_pageEngine->screen();
    const glm::vec2 size{float(screen.width()), float(screen.height())};
    char text[160];
    if (std::optional<glm::vec2> at = InputDriver::centreOf(*o))
        std::snprintf(text, sizeof text, R"({"active":%s,"x":%.1f,"y":%.1f,"localX":%.2f})",
                      o->activeInHierarchy() ? "true" : "false", at->x / size.x * float(css.x),
                      (size.y - at->y) / size.y * float(css.y), o->transform().localPosition().x);
    else
        std::snprintf(text, sizeof text, R"({"active":%s,"localX":%.2f})", o->activeInHierarchy() ? "true" : "false",
                      o->transform().localPosition().x);
    out = text;
    return out.c_str();
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "bulwark: %s\n", error.c_str());
        return 2;
    }
    registerAllTypes();
    const glm::ivec2 css = canvasCssSize();
    std::unique_ptr<Window> window = Window::open({css.x, css.y, "Bulwark", false, false}, error);
    if (!window) {
        std::printf("bulwark: %s\n", error.c_str());
        return 1;
    }
    Renderer::Options shown;
    shown.present = true;
    std::unique_ptr<Renderer> renderer = Renderer::create(shown, error);
    if (!renderer) {
        std::printf("bulwark: the renderer cannot start (%s)\n", error.c_str());
        return 1;
    }
    Engine engine(engineOptions(o, false));
    engine.screen().setSize(window->drawableSize().x, window->drawableSize().y);
    g_pageEngine = &engine;
    std::printf("stored levelUnlock %d\n", engine.store().getInt("levelUnlock", 1));
    attachDevices(engine, *window);
    int rc = 0;
    if (o.autoplaySet) {
        rc = playAutoplay(engine, *window, *renderer, o.autoplay);
        std::printf("autoplay finished with status %d\n", rc);
    } else {
        engine.setRenderer(renderer.get());
        rc = playInteractive(engine, *window, o);
    }
    if (!engine.saveBeforeExit()) rc = 1;
    afterFrame();
    g_pageEngine = nullptr;
    return rc;
}
