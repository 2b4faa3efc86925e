#pragma once

namespace bw {

/// Registers the game core's component types: level flow, briefing, progress bar, loading screen.
void registerCoreTypes();

} // namespace bw
