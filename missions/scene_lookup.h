#pragma once
#include "scene/content_error.h"
#include "scene/object.h"
#include "scene/registry.h"
#include "scene/world.h"

#include <string>

namespace bw {

/// The scene's one active component of type T, seen from `from`'s world; none is a content error
/// (`what` names the type in the log line).
template <class T> T& sceneComponent(const GameObject& from, const char* what) {
    if (T* c = from.world().findObjectOfType<T>()) return *c;
    throw ContentError(std::string("no active ") + what + " in the scene", what);
}

/// Logs the content error of a list that `c` needs and that the content left empty; the operation
/// goes on with what it has.
inline void reportEmpty(Component& c, const char* field, const std::string& what) {
    c.gameObject().world().reportContentError(&c, ContentError(what, field));
}

} // namespace bw
