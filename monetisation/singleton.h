#pragma once
#include "scene/handle.h"
#include "scene/world.h"

namespace bw {

/// The one registered instance of a persistent component, in one world; to any other world there
/// is none. Lookups go through the handle, so an instance that went reads as none.
template <class T> class PersistentInstance {
public:
    T* in(const World& w) const { return world_ == &w ? static_cast<T*>(w.get(id_)) : nullptr; }
    /// Registers `c` and keeps its object alive across scene loads.
    void set(T& c) {
        World& w = c.gameObject().world();
        world_ = &w;
        id_ = c.id();
        self_ = &c;
        w.dontDestroyOnLoad(c.gameObject());
    }
    /// Forgets the registration if it names `c` (called when it goes).
    void forget(const T* c) {
        if (self_ == c) *this = {};
    }

private:
    const World* world_ = nullptr;
    ComponentId id_;
    const T* self_ = nullptr;
};

} // namespace bw
