#pragma once

namespace bw {

/// Registers the adverts' and cross-promotion's component types and enumerations (once).
void registerMonetisationTypes();

} // namespace bw
