#include "engine/engine.h"

#include "app/app.h"
#include "app/current.h"
#include "app/log.h"
#include "audio/audio.h"
#include "content/content.h"
#include "input/input.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "time/scheduler.h"
#include "tween/tweens.h"
#include "ui/ui.h"
#include "ui/event_system.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef BULWARK_CONTENT_DIR
#define BULWARK_CONTENT_DIR "content"
#endif

namespace bw {
namespace {
// The facades (Time, Keyboard, the progress record) read the one engine that runs: a second at the
// same time would take them over.
bool g_running = false;

/// Publishes (or, with nullptrs, withdraws) the parts the platform's lower layers reach.
template <class... T> void publish(T*... parts) {
    (Current<T>::set(parts), ...);
}

/// Hands the world its parts (or, with nullptrs, takes them back).
template <class... T> void offer(World& world, T*... parts) {
    (world.provide<T>(parts), ...);
}

nlohmann::json readSettings(const std::string& file) {
    if (file.empty()) return nlohmann::json::object();
    // A folder opens as a stream on Linux and only fails once read, by throwing.
    std::error_code ec;
    std::ifstream in;
    if (std::filesystem::is_regular_file(file, ec)) in.open(file);
    if (!in.is_open() || !in) {
        Log::write("Settings file " + file + " cannot be read; using the defaults");
        return nlohmann::json::object();
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in, nullptr, false);
    } catch (const std::exception&) {
        j = nlohmann::json(nlohmann::json::value_t::discarded);
    }
    if (j.is_discarded() || !j.is_object()) {
        Log::write("Settings file " + file + " is not a JSON object; using the defaults");
        return nlohmann::json::object();
    }
    return j;
}
} // namespace

Engine::Engine(const EngineOptions& options) : options_(options) {
    if (g_running) throw std::logic_error("only one engine may run at a time");
    g_running = true;
    Log::setTimeSource([this] { return clock_.time(); });
    world_ = std::make_unique<World>();
    scheduler_ = std::make_unique<Scheduler>(*world_, &clock_);
    world_->setCalls(scheduler_.get());
    tweens_ = std::make_unique<Tweens>(*world_);
    input_ = std::make_unique<Input>();
    events_ = std::make_unique<EventSystem>(*world_);
    audio_ = std::make_unique<Audio>();
    app_ = std::make_unique<App>(readSettings(options.settingsFile));
    screen_ = std::make_unique<Screen>();
    content_ =
        std::make_unique<Content>(options.contentDir.empty() ? BULWARK_CONTENT_DIR : options.contentDir);
    content_->load();
    if (options.prepareAhead && !options.planLater) content_->planAll();
    scenes_ = std::make_unique<SceneManager>(*world_, *content_);
    scenes_->objectsPerFrame = std::max(0.01, app_->setting<double>("loadObjectsPerFrame", 400));
    if (const auto it = content_->assets().find("tweening");
        it != content_->assets().end() && it->is_object()) {
        std::string ease = it->value("defaultEase", std::string("OutQuad"));
        if (ease == "Linear")
            tweens_->defaultEase = Ease::Linear;
        else if (ease == "OutExpo")
            tweens_->defaultEase = Ease::OutExpo;
        else if (ease == "OutBounce")
            tweens_->defaultEase = Ease::OutBounce;
    }
    audio_->attach(&clock_, content_.get());
    publish<Clock, Input, Audio, StoreSource>(&clock_, input_.get(), audio_.get(), this);
    offer(*world_, &clock_, scheduler_.get(), tweens_.get(), input_.get(), events_.get(), audio_.get(),
          content_.get(), scenes_.get(), app_.get(), screen_.get());
    world_->setServices(&services_);
    installServices(*this);
    if (options.prepareAhead && !options.storeDir.empty()) store();
}

Engine::~Engine() {
    if (renderer_) renderer_->bind({});
    // Scenes go before the services their components may still call from destructors.
    offer<SceneManager, Tweens, Scheduler>(*world_, nullptr, nullptr, nullptr);
    scenes_.reset();
    tweens_.reset();
    world_->setCalls(nullptr);
    scheduler_.reset();
    world_.reset();
    // Plugged-in services outlive the components that use them, then go last added first.
    services_.clear();
    publish<Clock, Input, Audio, StoreSource>(nullptr, nullptr, nullptr, nullptr);
    Log::setTimeSource({});
    g_running = false;
}

