/*
 * Switches scenes at the end of a frame: load stores a name, loadAsync prepares a build, and
 * endOfFrame carries both out. These paths and a direct loadNow create the new scene first, then
 * meet in replaceWith, which unloads the others. asyncBuild_, asyncScene_ and async_ are set and
 * cleared together, so asyncBuild_ alone tells whether a background load is in flight.
 */
#include "scene_loading/scene_manager.h"

#include "app/log.h"
#include "content/content.h"
#include "scene/world.h"

namespace bw {

SceneManager::SceneManager(World& world, Content& content) : world_(world), content_(content) {}
SceneManager::~SceneManager() = default;

void SceneManager::load(const std::string& name) {
    // A later call in the same frame overwrites this name, so the last one wins.
    pending_ = name;
}

std::string SceneManager::activeSceneName() const {
    return world_.sceneName(world_.activeScene());
}

bool SceneManager::replaceWith(int sceneId) {
    for (int id : world_.loadedScenes())
        if (id != sceneId) world_.unloadScene(id);
    world_.finishSceneLoad(sceneId);
    return true;
}

bool SceneManager::loadNow(const std::string& name) {
    if (!content_.hasScene(name)) {
        Log::write("Scene \"" + name + "\" not found");
        return false;
    }
    int id = world_.createScene(name, false);
    auto build = content_.buildScene(world_, name, id);
    build->step(size_t(-1));
    for (auto& p : build->problems())
        Log::write(p.line());
    replaceWith(id);
    return build->problems().empty();
}

void SceneManager::cancelAsync() {
    if (!asyncBuild_) return;
    world_.unloadScene(asyncScene_);
    asyncBuild_.reset();
    asyncScene_ = -1;
    async_->cancelled_ = true;
    async_->done_ = true;
    async_.reset();
}

std::shared_ptr<AsyncLoad> SceneManager::loadAsync(const std::string& name) {
    auto op = std::make_shared<AsyncLoad>();
    if (!content_.hasScene(name)) {
        Log::write("Scene \"" + name + "\" not found");
        op->failed_ = true;
        return op;
    }
    // Comes after the name check, so an unknown name leaves the running load alone.
    cancelAsync(); // a newer background load replaces an older one
    asyncName_ = name;
    asyncScene_ = world_.createScene(name, false);
    asyncBuild_ = content_.buildScene(world_, name, asyncScene_);
    async_ = op;
    budget_ = 0;
    return op;
}

void SceneManager::endOfFrame() {
    if (asyncBuild_) {
        // The fraction carries over: at 0.25 per frame, budget_ reaches 1 on the fourth frame, one
        // object is due and 0 remains.
        budget_ += objectsPerFrame;
        size_t now = size_t(budget_);
        budget_ -= double(now);
        bool built = asyncBuild_->step(now);
        async_->progress_ = 0.9f * asyncBuild_->progress();
        if (built) {
            async_->progress_ = 0.9f;
            if (async_->allowSceneActivation) {
                for (auto& p : asyncBuild_->problems())
                    Log::write(p.line());
                // The members are emptied before replaceWith, so a loadAsync made by the new
                // scene's creation calls starts cleanly instead of cancelling this one.
                int id = asyncScene_;
                auto op = async_;
                asyncBuild_.reset();
                async_.reset();
                asyncScene_ = -1;
                pending_.clear(); // the activated scene wins over a plain load asked for earlier
                replaceWith(id);
                op->progress_ = 1;
                op->done_ = true;
            }
        }
    }
    if (!pending_.empty()) {
        // Copied and cleared first, so a load requested while loadNow runs stays pending for the
        // next frame.
        std::string name = pending_;
        pending_.clear();
        // A plain load replaces the scenes, so a background load in flight goes with them.
        cancelAsync();
        loadNow(name);
    }
}

} // namespace bw
