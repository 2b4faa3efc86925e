#include "scene/world.h"

#include "app/log.h"
#include "clock/clock.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <stdexcept>

namespace bw {
namespace {
const std::vector<Component*> kNoComponents;
} // namespace

ObjRef::ObjRef(GameObject* object)
    : world_(object ? &object->world() : nullptr), id_(object ? object->id() : ObjectId{}) {}

GameObject* ObjRef::get() const {
    return world_ ? world_->get(id_) : nullptr;
}

Component* detail::resolveComponent(const World* world, ComponentId id) {
    return world ? world->get(id) : nullptr;
}

World* detail::worldOf(const Component* component) {
    return component ? &component->gameObject().world() : nullptr;
}

void World::missingService(const std::type_info& type) {
    throw std::logic_error(std::string("this world has no ") + type.name());
}

World::World() {
    // Each world's epochs start far from every other's, so a pointer kept with one world's epoch is
    // never taken as valid in a world made later at the same address.
    static std::atomic<uint64_t> worldsMade{0};
    lookupEpoch_ = (worldsMade.fetch_add(1) + 1) << 32;
    scenes_.push_back(Scene{kPersistentScene, "DontDestroyOnLoad", true, {}});
}

World::~World() {
    // Free everything without lifecycle calls: the run is over.
    for (uint32_t i = 0; i < objects_.size(); ++i)
        objects_[i].reset();
}

Scene* World::sceneMut(int id) {
    for (auto& s : scenes_)
        if (s.id == id) return &s;
    return nullptr;
}

const Scene* World::scene(int id) const {
    for (auto& s : scenes_)
        if (s.id == id) return &s;
    return nullptr;
}

const std::string& World::sceneName(int id) const {
    static const std::string none;
    const Scene* s = scene(id);
    return s ? s->name : none;
}

GameObject& World::create(std::string name, GameObject* parent, int sceneId) {
    const uint32_t index = objects_.acquire();
    if (index / kTransformChunk >= transforms_.size())
        transforms_.push_back(std::make_unique<Transform[]>(kTransformChunk));
    int sid = parent ? parent->sceneId_ : (sceneId >= 0 ? sceneId : activeScene());
    if (sid < 0) sid = kPersistentScene;
    objects_[index].reset(new GameObject(*this, ObjectId{index, objects_.generation(index)}, std::move(name),
                                         sid, transformAt(index)));
    GameObject& o = *objects_[index];
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
    } else if (Scene* s = sceneMut(sid)) {
        s->roots.push_back(&o); // a new object: no need to look for it among the roots first
    }
    return o;
}

void World::activate(GameObject& root) {
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->live_ = true;
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
    const Scene* s = scene(root.sceneId_);
    if (s && !s->loaded) return; // a staged scene goes live when its load finishes
    propagateActive(root, root.parent_ ? root.parent_->activeInHierarchy_ : true);
}

GameObject& World::spawn(std::string name, GameObject* parent) {
    GameObject& o = create(std::move(name), parent);
    activate(o);
    return o;
}

GameObject* World::get(ObjectId id) const {
    return objects_.live(id.index, id.generation) ? objects_[id.index].get() : nullptr;
}

Component* World::get(ComponentId id) const {
    GameObject* o = get(id.object);
    if (!o) return nullptr;
    for (auto& c : o->components_)
        if (c->serial_ == id.serial) return c->run_.removed ? nullptr : c.get();
    return nullptr;
}

void World::setRootOf(GameObject& o, int sceneId, bool add) {
    Scene* s = sceneMut(sceneId);
    if (!s) return;
    auto& roots = s->roots;
    auto it = std::find(roots.begin(), roots.end(), &o);
    if (add && it == roots.end()) roots.push_back(&o);
    if (!add && it != roots.end()) roots.erase(it);
}

void World::registerComponent(Component& c) {
    c.serial_ = nextSerial_++;
    byType_[c.type_].push_back(&c);
}

