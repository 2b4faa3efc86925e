#pragma once
#include "scene/refs.h"
#include "scene/registry.h"
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class GameObject;
class World;

/// One thing wrong with the content: which file, which object, which field, and what.
struct ContentProblem {
    std::string file, object, field, message;
    /// "content error: FILE: OBJECT: FIELD: MESSAGE", the line the checker prints and the game logs.
    std::string line() const;
};

class SceneBuild;
struct BuildPlan;

/// The game's content folder: scenes, templates and assets (materials, clips, sprites, clip-player
/// clips). Parsed files and what building each makes are kept for the run, so loading a scene again
/// neither reads nor walks it again.
class Content {
public:
    explicit Content(std::string dir);
    ~Content();

    const std::string& dir() const { return dir_; }
    /// Reads assets.json and the lists of scenes and templates; problems are logged and kept.
    void load();
    const std::vector<ContentProblem>& loadProblems() const { return loadProblems_; }

    bool hasScene(const std::string& name) const { return scenes_.count(name) != 0; }
    bool hasTemplate(const std::string& name) const { return templates_.count(name) != 0; }
    bool hasAsset(AssetKind kind, const std::string& name) const;
    /// The asset's description from assets.json, or nullptr.
    const Json* asset(AssetKind kind, const std::string& name) const;
    const Json& assets() const { return assets_; }
    std::vector<std::string> sceneNames() const;
    std::vector<std::string> templateNames() const;

    /// Copies a template into `world` at a world position and rotation, under `parent` (an object of
    /// that world) or as a root of its active scene, and makes it live. Returns nullptr (logged) if
    /// it cannot be built.
    GameObject* instantiate(World& world, const std::string& name, const glm::vec3& position,
                            const glm::quat& rotation, GameObject* parent = nullptr);
    /// Starts building scene `name` into the (staged) scene `sceneId` of `world`; step it until done.
    std::unique_ptr<SceneBuild> buildScene(World& world, const std::string& name, int sceneId);

    /// Reads every scene and template and works out what building each makes, so that the first
    /// build of a large scene does not do that inside a frame (start-up calls this once). Builds
    /// do the same on first use without it.
    void planAll();

    /// Loads every scene and template without running them and reports everything wrong.
    std::vector<ContentProblem> check(World& world);

    /// The largest content file that is read: far above any scene of the game, and below the size
    /// at which parsing one would take most of the machine's memory.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

    /// The parsed file (cached); nullptr and a problem when it cannot be read, is larger than
    /// kMaxFileBytes or does not parse.
    const Json* parsed(const std::string& path, std::vector<ContentProblem>* problems);

private:
    /// What building the file makes, kept per file once every file it needs could be read.
    std::shared_ptr<const BuildPlan> planOf(const std::string& path, const std::string& rel, bool isTemplate);
    /// Every scene, then every template: its file, its path within the folder, and which it is.
    void forEachFile(
        const std::function<void(const std::string& file, const std::string& rel, bool isTemplate)>& fn) const;

    std::string dir_;
    Json assets_ = Json::object();
    std::map<std::string, std::string> scenes_, templates_; // name -> file
    std::map<std::string, Json> cache_;
    std::map<std::string, std::shared_ptr<const BuildPlan>> plans_; // "scenes/X.json" -> plan
    std::vector<ContentProblem> loadProblems_;
};

/// An incremental build of a scene or template copy: objects are created a slice at a time, so a
/// background load can report progress and the frame keeps running.
class SceneBuild {
public:
    virtual ~SceneBuild() = default;
    /// Builds up to `budget` more objects; true once every object exists and references are resolved.
    virtual bool step(size_t budget) = 0;
    /// Share of the work done, 0 to 1.
    virtual float progress() const = 0;
    virtual const std::vector<ContentProblem>& problems() const = 0;
    /// The roots built (valid once step() returned true).
    virtual const std::vector<GameObject*>& roots() const = 0;
};

} // namespace bw
