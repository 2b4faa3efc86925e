#include "support.h"

#include "core/loading.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace bw;

TEST(Loading, ALoadReadyAtTheFirstStepFillsTheBarInExactlyFourSeconds) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().create("Loader", nullptr, t.scene);
    auto& image = o.addComponent<Image>();
    image.fillAmount = 0;
    auto& loading = o.addComponent<Loading>();
    loading.setEnabled(false); // its own start would begin another load; this test brings one
    loading.fillImage = CompRef<Image>(&image);
    t.engine.world().activate(o);
    loading.async = t.engine.scenes().loadAsync("GamePlay");
    for (int i = 0; i < 600 && loading.async->progress() < 0.9f; ++i)
        t.frames(1);
    ASSERT_GE(loading.async->progress(), 0.1f);

    t.engine.world().dispatch(&loading, [&] { loading._Loading(); });
    int frames = 0;
    while (t.engine.scenes().activeSceneName() != "GamePlay" && frames < 1000) {
        t.frames(1);
        ++frames;
        if (frames == 120) {
            EXPECT_NEAR(image.fillAmount, 0.75f, 0.01f) << "OutQuad at half time";
        }
    }
    EXPECT_EQ(frames, 240) << "4 s of 1/60 s frames";
}

// A slow load: every 1.5 s the bar fills over 1 s to the progress read when the step began (not
// some share of it), then waits 0.5 s; once the progress reaches 0.1 it fills up over 4 s.
TEST(Loading, ASlowLoadMovesTheBarToTheProgressReadAtEachStep) {
    bwtest::TestEngine t;
    t.engine.scenes().objectsPerFrame = 0.5; // about 80 s to build the gameplay scene
    t.engine.scenes().loadNow("LoadingScene");
    Image* fill = t.engine.world().findByPath("/Canvas/Bar/Fill")->getComponent<Image>();
    auto* loading = t.engine.world().findObjectOfType<Loading>();
    ASSERT_NE(loading, nullptr);
    // progress[i]: the load's progress after frame i, which the step starting in frame i + 1 reads.
    std::vector<float> progress;
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            t.frames(1);
            progress.push_back(loading->async->progress());
        }
    };
    run(1);
    int steps = 0;
    for (int step = 1; step <= 4; ++step) {
        int start = step * 90;                  // frame at which step `step` begins (every 1.5 s)
        run(start + 75 - int(progress.size())); // into the pause after its 1 s fill
        float read = progress[size_t(start - 1)];
        if (read >= 0.1f) break;
        ++steps;
        // The step began in a frame near `start` (each step ends a frame or so late, so they drift):
        // its target is one of the progress values around it.
        float best = 1;
        for (int i = start - 10; i <= start + 2; ++i)
            best = std::min(best, std::abs(fill->fillAmount - progress[size_t(i)]));
        EXPECT_LT(best, 1e-6f) << "step " << step << ": the bar is at " << fill->fillAmount
                               << ", the load was at " << read;
        EXPECT_GT(fill->fillAmount, 0.0f) << "step " << step;
    }
    EXPECT_GE(steps, 2) << "the load was not slow enough to show the steps";
}