void World::queueStart(Component& c) {
    if (c.run_.started || c.startQueued_) return;
    c.startQueued_ = true;
    pendingStarts_.push_back({c.id(), c.type_->executionOrder});
}

void World::propagateActive(GameObject& o, bool parentActive) {
    bool now = parentActive && o.activeSelf_ && o.live_;
    if (now && !o.parent_) {
        const Scene* s = scene(o.sceneId_);
        now = s && s->loaded;
    }
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    for (auto& c : o.components_)
        c->run_.objectActive = now;
    listsDirty_ = true;
    // Index loops: a creation call may add components or children.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->run_.removed) continue;
        if (now) {
            if (!o.activeInHierarchy_) break; // a creation call switched its own object off again
            if (!c->awoken_) {
                c->awoken_ = true;
                dispatch(c, "awake", [c] { c->awake(); });
            }
            if (c->run_.enabled && o.activeInHierarchy_) {
                dispatch(c, "onEnable", [c] { c->onEnable(); });
                queueStart(*c);
            }
        } else if (c->run_.enabled && c->awoken_) {
            dispatch(c, "onDisable", [c] { c->onDisable(); });
        }
    }
    for (size_t i = 0; i < o.children_.size(); ++i)
        propagateActive(*o.children_[i], o.activeInHierarchy_);
}

void World::destroy(GameObject& object, double delay) {
    if (delay > 0) {
        timedDestroys_.push_back({delay, object.id_});
        return;
    }
    if (object.destroyed_) return;
    object.destroyed_ = true;
    destroyQueue_.push_back(object.id_);
}

void World::destroy(Component& component) {
    if (component.run_.removed) return;
    removeQueue_.push_back(&component);
    // Marked now so that lookups in the rest of the frame no longer find it.
    component.run_.removed = true;
    ++lookupEpoch_;
    listsDirty_ = true;
    if (component.run_.enabled && component.awoken_ && component.object_->activeInHierarchy_) {
        dispatch(&component, "onDisable", [&] { component.onDisable(); });
    }
}

void World::dontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_)
        root = root->parent_;
    if (root->sceneId_ == kPersistentScene) return;
    setRootOf(*root, root->sceneId_, false);
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->sceneId_ = kPersistentScene;
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
    setRootOf(*root, kPersistentScene, true);
}

void World::free(GameObject& root) {
    if (root.activeInHierarchy_) {
        root.activeSelf_ = false;
        propagateActive(root, false);
    }
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{&root};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        order.push_back(o);
        for (GameObject* c : o->children_)
            stack.push_back(c);
    }
    for (GameObject* o : order)
        for (auto& c : o->components_)
            if (c->awoken_ && !c->run_.removed) dispatch(c.get(), "onDestroy", [&] { c->onDestroy(); });

    if (root.parent_) {
        auto& siblings = root.parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &root));
    } else {
        setRootOf(root, root.sceneId_, false);
    }
    for (GameObject* o : order) {
        for (auto& c : o->components_) {
            // A scene being unloaded takes its components out of the type lists in one pass at the
            // end; one search of the list per component would make unloading quadratic.
            if (unloading_) {
                c->unlisted_ = true;
                continue;
            }
            auto& list = byType_[c->type_];
            list.erase(std::remove(list.begin(), list.end(), c.get()), list.end());
        }
        // Out of its slot before it is destroyed, so nothing its destructors do can reach it.
        std::unique_ptr<GameObject> dying = std::move(objects_[o->id_.index]);
        objects_.release(o->id_.index);
        ++lookupEpoch_;
        // Until the type lists are rid of them, an unloading scene's components stay where the
        // lists point.
        if (unloading_)
            unloaded_.push_back(std::move(dying));
        else
            dying.reset();
    }
    listsDirty_ = true;
}

