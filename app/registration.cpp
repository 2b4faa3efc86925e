#include "app/registration.h"

#include "engine/register.h"

namespace bw {

void registerAllTypes() { registerPlatformTypes(); }

} // namespace bw
