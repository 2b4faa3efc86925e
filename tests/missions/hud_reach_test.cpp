#include "gameplay.h"

#include "missions/drag_drop.h"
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
        bwtest::atEveryWindowShape(g.t, [&](const bwtest::WindowShape& s) {
            int buttons = 0;
            for (const std::string& covered : bwtest::coveredButtons(g.t, "/Canvas", s.name, buttons))
                ADD_FAILURE() << "level " << level << ": " << covered;
            EXPECT_GE(buttons, 1) << "level " << level << " at " << s.name;
        });
    }
}

// The parts to drag in levels 6 and 9, and the places they go, lie wholly on screen at every window
// shape: at 4:3 the wall parts' tray once stood partly beyond the left edge.
TEST(Hud, DragPartsAndTheirPlacesStayOnScreenAtEveryWindowShape) {
    for (int level : {6, 9}) {
        bwtest::GamePlayAt g(level);
        g.t.seconds(6);
        bwtest::atEveryWindowShape(g.t, [&](const bwtest::WindowShape& s) {
            int seen = 0;
            for (const TypeInfo* type : {&Registry::global().of<Draggable>(), &Registry::global().of<DropZone>()})
                for (Component* c : g.world().componentsOfType(*type)) {
                    if (!c->isActiveAndEnabled()) continue;
                    ++seen;
                    for (glm::vec2 corner : c->gameObject().getComponent<RectTransform>()->screenCorners())
                        EXPECT_TRUE(corner.x >= 0 && corner.x <= s.width && corner.y >= 0 && corner.y <= s.height)
                            << "level " << level << ": " << c->gameObject().name() << " at " << s.name << " reaches ("
                            << corner.x << ", " << corner.y << ")";
                }
            EXPECT_GE(seen, 6) << "level " << level << " at " << s.name;
        });
    }
}
