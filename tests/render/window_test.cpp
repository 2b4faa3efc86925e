#include "support.h"

#include "geometry/components.h"
#include "app/log.h"
#include "input/input.h"
#include "render/renderer.h"
#include "ui/ui.h"
#include "window/window.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

using namespace bw;

namespace {
void push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
} // namespace

// What the window hands the engine: presses in drawable pixels from the bottom, key codes of the game,
// and nothing left held down once the focus goes.
TEST(Window, EventsBecomeGameInputAndFocusLossLetsGo) {
    std::string why;
    std::unique_ptr<Window> w = Window::open({640, 360, "bw_tests", true, false}, why);
    if (!w) {
        BW_NEEDS_DISPLAY("no window can be opened here: " << why);
    }
    w->pollEvents(nullptr); // whatever SDL said on opening
    Input in;
    std::vector<bool> focus;
    w->onFocusChanged = [&](bool f) { focus.push_back(f); };

    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    push(key(SDL_KEYDOWN, SDLK_a));
    push(key(SDL_KEYDOWN, SDLK_UP));
    push(key(SDL_KEYUP, SDLK_UP));
    push(key(SDL_KEYDOWN, SDLK_F1)); // not a game key
    ASSERT_TRUE(w->pollEvents(&in));
    auto pointer = in.takePointerEvents();
    ASSERT_EQ(pointer.size(), 1u);
    EXPECT_EQ(pointer[0].action, PointerAction::Down);
    EXPECT_EQ(pointer[0].position, windowToScreen({100, 50}, w->windowSize(), w->drawableSize()));
    EXPECT_TRUE(in.getKey('a'));
    EXPECT_TRUE(in.getKeyDown(Key::Up));
    EXPECT_FALSE(in.getKey(Key::Up));

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    ASSERT_TRUE(w->pollEvents(&in));
    EXPECT_EQ(focus, std::vector<bool>{false});
    EXPECT_FALSE(in.getKey('a')) << "a key held when the focus went";
    pointer = in.takePointerEvents();
    ASSERT_EQ(pointer.size(), 1u);
    EXPECT_EQ(pointer[0].action, PointerAction::Cancel) << "the press is cancelled: no click, no drop";
    EXPECT_EQ(pointer[0].position, windowToScreen({100, 50}, w->windowSize(), w->drawableSize()));

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(w->pollEvents(&in)) << "closed";
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));
}

// Presses from the mouse's left button and from a finger reach the game as one pointer; the other
// buttons, and the mouse events SDL makes up from a touch, do not add presses of their own.
TEST(Window, MouseAndFingerBecomeOnePointer) {
    std::string why;
    std::unique_ptr<Window> w = Window::open({640, 360, "bw_tests", true, false}, why);
    if (!w) {
        BW_NEEDS_DISPLAY("no window can be opened here: " << why);
    }
    w->pollEvents(nullptr);
    Input in;
    auto at = [&](int x, int y) {
        return windowToScreen({float(x), float(y)}, w->windowSize(), w->drawableSize());
    };
    SDL_Event right = mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event fromTouch = mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.x = 120;
    drag.motion.y = 60;
    push(right);
    push(fromTouch);
    push(mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
    push(drag);
    push(mouse(SDL_MOUSEBUTTONUP, 120, 60));
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    push(finger(SDL_FINGERDOWN, 0.25f, 0.5f));
    push(finger(SDL_FINGERMOTION, 0.5f, 0.5f));
    push(finger(SDL_FINGERUP, 0.5f, 0.5f));
    ASSERT_TRUE(w->pollEvents(&in));

    struct Expected {
        PointerAction action;
        glm::vec2 position;
    };
    const Expected expected[] = {
        {PointerAction::Down, at(100, 50)},
        {PointerAction::Move, at(120, 60)},
        {PointerAction::Up, at(120, 60)},
        {PointerAction::Down, fingerToScreen({0.25f, 0.5f}, w->drawableSize())},
        {PointerAction::Move, fingerToScreen({0.5f, 0.5f}, w->drawableSize())},
        {PointerAction::Up, fingerToScreen({0.5f, 0.5f}, w->drawableSize())},
    };
    auto pointer = in.takePointerEvents();
    ASSERT_EQ(pointer.size(), std::size(expected));
    for (size_t i = 0; i < pointer.size(); ++i) {
        EXPECT_EQ(pointer[i].action, expected[i].action) << "event " << i;
        EXPECT_EQ(pointer[i].position, expected[i].position) << "event " << i;
    }
}

// On X every window of a run gets its OpenGL ES 3 context straight from GLX (frames then reach the
// screen through shared memory), the first and the ones after it alike, without the way round
// through SDL's own choice.
TEST(Window, EveryWindowOnXGetsItsOpenGlEsContextFromGlx) {
    Log::clearTrace();
    for (int i = 0; i < 2; ++i) {
        std::string why;
        std::unique_ptr<Window> w = Window::open({320, 180, "bw_tests", true, false}, why);
        if (!w) {
            BW_NEEDS_DISPLAY("no window can be opened here: " << why);
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::string(driver) != "x11") GTEST_SKIP() << "the windows here are not X ones";
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind("OpenGL ES 3", 0), 0u) << version;
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "window " << i << " draws through EGL";
    }
    EXPECT_EQ(bwtest::logCountStartingWith("The window is made again"), 0);
}

