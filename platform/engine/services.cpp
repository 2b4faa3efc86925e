#include "engine/engine.h"

#include "app/app.h"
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
}

} // namespace bw
