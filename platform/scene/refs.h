#pragma once
#include "scene/component.h"
#include "scene/content_error.h"
#include "scene/handle.h"

#include <string>

namespace bw {

class GameObject;
class Component;
class World;

namespace detail { // defined in world.cpp
Component* resolveComponent(const World* world, ComponentId id);
World* worldOf(const Component* component);
} // namespace detail

/// A field that names a scene object. It resolves against the world of the object it was given
/// (set from a pointer, or a world and a handle). Reads as empty once the object is gone;
/// dereferencing an empty reference is a content error.
class ObjRef {
public:
    ObjRef() = default;
    ObjRef(GameObject* object);
    ObjRef(World& world, ObjectId id) : world_(&world), id_(id) {}

    GameObject* get() const;
    GameObject& operator*() const { return need(); }
    GameObject* operator->() const { return &need(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    World* world() const { return world_; }
    void reset() { id_ = {}; }

private:
    GameObject& need() const {
        if (GameObject* o = get()) return *o;
        throw ContentError("reference is empty", {}, this);
    }
    World* world_ = nullptr;
    ObjectId id_;
};

/// A field that names a component of type T (the component's object is what content names).
template <class T> class CompRef {
public:
    CompRef() = default;
    CompRef(T* component) {
        if (!component) return;
        world_ = detail::worldOf(static_cast<Component*>(component));
        id_ = static_cast<Component*>(component)->id();
    }
    CompRef(World& world, ComponentId id) : world_(&world), id_(id) {}

    T* get() const { return static_cast<T*>(detail::resolveComponent(world_, id_)); }
    T& operator*() const { return need(); }
    T* operator->() const { return &need(); }
    explicit operator bool() const { return get() != nullptr; }
    ComponentId id() const { return id_; }
    World* world() const { return world_; }
    void reset() { id_ = {}; }

private:
    T& need() const {
        if (T* c = get()) return *c;
        throw ContentError("reference is empty", {}, this);
    }
    World* world_ = nullptr;
    ComponentId id_;
};

/// A template (an object stored in content/templates) named by content.
struct TemplateRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
};

/// Assets that content names: materials, audio clips, sprites and clip-player clips.
enum class AssetKind { Material, AudioClip, Sprite, AnimClip };

template <AssetKind K> struct AssetRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const AssetRef&) const = default;
};
using MaterialRef = AssetRef<AssetKind::Material>;
using AudioClipRef = AssetRef<AssetKind::AudioClip>;
using SpriteRef = AssetRef<AssetKind::Sprite>;
using AnimClipRef = AssetRef<AssetKind::AnimClip>;

/// An RGBA colour, each channel 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

} // namespace bw
