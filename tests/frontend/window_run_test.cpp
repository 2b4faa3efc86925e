#include "support.h"

#include "app/log.h"
#include "render/renderer.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/ui.h"
#include "window/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace bw;

namespace {

/// The game in a real window, driven only by mouse presses that go through SDL, as a child's would.
/// The window stays unmapped so that it takes no keyboard focus from the window tests that follow.
struct WindowedGame {
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    bwtest::TempDir store;
    std::unique_ptr<Engine> engine;
    std::string why;

    bool open() {
        window = Window::open({640, 360, "bw_tests", true, false}, why);
        if (!window) return false;
        Renderer::Options shown;
        shown.present = true;
        renderer = Renderer::create(shown, why);
        if (!renderer) return false;
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        o.headless = false;
        engine = std::make_unique<Engine>(o);
        engine->screen().setSize(window->drawableSize().x, window->drawableSize().y);
        engine->setRenderer(renderer.get());
        return true;
    }
    ~WindowedGame() {
        engine.reset(); // before the renderer and its context
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            window->pollEvents(&engine->input());
            engine->screen().setSize(window->drawableSize().x, window->drawableSize().y);
            engine->frame(1.0 / 60.0);
            window->swap();
        }
    }
    void seconds(double s) { frames(int(s * 60 + 0.5)); }
    /// Presses and lets go of the left mouse button over the middle of a UI object.
    bool tap(const std::string& path) {
        GameObject* o = engine->world().findByPath(path);
        if (!o || !o->activeInHierarchy()) return false;
        glm::vec2 p = o->getComponent<RectTransform>()->screenCentre();
        glm::vec2 scale = glm::vec2(window->drawableSize()) / glm::vec2(window->windowSize());
        int x = int(p.x / scale.x), y = int(float(window->windowSize().y) - p.y / scale.y);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
        frames(2);
        return true;
    }
    std::string scene() { return engine->scenes().activeSceneName(); }
};

} // namespace

TEST(WindowRun, PointerAloneLeadsFromTheSplashThroughTheGateAndMenuToLevelOnesLoadingScreen) {
    WindowedGame g;
    if (!g.open()) GTEST_SKIP() << "no window can be opened here: " << g.why;
    g.engine->scenes().loadNow("Splash");
    g.seconds(3.2);
    ASSERT_EQ(g.scene(), "MainMenu");
    g.seconds(2.2); // the gate's picture, then its age window
    ASSERT_TRUE(g.tap("/Canvas/AgeGate/AgeWindow/Card/Boy"));
    ASSERT_TRUE(g.tap("/Canvas/AgeGate/AgeWindow/Card/btnNext"));
    EXPECT_EQ(bwtest::logCount("Gender : Male ---- Age : 7"), 1);
    ASSERT_TRUE(g.tap("/Canvas/MainMenu/btnPlay"));
    g.frames(1);
    ASSERT_TRUE(g.tap("/Canvas/LevelPanel/Strip/Level1"));
    EXPECT_EQ(g.scene(), "LoadingScene");
    EXPECT_EQ(g.engine->store().getInt("level", 0), 1);
    EXPECT_EQ(g.engine->store().getInt("Splash", 0), 2);
}