void World::flushDestroyed(double gameTime) {
    // Delayed destructions were stored with their delay; turn them into due times on first sight.
    for (auto it = timedDestroys_.begin(); it != timedDestroys_.end();) {
        GameObject* o = get(it->id);
        if (!o) {
            it = timedDestroys_.erase(it);
            continue;
        }
        if (it->due > 0) {
            it->due = -(gameTime + it->due); // negative: an absolute due time from here on
            ++it;
            continue;
        }
        if (-it->due <= gameTime + 1e-7) {
            destroy(*o);
            it = timedDestroys_.erase(it);
        } else {
            ++it;
        }
    }

    std::vector<Component*> removals;
    removals.swap(removeQueue_);
    for (Component* c : removals) {
        GameObject* o = c->object_;
        if (get(o->id_) != o) continue;
        if (c->awoken_) dispatch(c, "onDestroy", [&] { c->onDestroy(); });
        auto& list = byType_[c->type_];
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        auto& comps = o->components_;
        comps.erase(std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; }));
    }

    std::vector<ObjectId> queue;
    queue.swap(destroyQueue_);
    for (ObjectId id : queue)
        if (GameObject* o = get(id)) free(*o); // skips what already went with its parent
}

int World::createScene(const std::string& name, bool loaded) {
    int id = nextSceneId_++;
    scenes_.push_back(Scene{id, name, loaded, {}});
    return id;
}

void World::finishSceneLoad(int sceneId) {
    Scene* s = sceneMut(sceneId);
    if (!s || s->loaded) return;
    s->loaded = true;
    std::vector<GameObject*> roots = s->roots;
    for (GameObject* r : roots)
        activate(*r);
}

void World::unloadScene(int sceneId) {
    if (sceneId == kPersistentScene) return;
    Scene* s = sceneMut(sceneId);
    if (!s) return;
    // Roots go one by one, in order, as before; what each leaves in the type lists is removed in a
    // single pass once all are gone. Until then those components are switched off, so no lookup
    // finds them, and alive, so the lists never point at freed memory.
    bool outer = !unloading_;
    unloading_ = true;
    // The roots are taken out as a batch, so freeing each does not search and shift the list;
    // roots added meanwhile (by an onDestroy) make another batch.
    while ((s = sceneMut(sceneId)) && !s->roots.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(s->roots);
        for (GameObject* r : batch) {
            // Still alive and still a root of this scene: an onDestroy may have moved it.
            if (get(r->id_) != r || r->parent_ || r->sceneId_ != sceneId) continue;
            r->destroyed_ = true;
            free(*r);
        }
    }
    if (outer) {
        for (auto& [type, list] : byType_)
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const Component* c) { return c->unlisted_; }),
                list.end());
        unloading_ = false;
        std::vector<std::unique_ptr<GameObject>> gone;
        gone.swap(unloaded_);
        gone.clear();
    }
    scenes_.erase(
        std::remove_if(scenes_.begin(), scenes_.end(), [&](const Scene& x) { return x.id == sceneId; }),
        scenes_.end());
}

std::vector<int> World::loadedScenes() const {
    std::vector<int> ids;
    for (auto& s : scenes_)
        if (s.loaded && s.id != kPersistentScene) ids.push_back(s.id);
    return ids;
}

int World::activeScene() const {
    int id = -1;
    for (auto& s : scenes_)
        if (s.loaded && s.id != kPersistentScene) id = s.id;
    return id;
}

const std::vector<Component*>& World::componentsOfType(const TypeInfo& type) const {
    auto it = byType_.find(&type);
    return it == byType_.end() ? kNoComponents : it->second;
}

Component* World::findObjectOfType(const TypeInfo& type) const {
    for (Component* c : componentsOfType(type))
        if (c->isActiveAndEnabled() && !c->object_->destroyed_) return c;
    return nullptr;
}

bool World::visit(GameObject& o, const std::function<bool(GameObject&)>& fn) const {
    if (!fn(o)) return false;
    for (GameObject* c : o.children_)
        if (!visit(*c, fn)) return false;
    return true;
}

void World::forEachRoot(const std::function<void(GameObject&)>& fn) const {
    auto walk = [&](const Scene& s) {
        if (!s.loaded) return;
        for (GameObject* r : s.roots)
            if (r->live_) fn(*r);
    };
    for (auto& s : scenes_)
        if (s.id != kPersistentScene) walk(s);
    walk(scenes_.front());
}

