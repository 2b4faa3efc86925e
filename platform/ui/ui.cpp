/*
 * Lays out rectangles, fits root canvases to the screen and turns pointer events into calls of
 * bound operations. Sizes are worked out on demand from the parent's, while an object's position
 * is stored in its Transform, so a change of canvas size has to be followed by putting anchored
 * positions back, which Canvas::fitToScreen does. Controls update their own state first, then walk
 * a copy of their bindings through callBinding.
 */
#include "ui/ui.h"

#include "scene/world.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {
// One enabled group that forbids interaction, anywhere from the object up to the root, is enough;
// an inner group cannot allow again what an outer one forbids.
bool groupsAllowInteraction(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* g = p->getComponent<CanvasGroup>(); g && g->isActiveAndEnabled() && !g->interactable)
            return false;
    return true;
}
} // namespace

void Screen::setSize(int w, int h) {
    // Kept at 1 or more because the canvas and FitWidth sums divide by the height or by a scale
    // made from it.
    width_ = std::max(1, w);
    height_ = std::max(1, h);
}

const Screen& Screen::of(const World& world) {
    // Static, so the returned reference stays valid; worlds without a Screen service share its
    // default size.
    static const Screen headless;
    const Screen* s = world.findService<Screen>();
    return s ? *s : headless;
}

// ---- RectTransform --------------------------------------------------------------------------------

namespace {
struct ParentRect {
    glm::vec2 size{0.0f}, pivot{0.5f};
};
// Under no parent, or one without a RectTransform, the size is zero: anchors then add nothing and
// a rectangle is just its own size.
ParentRect parentRectOf(const GameObject& o) {
    GameObject* p = o.parent();
    if (!p) return {};
    if (auto* r = p->getComponent<RectTransform>()) return {r->rectSize(), r->pivot};
    return {};
}
} // namespace

glm::vec2 RectTransform::rectSize() const {
    ParentRect pr = parentRectOf(gameObject());
    // The size is added to the span between the anchors. With anchors 0 and 1 in a parent 400
    // wide, a size of -20 gives 380. The parent's size is found the same way, up the tree.
    return (anchorMax - anchorMin) * pr.size + size;
}

glm::vec2 RectTransform::anchorReference() const {
    ParentRect pr = parentRectOf(gameObject());
    // The parent's local origin is its pivot, so its lower corner lies at minus pivot times size.
    // For a parent 400 wide with pivot 0.5 this is -200, and both anchors at 1 put the reference
    // at 200, the right edge.
    glm::vec2 parentMin = -pr.pivot * pr.size;
    glm::vec2 aMin = parentMin + anchorMin * pr.size;
    glm::vec2 aMax = parentMin + anchorMax * pr.size;
    return aMin + (aMax - aMin) * pivot;
}

glm::vec2 RectTransform::anchoredPosition() const {
    return glm::vec2(transform().localPosition()) - anchorReference();
}

void RectTransform::setAnchoredPosition(const glm::vec2& p) {
    glm::vec3 lp = transform().localPosition();
    glm::vec2 xy = anchorReference() + p;
    transform().setLocalPosition({xy.x, xy.y, lp.z});
}

std::array<glm::vec2, 4> RectTransform::screenCorners() const {
    glm::mat4 m = transform().localToWorld();
    glm::vec2 mn = localMin(), mx = localMax();
    auto at = [&](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0, 1)); };
    // Callers rely on this order round the outline: containsScreenPoint walks it edge by edge,
    // screenCentre takes 0 and 2 as a diagonal, and Slider::setFromPointer takes 0 and 3 as the
    // bottom edge.
    return {at(mn.x, mn.y), at(mn.x, mx.y), at(mx.x, mx.y), at(mx.x, mn.y)};
}

glm::vec2 RectTransform::screenCentre() const {
    auto c = screenCorners();
    return (c[0] + c[2]) * 0.5f;
}

bool RectTransform::containsScreenPoint(const glm::vec2& p) const {
    auto c = screenCorners();
    // Inside a convex quad: the point is on the same side of every edge.
    float sign = 0;
    for (int i = 0; i < 4; ++i) {
        glm::vec2 a = c[i], b = c[(i + 1) % 4];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // A point in line with this edge is on neither side, so the other edges decide and the
        // border counts as inside.
        if (std::abs(cross) < 1e-6f) continue;
        // The first clear side sets the sign to match, so either winding works and a mirrored
        // rectangle can still be hit.
        if (sign == 0)
            sign = cross;
        else if ((cross > 0) != (sign > 0))
            return false;
    }
    // Still zero when no edge gave a side, as with a rectangle shrunk to a point, which is never
    // hit.
    return sign != 0;
}

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
    t.field("size", &RectTransform::size)
        .field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot);
}