// Start-up work left for after the first frame runs once the frame is shown, in the order given, and
// only once; work dropped before a swap never runs.
TEST(Window, WorkAfterTheNextSwapRunsOnceInOrder) {
    std::string why;
    std::unique_ptr<Window> w = Window::open({320, 180, "bw_tests", true, false}, why);
    if (!w) {
        BW_NEEDS_DISPLAY("no window can be opened here: " << why);
    }
    std::vector<int> ran;
    w->afterNextSwap([&] { ran.push_back(1); });
    w->afterNextSwap([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the frame is shown";
    w->swap();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    w->swap();
    EXPECT_EQ(ran.size(), 2u) << "each piece of work runs once";
    w->afterNextSwap([&] { ran.push_back(3); });
    w->dropAfterSwap();
    w->swap();
    EXPECT_EQ(ran.size(), 2u);
}

// A frame smoothed straight into the window keeps no copy of its own, yet reads back whole: the UI
// over the 3D frame, at the size the screen has, also once that size changes.
TEST(Window, SmoothedFramesShownStraightAwayReadBackWhole) {
    std::string why;
    std::unique_ptr<Window> w = Window::open({320, 180, "bw_tests", true, false}, why);
    if (!w) {
        BW_NEEDS_DISPLAY("no window can be opened here: " << why);
    }
    Renderer::Options shown;
    shown.present = true;
    shown.antiAliasing = "fxaa";
    shown.shadows = "off";
    std::unique_ptr<Renderer> renderer = Renderer::create(shown, why);
    ASSERT_TRUE(renderer) << why;
    bwtest::TestEngine t; // ends before the renderer
    t.engine.setRenderer(renderer.get());
    World& world = t.engine.world();
    GameObject& env = world.create("Environment", nullptr, t.scene);
    auto& e = env.addComponent<Environment>();
    e.skyTop = e.skyHorizon = e.fogColor = e.ground = Color{0.2f, 0.4f, 0.8f, 1};
    world.activate(env);
    GameObject& cam = world.create("Camera", nullptr, t.scene);
    cam.addComponent<Camera>();
    world.activate(cam);
    GameObject& canvas = t.canvas();
    GameObject& panel = world.create("Panel", &canvas, t.scene);
    panel.addComponent<RectTransform>().size = {400, 300};
    panel.addComponent<Image>().color = Color{1, 0, 0, 1};
    world.activate(canvas);

    for (glm::ivec2 size : {glm::ivec2(320, 180), glm::ivec2(256, 144)}) {
        SCOPED_TRACE(std::to_string(size.x) + " x " + std::to_string(size.y));
        t.engine.screen().setSize(size.x, size.y);
        for (int frame = 0; frame < 2; ++frame) {
            t.frames(1);
            w->swap();
            std::vector<uint8_t> rgba;
            int width = 0, height = 0;
            ASSERT_TRUE(renderer->readPixels(rgba, width, height));
            ASSERT_EQ(width, size.x);
            ASSERT_EQ(height, size.y);
            auto px = [&](int x, int y) {
                const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                return std::vector<int>{p[0], p[1], p[2]};
            };
            EXPECT_EQ(px(width / 2, height / 2), (std::vector<int>{255, 0, 0})) << "the UI's panel";
            EXPECT_EQ(px(2, 2), (std::vector<int>{51, 102, 204})) << "the sky";
        }
    }
    EXPECT_EQ(renderer->antiAliasing(), AntiAliasing::Fxaa);
}
