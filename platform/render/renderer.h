#pragma once
#include "render/frame_renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class ScenePass;
class DebugLinePass;
struct DebugLine;
class UiPass;
class TextCache;

/// What the last frame cost the GPU side; tests and benchmarks read it.
struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0; ///< mesh renderers drawn (after culling)
    int meshCulled = 0;
    int uiQuads = 0;
    int particles = 0; ///< particles drawn
};

/// Draws the running engine's world: sky, instanced primitives, then every canvas, then the busy
/// indicator. It renders into its own framebuffer at Screen size, so a frame can be read back
/// (screenshots, tests) after it was shown. Needs a current OpenGL ES 3.0 context for its whole life.
class Renderer : public FrameRenderer {
public:
    struct Options {
        int samples = 0;      ///< multisampling (0 or 1: none)
        bool present = false; ///< copy each frame to the context's own framebuffer (a window)
    };

    /// Builds shaders and meshes; nullptr with `error` set when the context cannot do it.
    static std::unique_ptr<Renderer> create(const Options& options, std::string& error);
    ~Renderer() override;

    void bind(const FrameSources& sources) override { sources_ = sources; }
    /// Draws the bound world; does nothing while unbound.
    void render() override;

    const RenderStats& stats() const { return stats_; }
    /// The last frame's pixels, RGBA, top row first.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    /// One pixel of the last frame, origin bottom left (tests).
    uint32_t pixel(int x, int y);
    /// Writes the last frame as a PNG; false (logged) when it cannot.
    bool writePng(const std::string& file);

    /// Waits until the GPU has finished every frame submitted so far (benchmarks).
    void finish();

private:
    Renderer() = default;
    bool resize(int width, int height);
    void releaseTargets();
    /// The framebuffer a finished frame is read from: the resolved copy when drawing is multisampled.
    unsigned frameFbo() const { return readFbo_ ? readFbo_ : drawFbo_; }

    Options options_;
    FrameSources sources_;
    std::unique_ptr<ScenePass> scene_;
    std::unique_ptr<UiPass> ui_;
    std::unique_ptr<TextCache> text_;
    std::unique_ptr<DebugLinePass> lines_;
    std::vector<DebugLine> lineBuffer_;
    RenderStats stats_;
    int width_ = 0, height_ = 0;
    unsigned drawFbo_ = 0, readFbo_ = 0;
    unsigned colorRb_ = 0, depthRb_ = 0, resolveRb_ = 0;
};

/// Writes RGBA pixels (top row first) as a PNG; false when the file cannot be written.
bool writePngFile(const std::string& file, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace bw