// ---- Canvas, groups, graphics ----------------------------------------------------------------------

void Canvas::awake() {
    // Layouts are written for the reference canvas: start from it, then fit the real screen.
    if (!gameObject().parent())
        if (auto* r = gameObject().getComponent<RectTransform>()) {
            r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
            r->size = {kReferenceWidth, kReferenceHeight};
        }
    fitToScreen();
}

namespace {
void collectRects(GameObject& o, std::vector<std::pair<RectTransform*, glm::vec2>>& out) {
    for (GameObject* c : o.children()) {
        if (auto* r = c->getComponent<RectTransform>()) out.push_back({r, r->anchoredPosition()});
        collectRects(*c, out);
    }
}
} // namespace

void Canvas::fitToScreen() {
    GameObject& o = gameObject();
    // Nested canvases only sort; the root one fits the screen. A canvas kept under a plain object
    // (a panel that lives on a persistent manager) is a root too.
    for (GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Canvas>()) return;
    const Screen& screen = Screen::of(o.world());
    // Height alone sets the scale and the width in units follows. At twice the reference height
    // the scale is 2, and 3000 pixels across become 1500 units.
    float scale = float(screen.height()) / kReferenceHeight;
    o.transform().setPosition({screen.width() * 0.5f, screen.height() * 0.5f, 0});
    o.transform().setRotation(glm::quat(1, 0, 0, 0));
    o.transform().setLocalScale({scale, scale, 1});
    auto* r = o.getComponent<RectTransform>();
    if (!r) return;
    glm::vec2 size{screen.width() / scale, kReferenceHeight};
    // EventSystem::process calls this for active canvases every time it runs; with an unchanged
    // size the walk over the tree is skipped.
    if (r->size == size) return;
    // A narrower or wider screen: what is anchored to an edge keeps its distance from that edge.
    std::vector<std::pair<RectTransform*, glm::vec2>> anchored;
    // Must run before the size changes, since anchored positions are measured against the current
    // size. Something 50 units inside the right edge of a canvas 1600 wide sits at x 750; at 1200
    // wide the reference moves from 800 to 600, and restoring -50 puts it at 550.
    collectRects(o, anchored);
    r->anchorMin = r->anchorMax = r->pivot = {0.5f, 0.5f};
    r->size = size;
    // Order does not matter here: anchor references depend on sizes, anchors and pivots, not on
    // positions.
    for (auto& [rect, position] : anchored)
        rect->setAnchoredPosition(position);
}

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("sortingOrder", &Canvas::sortingOrder);
}

void CanvasGroup::reflect(TypeBuilder<CanvasGroup>& t) {
    t.field("alpha", &CanvasGroup::alpha)
        .field("interactable", &CanvasGroup::interactable)
        .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

void FitWidth::fit() {
    const Screen& screen = Screen::of(gameObject().world());
    float canvasWidth = float(screen.width()) * kReferenceHeight / float(screen.height());
    // Only ever shrinks. A width of 1200 on a canvas 900 units wide gives 0.75, on one of 1500 it
    // gives 1; a width of zero or less turns fitting off.
    float scale = width > 0 ? std::min(1.0f, canvasWidth / width) : 1.0f;
    Transform& t = gameObject().transform();
    if (t.localScale() != glm::vec3(scale, scale, 1)) t.setLocalScale({scale, scale, 1});
}

void FitWidth::reflect(TypeBuilder<FitWidth>& t) {
    t.field("width", &FitWidth::width);
}

void Image::reflect(TypeBuilder<Image>& t) {
    t.field("color", &Image::color)
        .field("raycastTarget", &Image::raycastTarget)
        .field("sprite", &Image::sprite)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fillAmount)
        .field("cornerRadius", &Image::cornerRadius);
}

void RawImage::setTexture(std::vector<unsigned char> rgba, int w, int h) {
    pixels = std::move(rgba);
    textureWidth = w;
    textureHeight = h;
    // Goes up on every call, even for identical pixels, so a reader can compare numbers instead of
    // pixels.
    ++revision;
}

void RawImage::reflect(TypeBuilder<RawImage>& t) {
    t.field("color", &RawImage::color).field("raycastTarget", &RawImage::raycastTarget);
}

void Text::reflect(TypeBuilder<Text>& t) {
    t.field("text", &Text::text)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold)
        .field("raycastTarget", &Text::raycastTarget);
}

// ---- Controls ----------------------------------------------------------------------------------------

