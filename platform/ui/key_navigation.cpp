#include "ui/key_navigation.h"

#include "clock/clock.h"
#include "input/input.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/event_system.h"
#include "ui/ui.h"

#include <algorithm>

namespace bw {
namespace {
uint64_t nextShownOrder = 1;
// Once a player has used the keys, every panel that comes up shows its focus at once.
bool keyboardMode = false;

bool takesInput(GameObject& o) {
    if (!o.activeInHierarchy()) return false;
    if (auto* b = o.getComponent<Button>(); b && b->isActiveAndEnabled()) return b->interactable;
    if (auto* t = o.getComponent<Toggle>(); t && t->isActiveAndEnabled()) return t->interactable;
    if (auto* s = o.getComponent<Slider>(); s && s->isActiveAndEnabled()) return s->interactable;
    return false;
}

// A control scrolled out of sight (a level on another page of a strip) cannot take the focus.
bool onScreen(GameObject& o) {
    auto* r = o.getComponent<RectTransform>();
    if (!r) return true;
    glm::vec2 c = r->screenCentre();
    const Screen& screen = Screen::of(o.world());
    return c.x >= 0 && c.y >= 0 && c.x <= float(screen.width()) && c.y <= float(screen.height());
}
} // namespace

void KeyNavigation::onEnable() {
    shownOrder_ = nextShownOrder++;
    shownFrame_ = Time::frameCount();
    focused_ = {};
}

void KeyNavigation::onDisable() {
    if (GameObject* h = highlight.get()) h->setActive(false);
}

GameObject* KeyNavigation::focused() const {
    return gameObject().world().get(focused_);
}

void KeyNavigation::collect(GameObject& o, std::vector<GameObject*>& out) const {
    if (!o.activeInHierarchy()) return;
    if (&o != &gameObject() && o.getComponent<KeyNavigation>()) return;
    if (takesInput(o) && onScreen(o)) out.push_back(&o);
    for (GameObject* c : o.children())
        collect(*c, out);
}

std::vector<GameObject*> KeyNavigation::controls() const {
    std::vector<GameObject*> out;
    collect(gameObject(), out);
    return out;
}

bool KeyNavigation::onTop() const {
    for (Component* c : gameObject().world().componentsOfType(type()))
        if (c != this && c->isActiveAndEnabled() && static_cast<KeyNavigation*>(c)->shownOrder_ > shownOrder_)
            return false;
    return true;
}

void KeyNavigation::move(int step) {
    std::vector<GameObject*> list = controls();
    if (list.empty()) {
        focused_ = {};
        return;
    }
    auto it = std::find(list.begin(), list.end(), focused());
    int n = int(list.size());
    int i;
    if (it == list.end())
        i = step > 0 ? 0 : n - 1;
    else
        i = (int(it - list.begin()) + step + n) % n;
    focused_ = list[size_t(i)]->id();
}

void KeyNavigation::press(GameObject& control) {
    if (auto* s = control.getComponent<Slider>(); s && !control.getComponent<Button>()) return;
    EventSystem& events = gameObject().world().service<EventSystem>();
    ObjectId id = control.id();
    events.send(control, EvPointerDown);
    // A handler may take the control away; what is gone gets nothing more.
    if (GameObject* o = gameObject().world().get(id)) events.send(*o, EvPointerUp);
    if (GameObject* o = gameObject().world().get(id)) events.send(*o, EvPointerClick);
}

void KeyNavigation::update() {
    // The keys of the frame this panel came up in belong to the panel that brought it up.
    if (Time::frameCount() <= shownFrame_ || !onTop()) return;
    Input& in = gameObject().world().service<Input>();
    GameObject* current = focused();
    // A control that steps away for a moment (a paging button hidden while its strip moves) keeps
    // the focus: handing it to the first control would let the next Enter press that one instead.
    bool away = current && !takesInput(*current);
    if (away) current = nullptr;
    if (!current && !away && keyboardMode) {
        std::vector<GameObject*> list = controls();
        current = list.empty() ? nullptr : list.front();
        focused_ = current ? current->id() : ObjectId{};
    }
    Slider* slider = current ? current->getComponent<Slider>() : nullptr;

    if (in.getKeyDown(Key::Escape)) {
        if (GameObject* back = backButton.get(); back && takesInput(*back)) press(*back);
        return;
    }
    if (in.getKeyDown(Key::Return) || in.getKeyDown(Key::Space)) {
        if (current)
            press(*current);
        else if (!away)
            move(1);
        keyboardMode = true;
        return;
    }
    int step = 0;
    if (in.getKeyDown(Key::Tab) || in.getKeyDown(Key::Down)) step = 1;
    if (in.getKeyDown(Key::Up)) step = -1;
    int side = in.getKeyDown(Key::Right) ? 1 : in.getKeyDown(Key::Left) ? -1 : 0;
    if (slider && side != 0) {
        float stepSize = slider->wholeNumbers ? 1.0f : (slider->maxValue - slider->minValue) / 10;
        slider->setValue(slider->value + float(side) * stepSize);
        keyboardMode = true;
        return;
    }
    if (side != 0) step = side;
    if (step == 0) return;
    if (!current) focused_ = {};
    move(step);
    keyboardMode = true;
}

void KeyNavigation::lateUpdate() {
    GameObject* h = highlight.get();
    if (!h) return;
    GameObject* target = keyboardMode ? focused() : nullptr;
    if (!target || !target->activeInHierarchy()) {
        h->setActive(false);
        return;
    }
    auto* from = target->getComponent<RectTransform>();
    auto* to = h->getComponent<RectTransform>();
    if (!from || !to) return;
    h->setActive(true);
    // Follows the control wherever it is (a paging strip, a pulse), in the highlight's own units.
    glm::vec3 scale = target->transform().lossyScale();
    glm::vec3 parentScale = h->parent() ? h->parent()->transform().lossyScale() : glm::vec3(1);
    glm::vec2 ratio{parentScale.x != 0 ? scale.x / parentScale.x : 1,
                    parentScale.y != 0 ? scale.y / parentScale.y : 1};
    to->size = from->rectSize() * ratio + glm::vec2(2 * highlightMargin);
    to->anchorMin = to->anchorMax = {0.5f, 0.5f};
    glm::vec2 c = from->localMin() + from->rectSize() * 0.5f;
    h->transform().setPosition(target->transform().localToWorld() * glm::vec4(c, 0, 1));
}

void KeyNavigation::reflect(TypeBuilder<KeyNavigation>& t) {
    t.field("backButton", &KeyNavigation::backButton)
        .field("highlight", &KeyNavigation::highlight)
        .field("highlightMargin", &KeyNavigation::highlightMargin);
}

} // namespace bw
