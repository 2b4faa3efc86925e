#pragma once
#include <memory>
#include <string>

namespace bw {

class Content;
class World;
class SceneBuild;

/// A background scene load: its progress grows with the objects really built; the loaded scene
/// waits until activation is allowed, then replaces the current scenes at the end of a frame.
class AsyncLoad {
public:
    /// 0 to 0.9 while building, 0.9 once built and held back, 1 once active.
    float progress() const { return progress_; }
    /// True once active, and once it ended without activating (see failed and cancelled).
    bool isDone() const { return done_; }
    /// The scene was not there to load.
    bool failed() const { return failed_; }
    /// A newer load replaced it before it was let in: it ends here, and its scene is gone.
    bool cancelled() const { return cancelled_; }
    /// Lets the built scene in (at the end of the frame it is ready in).
    bool allowSceneActivation = false;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
};

/// Loads scenes by name. A load replaces every loaded scene except the persistent objects.
class SceneManager {
public:
    SceneManager(World& world, Content& content);
    ~SceneManager();

    /// Loads `name` at the end of this frame.
    void load(const std::string& name);
    /// Loads `name` now: the old scenes go, the new one's creation calls run. False when the scene
    /// is not there (nothing changes) or when its build logged problems (it is loaded all the same).
    bool loadNow(const std::string& name);
    /// Builds `name` in slices from the end of this frame on (see AsyncLoad).
    std::shared_ptr<AsyncLoad> loadAsync(const std::string& name);
    /// The frame's last step: advances a background build, then applies a due load.
    void endOfFrame();

    /// The name of the scene loaded last ("" before any).
    std::string activeSceneName() const;
    /// Objects a background load builds per frame (a fraction builds one every few frames).
    double objectsPerFrame = 400;

private:
    bool replaceWith(int sceneId);
    /// Drops the background load in flight: its scene goes and it ends as cancelled.
    void cancelAsync();
    World& world_;
    Content& content_;
    std::string pending_;
    std::string asyncName_;
    int asyncScene_ = -1;
    std::unique_ptr<SceneBuild> asyncBuild_;
    std::shared_ptr<AsyncLoad> async_;
    double budget_ = 0;
};

} // namespace bw
