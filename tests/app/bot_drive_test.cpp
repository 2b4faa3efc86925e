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
        EXPECT_EQ(runAutoplay(engine, std::to_string(level), [&] { engine.frame(1.0 / 60.0); }), 0);
    }
}
