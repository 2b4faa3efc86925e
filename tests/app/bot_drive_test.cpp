#include "app/autoplay.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace bw;

// The bot finishes every hauling level from a fresh store through the drive buttons and keys alone.
TEST(BotDrive, FinishesEveryHaulingLevel) {
    for (int level : {2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(level);
        bwtest::TempDir store;
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        Engine engine(o);
        int placed = bwtest::logCount("completed now.");
        EXPECT_EQ(runAutoplay(engine, std::to_string(level), [&] { engine.frame(1.0 / 60.0); }), 0);
        // In levels 5 and 7 the arrival starts the destination's placing sequence, in 8 the walking group's;
        // that sequence ends the level.
        bool placing = level == 5 || level == 7 || level == 8;
        EXPECT_EQ(bwtest::logCount("completed now.") - placed, placing ? 1 : 0);
    }
}
