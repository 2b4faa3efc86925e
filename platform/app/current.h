#pragma once
#include <stdexcept>

namespace bw {

/// The one instance of T that the running game uses, published by the engine while it runs.
/// Only the static facades that have no object to ask use it: `Time` (Clock), `Keyboard` (Input),
/// `AudioListener`'s pause (Audio) and `Preferences` (StoreSource). Everything else, components
/// included, reaches the running game through its world (World::service); add nothing here.
template <class T> class Current {
public:
    /// The instance, or nullptr when no engine runs.
    static T* find() { return instance_; }
    /// The instance; without a running engine this throws std::logic_error.
    static T& get() {
        if (!instance_) throw std::logic_error("no engine is running");
        return *instance_;
    }
    static void set(T* instance) { instance_ = instance; }

private:
    static inline T* instance_ = nullptr;
};

} // namespace bw
