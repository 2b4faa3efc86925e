#pragma once
#include "scene/object.h"
#include "scene/world.h"

namespace bw {

// The one persistent component of a type in a world (the SDK, the server switch, the grown-ups'
// gate) is registered with that world: to any other world there is none, and it goes with its world.

/// The registered component of type T in `w`, or nullptr.
template <class T> T* registeredIn(const World& w) {
    return w.findService<T>();
}

/// Registers `c` with its world and keeps its object alive across scene loads.
template <class T> void registerPersistent(T& c) {
    World& w = c.gameObject().world();
    w.provide(&c);
    w.dontDestroyOnLoad(c.gameObject());
}

/// Forgets the registration if it names `c` (called when it goes; a component made on its own, to
/// read its defaults, has none).
template <class T> void forgetPersistent(T& c) {
    if (!c.onObject()) return;
    World& w = c.gameObject().world();
    if (w.findService<T>() == &c) w.provide<T>(nullptr);
}

} // namespace bw
