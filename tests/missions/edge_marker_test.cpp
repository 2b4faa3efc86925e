#include "missions/edge_marker.h"

#include "gameplay.h"
#include "input/input.h"
#include "ui/ui.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace bw;

// Clip-space positions: x and y within ±w are on screen, w ≤ 0 is behind the eye.
TEST(EdgeMarker, ShowsAtTheScreenEdgeOnTheTargetsSideOnlyWhileItIsOutOfView) {
    EXPECT_FALSE(EdgeMarker::place({0.5f, -0.5f, 5, 1}, 0.1f)) << "in view: no marker";
    struct Case {
        glm::vec4 clip;
        glm::vec2 anchor;
        float degrees;
    };
    for (Case c : {Case{{3, 0, 5, 1}, {0.9f, 0.5f}, 0},        // off to the right
                   Case{{0, -2, 5, 1}, {0.5f, 0.1f}, -90},     // below
                   Case{{-4, 4, 5, 1}, {0.1f, 0.9f}, 135},     // up and left: the corner
                   Case{{0.2f, 0, -5, -1}, {0.9f, 0.5f}, 0},   // behind, a little to the right: turn right
                   Case{{0, 0, -5, -1}, {0.5f, 0.1f}, -90}}) { // straight behind: down, back the way it came
        SCOPED_TRACE(testing::Message() << c.clip.x << ", " << c.clip.y << ", w " << c.clip.w);
        auto at = EdgeMarker::place(c.clip, 0.1f);
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->anchor.x, c.anchor.x, 1e-4f);
        EXPECT_NEAR(at->anchor.y, c.anchor.y, 1e-4f);
        EXPECT_NEAR(std::remainder(at->degrees - c.degrees, 360.0f), 0, 1e-3f) << at->degrees;
    }
}

TEST(TravelledWay, TheStripUnderTheTaskBarGrowsWhileTheCartIsOnItsWayAndTheBarWaitsForTheArrival) {
    EXPECT_FLOAT_EQ(TravelledWay::share(20, 5), 0.75f);
    EXPECT_FLOAT_EQ(TravelledWay::share(20, 30), 0) << "driven away: no way made";
    EXPECT_FLOAT_EQ(TravelledWay::share(0, 0), 1) << "started on the target";

    bwtest::GamePlayAt g(2);
    g.t.seconds(4); // the task card
    auto& way = g.on<Image>("/Canvas/ProgressBar/WayTrack/Way");
    EXPECT_NEAR(way.fillAmount, 0, 0.01f);
    g.t.engine.input().pressKey(Key::Up);
    float before = way.fillAmount;
    for (int i = 0; i < 3; ++i) {
        g.t.seconds(1.5);
        EXPECT_GT(way.fillAmount, before + 0.02f) << "after " << 1.5 * (i + 1) << " s of driving";
        before = way.fillAmount;
    }
    g.t.engine.input().releaseKey(Key::Up);
    EXPECT_LT(way.fillAmount, 0.9f);
    EXPECT_EQ(g.on<Image>("/Canvas/ProgressBar/Fill").fillAmount, 0) << "the bar counts only arrivals";
    EXPECT_EQ(g.on<Text>("/Canvas/ProgressBar/Percent").text, "0%");
}
