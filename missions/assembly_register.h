#pragma once

namespace bw {

/// Registers the drag panel's and the cannon's component types (once per process).
void registerAssemblyTypes();

} // namespace bw