void World::forEachObject(const std::function<bool(GameObject&)>& fn) const {
    bool going = true;
    forEachRoot([&](GameObject& r) { going = going && visit(r, fn); });
}

GameObject* World::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    forEachObject([&](GameObject& o) {
        if (o.activeInHierarchy_ && !o.destroyed_ && o.tag_ == tag) found = &o;
        return !found;
    });
    return found;
}

size_t World::countActiveWithTag(std::string_view tag) const {
    size_t n = 0;
    forEachObject([&](GameObject& o) {
        n += (o.activeInHierarchy_ && !o.destroyed_ && o.tag_ == tag);
        return true;
    });
    return n;
}

GameObject* World::findByPath(std::string_view path) const {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j;
    }
    if (parts.empty()) return nullptr;
    std::function<GameObject*(GameObject*, size_t)> match = [&](GameObject* o, size_t k) -> GameObject* {
        if (o->name_ != parts[k]) return nullptr;
        if (k + 1 == parts.size()) return o;
        for (GameObject* c : o->children_)
            if (GameObject* m = match(c, k + 1)) return m;
        return nullptr;
    };
    auto inScene = [&](const Scene& s) -> GameObject* {
        if (!s.loaded) return nullptr;
        for (GameObject* r : s.roots)
            if (r->live_)
                if (GameObject* m = match(r, 0)) return m;
        return nullptr;
    };
    for (auto& s : scenes_)
        if (s.id != kPersistentScene)
            if (GameObject* m = inScene(s)) return m;
    return inScene(scenes_.front());
}

void World::rebuildLists() {
    assert(!walking_ && "the per-frame lists were rebuilt while one of them was walked");
    updateList_.clear();
    lateList_.clear();
    fixedList_.clear();
    for (auto& [type, list] : byType_) {
        if (!type->hasUpdate && !type->hasLateUpdate && !type->hasFixedUpdate) continue;
        for (Component* c : list) {
            if (!c->isActiveAndEnabled()) continue;
            if (type->hasUpdate) updateList_.push_back(c);
            if (type->hasLateUpdate) lateList_.push_back(c);
            if (type->hasFixedUpdate) fixedList_.push_back(c);
        }
    }
    auto order = [](const Component* a, const Component* b) {
        int oa = a->type_->executionOrder, ob = b->type_->executionOrder;
        return oa != ob ? oa < ob : a->serial_ < b->serial_;
    };
    std::sort(updateList_.begin(), updateList_.end(), order);
    std::sort(lateList_.begin(), lateList_.end(), order);
    std::sort(fixedList_.begin(), fixedList_.end(), order);
    listsDirty_ = false;
}

template <void (Component::*Hook)()> void World::runList(std::vector<Component*>& list, std::string_view op) {
    if (listsDirty_) rebuildLists();
    // A call may switch objects on or off: that only marks the lists, which are rebuilt before the
    // next step, so this walk sees a list that does not change under it. Components freed during
    // the walk cannot be in it, because freeing waits for the end of the frame.
    walking_ = true;
    struct EndWalk {
        bool& walking;
        ~EndWalk() { walking = false; }
    } endWalk{walking_};
    const size_t n = list.size();
    Component* const* items = list.data();
    if (!metered_) [[likely]] {
        for (size_t i = 0; i < n; ++i) {
            Component* c = items[i];
            if (c->runsPerFrame()) dispatch(c, op, [c] { (c->*Hook)(); });
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c->runsPerFrame()) continue;
        if (c->type_ != metered_) {
            dispatch(c, op, [c] { (c->*Hook)(); });
            continue;
        }
        // A benchmark is timing this type's calls apart from the rest.
        const double begun = threadCpuSeconds();
        dispatch(c, op, [c] { (c->*Hook)(); });
        meteredSeconds_ += threadCpuSeconds() - begun;
    }
}

