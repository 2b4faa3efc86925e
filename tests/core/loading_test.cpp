#include "support.h"

#include "core/loading.h"
#include "scene/scene_manager.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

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
