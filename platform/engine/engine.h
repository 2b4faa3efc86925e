#pragma once
#include "clock/clock.h"
#include "clock/clock.h"
#include "render/frame_renderer.h"
#include "service/service.h"
#include "store/store_source.h"

#include <memory>
#include <string>

namespace bw {

class World;
class Scheduler;
class Tweens;
class Input;
class EventSystem;
class Audio;
class Content;
class SceneManager;
class App;
class Store;
class Screen;

/// Options an engine is started with.
struct EngineOptions {
    std::string contentDir;   ///< empty: the installed content folder
    std::string storeDir;     ///< empty: no progress store is opened until one is asked for
    std::string settingsFile; ///< empty: built-in settings
    bool headless = true;
    /// Does the start-up work a frame would otherwise do the first time: reads and plans every
    /// scene and template, and opens the progress store (the game does; a test that builds one
    /// small scene need not).
    bool prepareAhead = false;
    /// With prepareAhead, the content is planned by the caller (planAhead) instead of at once: a
    /// window shows its first frame first.
    bool planLater = false;
};

/// The running game: owns every service and runs the frame, and hands its world the parts the
/// components reach (World::service). One engine exists at a time; whoever makes it passes it on.
class Engine : public StoreSource {
public:
    explicit Engine(const EngineOptions& options = {});
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Runs one frame that lasted `realSeconds` (see the steps in engine.cpp).
    void frame(double realSeconds);

    World& world() { return *world_; }
    Clock& clock() { return clock_; }
    Scheduler& scheduler() { return *scheduler_; }
    Tweens& tweens() { return *tweens_; }
    Input& input() { return *input_; }
    EventSystem& events() { return *events_; }
    Audio& audio() { return *audio_; }
    Content& content() { return *content_; }
    SceneManager& scenes() { return *scenes_; }
    App& app() { return *app_; }
    /// The drawable size the UI is laid out for; whoever shows the frames sets it.
    Screen& screen() { return *screen_; }
    /// The progress store, opened on first use in the configured store folder.
    Store& store() override;
    const EngineOptions& options() const { return options_; }
    /// For the end of a run: keeps trying to save what the store could not save yet, for up to
    /// the "saveAtExitSeconds" setting (5 s); false, with a line on stderr, when progress stays
    /// unsaved.
    bool saveBeforeExit();

    /// Starts the benchmarks' count of what the services' steps cost (services().secondsOf<S>());
    /// world().meter() times one component type's calls.
    void resetCosts() { services_.resetSeconds(); }

    /// The services plugged in by installServices() (engine/services.cpp), in frame order.
    Services& services() { return services_; }
    /// The service of type S; it must have been installed.
    template <class S> S& service() { return services_.get<S>(); }
    /// The service of type S, or nullptr when this engine has none.
    template <class S> S* findService() { return services_.find<S>(); }
    /// After a frame: waits up to `seconds` of real time while a service has outside work in flight
    /// (headless frames, so that game time does not run ahead of a download).
    void waitOnServices(double seconds) {
        if (services_.busy()) services_.wait(seconds);
    }

    /// Draws each frame with `renderer` (bound to this engine's world) from now on; nullptr: none.
    void setRenderer(FrameRenderer* renderer);
    /// What a renderer draws this engine's frames from.
    FrameSources frameSources() { return {world_.get(), content_.get(), app_.get(), &clock_}; }
    void setAudio(std::unique_ptr<Audio> audio);

private:
    EngineOptions options_;
    Clock clock_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<Store> store_;
    FrameRenderer* renderer_ = nullptr;
    Services services_; ///< after the core services: made after them, destroyed before them
};

/// Plugs the engine's services in, in the order the frame steps them (engine/services.cpp).
void installServices(Engine& engine);

} // namespace bw
