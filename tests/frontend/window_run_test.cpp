#include "support.h"

#include "app/log.h"
#include "render/gl.h"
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

    bool open(const std::string& antiAliasing = "") {
        window = Window::open({640, 360, "bw_tests", true, false}, why);
        if (!window) return false;
        Renderer::Options shown;
        shown.present = true;
        shown.antiAliasing = antiAliasing;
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

namespace {
/// The colours of the window's buffer before it is shown, `w` x `h` from the bottom left, bottom row first.
std::vector<uint8_t> windowRgb(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4), rgb;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    return rgb;
}
/// A frame read back (top row first) in the same layout.
std::vector<uint8_t> readBackRgb(Renderer& r, int& w, int& h) {
    std::vector<uint8_t> rgba, rgb;
    if (!r.readPixels(rgba, w, h)) return rgb;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
        }
    return rgb;
}
/// How many colour values of two pictures of one size differ by more than `tolerance`.
size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::abs(int(a[i]) - int(b[i])) > tolerance;
    return n;
}
} // namespace

// On llvmpipe a window's frame is smoothed a frame late: the window shows each frame one frame on,
// as it was read back when it was drawn (world and UI of the same frame), while a read-back gives the
// frame just drawn. The first frame, and the first after a resize, have nothing held back to show:
// they are drawn through, then shown once more. (The window's buffer and the renderer's own round a
// few values differently by one.)
TEST(WindowRun, SmoothedFramesAreShownAFrameLateAsTheyWereDrawn) {
    WindowedGame g;
    if (!g.open("fxaa")) GTEST_SKIP() << "no window can be opened here: " << g.why;
    const char* gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!gpu || !std::string(gpu).starts_with("llvmpipe")) GTEST_SKIP() << "frames are smoothed late on llvmpipe only";
    g.engine->scenes().loadNow("Splash"); // its picture fades in: every frame differs from the one before
    struct Frame {
        std::vector<uint8_t> shown, drawn;
    };
    auto run = [&](int n, int w, int h) {
        std::vector<Frame> out;
        for (int i = 0; i < n; ++i) {
            g.window->pollEvents(&g.engine->input());
            g.engine->screen().setSize(w, h);
            g.engine->frame(1.0 / 60.0);
            Frame f;
            f.shown = windowRgb(w, h);
            int rw = 0, rh = 0;
            f.drawn = readBackRgb(*g.renderer, rw, rh);
            EXPECT_EQ(rw, w);
            EXPECT_EQ(rh, h);
            g.window->swap();
            out.push_back(std::move(f));
        }
        return out;
    };
    run(1, 640, 360); // the window's first frame, shown unsmoothed
    for (auto [w, h] : {std::pair{640, 360}, std::pair{480, 270}}) {
        std::vector<Frame> f = run(8, w, h);
        ASSERT_EQ(g.renderer->antiAliasing(), AntiAliasing::Fxaa);
        EXPECT_EQ(differing(f[0].shown, f[0].drawn, 1), 0u) << w << " x " << h << ": the first is drawn through";
        for (size_t i = 1; i < f.size(); ++i) {
            EXPECT_EQ(differing(f[i].shown, f[i - 1].drawn, 1), 0u) << w << " x " << h << ", frame " << i;
            EXPECT_GT(differing(f[i].drawn, f[i - 1].drawn, 4), 0u) << "frame " << i << " moved on";
        }
    }
}
