#include "app/autoplay.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace bw;

namespace {

TEST(WholeGame, TheBotComesInThroughTheFrontEndAndPlaysOnThroughNextUntilALevelItCannotPlay) {
    bwtest::TempDir store;
    EngineOptions o = bwtest::testOptions();
    o.storeDir = store.path().string();
    Engine engine(o);
    testing::internal::CaptureStdout();
    int rc = playWholeGame(engine, [&engine] { engine.frame(1.0 / 60.0); });
    std::string out = testing::internal::GetCapturedStdout();
    // The gate was answered on the way in, and the first level was reached and won from the menu.
    EXPECT_GE(engine.store().getInt("Splash", 0), 1);
    EXPECT_NE(out.find("autoplay level 1: completed"), std::string::npos) << out;
    // The whole game counts only when every level and the credits are done.
    bool everything = out.find("10 of 10 levels completed") != std::string::npos;
    EXPECT_EQ(rc == 0, everything) << out;
    EXPECT_GE(engine.store().getInt("levelUnlock", 0), everything ? 10 : 2);
}

} // namespace
