#pragma once

namespace bw {

/// Whether a windowed start may run work on threads of its own while SDL opens the display (the GL
/// driver's loading, the engine's making). SDL may fork there: D-Bus starts a session bus for the
/// display through a child process. AddressSanitizer's allocator can be held by another thread at
/// that fork, and the child then waits on it for ever; a sanitized build starts one step at a time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStartInParallel = false;
#else
constexpr bool kStartInParallel = true;
#endif

} // namespace bw
