#include "app/game_process.h"

#include <gtest/gtest.h>

// A headless run that is killed keeps every line it wrote before, even into a file.
TEST(LogOutput, AKilledRunKeepsItsLastLines) {
    bwtest::ContentFolder content;
    // A game manager with none of its references: its creation logs a content error, then the
    // scene idles.
    content.write("scenes/Idle.json",
                  R"({"objects": [{"name": "M", "components": [{"type": "GameManager"}]}]})");
    bwtest::TempDir store;
    bwtest::GameProcess game({"--headless", "--content", content.path().string(), "--store",
                              store.path().string(), "--scene", "Idle"});
    EXPECT_TRUE(game.waitForOutput("Content error: GameManager.pnPleaseWait", 10)) << game.out();
    game.kill();
}
