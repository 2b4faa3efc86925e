/*
 * Gathers the registration calls of the platform and the game's modules into one function, with
 * the platform's first.
 */
#include "app/registration.h"

#include "core/register.h"
#include "engine/register.h"
#include "frontend/register.h"
#include "missions/register.h"
#include "monetisation/register.h"

namespace bw {

void registerAllTypes() {
    registerPlatformTypes();
    registerCoreTypes();
    registerMissionTypes();
    registerFrontendTypes();
    registerMonetisationTypes();
}

} // namespace bw
