#pragma once

namespace bw {

/// Registers every component type of the engine and the game (once per process).
void registerAllTypes();

} // namespace bw
