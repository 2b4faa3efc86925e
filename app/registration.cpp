#include "app/registration.h"

#include "core/register.h"
#include "engine/register.h"

namespace bw {

void registerAllTypes() {
    registerPlatformTypes();
    registerCoreTypes();
}

} // namespace bw
