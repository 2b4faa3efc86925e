/*
 * Checks how SDL input becomes the game's own: key codes, window and finger positions as drawable
 * pixels counted from the bottom, and a tracker that reduces the mouse and several fingers to one
 * pointer. The conversions are plain functions checked by value. The tracker tests feed one
 * tracker a run of events, so each expectation depends on the calls before it, and an empty result
 * means the event is swallowed.
 */
#include "window/input_mapping.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

using namespace bw;

TEST(InputMapping, SdlKeysBecomeTheGameCodes) {
    // Keypad digits share the codes of the main row, and -1 stands for a key without a game code.
    const std::pair<int32_t, int> cases[] = {
        {SDLK_a, 'a'},
        {SDLK_z, 'z'},
        {SDLK_7, '7'},
        {SDLK_KP_7, '7'},
        {SDLK_KP_0, '0'},
        {SDLK_SPACE, Key::Space},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_UP, Key::Up},
        {SDLK_DOWN, Key::Down},
        {SDLK_LEFT, Key::Left},
        {SDLK_RIGHT, Key::Right},
        {SDLK_F1, -1},
        {SDLK_LSHIFT, -1},
    };
    for (auto [sdl, code] : cases)
        EXPECT_EQ(keyCodeFromSdl(sdl), code) << "SDL key " << sdl;
}

TEST(InputMapping, PointsBecomeDrawablePixelsFromTheBottom) {
    // A high-DPI window: 640 x 360 points, 1280 x 720 pixels.
    glm::vec2 topLeft = windowToScreen({0, 0}, {640, 360}, {1280, 720});
    EXPECT_FLOAT_EQ(topLeft.x, 1);
    EXPECT_FLOAT_EQ(topLeft.y, 719);
    glm::vec2 bottomRight = windowToScreen({639, 359}, {640, 360}, {1280, 720});
    EXPECT_FLOAT_EQ(bottomRight.x, 1279);
    EXPECT_FLOAT_EQ(bottomRight.y, 1);
    // Finger positions are fractions of the window, without the half-point shift: 0.25 * 1280 =
    // 320 and (1 - 0.25) * 720 = 540.
    glm::vec2 finger = fingerToScreen({0.25f, 0.25f}, {1280, 720});
    EXPECT_FLOAT_EQ(finger.x, 320);
    EXPECT_FLOAT_EQ(finger.y, 540);
}

TEST(InputMapping, TheFirstFingerOwnsThePointerUntilItLifts) {
    PointerTracker p;
    EXPECT_EQ(p.move(PointerTracker::kMouse, {1, 1})->action, PointerAction::Move) << "the mouse hovers";
    EXPECT_EQ(p.down(7, {10, 10})->action, PointerAction::Down);
    EXPECT_FALSE(p.down(PointerTracker::kMouse, {5, 5})) << "the mouse during a touch";
    EXPECT_FALSE(p.move(PointerTracker::kMouse, {5, 5}));
    auto drag = p.move(7, {20, 30});
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->position, glm::vec2(20, 30));
    auto up = p.up(7, {25, 30});
    ASSERT_TRUE(up);
    EXPECT_EQ(up->action, PointerAction::Up);
    EXPECT_FALSE(p.isDown());

    // Losing the focus mid-press cancels it where it was: no click, no drop.
    p.down(PointerTracker::kMouse, {3, 4});
    // The move updates the stored position, so the cancel reports (5, 6) and not the press at (3,
    // 4).
    p.move(PointerTracker::kMouse, {5, 6});
    auto lifted = p.cancel();
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->action, PointerAction::Cancel);
    EXPECT_EQ(lifted->position, glm::vec2(5, 6));
    EXPECT_FALSE(p.cancel());
}

TEST(InputMapping, ASecondFingerCancelsThePressAndNeitherCountsUntilTheFirstLifts) {
    PointerTracker p;
    p.down(7, {10, 10});
    p.move(7, {40, 10});
    // The cancel carries the first finger's last position, not the place where the second landed.
    auto cancelled = p.down(8, {50, 50});
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->action, PointerAction::Cancel);
    EXPECT_EQ(cancelled->position, glm::vec2(40, 10));
    EXPECT_FALSE(p.down(9, {60, 60})) << "a third finger";
    EXPECT_FALSE(p.move(7, {70, 10}));
    EXPECT_FALSE(p.move(8, {70, 10}));
    EXPECT_FALSE(p.up(8, {70, 10}));
    EXPECT_FALSE(p.up(7, {70, 10})) << "the cancelled press lifts without an up";
    EXPECT_FALSE(p.isDown());
    EXPECT_EQ(p.down(8, {1, 1})->action, PointerAction::Down) << "a fresh touch counts again";
}
