#include "app/windowed.h"

#include "app/app.h"
#include "app/autoplay.h"
#include "app/frame_stats.h"
#include "app/log.h"
#include "app/scenario.h"
#include "app/startup.h"
#include "audio/audio.h"
#include "audio_device/device_audio.h"
#include "content/content.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "render/renderer.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"
#include "window/offscreen_context.h"
#include "window/window.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

namespace bw {
namespace {

constexpr double kScriptFrame = 1.0 / 60.0;
constexpr int kOffscreenWidth = 1280, kOffscreenHeight = 720;

void setScreen(Engine& engine, glm::ivec2 size) {
    engine.screen().setSize(size.x, size.y);
}

Renderer::Options presenting(bool present) {
    Renderer::Options o;
    o.present = present;
    return o;
}

/// The services a windowed run adds to the engine. Scripted runs and screenshots stay silent.
void attachDevices(Engine& engine, Window& window, bool sound) {
    engine.app().setOpener([](const std::string& url) { spawnOpener("xdg-open", url); });
    // The first frame is shown before the rest of the start-up: finding the audio device can take
    // a tenth of a second, and planning every scene and template ahead a few hundredths.
    window.afterNextSwap([&engine] { engine.content().planAll(); });
    // Sound goes to the audio device when there is one; without, the recording base class stays.
    // What the first frame started to loop goes on through the device.
    if (sound)
        window.afterNextSwap([&engine] {
            if (std::unique_ptr<Audio> device = openDeviceAudio(engine.content())) engine.setAudio(std::move(device));
        });
    // Sound holds while the window is in the background, apart from any pause the game made itself.
    window.onFocusChanged = [&engine](bool focused) { engine.audio().setFocusPaused(!focused); };
    window.physics = engine.findService<PhysicsWorld>();
}

// The signal that asked the run to end (SIGTERM, SIGINT), or 0.
volatile std::sig_atomic_t g_stopSignal = 0;

/// Thrown out of a scripted frame once the run has been asked to end: the script or the bot stops
/// where it is, and the run saves and ends as it would after its last line.
struct RunStopped {
    std::string why;
};

/// SIGTERM and SIGINT end a run through its own ending, so the progress is saved first. Each
/// works once: a second one ends the process at once, should saving hang.
class StopSignals {
public:
    StopSignals() {
        g_stopSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = [](int sig) { g_stopSignal = sig; };
        sa.sa_flags = SA_RESETHAND | SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGTERM, &sa, &oldTerm_);
        sigaction(SIGINT, &sa, &oldInt_);
    }
    ~StopSignals() {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static std::string received() {
        int sig = g_stopSignal;
        return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "";
    }

private:
    struct sigaction oldTerm_ {
    }, oldInt_{};
};

/// Keeps real-time frames to the display: where swaps wait for its refresh (vsync) they set the
/// pace; else, or while the window cannot be seen, frames are slept to 60 a second. Swaps that claim
/// to wait but come back at once (a virtual display) are found out in the first second.
class FramePacer {
public:
    explicit FramePacer(bool vsync) : vsync_(vsync) {}
    /// After each shown frame: sleeps until the next one is due, unless the display paces them.
    void shown(bool visible) {
        const auto now = Steady::now();
        if (vsync_ && visible) {
            if (probed_ < kProbeFrames) {
                fast_ += now - last_ < std::chrono::milliseconds(11);
                if (++probed_ == kProbeFrames && fast_ * 3 > kProbeFrames * 2) {
                    vsync_ = false;
                    Log::write("The display does not pace the frames; they are paced to 60 a second");
                }
            }
            last_ = next_ = now;
            return;
        }
        next_ += kFrame;
        // A frame that ran long starts the count again rather than rushing the next ones.
        if (next_ < now - kFrame) next_ = now;
        std::this_thread::sleep_until(next_);
        last_ = Steady::now();
    }

private:
    using Steady = std::chrono::steady_clock;
    static constexpr auto kFrame = std::chrono::microseconds(16667);
    static constexpr int kProbeFrames = 60;
    bool vsync_;
    int probed_ = 0, fast_ = 0;
    Steady::time_point last_ = Steady::now(), next_ = last_;
};

/// Runs one frame of `seconds` and shows it in `window` if there is one, noting what it cost in
/// `stats` if they are kept.
void shownFrame(Engine& engine, Window* window, FrameStats* stats, double seconds) {
    if (stats) stats->begin(engine);
    engine.frame(seconds);
    if (stats) stats->drawn(engine);
    if (window) window->swap();
    if (stats) stats->shown(engine);
}

/// One fixed frame of a scripted run, drawn and shown when there is a window. A closed window or a
/// stop signal ends the run here.
void scriptedFrame(Engine& engine, Window* window, FrameStats* stats) {
    if (std::string sig = StopSignals::received(); !sig.empty()) throw RunStopped{sig};
    // Scripted runs take no input from the desk, so they repeat exactly.
    if (window) {
        if (!window->pollEvents(nullptr)) throw RunStopped{"the window was closed"};
        setScreen(engine, window->drawableSize());
    }
    const auto began = std::chrono::steady_clock::now();
    shownFrame(engine, window, stats, kScriptFrame);
    // While a download is in flight the frame lasts its 1/60 s of real time, so that game time
    // does not run ahead of the network.
    engine.waitOnServices(kScriptFrame -
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

/// The game in real time until it quits, its window closes or a stop signal comes.
int playRealTime(Engine& engine, const Options& o, const RunDevices& d, FrameStats* stats) {
    // Nothing reads the kept lines in real-time play; the --trace file still gets every one.
    Log::setKeepTrace(false);
    struct KeepTraceAgain {
        ~KeepTraceAgain() { Log::setKeepTrace(true); }
    } keepTraceAgain;
    if (!openStartScene(engine, o)) return 2;
    using Steady = std::chrono::steady_clock;
    auto last = Steady::now();
    // Headless frames are 1/60 s of game time each, kept in step with real time.
    FramePacer pacer(d.window && d.window->vsync());
    while (!engine.app().quitRequested() && StopSignals::received().empty()) {
        const auto began = Steady::now();
        double dt = kScriptFrame;
        if (d.window) {
            if (!d.window->pollEvents(&engine.input())) break;
            d.window->allowScreenSaver(engine.app().sleepTimeout() != App::kNeverSleep);
            setScreen(engine, d.window->drawableSize());
            dt = std::chrono::duration<double>(began - last).count();
            last = began;
        }
        shownFrame(engine, d.window, stats, dt);
        pacer.shown(!d.window || d.window->visible());
    }
    if (std::string sig = StopSignals::received(); !sig.empty())
        std::fprintf(stderr, "bulwark: %s: the game ends\n", sig.c_str());
    return 0;
}

/// The engine of a run with these devices.
EngineOptions runEngineOptions(const Options& o, bool window, bool renderer) {
    EngineOptions options = engineOptions(o, !window && !renderer);
    options.planLater = window; // after the first frame (attachDevices)
    return options;
}

/// The run itself, with the engine (`made` for these devices, else made here): scripted, the bot, a
/// screenshot, or real time.
int runWithEngine(const Options& o, RunDevices d, std::unique_ptr<Engine> made = nullptr) {
    FrameStats frameStats;
    if (!o.frameStats.empty() && !frameStats.open(o.frameStats, d.renderer)) {
        std::fprintf(stderr, "bulwark: cannot write the frame statistics file %s\n", o.frameStats.c_str());
        return 2;
    }
    FrameStats* stats = frameStats.isOpen() ? &frameStats : nullptr;
    // Made after the devices it is given, so it goes before them.
    std::unique_ptr<Engine> engineHeld =
        made ? std::move(made)
             : std::make_unique<Engine>(runEngineOptions(o, d.window != nullptr, d.renderer != nullptr));
    Engine& engine = *engineHeld;
    // Headless runs lay the UI out for the default screen; a window's frames for its size.
    if (d.window)
        setScreen(engine, d.window->drawableSize());
    else if (d.renderer)
        setScreen(engine, {kOffscreenWidth, kOffscreenHeight});
    if (d.renderer) engine.setRenderer(d.renderer);
    if (d.window) attachDevices(engine, *d.window, d.sound);
    struct DropStartUpWork { // what is left of it works on this engine, which goes with this run
        Window* window;
        ~DropStartUpWork() {
            if (window) window->dropAfterSwap();
        }
    } dropStartUpWork{d.window};

    int rc = 0;
    try {
        if (!o.scenario.empty()) {
            if (!d.screenshot && d.renderer)
                d.screenshot = [r = d.renderer](const std::string& file) { return r->writePng(file); };
            if (!d.screenshot) d.screenshot = offscreenScreenshots(engine);
            rc = runScript(engine, o, d.window, std::move(d.screenshot), stats);
        } else if (o.autoplaySet) {
            // The bot plays in fixed frames like a script, through the same inputs a child has.
            rc = runAutoplay(engine, o.autoplay,
                             [&engine, &d, stats] { scriptedFrame(engine, d.window, stats); });
        } else if (!o.screenshot.empty()) {
            if (!openStartScene(engine, o)) return 2;
            const long frames = std::max(1L, std::lround(o.after / kScriptFrame));
            for (long i = 0; i < frames; ++i)
                scriptedFrame(engine, d.window, stats);
        } else {
            rc = playRealTime(engine, o, d, stats);
            if (rc != 0) return rc;
        }
        if (!o.screenshot.empty() && d.renderer && !d.renderer->writePng(o.screenshot)) {
            std::fprintf(stderr, "bulwark: cannot write the screenshot %s\n", o.screenshot.c_str());
            rc = 1;
        }
    } catch (const RunStopped& stop) {
        // What was asked for did not finish; what was played is saved all the same.
        std::fprintf(stderr, "bulwark: %s before the run was done; it ends here\n", stop.why.c_str());
        std::fflush(stdout);
        rc = 1;
    }
    // A run that could not save the player's progress did not do what it was asked.
    if (!engine.saveBeforeExit() && rc == 0) rc = 1;
    return rc;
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
              std::function<bool(const std::string& file)> screenshot, FrameStats* stats) {
    if (!openStartScene(engine, o)) return 2;
    ScenarioRunner runner(engine, o.scenario);
    runner.runFrame = [&engine, window, stats] { scriptedFrame(engine, window, stats); };
    runner.screenshot = std::move(screenshot);
    return runner.run();
}

namespace {

/// What every run does around its engine: stop signals are caught and the trace is opened before
/// anything that takes time, and the trace is closed (and checked) last.
int traced(const Options& o, const std::function<int()>& run) {
    // Once the trace file is there, a signal ends the run cleanly.
    StopSignals stopSignals;
    // Opened before the engine reads its settings, so their lines are in the trace too.
    if (!openTrace(o)) return 2;
    int rc = run();
    // A trace that did not reach the disk whole (a full disk) fails the run like any other write.
    if (std::string why; !Log::closeTraceFile(&why)) {
        std::fprintf(stderr, "bulwark: the trace file %s could not be written (%s)\n", o.trace.c_str(),
                     why.c_str());
        if (rc == 0) rc = 1;
    }
    return rc;
}

/// The window and its renderer; the reason in `why` when either cannot be had.
struct Shown {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer; // after the window, whose context it needs, so it goes first
};

Shown openShown(const Options& o, std::string& why) {
    Shown s;
    WindowOptions size;
    size.width = o.windowWidth;
    size.height = o.windowHeight;
    s.window = Window::open(size, why);
    if (!s.window) return s;
    s.renderer = Renderer::create(presenting(true), why);
    if (!s.renderer) {
        why = "the renderer cannot start (" + why + ")";
        s.window.reset();
    }
    return s;
}

} // namespace

int runGame(const Options& o, RunDevices d) {
    return traced(o, [&] { return runWithEngine(o, std::move(d)); });
}

int runWindowed(const Options& o) {
    Window::prepareEnvironment(); // before the threads below
    return traced(o, [&o] {
        // The engine is made on a thread of its own while the window opens: reading the content and
        // the settings and opening the store need no window, and the GL driver loads for longer.
        // (A sanitized build makes it here once the window is open: see kStartInParallel.)
        std::future<std::unique_ptr<Engine>> early = std::async(kStartInParallel ? std::launch::async : std::launch::deferred, [&o] {
            return std::make_unique<Engine>(runEngineOptions(o, true, true));
        });
        std::string why;
        Shown shown = openShown(o, why);
        std::unique_ptr<Engine> engine = early.get();
        if (!shown.window) {
            std::printf("bulwark: %s; running headless\n", why.c_str());
            std::fflush(stdout); // a headless run may be stopped by a signal; the reason must be out by then
            engine->content().planAll(); // at once, as in any headless run: no first frame waits on it
            return runWithEngine(o, {}, std::move(engine));
        }
        return runWithEngine(o, {shown.window.get(), shown.renderer.get(), o.scenario.empty(), {}},
                             std::move(engine));
    });
}

int runScreenshot(const Options& o) {
    std::string why;
    std::unique_ptr<Window> window;
    std::unique_ptr<OffscreenContext> offscreen;
    Window::prepareEnvironment();
    if (!o.headless) window = Window::open({o.windowWidth, o.windowHeight, "Bulwark", false, false}, why);
    if (!window) {
        std::string offscreenWhy;
        offscreen = OffscreenContext::create(offscreenWhy);
        if (!offscreen) {
            std::fprintf(stderr, "bulwark: cannot render a screenshot: %s%s%s\n",
                         why.empty() ? "" : why.c_str(),
                         why.empty() ? "" : "; offscreen: ", offscreenWhy.c_str());
            return 1;
        }
    }
    std::unique_ptr<Renderer> renderer = Renderer::create(presenting(window != nullptr), why);
    if (!renderer) {
        std::fprintf(stderr, "bulwark: the renderer cannot start (%s)\n", why.c_str());
        return 1;
    }
    return runGame(o, {window.get(), renderer.get(), false, {}});
}

std::function<bool(const std::string&)> offscreenScreenshots(Engine& engine) {
    struct State {
        std::unique_ptr<OffscreenContext> context;
        std::unique_ptr<Renderer> renderer; // after the context, so it goes first
        bool tried = false;
    };
    auto state = std::make_shared<State>();
    return [state, &engine](const std::string& file) {
        if (!state->tried) {
            state->tried = true;
            std::string why;
            state->context = OffscreenContext::create(why);
            if (state->context) state->renderer = Renderer::create({}, why);
            if (!state->renderer) Log::write("Screenshots cannot be drawn here: " + why);
        }
        if (!state->renderer) return false;
        // The engine's world as the last frame left it.
        state->renderer->bind(engine.frameSources());
        state->renderer->render();
        return state->renderer->writePng(file);
    };
}

} // namespace bw
