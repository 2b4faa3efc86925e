#pragma once
#include "scene/component_calls.h"
#include "scene/object.h"
#include "scene/slot_pool.h"
#include "service/service.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bw {

class ContentError;

/// One loaded (or loading) scene: a name and its root objects in hierarchy order.
struct Scene {
    int id = 0;
    std::string name;
    bool loaded = false; ///< false while a background load builds it: nothing finds its objects yet
    std::vector<GameObject*> roots;
};

/// Owns every scene object, runs their lifecycle and finds them. Objects are freed only at the end of
/// a frame (flushDestroyed), so pointers stay valid for the rest of the frame they were looked up in.
class World {
public:
    static constexpr int kPersistentScene = 0;
    static constexpr size_t kTransformChunk = 1024; ///< transforms per chunk of the transform store

    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- what the running game plugs in ----------------------------------------------------
    // Whoever owns the world (the engine, or a test) hands it the parts its components reach: the
    // clock, the input, the event system, the audio, the content, the scene manager, the screen...
    // and the list of plugged-in services. A component asks its own object's world for them, so it
    // can be built on a bare world with only the parts it uses.

    /// Hands the world one part of type T (nullptr takes it back).
    template <class T> void provide(T* part) {
        for (auto& p : parts_)
            if (p.type == typeid(T)) {
                p.part = part;
                return;
            }
        parts_.push_back({typeid(T), part});
    }
    /// The plugged-in services (physics, downloads, ads) that findService also looks among.
    void setServices(const Services* services) { services_ = services; }
    /// The part or plugged-in service of exactly type T, or nullptr when this world has none.
    template <class T> T* findService() const {
        for (auto& p : parts_)
            if (p.type == typeid(T)) return static_cast<T*>(p.part);
        if constexpr (std::is_base_of_v<Service, T>)
            if (services_) return services_->find<T>();
        return nullptr;
    }
    /// The same; a world without one throws std::logic_error naming the type.
    template <class T> T& service() const {
        if (T* s = findService<T>()) return *s;
        missingService(typeid(T));
    }

    /// Where this world's components schedule their calls and routines (set by the engine).
    void setCalls(ComponentCalls* calls) { calls_ = calls; }
    /// The attached scheduler; a world without one cannot run delayed calls (std::logic_error).
    ComponentCalls& calls() const {
        if (!calls_) throw std::logic_error("this world has no scheduler for delayed calls and routines");
        return *calls_;
    }

    // ---- objects -----------------------------------------------------------------------------
    /// Creates an object that is not live yet: it is found and runs only after activate().
    /// With no parent it becomes a root of `sceneId` (the active scene when -1).
    GameObject& create(std::string name, GameObject* parent = nullptr, int sceneId = -1);
    /// Makes a created tree live: active components get their creation and enable calls now.
    void activate(GameObject& root);
    /// create() and activate() in one step.
    GameObject& spawn(std::string name, GameObject* parent = nullptr);

    GameObject* get(ObjectId id) const;
    Component* get(ComponentId id) const;
    /// The transform of a live object, reached without touching the object itself (nullptr when gone).
    Transform* transformOf(ObjectId id) const { return transformTable().find(id); }

    /// The transforms by handle, for walks that look up many in a row. Valid until an object is
    /// created (take a new one after running anything that may create objects).
    struct TransformTable {
        const uint32_t* generation;
        size_t size;
        const std::unique_ptr<Transform[]>* chunks;
        Transform* find(ObjectId id) const {
            if (id.index >= size || generation[id.index] != id.generation) return nullptr;
            return &chunks[id.index / kTransformChunk][id.index % kTransformChunk];
        }
    };
    TransformTable transformTable() const {
        return {objects_.liveGenerations(), objects_.size(), transforms_.data()};
    }
    /// Moves on whenever a handle may stop naming what it named: an object freed, a component
    /// removed. While it stands still, what handles were resolved to stays valid, so a walk can keep
    /// the pointers it looked up and check this instead of every handle.
    uint64_t lookupEpoch() const { return lookupEpoch_; }

    /// Marks an object (and its children) for destruction at the end of this frame, or after
    /// `delay` seconds of game time.
    void destroy(GameObject& object, double delay = 0);
    /// Removes one component at the end of this frame.
    void destroy(Component& component);
    /// Moves a root object (or the root of its tree) into the persistent scene.
    void dontDestroyOnLoad(GameObject& object);

    // ---- scenes ------------------------------------------------------------------------------
    /// A new, empty scene; `loaded` decides whether its objects are found and run.
    int createScene(const std::string& name, bool loaded = true);
    /// Marks a staged scene loaded and makes its roots live.
    void finishSceneLoad(int sceneId);
    /// Destroys every object of a scene now (disable and destroy calls run) and forgets it.
    void unloadScene(int sceneId);
    /// Every loaded scene but the persistent one, in load order.
    std::vector<int> loadedScenes() const;
    /// The scene loaded last (-1 when none).
    int activeScene() const;
    const Scene* scene(int sceneId) const;
    const std::string& sceneName(int sceneId) const;

