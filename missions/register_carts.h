#pragma once

namespace bw {

/// Registers the carts, path followers, sand reactions and scenery animations (once).
void registerCartsTypes();

} // namespace bw
