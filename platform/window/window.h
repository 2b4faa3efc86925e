#pragma once
#include "window/input_mapping.h"

#include <functional>
#include <vector>
#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace bw {

class DriverHeadStart;
class Input;
class PhysicsWorld;

/// How the game window opens.
struct WindowOptions {
    int width = 1280, height = 720;
    std::string title = "Bulwark";
    bool hidden = false;
    bool vsync = true;
};

/// The game window (SDL2) with its OpenGL ES 3.0 context, current on the main thread. It turns mouse,
/// touch and keyboard events into the engine's input; F11 switches full screen.
class Window {
public:
    /// Sets what the libraries behind the window read from the environment; before any thread
    /// starts (see setOwnEnvironment).
    static void prepareEnvironment();
    /// Opens the window; nullptr with `why` set when there is no display, or the window or its GL
    /// context cannot be created.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& why);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Handles every pending event; input goes to `input` (nullptr drops it, for scripted runs).
    /// Returns false once the window has been closed.
    bool pollEvents(Input* input);
    /// The size of the frame in pixels (larger than the window size on high-DPI screens).
    glm::ivec2 drawableSize() const;
    glm::ivec2 windowSize() const;
    /// Shows the frame drawn since the last call, then does the work left for after it (see
    /// afterNextSwap).
    void swap();
    /// Work that waits until the next frame is on screen, once, in the order given: start-up work
    /// that need not hold up the first frame (the audio device, planning the content).
    void afterNextSwap(std::function<void()> work) { afterSwap_.push_back(std::move(work)); }
    /// Drops the work still waiting (what it would work on is going).
    void dropAfterSwap() { afterSwap_.clear(); }
    void toggleFullscreen();
    /// False while minimised or hidden: the caller may sleep instead of drawing at full speed.
    bool visible() const { return visible_; }
    /// True when swaps wait for the display's refresh.
    bool vsync() const { return vsync_; }
    /// Lets the screen saver (and screen blanking) run, or holds it off.
    void allowScreenSaver(bool allowed);

    /// Called when the window gains (true) or loses (false) the keyboard focus, so sound can pause.
    std::function<void(bool focused)> onFocusChanged;
    /// The physics whose collider drawing F3 switches on and off (nullptr: F3 does nothing).
    PhysicsWorld* physics = nullptr;

private:
    Window() = default;
    void releaseEverything(Input* input);
    /// Closing, showing, hiding and the keyboard focus.
    void handleWindowEvent(const SDL_Event& e, Input* input);
    /// The mouse's left button and motion, and touches, as pointer presses, moves and releases.
    void handlePointerEvent(const SDL_Event& e, Input* input);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false, visible_ = true, focused_ = true, vsync_ = false, closed_ = false;
    bool screenSaverAllowed_ = true;
    PointerTracker pointer_;
    std::vector<std::function<void()>> afterSwap_;
    std::unique_ptr<DriverHeadStart> headStart_;
};

} // namespace bw
