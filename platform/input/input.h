#pragma once
#include <glm/glm.hpp>
#include <set>
#include <string_view>
#include <vector>

namespace bw {

/// Key codes: digits and letters are their ASCII codes ('7' is 55, 'a' is 97).
namespace Key {
constexpr int Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32;
constexpr int Up = 273, Down = 274, Right = 275, Left = 276;
constexpr int F11 = 292;
/// The code of a key name as scenarios write it (0-9, a-z, left, right, up, down, space, escape, tab,
/// enter); -1 if
/// unknown.
int fromName(std::string_view name);
} // namespace Key

/// Cancel ends a press without a click or a drop (a second finger came down, the window lost focus).
enum class PointerAction { Down, Move, Up, Cancel };

/// One raw pointer event (mouse, first finger, or a scenario), in screen pixels with the origin at
/// the bottom left.
struct PointerInput {
    PointerAction action;
    glm::vec2 position;
};

/// Keyboard state for game code, and the queue of raw pointer events for the event system.
class Input {
public:
    /// True in the frame the key went down.
    bool getKeyDown(int code) const { return down_.count(code) != 0; }
    /// True while the key is held.
    bool getKey(int code) const { return held_.count(code) != 0; }

    /// The key goes down now: getKeyDown holds for the next frame, getKey until releaseKey.
    void pressKey(int code);
    void releaseKey(int code) { held_.erase(code); }
    /// Every held key goes up (the window lost the keyboard).
    void releaseAllKeys() { held_.clear(); }

    void pushPointer(const PointerInput& e) { pointer_.push_back(e); }
    /// The pointer events that arrived since the last call, in order.
    std::vector<PointerInput> takePointerEvents();

    /// Ends the frame: keys that went down stop counting as "down this frame".
    void endFrame() { down_.clear(); }

private:
    std::set<int> down_, held_;
    std::vector<PointerInput> pointer_;
};

/// Keyboard queries of the running engine, for game code.
struct Keyboard {
    static bool getKeyDown(int code);
    static bool getKey(int code);
};

} // namespace bw
