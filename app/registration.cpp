#include "app/registration.h"

#include "core/register.h"
#include "engine/register.h"
#include "monetisation/register.h"

namespace bw {

void registerAllTypes() {
    registerPlatformTypes();
    registerCoreTypes();
    registerMonetisationTypes();
}

} // namespace bw
