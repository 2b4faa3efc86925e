#pragma once
#include "scene/events.h"
#include "scene/handle.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace bw {

class GameObject;
class Transform;
struct TypeInfo;
class Collider;
class Routine;

/// A unit of logic or data attached to a scene object. The engine calls the lifecycle hooks in the
/// frame order of Engine::frame(); a type declares its content fields and named operations in its
/// static reflect() (see scene/registry.h).
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    /// Components are kept in blocks by size, so that those of one type made one after another lie
    /// one after another in memory, as the frame's walks over them go.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept {
        ::operator delete(p, size, align);
    }

    GameObject& gameObject() const { return *object_; }
    /// False for a component made on its own (to read its defaults), which has no object yet.
    bool onObject() const { return object_ != nullptr; }
    Transform& transform() const { return *transform_; }
    ComponentId id() const;
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return run_.enabled; }
    /// Enabling calls onEnable (and, the first time, awake); disabling calls onDisable.
    void setEnabled(bool on);
    /// Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const { return run_.enabled && !run_.removed && run_.objectActive; }
    bool started() const { return run_.started; }
    bool markedForRemoval() const { return run_.removed; }

    // Lifecycle, in the order the engine calls them.
    /// Creation: once, when the object first becomes active in the hierarchy.
    virtual void awake() {}
    virtual void onEnable() {}
    /// Before the first per-frame call.
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Physics contacts (reported after each fixed step).
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onCollisionEnter2D(Collider& /*other*/) {}
    virtual void onParticleCollision(GameObject& /*other*/) {}

    // Pointer events from the event system.
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onPointerEnter(const PointerEvent&) {}
    virtual void onPointerExit(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
    virtual void onDrop(const PointerEvent&) {}

    // Services scoped to this component: they end when its object is destroyed.
    /// Calls the named operation of this component after `delay` seconds of game time.
    void invoke(std::string_view op, double delay);
    /// Calls it after `delay`, then every `interval` seconds until cancelled by name.
    void invokeRepeating(std::string_view op, double delay, double interval);
    /// Cancels every pending delayed call of this component with that name.
    void cancelInvoke(std::string_view op);
    /// Starts a timed routine owned by this component; it runs at once up to its first wait.
    void startRoutine(Routine&& routine);

private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    Transform* transform_ = nullptr; ///< its object's transform, reached without a call
    const TypeInfo* type_ = nullptr;
    uint64_t serial_ = 0;
    /// What the frame's walks check of every component, side by side so that one load reads them all.
    struct RunFlags {
        bool enabled = true;
        bool started = false;
        bool removed = false;
        bool objectActive = false; ///< its object's active-in-hierarchy flag, kept here for the frame loop
    };
    static_assert(sizeof(RunFlags) == sizeof(uint32_t));
    /// Started, enabled, not removed and on an object active in the hierarchy: one compare.
    bool runsPerFrame() const {
        return std::bit_cast<uint32_t>(run_) == std::bit_cast<uint32_t>(RunFlags{true, true, false, true});
    }
    RunFlags run_;
    bool awoken_ = false;
    bool startQueued_ = false;
    bool unlisted_ = false; ///< freed by a scene unload, still in the type lists until it ends
};

} // namespace bw
