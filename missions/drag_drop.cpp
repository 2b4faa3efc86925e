#include "missions/drag_drop.h"

#include "core/game_sounds.h"
#include "core/preferences.h"
#include "missions/battle.h"
#include "missions/placing.h"
#include "missions/scene_lookup.h"
#include "scene/object.h"
#include "scene/world.h"
#include "tween/tweens.h"
#include "ui/ui.h"

namespace bw {

void Draggable::start() {
    pos1 = sprite->transform().localPosition();
}

void Draggable::follow(const PointerEvent& e) {
    // The panel is drawn in screen space, where world units are screen pixels.
    sprite->transform().setPosition({e.position.x, e.position.y, 0});
}

void Draggable::setReceivesHits(bool on) {
    sprite->requireComponent<Image>("Image").raycastTarget = on;
}

void Draggable::onBeginDrag(const PointerEvent& e) {
    follow(e);
    // The zone under the finger must receive the drop, not the sprite that covers it.
    setReceivesHits(false);
    away_ = true;
    // The first drag shows that the player has understood: every hint hand goes.
    World& world = gameObject().world();
    for (Component* c : world.componentsOfType(Registry::global().of<DropZone>()))
        if (!c->markedForRemoval()) world.dispatch(c, [c] { static_cast<DropZone*>(c)->StopHint(); });
}

void Draggable::onDrag(const PointerEvent& e) {
    follow(e);
}

void Draggable::onEndDrag(const PointerEvent&) {
    // An item that a zone took was switched off by it and never gets here.
    GameObject& s = *sprite;
    playSound(gameObject(), &GameSounds::dropHome);
    gameObject().world().service<Tweens>().anchored(s, {pos1.x, pos1.y}, 0.5).ease(Ease::Linear).onComplete([this] {
        setReceivesHits(true);
        away_ = false;
    });
}

void Draggable::onDisable() {
    // Hidden mid-drag or mid-slide (its panel went away): it will get no end of drag, so it goes
    // home now rather than wait half-way, ungrabbable, for the panel to come back.
    if (!away_) return;
    away_ = false;
    GameObject* s = sprite.get();
    if (!s) return;
    if (auto* r = s->getComponent<RectTransform>()) r->setAnchoredPosition({pos1.x, pos1.y});
    if (auto* img = s->getComponent<Image>()) img->raycastTarget = true;
}

void Draggable::returntoposition(GameObject* obj) {
    if (!obj) throw ContentError("returntoposition needs an object");
    gameObject().world().service<Tweens>().anchored(*obj, {pos1.x, pos1.y}, 0).ease(Ease::Linear);
}

void Draggable::reflect(TypeBuilder<Draggable>& t) {
    t.field("sprite", &Draggable::sprite)
        .field("pos1", &Draggable::pos1)
        .op("returntoposition", &Draggable::returntoposition);
}

void DropZone::start() {
    int level = Preferences::Instance().Level();
    if ((level != 6 && level != 9) || hintOver_) return;
    hand->setActive(true);
    AnimateHand();
}

void DropZone::AnimateHand() {
    if (hintOver_) return;
    Tweens& tweens = gameObject().world().service<Tweens>();
    GameObject& h = *hand;
    tweens.localMoveX(h, 0, 1.0).onComplete([this] {
        gameObject().world().service<Tweens>().localMoveX(*hand, -665.4f, 0).onComplete([this] {
            if (hintOver_) return;
            ++handAnimCount;
            if (handAnimCount < 5)
                AnimateHand();
            else
                hand->setActive(false);
        });
    });
}

void DropZone::StopHint() {
    if (hintOver_) return;
    hintOver_ = true;
    if (GameObject* h = hand.get()) h->setActive(false);
}

void DropZone::onDrop(const PointerEvent& e) {
    GameObject* item = gameObject().world().get(e.dragged);
    if (!item || !item->getComponent<Draggable>()) return;
    if (item->name() != dragObj->name()) return; // the item slides home by its own end of drag
    playSound(gameObject(), &GameSounds::place);
    item->setActive(false);
    gameObject().setActive(false);
    if (Preferences::Instance().Level() != 9) {
        auto& workers = sceneComponent<WorkingCharacters>(gameObject(), "WorkingCharacters");
        workers.StartWorking();
        workers.StopWorking(5);
    } else {
        activateObject->setActive(true);
        deactiveObject->setActive(false);
        sceneComponent<Counter>(gameObject(), "Counter").Counting();
    }
}

void DropZone::reflect(TypeBuilder<DropZone>& t) {
    t.field("hand", &DropZone::hand)
        .field("dragObj", &DropZone::dragObj)
        .field("activateObject", &DropZone::activateObject)
        .field("deactiveObject", &DropZone::deactiveObject)
        .field("handAnimCount", &DropZone::handAnimCount)
        .op("AnimateHand", &DropZone::AnimateHand)
        .op("StopHint", &DropZone::StopHint);
}

} // namespace bw
