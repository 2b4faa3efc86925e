#include "app/registration.h"

#include "core/register.h"
#include "engine/register.h"
#include "frontend/register.h"
#include "missions/assembly_register.h"
#include "missions/register.h"
#include "missions/register_carts.h"
#include "monetisation/register.h"

namespace bw {

void registerAllTypes() {
    registerPlatformTypes();
    registerCoreTypes();
    registerMissionTypes();
    registerAssemblyTypes();
    registerCartsTypes();
    registerFrontendTypes();
    registerMonetisationTypes();
}

} // namespace bw
