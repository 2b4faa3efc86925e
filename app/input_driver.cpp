/*
 * Turns gestures into queued pointer and key events and runs the frames in which the game sees
 * them. The longer gestures are built from the single-step calls and frames(), which calls the
 * supplied frame function. Because that function is supplied, the same gestures work with or
 * without drawing.
 */
#include "app/input_driver.h"

#include "input/input.h"
#include "scene/object.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>

namespace bw {

InputDriver::InputDriver(Input& input, std::function<void()> runFrame)
    : input_(input), runFrame_(std::move(runFrame)) {}

int InputDriver::framesFor(double seconds) {
    // 0.5 s gives 30 frames and 0.01 s gives 1, but 0.008 s (0.48 frames) gives 0.
    return int(std::lround(seconds * 60.0));
}

std::optional<glm::vec2> InputDriver::centreOf(const GameObject& object) {
    auto* rect = object.getComponent<RectTransform>();
    if (!rect) return std::nullopt;
    return rect->screenCentre();
}

void InputDriver::pointerDown(glm::vec2 at) {
    input_.pushPointer({PointerAction::Down, at});
}

void InputDriver::pointerMove(glm::vec2 to) {
    input_.pushPointer({PointerAction::Move, to});
}

void InputDriver::pointerUp(glm::vec2 at) {
    input_.pushPointer({PointerAction::Up, at});
}

void InputDriver::keyDown(int code) {
    input_.pressKey(code);
}

void InputDriver::keyUp(int code) {
    input_.releaseKey(code);
}

void InputDriver::click(glm::vec2 at) {
    pointerDown(at);
    pointerUp(at);
    frames(1);
}

void InputDriver::press(glm::vec2 at) {
    pointerDown(at);
    frames(1);
}

void InputDriver::release(glm::vec2 at) {
    pointerUp(at);
    frames(1);
}

void InputDriver::drag(glm::vec2 from, glm::vec2 to, double seconds) {
    int n = std::max(1, framesFor(seconds));
    pointerDown(from);
    frames(1);
    for (int i = 1; i <= n; ++i) {
        // The last step has i == n, so the pointer is at `to` before it is lifted.
        pointerMove(from + (to - from) * (float(i) / float(n)));
        frames(1);
    }
    pointerUp(to);
    frames(1);
}

void InputDriver::key(int code) {
    hold(code, 0);
}

void InputDriver::hold(int code, double seconds) {
    keyDown(code);
    frames(std::max(1, framesFor(seconds)));
    // No frame follows the release, so the game meets it in the next frame somebody runs.
    keyUp(code);
}

void InputDriver::frames(int n) {
    for (int i = 0; i < n; ++i)
        runFrame_();
}

} // namespace bw
