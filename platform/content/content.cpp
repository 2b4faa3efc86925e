#include "content/content.h"

#include "app/log.h"
#include "scene/object.h"
#include "scene/world.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <span>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace bw {

std::string ContentProblem::line() const {
    std::string s = "content error: " + file;
    if (!object.empty()) s += ": " + object;
    if (!field.empty()) s += ": " + field;
    return s + ": " + message;
}

Content::Content(std::string dir) : dir_(std::move(dir)) {}
Content::~Content() = default;

const Json* Content::parsed(const std::string& path, std::vector<ContentProblem>* problems) {
    auto it = cache_.find(path);
    if (it != cache_.end()) return &it->second;
    std::string rel = fs::path(path).lexically_relative(dir_).string();
    std::error_code ec;
    std::uintmax_t bytes = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
    if (!ec && bytes > kMaxFileBytes) {
        if (problems)
            problems->push_back({rel, "", "",
                                 "is " + std::to_string(bytes) + " bytes, more than the " +
                                     std::to_string(kMaxFileBytes >> 20) +
                                     " MB a content file may have; not read"});
        return nullptr;
    }
    std::ifstream in;
    if (fs::is_regular_file(path, ec)) in.open(path);
    if (!in.is_open() || !in) {
        if (problems) problems->push_back({rel, "", "", "cannot be read"});
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    Json j = Json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) {
        // Parse again with exceptions to get the position of the fault.
        std::string why = "malformed JSON";
        try {
            Json strict = Json::parse(ss.str());
            (void)strict;
        } catch (const Json::exception& e) {
            // A number too large for a double (1e999) is refused as out of range, not as a parse error.
            why = std::string("malformed JSON: ") + e.what();
        }
        if (problems) problems->push_back({rel, "", "", why});
        return nullptr;
    }
    return &cache_.emplace(path, std::move(j)).first->second;
}

namespace {
const char* assetSection(AssetKind k) {
    switch (k) {
    case AssetKind::Material:
        return "materials";
    case AssetKind::AudioClip:
        return "clips";
    case AssetKind::Sprite:
        return "sprites";
    case AssetKind::AnimClip:
        return "animClips";
    }
    return "";
}
} // namespace

void Content::load() {
    loadProblems_.clear();
    std::error_code ec;
    for (auto [folder, into] : {std::pair{"scenes", &scenes_}, std::pair{"templates", &templates_}}) {
        into->clear();
        fs::path dir = fs::path(dir_) / folder;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.path().extension() == ".json") (*into)[e.path().stem().string()] = e.path().string();
    }
    fs::path assets = fs::path(dir_) / "assets.json";
    if (fs::exists(assets, ec)) {
        if (const Json* j = parsed(assets.string(), &loadProblems_)) {
            if (j->is_object())
                assets_ = *j;
            else
                loadProblems_.push_back({"assets.json", "", "", "expected an object"});
        }
    }
    if (scenes_.empty()) loadProblems_.push_back({dir_, "", "", "no scenes found"});
    for (auto& p : loadProblems_)
        Log::write(p.line());
}

const Json* Content::asset(AssetKind kind, const std::string& name) const {
    auto sec = assets_.find(assetSection(kind));
    if (sec == assets_.end() || !sec->is_object()) return nullptr;
    auto it = sec->find(name);
    return it == sec->end() ? nullptr : &*it;
}

bool Content::hasAsset(AssetKind kind, const std::string& name) const {
    return asset(kind, name) != nullptr;
}

std::vector<std::string> Content::sceneNames() const {
    std::vector<std::string> v;
    for (auto& [n, f] : scenes_)
        v.push_back(n);
    return v;
}

std::vector<std::string> Content::templateNames() const {
    std::vector<std::string> v;
    for (auto& [n, f] : templates_)
        v.push_back(n);
    return v;
}

// ---- building ---------------------------------------------------------------------------------

