#include "support.h"

#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

// Layouts are written for 1920 x 1080 and scaled by height: what is centred stays centred, what is
// anchored to an edge keeps its distance from that edge, at any window shape.
TEST(UiLayout, EdgesAndCentreHoldAcrossWindowSizes) {
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& canvas = t.canvas();
    auto add = [&](const char* name, glm::vec2 anchor, glm::vec3 local) -> RectTransform& {
        GameObject& o = w.create(name, &canvas);
        auto& r = o.addComponent<RectTransform>();
        r.size = {140, 140};
        r.anchorMin = r.anchorMax = anchor;
        o.transform().setLocalPosition(local);
        return r;
    };
    RectTransform& corner = add("corner", {1, 1}, {860, 440, 0}); // 100 from the top right corner
    RectTransform& middle = add("middle", {0.5f, 0.5f}, {0, -200, 0});
    w.activate(canvas);
    struct Size {
        int w, h;
    } sizes[] = {{1920, 1080}, {1280, 720}, {1024, 768}, {2560, 1080}, {1920, 1080}};
    for (Size s : sizes) {
        t.engine.screen().setSize(s.w, s.h);
        t.frames(1);
        float scale = s.h / 1080.0f;
        glm::vec2 c = corner.screenCentre();
        EXPECT_NEAR(c.x, s.w - 100 * scale, 0.5f) << s.w << "x" << s.h;
        EXPECT_NEAR(c.y, s.h - 100 * scale, 0.5f) << s.w << "x" << s.h;
        glm::vec2 m = middle.screenCentre();
        EXPECT_NEAR(m.x, s.w / 2.0f, 0.5f);
        EXPECT_NEAR(m.y, s.h / 2.0f - 200 * scale, 0.5f);
    }
    t.engine.screen().setSize(1920, 1080);
}
