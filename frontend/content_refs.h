#pragma once
#include "scene/component.h"
#include "scene/object.h"
#include "scene/refs.h"
#include "scene/world.h"

namespace bw {

/// Switches the object a field names on or off. An empty field is logged as a content error of
/// `owner` and the caller goes on with its next step, so one missing panel does not stop a whole
/// screen from working.
inline void switchOrReport(Component& owner, const ObjRef& ref, bool on, const char* field) {
    if (GameObject* o = ref.get()) {
        o->setActive(on);
        return;
    }
    owner.gameObject().world().reportContentError(&owner, ContentError("reference is empty", field));
}

/// Runs one step of a set-up on behalf of `owner`: a content error it throws is logged and the
/// next step still runs.
template <class F> void setUpStep(Component& owner, F&& step) {
    owner.gameObject().world().dispatch(&owner, std::forward<F>(step));
}

} // namespace bw
