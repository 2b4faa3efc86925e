#pragma once
#include "scene/handle.h"

#include <string_view>

namespace bw {

class Routine;

/// What components need of the running game for their own delayed calls and routines (on game
/// time); the engine attaches its scheduler to the world it runs.
class ComponentCalls {
public:
    virtual ~ComponentCalls() = default;
    /// Calls `op` of `target` after `delay` seconds, then every `interval` seconds if positive.
    virtual void invokeAfter(ComponentId target, std::string_view op, double delay, double interval) = 0;
    /// Drops every pending call of `target` with that name.
    virtual void cancelInvoke(ComponentId target, std::string_view op) = 0;
    /// Takes over a routine of `owner` and runs it up to its first wait.
    virtual void startRoutine(ComponentId owner, Routine&& routine) = 0;
};

} // namespace bw