    // ---- lookups (loaded scenes in load order, then persistent objects) -----------------------
    /// The first active, enabled component of this type.
    Component* findObjectOfType(const TypeInfo& type) const;
    template <class T> T* findObjectOfType() const {
        return static_cast<T*>(findObjectOfType(Registry::global().of<T>()));
    }
    /// Every live component of this type, active or not, in creation order.
    const std::vector<Component*>& componentsOfType(const TypeInfo& type) const;
    /// The first object with this tag that is active in the hierarchy.
    GameObject* findWithTag(std::string_view tag) const;
    size_t countActiveWithTag(std::string_view tag) const;
    /// The object at a path from a scene root ("/Canvas/pnPause"), inactive objects included.
    GameObject* findByPath(std::string_view path) const;
    /// Visits every live object in hierarchy order; return false from `fn` to stop.
    void forEachObject(const std::function<bool(GameObject&)>& fn) const;
    /// Visits the live roots of the loaded scenes in the order forEachObject starts from them.
    void forEachRoot(const std::function<void(GameObject&)>& fn) const;
    size_t objectCount() const { return objects_.liveCount(); }

    // ---- the frame's lifecycle steps ---------------------------------------------------------
    /// Before-first-frame calls, repeated until none is pending.
    void runStarts();
    void runFixedUpdates();
    void runUpdates();
    void runLateUpdates();
    /// Frees what was marked for destruction (and delayed destructions now due).
    void flushDestroyed(double gameTime);
    /// For benchmarks: times the fixed, per-frame and late calls of the components of `type`
    /// apart from the rest (nullptr: none), in this thread's processor seconds. They add up until
    /// the next meter() call.
    void meter(const TypeInfo* type) {
        metered_ = type;
        meteredSeconds_ = 0;
    }
    double meteredSeconds() const { return meteredSeconds_; }

    /// Runs `fn` on behalf of `c`, as its operation `op` (a lifecycle call, an event, a delayed
    /// call's name). Nothing it throws leaves here: a content error is logged as one; any other
    /// exception is logged once per component and operation as a fault, and the caller goes on.
    template <class F> void dispatch(Component* c, std::string_view op, F&& fn) {
        Component* outer = current_;
        current_ = c;
        try {
            fn();
        } catch (...) {
            containException(c, op); // out of line: the per-frame walks stay small
        }
        current_ = outer;
    }
    /// The same, for callers that have no name for what they run.
    template <class F> void dispatch(Component* c, F&& fn) {
        dispatch(c, std::string_view(), std::forward<F>(fn));
    }
    /// The component whose call is running (the owner of tweens and calls it starts), or nullptr.
    Component* currentComponent() const { return current_; }
    void reportContentError(const Component* c, const ContentError& e);
    /// "Fault: Type.op on /path: what", written the first time that component's operation fails.
    void reportFault(const Component* c, std::string_view op, const char* what);
    /// Logs the exception being handled, as a content error or a fault of `c`'s operation `op`.
    void containException(const Component* c, std::string_view op) noexcept;

    /// Checks parent/child links, scene roots and handle generations; returns what is wrong.
    std::string validate() const;

    // Used by GameObject and Component.
    void onActivationChanged() { listsDirty_ = true; }
    void queueStart(Component& c);
    void registerComponent(Component& c);
    void propagateActive(GameObject& object, bool parentActive);
    void setRootOf(GameObject& object, int sceneId, bool add);

private:
    struct Timed {
        double due;
        ObjectId id;
    };
    struct QueuedStart {
        ComponentId id;
        int order; ///< its type's execution order, taken when queued so the sort needs no lookups
    };
    Transform& transformAt(size_t index) const {
        return transforms_[index / kTransformChunk][index % kTransformChunk];
    }
    void free(GameObject& object);
    void rebuildLists();
    template <void (Component::*Hook)()> void runList(std::vector<Component*>& list, std::string_view op);
    bool visit(GameObject& o, const std::function<bool(GameObject&)>& fn) const;
    Scene* sceneMut(int id);
    [[noreturn]] static void missingService(const std::type_info& type);

    /// Every object by handle; its live generations are what the per-frame walks (tweens) check
    /// handles against.
    SlotPool<std::unique_ptr<GameObject>> objects_;
    /// Transforms by slot index, in chunks so that their addresses never move.
    std::vector<std::unique_ptr<Transform[]>> transforms_;
    std::vector<Scene> scenes_;
    int nextSceneId_ = 1;
    uint64_t nextSerial_ = 1;
    uint64_t lookupEpoch_ = 0;
    std::unordered_map<const TypeInfo*, std::vector<Component*>> byType_;
    std::vector<QueuedStart> pendingStarts_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<Component*> removeQueue_;
    std::vector<Timed> timedDestroys_;
    std::vector<Component*> updateList_, lateList_, fixedList_;
    bool listsDirty_ = true;
    bool walking_ = false;
    // While a scene unloads: the objects it freed, whose components (marked unlisted) stay in the
    // type lists until it ends.
    bool unloading_ = false;
    std::vector<std::unique_ptr<GameObject>> unloaded_;
    Component* current_ = nullptr;
    ComponentCalls* calls_ = nullptr;
    struct Part {
        std::type_index type;
        void* part;
    };
    std::vector<Part> parts_;
    const Services* services_ = nullptr;
    const TypeInfo* metered_ = nullptr;
    double meteredSeconds_ = 0;
    std::unordered_set<std::string> faultsReported_; ///< "serial/op" of every fault logged
};

} // namespace bw
