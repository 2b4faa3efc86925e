#pragma once

namespace bw {

/// Registers the engine's built-in component types and enumerations (safe to call more than once).
void registerPlatformTypes();

} // namespace bw
