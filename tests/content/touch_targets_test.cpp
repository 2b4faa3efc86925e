#include "support.h"

#include "content/content.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

// Every button a child taps is at least 96 x 96 reference pixels (about 9 mm on a phone), in every
// scene, whether it is shown at first or not.
TEST(TouchTargets, EveryButtonIsBigEnoughForAFinger) {
    bwtest::TestEngine t;
    int buttons = 0;
    for (const std::string& scene : t.engine.content().sceneNames()) {
        ASSERT_TRUE(t.engine.scenes().loadNow(scene));
        t.frames(1);
        t.engine.world().forEachObject([&](GameObject& o) {
            if (!o.getComponent<Button>() && !o.getComponent<Toggle>()) return true;
            ++buttons;
            auto* r = o.getComponent<RectTransform>();
            if (!r) {
                ADD_FAILURE() << scene << ": " << o.path() << " has no rectangle";
                return true;
            }
            auto c = r->screenCorners(); // the canvas is 1920 x 1080 here, so pixels are reference pixels
            float w = glm::length(c[3] - c[0]), h = glm::length(c[1] - c[0]);
            EXPECT_GE(w, 96.0f) << scene << ": " << o.path();
            EXPECT_GE(h, 96.0f) << scene << ": " << o.path();
            return true;
        });
    }
    EXPECT_GT(buttons, 10);
}
