#pragma once
#include "time/clock.h"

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
class PhysicsWorld;

/// Something that draws the frame (the windowed renderer); headless runs have none.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    virtual void render() = 0;
};

/// Options an engine is started with.
struct EngineOptions {
    std::string contentDir;   ///< empty: the installed content folder
    std::string storeDir;     ///< empty: no progress store is opened until one is asked for
    std::string settingsFile; ///< empty: built-in settings
    bool headless = true;
};

/// The running game: owns every service and runs the frame. One engine exists at a time;
/// game code reaches it through Engine::current() (or the facades such as Time).
class Engine {
public:
    explicit Engine(const EngineOptions& options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine of this run; an engine must exist.
    static Engine& current();
    static bool exists();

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
    PhysicsWorld& physics() { return *physics_; }
    /// The progress store, opened on first use in the configured store folder.
    Store& store();
    const EngineOptions& options() const { return options_; }

    void setRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
    void setAudio(std::unique_ptr<Audio> audio);

private:
    EngineOptions options_;
    Clock clock_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Tweens> tweens_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Store> store_;
    FrameRenderer* renderer_ = nullptr;
};

} // namespace bw