void callBinding(const Binding& b) {
    GameObject& target = *b.target;
    // Pointers resolved beforehand win over a lookup by name. A failed lookup throws before
    // anything is dispatched, which also ends the caller's loop over its remaining bindings.
    const TypeInfo* type = b.resolvedType ? b.resolvedType : Registry::global().find(b.type);
    if (!type) throw ContentError("unknown component type " + b.type);
    Component* c = componentOfType(&target, *type);
    if (!c) throw ContentError(target.path() + " has no " + b.type);
    const OpInfo* op = b.resolvedOp ? b.resolvedOp : type->op(b.op);
    if (!op) throw ContentError(b.type + " has no operation " + b.op);
    // The called operation owns its own content errors.
    target.world().dispatch(c, b.op, [&] { op->call(*c, b.arg); });
}

void Button::onPointerDown(const PointerEvent&) {
    pressed_ = true;
}
void Button::onPointerUp(const PointerEvent&) {
    pressed_ = false;
}

void Button::onPointerClick(const PointerEvent&) {
    // Event delivery checks only that the component is active and enabled, so interactable and the
    // groups above have to be tested here.
    if (!interactable || !isActiveAndEnabled() || !groupsAllowInteraction(gameObject())) return;
    // Copy: a binding may load a scene or change this button's bindings.
    std::vector<Binding> bindings = onClick;
    for (const Binding& b : bindings)
        callBinding(b);
}

void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void EventTrigger::onPointerDown(const PointerEvent&) {
    // Copied because a binding may change the list being walked.
    std::vector<Binding> bindings = pointerDown;
    for (const Binding& b : bindings)
        callBinding(b);
}

void EventTrigger::onPointerUp(const PointerEvent&) {
    std::vector<Binding> bindings = pointerUp;
    for (const Binding& b : bindings)
        callBinding(b);
}

void EventTrigger::reflect(TypeBuilder<EventTrigger>& t) {
    t.field("pointerDown", &EventTrigger::pointerDown).field("pointerUp", &EventTrigger::pointerUp);
}

void Slider::setValue(float v) {
    v = std::clamp(v, minValue, maxValue);
    if (wholeNumbers) v = std::round(v);
    // An unchanged value runs no bindings, which also stops a binding that sets the same value
    // again from looping.
    if (v == value) return;
    // Stored before the bindings run: they are passed their own fixed argument, not the new value,
    // so an operation that needs it must read it from the slider.
    value = v;
    std::vector<Binding> bindings = onValueChanged;
    for (const Binding& b : bindings)
        callBinding(b);
}

void Slider::setFromPointer(const glm::vec2& screen) {
    if (!interactable || !groupsAllowInteraction(gameObject())) return;
    auto* r = gameObject().getComponent<RectTransform>();
    if (!r) return;
    auto c = r->screenCorners();
    glm::vec2 axis = c[3] - c[0]; // bottom left to bottom right
    float len2 = glm::dot(axis, axis);
    // A slider with no length on screen has no direction to measure along, and the division below
    // would be by zero.
    if (len2 <= 0) return;
    // Projects the pointer on the bottom edge, so a turned or scaled slider works too. With the
    // edge from x 100 to 300 and the pointer at 150, t is 10000 / 40000 = 0.25, which in a range
    // of 0 to 8 gives 2. Dragging past an end stays at that end.
    float t = std::clamp(glm::dot(screen - c[0], axis) / len2, 0.0f, 1.0f);
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::onPointerDown(const PointerEvent& e) {
    setFromPointer(e.position);
}
void Slider::onDrag(const PointerEvent& e) {
    setFromPointer(e.position);
}

void Slider::reflect(TypeBuilder<Slider>& t) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("value", &Slider::value)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged);
}

void Toggle::setIsOn(bool on) {
    // Setting the present state again runs no bindings, so two toggles that set each other come to
    // rest.
    if (isOn == on) return;
    isOn = on;
    if (GameObject* mark = checkmark.get()) mark->setActive(on);
    std::vector<Binding> bindings = onValueChanged;
    for (const Binding& b : bindings)
        callBinding(b);
}

void Toggle::start() {
    // Brings the mark in line with the initial state directly, because setIsOn would return early
    // or run the bindings.
    if (GameObject* mark = checkmark.get()) mark->setActive(isOn);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable || !groupsAllowInteraction(gameObject())) return;
    setIsOn(!isOn);
}

void Toggle::reflect(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn)
        .field("interactable", &Toggle::interactable)
        .field("checkmark", &Toggle::checkmark)
        .field("onValueChanged", &Toggle::onValueChanged);
}

} // namespace bw
