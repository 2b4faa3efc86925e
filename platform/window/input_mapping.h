#pragma once
#include "input/input.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <optional>

namespace bw {

/// The game's key code (input/input.h) for an SDL key symbol, or -1 for keys the game does not use.
int keyCodeFromSdl(int32_t sdlKey);

/// A mouse position in window coordinates (origin top left, in points) as screen pixels (origin
/// bottom left, in drawable pixels: on high-DPI screens there are more pixels than points).
glm::vec2 windowToScreen(glm::vec2 window, glm::ivec2 windowSize, glm::ivec2 drawableSize);
/// A finger position (0 to 1 across the window, origin top left) as screen pixels.
glm::vec2 fingerToScreen(glm::vec2 normalised, glm::ivec2 drawableSize);

/// One pointer at a time, as the UI expects: the mouse or the first finger down owns the pointer
/// until it goes up. A second finger cancels the first one's press (a pinch or a palm is no drop),
/// and neither finger counts again until the first one lifts; the mouse during a touch is ignored.
class PointerTracker {
public:
    static constexpr int64_t kMouse = std::numeric_limits<int64_t>::min();

    std::optional<PointerInput> down(int64_t source, glm::vec2 p);
    /// The owner drags; with no pointer down, the mouse hovers.
    std::optional<PointerInput> move(int64_t source, glm::vec2 p);
    std::optional<PointerInput> up(int64_t source, glm::vec2 p);
    /// Cancels the press of the pointer that is down (the window lost focus mid-press).
    std::optional<PointerInput> cancel();
    bool isDown() const { return owner_.has_value(); }

private:
    std::optional<int64_t> owner_;
    bool cancelled_ = false; ///< the owner's press was cancelled; it is ignored until it lifts
    glm::vec2 last_{0.0f};
};

} // namespace bw
