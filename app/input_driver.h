#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <optional>

namespace bw {

class GameObject;
class Input;

/// Plays a player's inputs into the game: pointer presses, drags and keys go through the same
/// queues as the window's mouse, touch and keyboard, and the event system sees them as such.
/// The scenario runner and the autoplay bot both drive the game through this and nothing else.
///
/// The single-step calls (pointerDown, pointerMove, pointerUp, keyDown, keyUp) only queue an input
/// for the next frame. The gestures (click, press, release, drag, key, hold) also run the frames the
/// gesture lasts, through `runFrame`, and return once it is over.
class InputDriver {
public:
    /// `runFrame` runs one frame of 1/60 s (the windowed game also draws and presents it).
    InputDriver(Input& input, std::function<void()> runFrame);

    /// Frames at 60 per second that `seconds` of game time lasts (rounded to the nearest frame).
    static int framesFor(double seconds);
    /// The centre of a UI object on screen, where a finger would press it; empty when the object
    /// has no RectTransform.
    static std::optional<glm::vec2> centreOf(const GameObject& object);

    void pointerDown(glm::vec2 at);
    void pointerMove(glm::vec2 to);
    void pointerUp(glm::vec2 at);
    void keyDown(int code);
    void keyUp(int code);

    /// Pointer down and up at one spot, then one frame.
    void click(glm::vec2 at);
    /// Pointer down (and kept down), then one frame.
    void press(glm::vec2 at);
    /// Pointer up, then one frame.
    void release(glm::vec2 at);
    /// Pointer down at `from`, one frame; moves in a straight line to `to` over `seconds` (at least
    /// one frame, one move a frame); pointer up at `to`, one frame.
    void drag(glm::vec2 from, glm::vec2 to, double seconds = 0.5);
    /// A key goes down, stays down for one frame, and goes up.
    void key(int code);
    /// A key goes down, stays down for `seconds` (at least one frame), and goes up.
    void hold(int code, double seconds);

    /// Runs `n` frames with no new input.
    void frames(int n);

private:
    Input& input_;
    std::function<void()> runFrame_;
};

} // namespace bw
