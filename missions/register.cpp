/*
 * Enters the mission component types in the global Registry, each under a string equal to its
 * class name. One lookup guards the whole list, so a repeated call adds nothing.
 */
#include "missions/register.h"

#include "missions/battle.h"
#include "missions/cannon.h"
#include "missions/carts.h"
#include "missions/drag_drop.h"
#include "missions/edge_marker.h"
#include "missions/paths.h"
#include "missions/placing.h"
#include "missions/sand_particles.h"
#include "missions/scenery.h"
#include "missions/trigger_handler.h"
#include "missions/woodcutters.h"
#include "scene/registry.h"

namespace bw {

void registerMissionTypes() {
    Registry& r = Registry::global();
    // One name can stand for all because they are added together. It is a name registerCartsTypes
    // does not add, so this check cannot tell whether that function has run.
    if (r.find("CuttingTreeChar")) return;
    // On foot: the woodcutters, the placing sequence and its workers, the battles.
    r.add<CuttingTreeChar>("CuttingTreeChar");
    r.add<FirstLevelAnimation>("FirstLevelAnimation");
    r.add<PlacingObjects>("PlacingObjects");
    r.add<EdgeMarker>("EdgeMarker");
    r.add<TravelledWay>("TravelledWay");
    r.add<WorkingCharacters>("WorkingCharacters");
    r.add<Counter>("Counter");
    r.add<SoldierController>("SoldierController");
    r.add<Enemy>("Enemy");
    r.add<MoveFarward>("MoveFarward");
    r.add<FightingCharacters>("FightingCharacters");
    r.add<CollistionDetector>("CollistionDetector");
    // The drag panels and the cannon.
    r.add<Draggable>("Draggable");
    r.add<DropZone>("DropZone");
    r.add<Canon>("Canon");
    r.add<Bullet>("Bullet");
    r.add<BreakWall>("BreakWall");
    r.add<CollisonTwoD>("CollisonTwoD");
    // The carts and their paths, sand hits and the scenery animations.
    r.add<AnimatObjects>("AnimatObjects");
    // registerCartsTypes looks for this name and returns when it finds it, so calling it after
    // this function is harmless. The thirteen types from AnimatObjects to PlayerFollower are in
    // both lists; keep them alike.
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