Store& Engine::store() {
    if (!store_) store_ = options_.storeDir.empty() ? Store::inMemory() : Store::open(options_.storeDir);
    return *store_;
}

void Engine::setRenderer(FrameRenderer* renderer) {
    if (renderer_ && renderer_ != renderer) renderer_->bind({});
    renderer_ = renderer;
    if (renderer_) renderer_->bind(frameSources());
}

bool Engine::saveBeforeExit() {
    if (!store_ || !store_->unsaved()) return true;
    if (store_->saveBeforeExit(app_->setting<double>("saveAtExitSeconds", 5))) return true;
    std::fprintf(stderr, "bulwark: progress could not be saved to %s before the end of the run; it is lost\n",
                 options_.storeDir.c_str());
    return false;
}

void Engine::setAudio(std::unique_ptr<Audio> audio) {
    bool paused = audio_ && audio_->paused();
    bool soundOn = !audio_ || audio_->channelOn(Audio::Channel::Sound);
    bool musicOn = !audio_ || audio_->channelOn(Audio::Channel::Music);
    std::unique_ptr<Audio> before = std::move(audio_);
    audio_ = std::move(audio);
    audio_->attach(&clock_, content_.get());
    audio_->setPaused(paused);
    audio_->setChannelOn(Audio::Channel::Sound, soundOn);
    audio_->setChannelOn(Audio::Channel::Music, musicOn);
    // What still loops goes on through the new output (music started before the device was open).
    if (before)
        for (const auto& [source, loop] : before->loops())
            audio_->play(source, loop.clip, loop.volume, true, loop.channel);
    Current<Audio>::set(audio_.get());
    world_->provide(audio_.get());
}

void Engine::frame(double realSeconds) {
    int fixedSteps = clock_.advance(realSeconds);
    // 0. Services poll their outside work (downloads, ad events) before anything reads it.
    services_.beginFrame({clock_.time(), clock_.deltaTime(), clock_.realTime(), clock_.unscaledDeltaTime()});
    // 1. Before-first-frame calls, repeated so objects switched on by one of them start in this pass.
    world_->runStarts();
    // 2. Pointer and key input becomes UI events before anything reads it this frame.
    events_->process(*input_);
    // 3. Fixed steps on game time; none while paused. Each: the fixed calls, then every service's
    //    simulation step, then their contacts.
    for (int i = 0; i < fixedSteps; ++i) {
        world_->runFixedUpdates();
        services_.fixedStep(Clock::kFixedStep);
    }
    // 4. Per-frame calls.
    world_->runUpdates();
    // 5. Routines and delayed calls that are due, in due-time order.
    scheduler_->run(clock_.time());
    // 6. Tweens, after the logic that started them, so a tween started this frame moves this frame.
    tweens_->update(clock_.deltaTime(), clock_.unscaledDeltaTime());
    // 7. Late calls: camera rigs follow what moved in this frame.
    world_->runLateUpdates();
    // 8. Drawing sees the frame's final poses.
    if (renderer_) renderer_->render();
    // 9. Destruction last, because every step above may still look at what it destroyed;
    //    a scene load replaces everything, so it comes after that.
    world_->flushDestroyed(clock_.time());
    services_.endFrame();
    int sceneBefore = world_->activeScene();
    scenes_->endOfFrame();
    // The system's busy indicator covers a change of scene: it goes once the next scene is in.
    if (world_->activeScene() != sceneBefore) app_->stopBusyIndicator();
    // A save that met a locked database is tried again, at growing intervals, until it is written.
    if (store_) store_->retryUnsaved();
    input_->endFrame();
#ifndef NDEBUG
    // Debug builds (the sanitizer CI build among them) check the object tree after every frame.
    if (std::string broken = world_->validate(); !broken.empty()) {
        std::fprintf(stderr, "world invariant broken: %s\n", broken.c_str());
        std::abort();
    }
#endif
}

} // namespace bw
