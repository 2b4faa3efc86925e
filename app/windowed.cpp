#include "app/windowed.h"

#include "app/app.h"
#include "app/autoplay.h"
#include "app/log.h"
#include "app/scenario.h"
#include "audio/audio.h"
#include "audio/device_audio.h"
#include "content/content.h"
#include "engine/engine.h"
#include "render/renderer.h"
#include "scene/scene_manager.h"
#include "ui/ui.h"
#include "window/offscreen_context.h"
#include "window/window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace bw {
namespace {

constexpr double kScriptFrame = 1.0 / 60.0;
constexpr int kOffscreenWidth = 1280, kOffscreenHeight = 720;

Renderer::Options presenting(bool present) {
    Renderer::Options o;
    o.present = present;
    return o;
}

void setScreen(glm::ivec2 size) {
    Screen::setSize(size.x, size.y);
}

/// The services a windowed run adds to the engine. Scripted runs and screenshots stay silent.
void attachDevices(Engine& engine, Window& window, bool sound) {
    engine.app().setOpener([](const std::string& url) { spawnOpener("xdg-open", url); });
    // Sound goes to the audio device when there is one; without, the recording base class stays.
    if (sound)
        if (std::unique_ptr<Audio> device = openDeviceAudio()) engine.setAudio(std::move(device));
    // Sound holds while the window is in the background, apart from any pause the game made itself.
    window.onFocusChanged = [&engine](bool focused) { engine.audio().setFocusPaused(!focused); };
}

/// One fixed frame of a scripted run, drawn and shown when there is a window.
void scriptedFrame(Engine& engine, Window* window) {
    // Scripted runs take no input from the desk, so they repeat exactly.
    if (window) {
        window->pollEvents(nullptr);
        setScreen(window->drawableSize());
    }
    const auto began = std::chrono::steady_clock::now();
    engine.frame(kScriptFrame);
    if (window) window->swap();
    // While a download is in flight the frame lasts its 1/60 s of real time, so that game time
    // does not run ahead of the network.
    engine.waitOnServices(kScriptFrame -
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

} // namespace

bool openTrace(const Options& o) {
    if (o.trace.empty() || Log::openTraceFile(o.trace)) return true;
    std::fprintf(stderr, "bulwark: cannot write the trace file %s\n", o.trace.c_str());
    return false;
}

std::string startScene(const Options& o) {
    return o.scene.empty() ? "Splash" : o.scene;
}

bool openStartScene(Engine& engine, const Options& o) {
    if (!o.scenario.empty() && o.scene.empty()) return true;
    std::string name = startScene(o);
    if (engine.content().hasScene(name)) {
        // A scene whose build had problems runs with what loaded; the problems are in the log.
        engine.scenes().loadNow(name);
        return true;
    }
    std::string known;
    for (const std::string& s : engine.content().sceneNames())
        known += (known.empty() ? "" : ", ") + s;
    std::fprintf(stderr, "bulwark: there is no scene \"%s\" (the scenes are %s)\n", name.c_str(),
                 known.c_str());
    return false;
}

int runScript(Engine& engine, const Options& o, Window* window,
              std::function<bool(const std::string& file)> screenshot) {
    if (!openStartScene(engine, o)) return 2;
    ScenarioRunner runner(engine, o.scenario);
    runner.runFrame = [&engine, window] { scriptedFrame(engine, window); };
    runner.screenshot = std::move(screenshot);
    return runner.run();
}

int runGame(const Options& o, RunDevices d) {
    if (d.window) setScreen(d.window->drawableSize());
    // Made after the devices it is given, so it goes before them.
    Engine engine(engineOptions(o, d.window == nullptr && d.renderer == nullptr));
    if (d.renderer) engine.setRenderer(d.renderer);
    if (d.window) attachDevices(engine, *d.window, d.sound);
    if (!openTrace(o)) return 2;
    struct CloseTrace {
        ~CloseTrace() { Log::openTraceFile(""); }
    } closeTrace;

    int rc = 0;
    if (!o.scenario.empty()) {
        if (!d.screenshot && d.renderer)
            d.screenshot = [r = d.renderer](const std::string& file) { return r->writePng(file); };
        if (!d.screenshot) d.screenshot = offscreenScreenshots();
        rc = runScript(engine, o, d.window, std::move(d.screenshot));
    } else if (o.autoplaySet) {
        // The bot plays in fixed frames like a script, through the same inputs a child has.
        rc = runAutoplay(engine, o.autoplay, [&engine, &d] { scriptedFrame(engine, d.window); });
    } else if (!o.screenshot.empty()) {
        if (!openStartScene(engine, o)) return 2;
        const long frames = std::max(1L, std::lround(o.after / kScriptFrame));
        for (long i = 0; i < frames; ++i)
            scriptedFrame(engine, d.window);
    } else {
        // Nothing reads the kept lines in real-time play; the --trace file still gets every one.
        Log::setKeepTrace(false);
        struct KeepTraceAgain {
            ~KeepTraceAgain() { Log::setKeepTrace(true); }
        } keepTraceAgain;
        if (!openStartScene(engine, o)) return 2;
        using Steady = std::chrono::steady_clock;
        auto last = Steady::now(), next = last;
        while (!engine.app().quitRequested()) {
            const auto began = Steady::now();
            double dt = kScriptFrame;
            if (d.window) {
                if (!d.window->pollEvents(&engine.input())) break;
                d.window->allowScreenSaver(engine.app().sleepTimeout() != App::kNeverSleep);
                setScreen(d.window->drawableSize());
                dt = std::chrono::duration<double>(began - last).count();
                last = began;
            }
            engine.frame(dt);
            if (d.window) d.window->swap();
            // Headless frames are 1/60 s of game time each, kept in step with real time; a window
            // without vsync (or that nobody can see) is paced instead of spinning.
            if (!d.window) {
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            } else if (!d.window->vsync() || !d.window->visible()) {
                std::this_thread::sleep_until(began + std::chrono::microseconds(16667));
            }
        }
    }
    if (!o.screenshot.empty() && d.renderer && !d.renderer->writePng(o.screenshot)) {
        std::fprintf(stderr, "bulwark: cannot write the screenshot %s\n", o.screenshot.c_str());
        rc = 1;
    }
    // A run that could not save the player's progress did not do what it was asked.
    if (!engine.saveBeforeExit() && rc == 0) rc = 1;
    return rc;
}

int runWindowed(const Options& o) {
    std::string why;
    std::unique_ptr<Window> window = Window::open({}, why);
    if (!window) {
        std::printf("bulwark: %s; running headless\n", why.c_str());
        std::fflush(stdout); // a headless run may be stopped by a signal; the reason must be out by then
        return kNoWindow;
    }
    std::unique_ptr<Renderer> renderer = Renderer::create(presenting(true), why);
    if (!renderer) {
        std::printf("bulwark: the renderer cannot start (%s); running headless\n", why.c_str());
        std::fflush(stdout);
        return kNoWindow;
    }
    return runGame(o, {window.get(), renderer.get(), o.scenario.empty(), {}});
}

int runScreenshot(const Options& o) {
    std::string why;
    std::unique_ptr<Window> window;
    std::unique_ptr<OffscreenContext> offscreen;
    if (!o.headless) window = Window::open({1280, 720, "Bulwark", false, false}, why);
    if (!window) {
        std::string offscreenWhy;
        offscreen = OffscreenContext::create(offscreenWhy);
        if (!offscreen) {
            std::fprintf(stderr, "bulwark: cannot render a screenshot: %s%s%s\n",
                         why.empty() ? "" : why.c_str(),
                         why.empty() ? "" : "; offscreen: ", offscreenWhy.c_str());
            return 1;
        }
        setScreen({kOffscreenWidth, kOffscreenHeight});
    }
    std::unique_ptr<Renderer> renderer = Renderer::create(presenting(window != nullptr), why);
    if (!renderer) {
        std::fprintf(stderr, "bulwark: the renderer cannot start (%s)\n", why.c_str());
        return 1;
    }
    return runGame(o, {window.get(), renderer.get(), false, {}});
}

std::function<bool(const std::string&)> offscreenScreenshots() {
    struct State {
        std::unique_ptr<OffscreenContext> context;
        std::unique_ptr<Renderer> renderer; // after the context, so it goes first
        bool tried = false;
    };
    auto state = std::make_shared<State>();
    return [state](const std::string& file) {
        if (!state->tried) {
            state->tried = true;
            std::string why;
            state->context = OffscreenContext::create(why);
            if (state->context) state->renderer = Renderer::create({}, why);
            if (!state->renderer) Log::write("Screenshots cannot be drawn here: " + why);
        }
        if (!state->renderer) return false;
        // The running engine's world as the last frame left it.
        state->renderer->bind(Engine::current().frameSources());
        state->renderer->render();
        return state->renderer->writePng(file);
    };
}

} // namespace bw
