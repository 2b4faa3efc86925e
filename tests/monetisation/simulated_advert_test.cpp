#include "support.h"

#include "ads/ads.h"
#include "ads/mobile_ads.h"
#include "audio/audio.h"
#include "missions/drag_drop.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace bw;

namespace {

struct Box {
    glm::vec2 min, max;
    bool overlaps(const Box& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

Box onScreen(const RectTransform& r) {
    auto corners = r.screenCorners();
    Box b{corners[0], corners[0]};
    for (const glm::vec2& c : corners) {
        b.min = glm::min(b.min, c);
        b.max = glm::max(b.max, c);
    }
    return b;
}

bool takesTaps(const GameObject& o) {
    return o.getComponent<Button>() || o.getComponent<Draggable>() || o.getComponent<DropZone>();
}

// Every control of the game's canvas, shown or not: each panel comes up at some point of a level.
void controlsUnder(const GameObject& o, std::vector<const GameObject*>& out) {
    if (takesTaps(o) && o.getComponent<RectTransform>()) out.push_back(&o);
    for (const GameObject* c : o.children())
        controlsUnder(*c, out);
}

void showLoaded(bwtest::TestEngine& t, InterstitialAd& ad) {
    ad.loadAd(AdRequest{});
    t.seconds(1.1);
    ASSERT_TRUE(ad.isLoaded());
    ad.show();
    t.frames(1);
}

} // namespace

// A child taps an advert's X twice: the second tap lands on whatever lies below it once the
// advert has gone, so nothing the game can be tapped on may lie there, whatever the window's shape.
TEST(SimulatedAdvert, TheCloseButtonLiesOverNoGameControl) {
    bwtest::TestEngine t;
    t.engine.scenes().loadNow("GamePlay");
    t.frames(1);
    InterstitialAd ad(t.engine.service<MobileAds>(), "ca-app-pub-1/1");
    showLoaded(t, ad);
    GameObject* close = t.engine.world().findByPath("/AdNetwork/Interstitial/Close");
    GameObject* canvas = t.engine.world().findByPath("/Canvas");
    ASSERT_TRUE(close && canvas);
    std::vector<const GameObject*> controls;
    controlsUnder(*canvas, controls);
    ASSERT_GT(controls.size(), 10u) << "the pause button, the drive, cannon and cutter controls, the panels";

    struct Size {
        int w, h;
    } sizes[] = {{1280, 720}, {1024, 768}, {2560, 1080}, {800, 800}};
    for (Size s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        t.engine.screen().setSize(s.w, s.h);
        t.frames(1);
        Box x = onScreen(*close->getComponent<RectTransform>());
        EXPECT_TRUE(x.min.x >= 0 && x.min.y >= 0 && x.max.x <= s.w && x.max.y <= s.h) << "on the screen";
        for (const GameObject* c : controls)
            EXPECT_FALSE(x.overlaps(onScreen(*c->getComponent<RectTransform>()))) << c->path();
    }
}

// While a full-screen advert is up the game's sound holds with its time, as on a phone, so a
// level's jingle goes on after the advert instead of playing out beneath it; the game's own pause
// is left as the game set it, before, under and after the advert.
TEST(SimulatedAdvert, TheGamesSoundHoldsWhileItIsUp) {
    for (bool gamePaused : {false, true}) {
        SCOPED_TRACE(gamePaused ? "on the pause card" : "in play");
        bwtest::TestEngine t;
        Audio& audio = t.engine.audio();
        audio.setPaused(gamePaused);
        InterstitialAd ad(t.engine.service<MobileAds>(), "ca-app-pub-1/1");
        showLoaded(t, ad);
        EXPECT_TRUE(audio.voicesHeld());
        audio.setPaused(gamePaused); // what a scene starting under the advert does
        EXPECT_TRUE(audio.voicesHeld());
        GameObject* advert = t.engine.world().findByPath("/AdNetwork/Interstitial");
        ASSERT_NE(advert, nullptr);
        advert->getComponent<SimulatedAd>()->Close();
        t.frames(1);
        EXPECT_EQ(audio.voicesHeld(), gamePaused);
        EXPECT_EQ(audio.paused(), gamePaused);
    }
}
