/*
 * Keeps a scene object's place in the tree, its switch state and its component list in step with
 * the World that owns it. setActive and setParent end by handing the World the parent's
 * in-hierarchy state, and skip this while the object is not live. addComponent links a component
 * to its object, registers it and only then wakes it, so its hooks can already use both.
 */
#include "scene/object.h"

#include "scene/world.h"

#include <algorithm>

namespace bw {

GameObject::GameObject(World& world, ObjectId id, std::string name, int sceneId, Transform& transform)
    : transform_(&transform), world_(&world), id_(id), name_(std::move(name)), sceneId_(sceneId) {
    transform.reset(*this);
}

GameObject::~GameObject() = default;

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    if (!live_) return;
    // A root has no parent to switch it off, so it counts as lying under an active one.
    world_->propagateActive(*this, parent_ ? parent_->activeInHierarchy_ : true);
}

GameObject& GameObject::childAt(size_t index) const {
    if (GameObject* c = child(index)) return *c;
    throw ContentError(path() + " has no child " + std::to_string(index), "child " + std::to_string(index));
}

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // The walk starts at the new parent itself, which also catches parenting to itself, and it
    // precedes any change, so a throw leaves the tree as it was.
    for (GameObject* p = newParent; p; p = p->parent_) {
        if (p == this) throw std::logic_error("setParent would make " + path() + " its own ancestor");
    }
    // Read before relinking, since afterwards the pose would be reckoned from the new chain.
    glm::vec3 pos = transform_->position();
    glm::quat rot = transform_->rotation();
    glm::vec3 scale = transform_->lossyScale();

    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    } else {
        // Leaves the root list under the old scene number, which the loop below may overwrite.
        world_->setRootOf(*this, sceneId_, false);
    }
    parent_ = newParent;
    transform_->markChanged(); // its world pose is now reckoned from another chain
    if (newParent) {
        newParent->children_.push_back(this);
        if (newParent->sceneId_ != sceneId_) {
            // The subtree moves with its new parent's scene.
            std::vector<GameObject*> stack{this};
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                o->sceneId_ = newParent->sceneId_;
                for (GameObject* c : o->children_)
                    stack.push_back(c);
            }
        }
    } else {
        world_->setRootOf(*this, sceneId_, true);
    }

    // Scale is divided out per axis: world scale 6 under a parent scale of 2 becomes local 3.
    // Where the parent's scale is 0, the world scale is taken undivided.
    if (keepWorldPose) {
        transform_->setPosition(pos);
        transform_->setRotation(rot);
        glm::vec3 parentScale = newParent ? newParent->transform_->lossyScale() : glm::vec3(1.0f);
        transform_->setLocalScale(glm::vec3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                                            parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                                            parentScale.z != 0 ? scale.z / parentScale.z : scale.z));
    }
    if (live_) world_->propagateActive(*this, newParent ? newParent->activeInHierarchy_ : true);
}

GameObject* GameObject::findDescendant(std::string_view n) const {
    for (GameObject* c : children_) {
        if (c->name_ == n) return c;
        if (GameObject* d = c->findDescendant(n)) return d;
    }
    return nullptr;
}

std::string GameObject::path() const {
    std::string p;
    for (const GameObject* o = this; o; o = o->parent_)
        p = "/" + o->name_ + p;
    return p;
}

// Compares type records by address, so a derived type does not match, whereas the template
// getComponent accepts one through dynamic_cast.
Component* GameObject::getComponent(const TypeInfo& type) const {
    for (auto& c : components_)
        if (!c->markedForRemoval() && &c->type() == &type) return c.get();
    return nullptr;
}

Component& GameObject::addComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    Component& ref = *c;
    ref.object_ = this;
    ref.transform_ = transform_;
    ref.type_ = &type;
    ref.run_.objectActive = activeInHierarchy_;
    components_.push_back(std::move(c));
    world_->registerComponent(ref);
    if (live_ && activeInHierarchy_) {
        ref.awoken_ = true;
        world_->dispatch(&ref, "awake", [&] { ref.awake(); });
        // awake() may have disabled or removed the component or switched the object off, so all
        // three are checked again before onEnable.
        if (ref.run_.enabled && activeInHierarchy_ && !ref.run_.removed) {
            world_->dispatch(&ref, "onEnable", [&] { ref.onEnable(); });
            world_->queueStart(ref);
        }
    }
    world_->onActivationChanged();
    return ref;
}

} // namespace bw
