#pragma once
#include "scene/component.h"
#include "scene/content_error.h"
#include "scene/handle.h"
#include "scene/registry.h"
#include "scene/transform.h"

#include <memory>
#include <string>
#include <vector>

namespace bw {

class World;
struct TypeInfo;

/// A node of a scene: a name, a tag, an active flag, a transform, children and components.
/// Objects are owned by the World and reached from outside a call through ObjectId handles.
class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    ObjectId id() const { return id_; }
    World& world() const { return *world_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    /// The physics layer, 0 to 31: ray and sphere casts take a mask of layers.
    int layer() const { return layer_; }
    /// Values outside 0 to 31 are ignored.
    void setLayer(int layer) {
        if (layer >= 0 && layer < 32) layer_ = layer;
    }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Switches the object on or off. Switching on runs creation and enable calls of the components
    /// that become active in the hierarchy; switching off runs their disable calls.
    void setActive(bool on);

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    GameObject* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    /// The child at `index`, or nullptr.
    GameObject* child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    /// The child at `index`; a missing child is a content error.
    GameObject& childAt(size_t index) const;
    const std::vector<GameObject*>& children() const { return children_; }
    /// Re-parents this object (nullptr makes it a root of its scene), keeping its world pose if asked.
    void setParent(GameObject* parent, bool keepWorldPose = true);
    /// The first descendant (depth first) with this name, or nullptr.
    GameObject* findDescendant(std::string_view name) const;

    /// The scene this object belongs to (see World::sceneName).
    int sceneId() const { return sceneId_; }
    /// Marked for destruction: it disappears at the end of the frame.
    bool destroyed() const { return destroyed_; }
    /// Found and run: false while a template copy or a background-loaded scene is still being built.
    bool live() const { return live_; }
    /// "/Root/Child/Name", the path a scenario or a content reference uses.
    std::string path() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// The first component of exactly this type (not yet removed), or nullptr.
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (!c->markedForRemoval())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// Like getComponent, but a missing component is a content error.
    template <class T> T& requireComponent(const char* what) const {
        if (T* t = getComponent<T>()) return *t;
        throw ContentError(std::string("no ") + what + " on " + path(), what);
    }
    /// The first component of this type here or below (depth first).
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (GameObject* c : children_)
            if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    /// Adds a component of a registered type; it is created at once if the object is active.
    template <class T> T& addComponent() { return static_cast<T&>(addComponent(typeOf<T>())); }
    Component& addComponent(const TypeInfo& type);
    Component* getComponent(const TypeInfo& type) const;

private:
    friend class World;
    GameObject(World& world, ObjectId id, std::string name, int sceneId, Transform& transform);
    template <class T> static const TypeInfo& typeOf();

    // Transforms live in the world's transform store, next to each other: what moves every frame
    // (tweens, movers) walks them without touching the rest of the object.
    Transform* transform_;
    World* world_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool live_ = false;
    int sceneId_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

} // namespace bw

template <class T> const bw::TypeInfo& bw::GameObject::typeOf() {
    return bw::Registry::global().of<T>();
}
