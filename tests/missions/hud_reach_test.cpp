#include "gameplay.h"

#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

// In every level, once the briefing is gone, each of the play's buttons (pause, the drive arrows,
// the cannon's aim and fire, the cutters' controls) is the front-most thing wherever a child taps it,
// at every window shape.
TEST(Hud, EveryLevelsButtonsAreReachableAtEveryWindowShape) {
    for (int level = 1; level <= 10; ++level) {
        bwtest::GamePlayAt g(level);
        g.t.seconds(6);
        for (const bwtest::WindowShape& s : bwtest::kWindowShapes) {
            g.t.engine.screen().setSize(s.width, s.height);
            g.t.frames(1);
            int buttons = 0;
            for (const std::string& covered : bwtest::coveredButtons(g.t, "/Canvas", s.name, buttons))
                ADD_FAILURE() << "level " << level << ": " << covered;
            EXPECT_GE(buttons, 1) << "level " << level << " at " << s.name;
        }
    }
}
