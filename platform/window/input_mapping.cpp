/*
 * Translates SDL key symbols and window positions into the game's own, and reduces mouse and
 * fingers to one stream of pointer events. PointerTracker is a small state machine: down() claims
 * the pointer, up() and cancel() free it, and an empty result means there is nothing to pass on.
 * last_ follows the owner, so that a Cancel can be reported where the press last was.
 */
#include "window/input_mapping.h"

#include <SDL2/SDL_keycode.h>
#include <algorithm>

namespace bw {

int keyCodeFromSdl(int32_t k) {
    // SDL gives letters and digits their ASCII values, letters in lower case.
    if ((k >= 'a' && k <= 'z') || (k >= '0' && k <= '9')) return k;
    // SDL numbers the keypad from 1 to 9 with 0 after them, so 0 needs its own case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0:
        return '0';
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Return;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_LEFT:
        return Key::Left;
    default:
        return -1;
    }
}

glm::vec2 windowToScreen(glm::vec2 p, glm::ivec2 win, glm::ivec2 drawable) {
    // The max avoids a division by zero for an empty window. At 100 points and 200 pixels high, y
    // = 0 gives 199 and y = 99 gives 1.
    glm::vec2 scale = glm::vec2(drawable) / glm::vec2(glm::max(win, glm::ivec2(1)));
    // The middle of the pointed-at pixel, counted from the bottom.
    return {(p.x + 0.5f) * scale.x, (float(win.y) - p.y - 0.5f) * scale.y};
}

glm::vec2 fingerToScreen(glm::vec2 n, glm::ivec2 drawable) {
    return {std::clamp(n.x, 0.0f, 1.0f) * float(drawable.x),
            (1.0f - std::clamp(n.y, 0.0f, 1.0f)) * float(drawable.y)};
}

std::optional<PointerInput> PointerTracker::down(int64_t source, glm::vec2 p) {
    if (owner_) {
        // Only a second finger during an uncancelled touch gets past this; the owner stays the
        // first one.
        if (source == kMouse || *owner_ == kMouse || cancelled_) return std::nullopt;
        cancelled_ = true;
        return PointerInput{PointerAction::Cancel, last_};
    }
    owner_ = source;
    cancelled_ = false;
    last_ = p;
    return PointerInput{PointerAction::Down, p};
}

std::optional<PointerInput> PointerTracker::move(int64_t source, glm::vec2 p) {
    if (owner_ ? (*owner_ != source || cancelled_) : source != kMouse) return std::nullopt;
    last_ = p;
    return PointerInput{PointerAction::Move, p};
}

std::optional<PointerInput> PointerTracker::up(int64_t source, glm::vec2 p) {
    if (!owner_ || *owner_ != source) return std::nullopt;
    owner_.reset();
    last_ = p;
    // The Cancel has already ended this press, so lifting frees the pointer without an Up.
    if (cancelled_) {
        cancelled_ = false;
        return std::nullopt;
    }
    return PointerInput{PointerAction::Up, p};
}

std::optional<PointerInput> PointerTracker::cancel() {
    if (!owner_) return std::nullopt;
    owner_.reset();
    bool wasCancelled = cancelled_;
    cancelled_ = false;
    if (wasCancelled) return std::nullopt;
    return PointerInput{PointerAction::Cancel, last_};
}

} // namespace bw
