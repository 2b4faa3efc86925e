#include "missions/register.h"

#include "content/registry.h"
#include "missions/battle.h"
#include "missions/placing.h"
#include "missions/trigger_handler.h"
#include "missions/woodcutters.h"

namespace bw {

void registerMissionTypes() {
    Registry& r = Registry::global();
    if (r.find("CuttingTreeChar")) return;
    r.add<CuttingTreeChar>("CuttingTreeChar");
    r.add<FirstLevelAnimation>("FirstLevelAnimation");
    r.add<PlacingObjects>("PlacingObjects");
    r.add<WorkingCharacters>("WorkingCharacters");
    r.add<Counter>("Counter");
    r.add<SoldierController>("SoldierController");
    r.add<Enemy>("Enemy");
    r.add<MoveFarward>("MoveFarward");
    r.add<FightingCharacters>("FightingCharacters");
    r.add<CollistionDetector>("CollistionDetector");
}

} // namespace bw
