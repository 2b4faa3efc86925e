#pragma once
#include <stdexcept>

namespace bw {

/// The one instance of T that the running game uses, published by the engine while it runs.
/// This is how the low layers of the platform reach a part of the running game (the clock of this
/// frame, the input, the scene manager) without knowing the engine above them.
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
