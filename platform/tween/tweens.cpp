#include "tween/tweens.h"

#include "scene/world.h"
#include "ui/ui.h"

#include <cmath>

namespace bw {

TweenData* Tween::data() {
    return extra() ? &owner_->added_[index_] : nullptr;
}
TweenExtra* Tween::extra() {
    auto& added = owner_->addedExtra_;
    return index_ < added.size() && added[index_].id == id_ ? &added[index_] : nullptr;
}

Tween& Tween::ease(Ease e) {
    if (TweenData* d = data()) d->ease = e;
    return *this;
}
Tween& Tween::delay(double s) {
    if (TweenData* d = data()) d->run = -s;
    return *this;
}
Tween& Tween::realTime(bool on) {
    if (TweenData* d = data()) d->realTime = on;
    return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
    if (TweenExtra* x = extra()) {
        if (!x->callbacks) x->callbacks = std::make_unique<TweenCallbacks>();
        x->callbacks->onComplete = std::move(fn);
    }
    return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
    if (TweenExtra* x = extra()) {
        if (!x->callbacks) x->callbacks = std::make_unique<TweenCallbacks>();
        x->callbacks->onUpdate = std::move(fn);
        x->hasOnUpdate = true;
    }
    return *this;
}

Tween Tweens::add(GameObject& target, TweenProperty p, const glm::vec3& to, double duration) {
    if (p == TweenProperty::Fill) target.requireComponent<Image>("Image");
    if (p == TweenProperty::Anchored) target.requireComponent<RectTransform>("RectTransform");
    Data d;
    TweenExtra x;
    x.id = nextId_++;
    x.target = target.id();
    if (Component* c = target.world().currentComponent()) {
        x.owner = c->id();
        x.hasOwner = true;
    }
    d.property = p;
    d.ease = defaultEase;
    d.to = to;
    d.duration = duration < 0 ? 0 : duration;
    added_.push_back(d);
    addedExtra_.push_back(std::move(x));
    return Tween(*this, added_.size() - 1, addedExtra_.back().id);
}

void Tweens::kill(uint64_t id) {
    // A tween without a target ends quietly at its next step, like one whose target has gone.
    auto drop = [id](std::vector<Data>& records, std::vector<TweenExtra>& extras) {
        for (size_t i = 0; i < extras.size(); ++i)
            if (extras[i].id == id) {
                extras[i].target = {};
                extras[i].callbacks.reset();
                records[i].transform = nullptr;
                records[i].fast = 0;
                return true;
            }
        return false;
    };
    if (!drop(live_, liveExtra_)) drop(added_, addedExtra_);
}

Tween Tweens::move(GameObject& t, const glm::vec3& w, double s) {
    return add(t, TweenProperty::Position, w, s);
}
Tween Tweens::localMove(GameObject& t, const glm::vec3& l, double s) {
    return add(t, TweenProperty::LocalPosition, l, s);
}
Tween Tweens::localMoveX(GameObject& t, float x, double s) {
    return add(t, TweenProperty::LocalX, {x, 0, 0}, s);
}
Tween Tweens::localMoveY(GameObject& t, float y, double s) {
    return add(t, TweenProperty::LocalY, {y, 0, 0}, s);
}
Tween Tweens::localMoveZ(GameObject& t, float z, double s) {
    return add(t, TweenProperty::LocalZ, {z, 0, 0}, s);
}
Tween Tweens::rotate(GameObject& t, const glm::vec3& e, double s) {
    return add(t, TweenProperty::Rotation, e, s);
}
Tween Tweens::scale(GameObject& t, const glm::vec3& v, double s) {
    return add(t, TweenProperty::Scale, v, s);
}
Tween Tweens::fill(GameObject& t, float a, double s) {
    return add(t, TweenProperty::Fill, {a, 0, 0}, s);
}
Tween Tweens::anchored(GameObject& t, const glm::vec2& p, double s) {
    return add(t, TweenProperty::Anchored, {p.x, p.y, 0}, s);
}
Tween Tweens::moveBy(GameObject& t, const glm::vec3& d, double s) {
    return add(t, TweenProperty::MoveBy, d, s);
}

namespace {

/// Slack on time comparisons, so sums of frame times that should meet a start or an end do.
constexpr double kSlack = 1e-9;

float shortestDelta(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

glm::vec3 readValue(Transform& t, TweenProperty p) {
    GameObject& o = t.gameObject();
    switch (p) {
    case TweenProperty::Position:
        return t.position();
    case TweenProperty::LocalPosition:
    case TweenProperty::MoveBy:
        return t.localPosition();
    case TweenProperty::LocalX:
        return {t.localPosition().x, 0, 0};
    case TweenProperty::LocalY:
        return {t.localPosition().y, 0, 0};
    case TweenProperty::LocalZ:
        return {t.localPosition().z, 0, 0};
    case TweenProperty::Rotation:
        return t.eulerAngles();
    case TweenProperty::Scale:
        return t.localScale();
    case TweenProperty::Fill: {
        Image* img = o.getComponent<Image>();
        return {img ? img->fillAmount : 0, 0, 0};
    }
    case TweenProperty::Anchored: {
        RectTransform* r = o.getComponent<RectTransform>();
        glm::vec2 a = r ? r->anchoredPosition() : glm::vec2(0);
        return {a.x, a.y, 0};
    }
    }
    return {};
}

[[gnu::always_inline]] inline void writeValue(Transform& t, TweenProperty p, const glm::vec3& v) {
    // Each case reads only what it keeps: the common whole-position write reads nothing first.
    switch (p) {
    case TweenProperty::Position:
        t.setPosition(v);
        break;
    case TweenProperty::LocalPosition:
    case TweenProperty::MoveBy:
        t.setLocalPosition(v);
        break;
    case TweenProperty::LocalX:
        t.setLocalPosition({v.x, t.localPosition().y, t.localPosition().z});
        break;
    case TweenProperty::LocalY:
        t.setLocalPosition({t.localPosition().x, v.x, t.localPosition().z});
        break;
    case TweenProperty::LocalZ:
        t.setLocalPosition({t.localPosition().x, t.localPosition().y, v.x});
        break;
    case TweenProperty::Rotation:
        t.setEulerAngles(v);
        break;
    case TweenProperty::Scale:
        t.setLocalScale(v);
        break;
    case TweenProperty::Fill:
        if (Image* img = t.gameObject().getComponent<Image>()) img->fillAmount = std::clamp(v.x, 0.0f, 1.0f);
        break;
    case TweenProperty::Anchored:
        if (RectTransform* r = t.gameObject().getComponent<RectTransform>())
            r->setAnchoredPosition({v.x, v.y});
        break;
    }
}

/// Writes the value on the tween's curve at its current run time (before its end).
[[gnu::always_inline]] inline void writeEased(Transform& t, const TweenData& d) {
    const float at = float(d.run / d.duration);
    // The default curve inlined; the others through the general switch.
    const float k = d.ease == Ease::OutQuad ? applyEase(Ease::OutQuad, at) : applyEase(d.ease, at);
    const glm::vec3 v = d.from + d.delta * k;
    // Most tweens move a local position: written without going through the property's switch.
    if (d.property == TweenProperty::LocalPosition) [[likely]]
        t.setLocalPosition(v);
    else
        writeValue(t, d.property, v);
}

} // namespace

bool Tweens::step(World& world, Data& d, TweenExtra& x, double dt) {
    Transform* o = x.target ? world.transformOf(x.target) : nullptr;
    if (!o) return false; // the target is gone (or the tween was killed): end quietly
    Component* owner = nullptr;
    if (x.hasOwner) {
        owner = world.get(x.owner);
        if (!owner) return false; // so is the component that started it
    }
    d.run += dt;
    if (!x.started) {
        if (d.run < -kSlack) return true;
        x.started = true;
        d.from = readValue(*o, d.property);
        if (d.property == TweenProperty::MoveBy) d.to = d.from + d.to;
        if (d.property == TweenProperty::Rotation) {
            // Angles read back as 0 to 360; measured from -180 to 180 instead, a half turn (a swing
            // from -90 to 90) goes through 0, the way it was asked for, not round the back.
            for (int i = 0; i < 3; ++i)
                if (d.from[i] > 180) d.from[i] -= 360;
            d.to = d.from + glm::vec3(shortestDelta(d.from.x, d.to.x), shortestDelta(d.from.y, d.to.y),
                                      shortestDelta(d.from.z, d.to.z));
        }
        d.delta = d.to - d.from;
    }
    bool done = d.run >= d.duration - kSlack;
    if (done)
        writeValue(*o, d.property, d.to); // end exactly on the target
    else
        writeEased(*o, d);
    if (x.callbacks) {
        // Callbacks may add tweens; they go to added_, so `d` and `x` stay where they are.
        TweenCallbacks& cb = *x.callbacks;
        if (cb.onUpdate) world.dispatch(owner, "tween onUpdate", cb.onUpdate);
        if (done && cb.onComplete) world.dispatch(owner, "tween onComplete", cb.onComplete);
    }
    return !done;
}

namespace {
uint8_t fastClock(const TweenData& d, const TweenExtra& x) {
    if (!d.transform || !x.started || x.hasOnUpdate) return 0;
    return d.realTime ? TweenData::kRealClock : TweenData::kGameClock;
}
} // namespace

void Tweens::lookUp(World& world, size_t i) {
    Data& d = live_[i];
    const TweenExtra& x = liveExtra_[i];
    d.transform = x.target ? world.transformOf(x.target) : nullptr;
    if (d.transform && x.hasOwner && !world.get(x.owner)) d.transform = nullptr;
    d.fast = fastClock(d, x);
}

void Tweens::resolve(World& world, size_t from) {
    for (size_t i = from; i < live_.size(); ++i)
        lookUp(world, i);
}

void Tweens::update(double gameSeconds, double realSeconds) {
    World* world = &world_;
    // What was looked up for the running tweens holds while nothing was freed or removed since.
    const bool recheck = world->lookupEpoch() != resolvedEpoch_;
    const size_t running = recheck ? 0 : live_.size();
    // Tweens added from now on (by callbacks) wait in added_ for the next update.
    std::vector<Data> fresh;
    std::vector<TweenExtra> freshExtra;
    fresh.swap(added_);
    freshExtra.swap(addedExtra_);
    if (live_.empty()) {
        live_.swap(fresh);
        liveExtra_.swap(freshExtra);
    } else {
        live_.insert(live_.end(), fresh.begin(), fresh.end());
        liveExtra_.reserve(liveExtra_.size() + freshExtra.size());
        for (auto& x : freshExtra)
            liveExtra_.push_back(std::move(x));
    }
    resolve(*world, running);
    resolvedEpoch_ = world->lookupEpoch();
    // Nothing below changes the size of live_ (new tweens wait in added_), so its records stay put.
    Data* const records = live_.data();
    const size_t n = live_.size();
    // The clocks that move in this update; none once a callback freed or removed something, so the
    // rest of this walk goes the general way, which looks every handle up.
    uint8_t moving =
        uint8_t((gameSeconds != 0 ? Data::kGameClock : 0) | (realSeconds != 0 ? Data::kRealClock : 0));
    size_t keep = 0;
    for (size_t i = 0; i < n; ++i) {
        Data& d = records[i];
        const double dt = d.realTime ? realSeconds : gameSeconds;
        bool alive;
        if ((d.fast & moving) && d.run + dt < d.duration - kSlack) [[likely]] {
            // Most frames of most tweens: already started, no update callback, not ending, target
            // and owner known to be there. Those move here without the general step's bookkeeping.
            d.run += dt;
            writeEased(*d.transform, d);
            alive = true;
        } else if (dt == 0 && liveExtra_[i].started) {
            // Its time stood still (a game-time tween while paused): it writes nothing, so a tween
            // on real time can move the same property meanwhile.
            alive = true;
        } else {
            TweenExtra& x = liveExtra_[i];
            alive = step(*world, d, x, dt);
            if (world->lookupEpoch() != resolvedEpoch_) moving = 0;
            d.fast = fastClock(d, x);
        }
        if (alive) {
            if (keep != i) {
                records[keep] = d;
                liveExtra_[keep] = std::move(liveExtra_[i]);
            }
            ++keep;
        }
    }
    live_.resize(keep);
    liveExtra_.resize(keep);
}

} // namespace bw
