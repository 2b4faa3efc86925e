#pragma once

namespace bw {

/// Registers the mission mechanics' component types (once).
void registerMissionTypes();

} // namespace bw
