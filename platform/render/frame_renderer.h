#pragma once

namespace bw {

class World;
class Content;
class App;
class Clock;

/// What a frame is drawn from: the running game's world, content, app state and clock.
struct FrameSources {
    World* world = nullptr;
    Content* content = nullptr;
    App* app = nullptr;
    const Clock* clock = nullptr;
};

/// Something that draws the frame (the windowed renderer); headless runs have none.
class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    /// What to draw from, until bound again (all empty when the engine goes).
    virtual void bind(const FrameSources& sources) = 0;
    virtual void render() = 0;
};

} // namespace bw
