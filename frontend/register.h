#pragma once

namespace bw {

/// Registers the front end's component types: splash, main menu, persistent objects, level
/// selection, age gate, credits and typewriter text (safe to call more than once).
void registerFrontendTypes();

} // namespace bw
