#include "scene/component.h"

#include "scene/object.h"
#include "scene/world.h"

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
    object_->world().calls().invokeAfter(id(), op, delay, -1);
}

void Component::invokeRepeating(std::string_view op, double delay, double interval) {
    object_->world().calls().invokeAfter(id(), op, delay, interval);
}

void Component::cancelInvoke(std::string_view op) {
    object_->world().calls().cancelInvoke(id(), op);
}

void Component::startRoutine(Routine&& routine) {
    object_->world().calls().startRoutine(id(), std::move(routine));
}

} // namespace bw
