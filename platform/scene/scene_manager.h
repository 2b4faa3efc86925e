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
    bool isDone() const { return done_; }
    /// Lets the built scene in (at the end of the frame it is ready in).
    bool allowSceneActivation = false;

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

/// Loads scenes by name. A load replaces every loaded scene except the persistent objects.
class SceneManager {
public:
    SceneManager(World& world, Content& content);
    ~SceneManager();

    /// Loads `name` at the end of this frame.
    void load(const std::string& name);
    /// Loads `name` now: the old scenes go, the new one's creation calls run.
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
