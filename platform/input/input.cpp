/*
 * Maps key names to codes, records key presses and hands over queued pointer events; the static
 * keyboard queries ask the current Input.
 */
#include "input/input.h"

#include "app/current.h"

namespace bw {

int Key::fromName(std::string_view n) {
    // "a" gives 97, but "A" matches nothing below and ends as -1.
    if (n.size() == 1 && ((n[0] >= '0' && n[0] <= '9') || (n[0] >= 'a' && n[0] <= 'z'))) return n[0];
    if (n == "left") return Left;
    if (n == "right") return Right;
    if (n == "up") return Up;
    if (n == "down") return Down;
    if (n == "space") return Space;
    if (n == "escape") return Escape;
    if (n == "tab") return Tab;
    if (n == "enter") return Return;
    return -1;
}

void Input::pressKey(int code) {
    down_.insert(code);
    held_.insert(code);
}

std::vector<PointerInput> Input::takePointerEvents() {
    std::vector<PointerInput> out;
    // The swap empties the queue, so each event is delivered once.
    out.swap(pointer_);
    return out;
}

bool Keyboard::getKeyDown(int code) {
    return Current<Input>::get().getKeyDown(code);
}
bool Keyboard::getKey(int code) {
    return Current<Input>::get().getKey(code);
}

} // namespace bw
