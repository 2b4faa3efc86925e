#pragma once
#include "app/options.h"

#include <functional>
#include <string>

namespace bw {

class Engine;
class FrameStats;
class Renderer;
class Window;

/// What a run attaches to the one game loop. Nothing attached: the headless game.
struct RunDevices {
    Window* window = nullptr;     ///< frames are shown in it; unscripted runs take its input
    Renderer* renderer = nullptr; ///< draws every frame (a window's, or offscreen)
    bool sound = false;           ///< play through the audio device (unscripted windowed runs)
    /// Writes a PNG of the current frame for a scenario's `screenshot` lines; unset: made from the
    /// renderer, or drawn offscreen on demand when there is none.
    std::function<bool(const std::string& file)> screenshot;
};

/// The one game loop of every run: the engine is made, the devices attached, the trace opened;
/// then --scenario runs in fixed 1/60 s frames, or --screenshot's --after seconds of them, or the
/// game runs in real time until it quits (or its window closes); the trace is closed last.
/// Returns the exit status.
int runGame(const Options& options, RunDevices devices);

/// The game in a window: real frame times until the window closes or the game quits. With --scenario
/// the script runs rendered, in fixed 1/60 s frames, and its `screenshot` lines work. Where no window
/// (or no renderer) can be had, the reason is printed and the game runs headless.
int runWindowed(const Options& options);

/// --screenshot: runs the game (in a window when there is a display and --headless is not given,
/// else offscreen) for --after seconds of 1/60 s frames, or through --scenario, then writes the PNG.
int runScreenshot(const Options& options);

/// Opens --trace's file when one is named; false (reported on stderr) when it cannot be written.
bool openTrace(const Options& options);

/// The scene a run without a script starts in: --scene, else the splash screen.
std::string startScene(const Options& options);
/// Loads the scene the run starts in (--scene, else the splash screen; a script without --scene
/// starts with none). False, said on stderr, for a scene the content does not have.
bool openStartScene(Engine& engine, const Options& options);

/// Runs --scenario (after --scene, if named) in 1/60 s frames, shown in `window` if there is one,
/// each frame's costs noted in `stats` if they are kept.
int runScript(Engine& engine, const Options& options, Window* window,
              std::function<bool(const std::string& file)> screenshot, FrameStats* stats = nullptr);

/// For scripted headless runs: a screenshot hook that draws `engine`'s current frame offscreen on
/// demand (no window is opened). The context is made on first use; the hook fails if it cannot be.
/// The engine outlives the hook.
std::function<bool(const std::string& file)> offscreenScreenshots(Engine& engine);

} // namespace bw
