#include "engine/engine.h"

#include "ads/mobile_ads.h"
#include "app/app.h"
#include "net/net.h"
#include "physics/physics.h"
#include "physics/physics2d.h"
#include "scene/world.h"

namespace bw {

// Every service the game plugs into its engine, one line each, in the order the frame steps them
// (and the reverse of the order they are destroyed in). A service takes what it needs of the
// running game as constructor arguments, for example:
//     engine.services().add<PhysicsWorld>(engine.world());
void installServices(Engine& engine) {
    engine.services().add<PhysicsWorld>().debugDraw = engine.app().setting<bool>("physicsDebugDraw", false);
    engine.services().add<Physics2D>(engine.world());
    // Downloads and ad events are seen at the start of a frame, so a routine waiting on one goes on
    // in the frame it ended.
    engine.services().add<Net>(engine.app());
    engine.services().add<MobileAds>(engine.app(), engine.world());
}

} // namespace bw
