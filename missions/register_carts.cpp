#include "missions/register_carts.h"

#include "content/registry.h"
#include "missions/sand_particles.h"
#include "missions/scenery.h"

namespace bw {

void registerCartsTypes() {
    Registry& r = Registry::global();
    if (r.find("WindMill")) return;
    r.add<AnimatObjects>("AnimatObjects");
    r.add<WindMill>("WindMill");
    r.add<MoveOffset>("MoveOffset");
    r.add<Ponit>("Ponit");
    r.add<SandParticles>("SandParticles");
}

} // namespace bw
