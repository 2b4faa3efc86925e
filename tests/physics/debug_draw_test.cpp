/*
 * Checks the collider outlines in two stages that share one physics world. The first asks that
 * world for its lines directly, with no window, and counts those in the expected colour. The
 * second opens a real window, feeds it key events through SDL and watches the debugDraw flag flip.
 * Where no window can be opened the test is skipped at that point, after the colours have been
 * checked.
 */
#include "support.h"

#include "physics/physics.h"
#include "window/window.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace bw;

// The collider drawing: F3 in the window switches it; each collider is outlined in its kind's colour.
TEST(PhysicsDebugDraw, F3SwitchesItAndEachKindHasItsColour) {
    bwtest::TestEngine t;
    World& w = t.engine.world();
    struct Case {
        const char* name;
        bool trigger, body, kinematic;
        glm::vec3 color;
    } cases[] = {
        {"Static", false, false, false, {0.2f, 1, 0.3f}},
        {"Trigger", true, false, false, {1, 0.85f, 0.1f}},
        {"Dynamic", false, true, false, {1, 1, 1}},
        {"Kinematic", false, true, true, {0.3f, 0.6f, 1}},
    };
    PhysicsWorld& physics = t.engine.service<PhysicsWorld>();
    for (const Case& c : cases) {
        GameObject& o = w.create(c.name, nullptr, t.scene);
        o.transform().setLocalPosition({100, 100, 100}); // far from the others
        o.addComponent<BoxCollider>().isTrigger = c.trigger;
        if (c.body) o.addComponent<Rigidbody>().isKinematic = c.kinematic;
        w.activate(o);
        std::vector<DebugLine> lines;
        physics.debugLines(lines);
        size_t colored = std::count_if(lines.begin(), lines.end(), [&](const DebugLine& l) {
            return glm::distance(l.color, c.color) < 1e-3f && l.from.x > 99;
        });
        EXPECT_GE(colored, 12u) << c.name << ": a box has twelve edges";
        w.destroy(o);
        t.frames(1);
    }

    std::string why;
    std::unique_ptr<Window> window = Window::open({320, 180, "bw_tests", true, false}, why);
    if (!window) GTEST_SKIP() << "no window can be opened here: " << why;
    window->physics = &physics;
    // Empties the queue of what opening the window may have left there, so the next poll deals
    // with the pushed key.
    window->pollEvents(nullptr);
    SDL_Event f3{};
    f3.type = SDL_KEYDOWN;
    f3.key.keysym.sym = SDLK_F3;
    ASSERT_EQ(SDL_PushEvent(&f3), 1);
    window->pollEvents(nullptr);
    EXPECT_TRUE(physics.debugDraw);
    // SDL copies a pushed event into its queue, so the same f3 can serve for the second press.
    ASSERT_EQ(SDL_PushEvent(&f3), 1);
    window->pollEvents(nullptr);
    EXPECT_FALSE(physics.debugDraw);
}
