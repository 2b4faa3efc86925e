#include "app/registration.h"

#include "core/register.h"
#include "engine/register.h"
#include "frontend/register.h"
#include "missions/register.h"

namespace bw {

void registerAllTypes() {
    registerPlatformTypes();
    registerCoreTypes();
    registerFrontendTypes();
    registerMissionTypes();
}

} // namespace bw
