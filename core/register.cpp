#include "core/register.h"

#include "core/celebration.h"
#include "core/game_manager.h"
#include "core/game_sounds.h"
#include "core/level_manager.h"
#include "core/loading.h"
#include "core/mission_ai.h"
#include "core/preferences.h"
#include "core/progress_bar.h"
#include "core/sound_switch.h"
#include "monetisation/kolvi_sdk.h"
#include "scene/registry.h"

namespace bw {

void registerCoreTypes() {
    Registry& r = Registry::global();
    if (r.find("GameManager")) return;
    r.addEnum<Mission>("Mission", {{"Mission1", 0},
                                   {"Mission2", 1},
                                   {"Mission3", 2},
                                   {"Mission4", 3},
                                   {"Mission5", 4},
                                   {"Mission6", 5},
                                   {"Mission7", 6},
                                   {"Mission8", 7},
                                   {"Mission9", 8},
                                   {"Mission10", 9}});
    // The level flow sets up before the level it switches on, and that before what counts its tasks.
    r.add<GameManager>("GameManager", -20);
    r.add<LevelManager>("LevelManager", -10);
    r.add<MissionAI>("MissionAI");
    r.add<ProgressBar>("ProgressBar");
    r.add<Loading>("Loading");
    r.add<GameSounds>("GameSounds");
    r.add<Celebration>("Celebration");
    r.add<SoundSwitch>("SoundSwitch");
    r.add<StoredSoundSwitches>("StoredSoundSwitches", -30);
    // Adverts wait for the first-start questions on a device that has not answered them yet.
    KolviSdk::firstStartPending = [] { return Preferences::Instance().Splash() == 0; };
}

} // namespace bw
