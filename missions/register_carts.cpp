/*
 * Enters only the cart, path, sand and scenery types in the global Registry, a subset of what
 * registerMissionTypes adds.
 */
#include "missions/register_carts.h"

#include "content/registry.h"
#include "missions/carts.h"
#include "missions/paths.h"
#include "missions/sand_particles.h"
#include "missions/scenery.h"

namespace bw {

void registerCartsTypes() {
    Registry& r = Registry::global();
    // WindMill is also added by registerMissionTypes, so this returns early after either function
    // has run.
    if (r.find("WindMill")) return;
    r.add<AnimatObjects>("AnimatObjects");
    r.add<WindMill>("WindMill");
    r.add<MoveOffset>("MoveOffset");
    r.add<Ponit>("Ponit");
    r.add<SandParticles>("SandParticles");
    r.add<HourseCart>("HourseCart");
    r.add<BullCart>("BullCart");
    r.add<AiBulCart>("AiBulCart");
    r.add<WayPoints>("WayPoints");
    r.add<FollowWayPoints>("FollowWayPoints");
    r.add<DirectionalArrwo>("DirectionalArrwo");
    r.add<WheelMover>("WheelMover");
    r.add<PlayerFollower>("PlayerFollower");
}

} // namespace bw
