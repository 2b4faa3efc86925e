#include "ui/event_system.h"

#include "scene/world.h"
#include "ui/ui.h"

namespace bw {
namespace {

bool raycastable(const GameObject& o) {
    for (auto& c : o.components()) {
        auto* g = dynamic_cast<const Graphic*>(c.get());
        if (g && g->raycastTarget && g->isActiveAndEnabled()) return true;
    }
    return false;
}

/// The front-most hit so far: among the highest sorting order, the last one met in hierarchy order
/// (what is drawn later is in front).
struct Hit {
    glm::vec2 point;
    GameObject* best = nullptr;
    int order = 0;
};

/// Hit-tests the tree under `o`, whose nearest canvas above is `canvas`. A switched-off object or
/// canvas hides its whole tree from the pointer, and so does a canvas group that lets it through;
/// only what is under a canvas can be hit.
void hitTree(GameObject& o, const Canvas* canvas, Hit& hit) {
    if (!o.activeInHierarchy()) return;
    if (auto* c = o.getComponent<Canvas>()) {
        if (!c->enabled()) return;
        canvas = c;
    }
    if (auto* g = o.getComponent<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return;
    if (canvas && (!hit.best || canvas->sortingOrder >= hit.order)) {
        auto* rect = o.getComponent<RectTransform>();
        if (rect && raycastable(o) && rect->containsScreenPoint(hit.point)) {
            hit.best = &o;
            hit.order = canvas->sortingOrder;
        }
    }
    for (GameObject* child : o.children())
        hitTree(*child, canvas, hit);
}

/// The first object from `o` up whose components handle `kind` (switched-off objects never do).
GameObject* handlerOf(GameObject* o, unsigned kind) {
    for (; o; o = o->parent()) {
        if (!o->activeInHierarchy()) continue;
        for (auto& c : o->components())
            if ((c->type().eventMask & kind) && c->isActiveAndEnabled()) return o;
    }
    return nullptr;
}

const char* eventName(unsigned kind) {
    switch (kind) {
    case EvPointerDown:
        return "onPointerDown";
    case EvPointerUp:
        return "onPointerUp";
    case EvPointerClick:
        return "onPointerClick";
    case EvPointerEnter:
        return "onPointerEnter";
    case EvPointerExit:
        return "onPointerExit";
    case EvBeginDrag:
        return "onBeginDrag";
    case EvDrag:
        return "onDrag";
    case EvEndDrag:
        return "onEndDrag";
    case EvDrop:
        return "onDrop";
    default:
        return "event";
    }
}

void deliver(World& world, ObjectId target, unsigned kind, const PointerEvent& e) {
    GameObject* o = world.get(target);
    if (!o || !o->activeInHierarchy()) return;
    // Index loop: a handler may add components to its own object.
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!(c->type().eventMask & kind) || !c->isActiveAndEnabled()) continue;
        world.dispatch(c, eventName(kind), [&] {
            switch (kind) {
            case EvPointerDown:
                c->onPointerDown(e);
                break;
            case EvPointerUp:
                c->onPointerUp(e);
                break;
            case EvPointerClick:
                c->onPointerClick(e);
                break;
            case EvPointerEnter:
                c->onPointerEnter(e);
                break;
            case EvPointerExit:
                c->onPointerExit(e);
                break;
            case EvBeginDrag:
                c->onBeginDrag(e);
                break;
            case EvDrag:
                c->onDrag(e);
                break;
            case EvEndDrag:
                c->onEndDrag(e);
                break;
            case EvDrop:
                c->onDrop(e);
                break;
            default:
                break;
            }
        });
        if (!o->activeInHierarchy()) return; // switched off by its own handler
    }
}

ObjectId idOf(GameObject* o) {
    return o ? o->id() : ObjectId{};
}

} // namespace

void EventSystem::addModal(GameObject& layer) {
    modals_.push_back(layer.id());
}

void EventSystem::removeModal(const GameObject& layer) {
    std::erase(modals_, layer.id());
}

GameObject* EventSystem::modal() {
    std::erase_if(modals_, [this](ObjectId id) {
        GameObject* o = world_.get(id);
        return !o || o->destroyed();
    });
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if (GameObject* o = world_.get(*it); o && o->activeInHierarchy()) return o;
    return nullptr;
}

void EventSystem::send(GameObject& target, unsigned kind) {
    if (GameObject* layer = modal()) {
        const GameObject* o = &target;
        while (o && o != layer)
            o = o->parent();
        if (!o) return;
    }
    glm::vec2 centre{0.0f};
    if (auto* r = target.getComponent<RectTransform>()) centre = r->screenCentre();
    PointerEvent ev{centre, centre, {0, 0}, target.id(), {}, target.id()};
    deliver(world_, target.id(), kind, ev);
}