void World::runStarts() {
    while (!pendingStarts_.empty()) {
        std::vector<QueuedStart> batch;
        batch.swap(pendingStarts_);
        // The few types with an explicit execution order start in that order too (the level
        // manager switches its level on before anything counts what the level holds). Mostly
        // every order is 0 and there is nothing to sort.
        auto byOrder = [](const QueuedStart& a, const QueuedStart& b) { return a.order < b.order; };
        if (!std::is_sorted(batch.begin(), batch.end(), byOrder))
            std::stable_sort(batch.begin(), batch.end(), byOrder);
        for (const QueuedStart& q : batch) {
            Component* c = get(q.id);
            if (!c) continue;
            c->startQueued_ = false;
            if (c->run_.started || !c->isActiveAndEnabled()) continue; // queued again when it is enabled
            c->run_.started = true;
            dispatch(c, "start", [c] { c->start(); });
        }
    }
}

void World::runFixedUpdates() {
    runList<&Component::fixedUpdate>(fixedList_, "fixedUpdate");
}
void World::runUpdates() {
    runList<&Component::update>(updateList_, "update");
}
void World::runLateUpdates() {
    runList<&Component::lateUpdate>(lateList_, "lateUpdate");
}

void World::reportContentError(const Component* c, const ContentError& e) {
    std::string field = e.field();
    if (field.empty() && c) {
        if (const FieldInfo* f = c->type().fieldHolding(*c, e.refAddress())) field = f->name;
    }
    std::string line = "Content error: ";
    line += c ? c->type().name : std::string("engine");
    if (!field.empty()) line += "." + field;
    if (c) line += " on " + c->gameObject().path();
    line += ": ";
    line += e.what();
    Log::write(line);
}

void World::containException(const Component* c, std::string_view op) noexcept {
    try {
        try {
            throw;
        } catch (const ContentError& e) {
            reportContentError(c, e);
        } catch (const std::exception& e) {
            reportFault(c, op, e.what());
        } catch (...) {
            reportFault(c, op, "an exception that is not a std::exception");
        }
    } catch (...) {
        // Writing the line failed (out of memory): the call is contained all the same.
    }
}

void World::reportFault(const Component* c, std::string_view op, const char* what) {
    std::string key = std::to_string(c ? c->serial_ : 0) + "/" + std::string(op);
    if (!faultsReported_.insert(std::move(key)).second) return;
    std::string line = "Fault: ";
    line += c ? c->type().name : std::string("engine");
    if (!op.empty()) line += "." + std::string(op);
    if (c) line += " on " + c->gameObject().path();
    line += ": ";
    line += what;
    Log::write(line);
}

std::string World::validate() const {
    for (uint32_t i = 0; i < objects_.size(); ++i) {
        const GameObject* o = objects_[i].get();
        if (objects_.liveGenerations()[i] != (o ? objects_.generation(i) : 0))
            return "slot " + std::to_string(i) + ": stale live generation";
        if (!o) continue;
        if (o->id_.index != i || o->id_.generation != objects_.generation(i))
            return o->path() + ": handle mismatch";
        if (o->parent_) {
            auto& sib = o->parent_->children_;
            if (std::count(sib.begin(), sib.end(), o) != 1)
                return o->path() + ": not listed once by its parent";
            if (o->parent_->sceneId_ != o->sceneId_) return o->path() + ": in another scene than its parent";
        } else {
            const Scene* s = scene(o->sceneId_);
            if (!s || std::count(s->roots.begin(), s->roots.end(), o) != 1) return o->path() + ": lost root";
        }
        const Scene* home = scene(o->sceneId_);
        bool expected = o->live_ && o->activeSelf_ &&
                        (o->parent_ ? o->parent_->activeInHierarchy_ : (home && home->loaded));
        if (expected != o->activeInHierarchy_) return o->path() + ": stale active-in-hierarchy flag";
        for (auto& c : o->components_)
            if (c->run_.objectActive != o->activeInHierarchy_)
                return o->path() + ": " + c->type().name + " has a stale copy of its object's active flag";
    }
    return {};
}

} // namespace bw