namespace {

/// Where a scene's or template's file is, within the content folder ("scenes/Name.json").
std::string relativeFile(const std::string& name, bool isTemplate) {
    return (isTemplate ? "templates/" : "scenes/") + name + ".json";
}

/// An object's "name", or `fallback` when it has none (or not a text; the checker reports that).
std::string nameOf(const Json& node, const std::string& fallback) {
    auto it = node.find("name");
    return (it != node.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

const std::set<std::string> kObjectKeys = {"name",     "tag",      "layer",    "active",
                                           "position", "rotation", "scale",    "components",
                                           "children", "template", "override", "comment"};

} // namespace

/// What building one file makes, an entry per object in the order they are created, and what is
/// wrong with the file's shape. It holds only what the file's JSON says, so Content keeps it.
struct BuildPlan {
    struct Item {
        const Json* node;
        int parent;
        int templateRoot; ///< item that relative paths start from (-1: none)
        std::string file;
        const Json* instance;     ///< for a template root: the scene's instance node (overrides)
        std::string path;         ///< path within the file, for messages
        std::string instanceFile; ///< the file that holds `instance` (set once the copy is flattened)
        std::string name;         ///< the object's name (for a copy's root: the instance's)
    };
    std::vector<Item> items;
    std::vector<ContentProblem> problems;
    bool readable = false; ///< false: the file could not be read or is not a scene or template
};

namespace {

/// Works out what building one file makes, from its JSON alone: no world is touched, so the plan
/// can be kept and used for every later build of the same file.
class Planner {
public:
    explicit Planner(Content& content) : content_(content) {}

    /// The plan of a scene (several roots) or a template (one object); `allRead` tells whether
    /// every file it needed could be read (a plan made without one is not kept).
    std::shared_ptr<BuildPlan> plan(const std::string& path, const std::string& rel, bool isTemplate) {
        plan_ = std::make_shared<BuildPlan>();
        const Json* j = parsed(path);
        if (!j) return plan_;
        if (isTemplate) {
            if (!j->is_object()) return fail(rel, "a template is one object");
            // Relative references start from the template's root, as they do in a scene's copy.
            flatten(*j, -1, 0, rel, nullptr, "", 0);
        } else {
            auto objs = j->find("objects");
            if (!j->is_object() || objs == j->end() || !objs->is_array())
                return fail(rel, "a scene is {\"objects\": [...]}");
            for (auto& o : *objs)
                flatten(o, -1, -1, rel, nullptr, "", 0);
        }
        plan_->readable = true;
        return plan_;
    }
    bool allRead() const { return allRead_; }

private:
    using Item = BuildPlan::Item;

    const Json* parsed(const std::string& path) {
        const Json* j = content_.parsed(path, &plan_->problems);
        allRead_ = allRead_ && j;
        return j;
    }
    std::shared_ptr<BuildPlan> fail(const std::string& file, const std::string& msg) {
        plan_->problems.push_back({file, "", "", msg});
        return plan_;
    }

    void flatten(const Json& node, int parent, int templateRoot, const std::string& file,
                 const Json* instance, const std::string& parentPath, int depth) {
        if (depth > 64) {
            plan_->problems.push_back(
                {file, parentPath, "", "objects nested too deep (a template that contains itself?)"});
            return;
        }
        if (!node.is_object()) {
            plan_->problems.push_back({file, parentPath, "", "expected an object"});
            return;
        }
        std::string name = nameOf(node, "Object");
        if (!node.contains("name") || !node["name"].is_string()) {
            if (!node.contains("template"))
                plan_->problems.push_back({file, parentPath + "/?", "name", "every object needs a name"});
        }
        auto tmpl = node.find("template");
        if (tmpl != node.end() && !instance) {
            // A template copy: the template's object, then the instance's own extra children.
            if (!tmpl->is_string() || !content_.hasTemplate(tmpl->get<std::string>())) {
                plan_->problems.push_back(
                    {file, parentPath + "/" + name, "template",
                     "no template \"" + (tmpl->is_string() ? tmpl->get<std::string>() : "?") + "\""});
                return;
            }
            std::string tname = tmpl->get<std::string>();
            std::string tfile = relativeFile(tname, true);
            const Json* tj = parsed(content_.dir() + "/" + tfile);
            if (!tj || !tj->is_object()) return;
            int idx = int(plan_->items.size());
            flatten(*tj, parent, idx, tfile, &node, parentPath, depth + 1);
            if (plan_->items.size() > size_t(idx)) plan_->items[idx].instanceFile = file;
            for (auto& [k, v] : node.items())
                if (!kObjectKeys.count(k))
                    plan_->problems.push_back({file, parentPath + "/" + name, k, "unknown key"});
            if (auto ch = node.find("children"); ch != node.end() && ch->is_array()) {
                for (auto& c : *ch)
                    flatten(c, idx, templateRoot, file, nullptr, parentPath + "/" + name, depth + 1);
            }
            return;
        }
        std::string shown = instance ? nameOf(*instance, name) : name;
        std::string path = parentPath + "/" + shown;
        int idx = int(plan_->items.size());
        plan_->items.push_back({&node, parent, instance ? idx : templateRoot, file, instance, path, {}, shown});
        for (auto& [k, v] : node.items())
            if (!kObjectKeys.count(k)) plan_->problems.push_back({file, path, k, "unknown key"});
        if (auto ch = node.find("children"); ch != node.end()) {
            if (!ch->is_array())
                plan_->problems.push_back({file, path, "children", "expected an array"});
            else
                for (auto& c : *ch)
                    flatten(c, idx, instance ? idx : templateRoot, file, nullptr, path, depth + 1);
        }
    }

    Content& content_;
    std::shared_ptr<BuildPlan> plan_;
    bool allRead_ = true;
};

class Builder final : public SceneBuild, public LoadContext {
public:
    Builder(Content& content, World& world, int sceneId, GameObject* parent,
            std::shared_ptr<const BuildPlan> plan)
        : content_(content), world_(world), sceneId_(sceneId), parent_(parent), plan_(std::move(plan)),
          items_(plan_->items), objects_(items_.size(), nullptr), problems_(plan_->problems) {}

    /// False when the file could not be read or is not a scene or template (see problems()).
    bool readable() const { return plan_->readable; }

    bool step(size_t budget) override {
        size_t end = std::min(items_.size(), next_ + budget);
        for (; next_ < end; ++next_)
            create(next_);
        if (next_ < items_.size()) return false;
        if (!resolved_) resolve();
        return true;
    }
    float progress() const override { return items_.empty() ? 1.0f : float(next_) / float(items_.size()); }
    const std::vector<ContentProblem>& problems() const override { return problems_; }
    const std::vector<GameObject*>& roots() const override { return roots_; }

    // LoadContext
    void resolveObject(const std::string& path, std::function<void(GameObject*)> set) override {
        pending_.push_back({path, std::move(set), currentItem_, file_, object_, field_});
    }
    bool hasTemplate(const std::string& name) const override { return content_.hasTemplate(name); }
    bool hasAsset(AssetKind k, const std::string& name) const override { return content_.hasAsset(k, name); }
    void error(const std::string& message) override {
        problems_.push_back({file_, object_, field_, message});
    }

private:
    using Item = BuildPlan::Item;
    struct Override {
        size_t item;
        std::string key;
        const Json* fields;
    };
    std::vector<Override> overrides_;
    struct Pending {
        std::string path;
        std::function<void(GameObject*)> set;
        size_t item;
        std::string file, object, field;
    };

    static bool readVec(const Json& j, glm::vec3& out) {
        if (j.is_number()) {
            out = glm::vec3(j.get<float>());
            return true;
        }
        if (!j.is_array() || j.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<float>();
        }
        return true;
    }

    void applyObjectKeys(GameObject& o, const Json& n, const std::string& file, const std::string& path) {
        auto bad = [&](const char* key, const char* what) { problems_.push_back({file, path, key, what}); };
        if (auto it = n.find("tag"); it != n.end()) {
            if (it->is_string())
                o.setTag(it->get<std::string>());
            else
                bad("tag", "expected a text");
        }
        if (auto it = n.find("layer"); it != n.end()) {
            if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32)
                o.setLayer(it->get<int>());
            else
                bad("layer", "expected a whole number from 0 to 31");
        }
        if (auto it = n.find("active"); it != n.end()) {
            if (it->is_boolean())
                o.setActive(it->get<bool>());
            else
                bad("active", "expected true or false");
        }
        glm::vec3 v;
        if (auto it = n.find("position"); it != n.end()) {
            if (readVec(*it, v))
                o.transform().setLocalPosition(v);
            else
                bad("position", "expected [x, y, z]");
        }
        if (auto it = n.find("rotation"); it != n.end()) {
            if (readVec(*it, v))
                o.transform().setLocalEulerAngles(v);
            else
                bad("rotation", "expected Euler angles [x, y, z]");
        }
        if (auto it = n.find("scale"); it != n.end()) {
            if (readVec(*it, v))
                o.transform().setLocalScale(v);
            else
                bad("scale", "expected [x, y, z] or a number");
        }
    }

    void loadComponentFields(Component& c, const Json& cj, bool skipType) {
        const TypeInfo& type = c.type();
        for (auto& [key, value] : cj.items()) {
            if (skipType && key == "type") continue;
            field_ = type.name + "." + key;
            if (key == "enabled") {
                if (value.is_boolean())
                    c.setEnabled(value.get<bool>());
                else
                    error("expected true or false");
                continue;
            }
            const FieldInfo* f = type.field(key);
            if (!f) {
                error("unknown field");
                continue;
            }
            f->load(c, value, *this);
        }
        field_.clear();
    }

    void addComponents(GameObject& o, const Json& n, const std::string& file, const std::string& path) {
        if (auto comps = n.find("components"); comps != n.end()) {
            if (!comps->is_array()) {
                problems_.push_back({file, path, "components", "expected an array"});
            } else {
                for (auto& cj : *comps) {
                    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                        problems_.push_back({file, path, "components", "a component needs a \"type\""});
                        continue;
                    }
                    std::string tname = cj["type"].get<std::string>();
                    const TypeInfo* type = Registry::global().find(tname);
                    if (!type) {
                        problems_.push_back({file, path, "type", "unknown component type \"" + tname + "\""});
                        continue;
                    }
                    Component& c = o.addComponent(*type);
                    loadComponentFields(c, cj, true);
                }
            }
        }
    }

    void create(size_t i) {
        const Item& it = items_[i];
        const Json& n = *it.node;
        currentItem_ = i;
        file_ = it.file;
        object_ = it.path;
        GameObject* parent = it.parent >= 0 ? objects_[size_t(it.parent)] : parent_;
        GameObject& o = world_.create(it.name, parent, sceneId_);
        objects_[i] = &o;
        // References are resolved through an index of what this build made, by parent and name
        // (roots under nullptr), children in their order.
        byName_[{it.parent >= 0 ? parent : nullptr, it.name}].push_back(&o);
        // A copy made under a given parent still has its own root: the object instantiate returns.
        if (it.parent < 0) roots_.push_back(&o);
        applyObjectKeys(o, n, it.file, it.path);
        addComponents(o, n, it.file, it.path);
        if (it.instance) {
            // The scene's copy may rename, move, switch and retune the template's root, and add to it.
            file_ = it.instanceFile;
            applyObjectKeys(o, *it.instance, it.instanceFile, it.path);
            addComponents(o, *it.instance, it.instanceFile, it.path);
            if (auto ov = it.instance->find("override"); ov != it.instance->end()) {
                if (!ov->is_object()) {
                    problems_.push_back(
                        {it.instanceFile, it.path, "override", "expected {\"Type\": {fields}}"});
                } else {
                    for (auto& [key, fields] : ov->items())
                        overrides_.push_back({i, key, &fields});
                }
            }
        }
    }

    /// The first object at `parts` below `parent` (nullptr: among the file's roots), in hierarchy
    /// order. Only children of the right name are visited, through the index of names, so resolving
    /// every reference of a file costs about as much as reading it.
    GameObject* findIn(GameObject* parent, std::span<const std::string_view> parts) {
        if (parts.empty()) return parent;
        auto named = byName_.find({parent, parts.front()});
        if (named == byName_.end()) return nullptr;
        for (GameObject* c : named->second)
            if (GameObject* m = findIn(c, parts.subspan(1))) return m;
        return nullptr;
    }

    /// The names along a path, as views into it; a reference may write "." for "here", an
    /// override key may not.
    static std::vector<std::string_view> splitPath(std::string_view path, bool skipDots) {
        std::vector<std::string_view> parts;
        while (!path.empty()) {
            size_t slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            if (!part.empty() && !(skipDots && part == ".")) parts.push_back(part);
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
        return parts;
    }

    GameObject* find(const Pending& p) {
        std::vector<std::string_view> parts = splitPath(p.path, true);
        bool absolute = !p.path.empty() && p.path[0] == '/';
        if (absolute) {
            if (parts.empty()) return nullptr;
            if (GameObject* o = findIn(nullptr, parts)) return o;
            std::string joined;
            for (std::string_view s : parts)
                (joined += '/') += s;
            return world_.findByPath(joined);
        }
        int root = items_[p.item].templateRoot;
        GameObject* base = root >= 0 ? objects_[size_t(root)] : nullptr;
        // Leading ".." steps out of the copy to what holds it, so that a copy placed in a world can
        // name the world's other objects.
        size_t up = 0;
        while (base && up < parts.size() && parts[up] == "..") {
            base = base->parent();
            ++up;
        }
        if (!base) return nullptr;
        return findIn(base, std::span(parts).subspan(up));
    }

    /// "Type" retunes the copy's root; "Child/Path:Type" a component below it (applied once the
    /// whole copy exists).
    void applyOverrides() {
        for (auto& ov : overrides_) {
            const Item& it = items_[ov.item];
            currentItem_ = ov.item; // relative references in the fields start from this copy
            file_ = it.instanceFile;
            object_ = it.path;
            std::string path, tname = ov.key;
            if (size_t colon = ov.key.rfind(':'); colon != std::string::npos) {
                path = ov.key.substr(0, colon);
                tname = ov.key.substr(colon + 1);
            }
            GameObject* target = findIn(objects_[ov.item], splitPath(path, false));
            const TypeInfo* type = Registry::global().find(tname);
            Component* c = (type && target) ? target->getComponent(*type) : nullptr;
            if (!c) {
                problems_.push_back({it.instanceFile, it.path, "override", "the template has no " + ov.key});
                continue;
            }
            if (!ov.fields->is_object()) {
                problems_.push_back(
                    {it.instanceFile, it.path, "override", "expected {fields} for " + ov.key});
                continue;
            }
            loadComponentFields(*c, *ov.fields, false);
        }
        overrides_.clear();
    }

    void resolve() {
        applyOverrides();
        resolved_ = true;
        for (auto& p : pending_) {
            file_ = p.file;
            object_ = p.object;
            field_ = p.field;
            GameObject* o = find(p);
            if (!o) error("no object at \"" + p.path + "\"");
            p.set(o);
        }
        pending_.clear();
        field_.clear();
    }

    Content& content_;
    World& world_;
    int sceneId_;
    GameObject* parent_;
    std::shared_ptr<const BuildPlan> plan_;
    const std::vector<Item>& items_;
    std::vector<GameObject*> objects_; ///< what each item of the plan made, once made
    size_t next_ = 0;
    bool resolved_ = false;
    std::vector<Pending> pending_;
    std::vector<ContentProblem> problems_;
    std::vector<GameObject*> roots_;
    struct ParentAndName {
        GameObject* parent;
        std::string_view name; ///< the plan's name of the object, which outlives the build
        bool operator==(const ParentAndName&) const = default;
    };
    struct HashParentAndName {
        size_t operator()(const ParentAndName& k) const {
            return std::hash<const void*>()(k.parent) ^ (std::hash<std::string_view>()(k.name) * 31);
        }
    };
    std::unordered_map<ParentAndName, std::vector<GameObject*>, HashParentAndName> byName_;
    size_t currentItem_ = 0;
    std::string file_, object_, field_;
};

} // namespace

std::shared_ptr<const BuildPlan> Content::planOf(const std::string& path, const std::string& rel,
                                                bool isTemplate) {
    if (auto it = plans_.find(rel); it != plans_.end()) return it->second;
    Planner planner(*this);
    std::shared_ptr<const BuildPlan> plan = planner.plan(path, rel, isTemplate);
    // A file that could not be read is tried again next time, as parsing it is.
    if (planner.allRead()) plans_.emplace(rel, plan);
    return plan;
}

void Content::forEachFile(
    const std::function<void(const std::string& file, const std::string& rel, bool isTemplate)>& fn) const {
    for (auto& [name, file] : scenes_)
        fn(file, relativeFile(name, false), false);
    for (auto& [name, file] : templates_)
        fn(file, relativeFile(name, true), true);
}

void Content::planAll() {
    forEachFile([this](const std::string& file, const std::string& rel, bool isTemplate) {
        planOf(file, rel, isTemplate);
    });
}

std::unique_ptr<SceneBuild> Content::buildScene(World& world, const std::string& name, int sceneId) {
    auto it = scenes_.find(name);
    auto plan = it != scenes_.end() ? planOf(it->second, relativeFile(name, false), false)
                                    : std::make_shared<const BuildPlan>();
    return std::make_unique<Builder>(*this, world, sceneId, nullptr, std::move(plan));
}

GameObject* Content::instantiate(World& world, const std::string& name, const glm::vec3& position,
                                 const glm::quat& rotation, GameObject* parent) {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        Log::write("content error: no template \"" + name + "\"");
        return nullptr;
    }
    Builder b(*this, world, parent ? parent->sceneId() : world.activeScene(), parent,
              planOf(it->second, relativeFile(name, true), true));
    if (!b.readable()) {
        for (auto& p : b.problems())
            Log::write(p.line());
        return nullptr;
    }
    b.step(size_t(-1));
    for (auto& p : b.problems())
        Log::write(p.line());
    if (b.roots().empty()) return nullptr;
    GameObject* root = b.roots().front();
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    world.activate(*root);
    return root;
}

std::vector<ContentProblem> Content::check(World& world) {
    load();
    std::vector<ContentProblem> all = loadProblems_;
    auto run = [&](const std::string& file, const std::string& rel, bool isTemplate) {
        int scene = world.createScene("check:" + rel, false);
        Builder b(*this, world, scene, nullptr, planOf(file, rel, isTemplate));
        if (b.readable()) b.step(size_t(-1));
        all.insert(all.end(), b.problems().begin(), b.problems().end());
        // Types that can tell more than their fields' kinds (a collider's size) say so here.
        std::vector<GameObject*> stack(b.roots().rbegin(), b.roots().rend());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (auto& c : o->components())
                if (c->type().check)
                    if (std::string why = c->type().check(*c); !why.empty())
                        all.push_back({rel, o->path(), c->type().name, why});
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
                stack.push_back(*it);
        }
        world.unloadScene(scene);
    };
    forEachFile(run);
    return all;
}

} // namespace bw