GameObject* EventSystem::hitTest(const glm::vec2& p) const {
    // Front to back: higher sorting order first; within a canvas, what is drawn later is in front.
    // The walk skips the switched-off trees (most of a level's world), so it costs about as much
    // as what is on screen.
    Hit hit{p};
    world_.forEachRoot([&](GameObject& root) { hitTree(root, nullptr, hit); });
    return hit.best;
}

void EventSystem::process(Input& input) {
    for (Component* c : world_.componentsOfType(Registry::global().of<Canvas>()))
        if (c->isActiveAndEnabled()) static_cast<Canvas*>(c)->fitToScreen();
    for (const PointerInput& e : input.takePointerEvents()) {
        switch (e.action) {
        case PointerAction::Down:
            pointerDown(e.position);
            break;
        case PointerAction::Move:
            pointerMove(e.position);
            break;
        case PointerAction::Up:
            pointerUp(e.position);
            break;
        case PointerAction::Cancel:
            pointerCancel();
            break;
        }
    }
}

void EventSystem::pointerDown(const glm::vec2& p) {
    pointerMove(p);
    down_ = true;
    pressPosition_ = lastPosition_ = p;
    GameObject* hit = hitTest(p);
    pressHit_ = idOf(hit);
    GameObject* press = handlerOf(hit, EvPointerDown);
    if (!press) press = handlerOf(hit, EvPointerClick);
    pressed_ = idOf(press);
    dragCandidate_ = idOf(handlerOf(hit, EvBeginDrag | EvDrag | EvEndDrag));
    dragging_ = {};
    PointerEvent ev{p, p, {0, 0}, pressed_, {}, pressHit_};
    deliver(world_, pressed_, EvPointerDown, ev);
}

void EventSystem::pointerMove(const glm::vec2& p) {
    glm::vec2 delta = p - lastPosition_;
    lastPosition_ = p;
    GameObject* hit = hitTest(p);
    ObjectId hover = idOf(handlerOf(hit, EvPointerEnter | EvPointerExit));
    PointerEvent ev{p, pressPosition_, delta, pressed_, dragging_, idOf(hit)};
    if (!(hover == hovered_)) {
        deliver(world_, hovered_, EvPointerExit, ev);
        hovered_ = hover;
        deliver(world_, hovered_, EvPointerEnter, ev);
    }
    if (!down_) return;
    if (!dragging_ && dragCandidate_ && glm::length(p - pressPosition_) >= kDragThreshold) {
        dragging_ = dragCandidate_;
        ev.dragged = dragging_;
        deliver(world_, dragging_, EvBeginDrag, ev);
    }
    if (dragging_) deliver(world_, dragging_, EvDrag, ev);
}

void EventSystem::pointerUp(const glm::vec2& p) {
    if (!down_) return;
    pointerMove(p);
    down_ = false;
    GameObject* hit = hitTest(p);
    PointerEvent ev{p, pressPosition_, {0, 0}, pressed_, dragging_, idOf(hit)};
    // Pointer up, then click (only without a drag), then drop, then end of drag: all in this frame.
    deliver(world_, pressed_, EvPointerUp, ev);
    if (!dragging_) {
        GameObject* click = handlerOf(hit, EvPointerClick);
        GameObject* pressedObj = world_.get(pressed_);
        if (click && pressedObj && click == handlerOf(pressedObj, EvPointerClick) &&
            (click == pressedObj || click == handlerOf(world_.get(pressHit_), EvPointerClick))) {
            deliver(world_, click->id(), EvPointerClick, ev);
        }
    } else {
        GameObject* drop = handlerOf(hitTest(p), EvDrop);
        if (drop) deliver(world_, drop->id(), EvDrop, ev);
        deliver(world_, dragging_, EvEndDrag, ev);
    }
    endPress();
}

void EventSystem::pointerCancel() {
    if (!down_) return;
    down_ = false;
    // A held button lets go and a dragged item goes home, but nothing is clicked or dropped.
    PointerEvent ev{lastPosition_, pressPosition_, {0, 0}, pressed_, dragging_, {}};
    deliver(world_, pressed_, EvPointerUp, ev);
    if (dragging_) deliver(world_, dragging_, EvEndDrag, ev);
    endPress();
}

void EventSystem::endPress() {
    pressed_ = {};
    pressHit_ = {};
    dragging_ = {};
    dragCandidate_ = {};
}

} // namespace bw
