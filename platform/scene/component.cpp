#include "scene/component.h"

#include "engine/engine.h"
#include "scene/object.h"
#include "scene/world.h"
#include "time/scheduler.h"

namespace bw {

ComponentId Component::id() const {
    return ComponentId{object_->id(), serial_};
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    World& w = object_->world();
    w.onActivationChanged();
    if (!object_->activeInHierarchy() || removed_) return;
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            w.dispatch(this, "awake", [this] { awake(); });
        }
        w.dispatch(this, "onEnable", [this] { onEnable(); });
        w.queueStart(*this);
    } else {
        w.dispatch(this, "onDisable", [this] { onDisable(); });
    }
}

void Component::invoke(std::string_view op, double delay) {
    Engine& e = Engine::current();
    e.scheduler().invoke(id(), op, e.clock().time() + delay);
}

void Component::invokeRepeating(std::string_view op, double delay, double interval) {
    Engine& e = Engine::current();
    e.scheduler().invoke(id(), op, e.clock().time() + delay, interval);
}

void Component::cancelInvoke(std::string_view op) {
    Engine::current().scheduler().cancel(id(), op);
}

void Component::startRoutine(Routine&& routine) {
    Engine& e = Engine::current();
    e.scheduler().start(id(), std::move(routine), e.clock().time());
}

} // namespace bw
