#pragma once
// Closing a window of another process as a window manager does (kept apart: X11's names clash
// with the game's).
#include <string>

namespace bwtest {

/// Waits up to `seconds` for a top-level window titled `title` on $DISPLAY and asks it to close
/// (WM_DELETE_WINDOW). False when there is no display or no such window came.
bool closeWindowTitled(const std::string& title, double seconds);

} // namespace bwtest
