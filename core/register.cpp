#include "core/register.h"

#include "content/registry.h"

namespace bw {

void registerCoreTypes() {}

} // namespace bw
