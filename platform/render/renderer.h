#pragma once
#include "render/frame_renderer.h"
#include "render/scene_pass.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class DebugLinePass;
struct DebugLine;
class UiPass;
class TextCache;

/// What the last frame cost the GPU side; tests and benchmarks read it.
struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0; ///< mesh renderers drawn (after culling)
    int meshCulled = 0;
    int meshCoarse = 0; ///< of those drawn, the ones small enough on screen for the coarse mesh
    int uiQuads = 0;
    int particles = 0; ///< particles drawn
    int shadowCasters = 0; ///< mesh renderers drawn into the shadow map
};

/// How the edges of the 3D frame are smoothed (the UI smooths its own).
enum class AntiAliasing { Off, Fxaa, Msaa2, Msaa4 };
/// The "antiAliasing" setting's names: "off", "fxaa", "msaa2", "msaa4".
const char* antiAliasingName(AntiAliasing a);
/// Reads a name; false for one it does not know.
bool parseAntiAliasing(const std::string& name, AntiAliasing& out);
/// What a run without the setting gets: smoothing costs one full-screen pass. On a software
/// rasteriser that pass is dearer than on a GPU: a filtered read of the offscreen frame on llvmpipe's
/// general path (its fast copies serve only BGRA textures, into buffers without depth), some 3 ms of a
/// 1280 x 720 frame on 4 threads. Drawn straight after the 3D part it cost twice that: binding a
/// texture the frame is still drawing into makes llvmpipe finish all of the frame's queued work first
/// (the main thread waits, then lays out the smoothing and the UI while the raster threads idle). A
/// window's frame is therefore smoothed a frame late there (see Renderer::render): the raster threads
/// smooth it and draw its UI while the next frame's 3D part is laid out, and the busiest levels stay
/// within 60 frames a second with it (bench/render.sh).
constexpr AntiAliasing kDefaultAntiAliasing = AntiAliasing::Fxaa;
constexpr AntiAliasing kSoftwareAntiAliasing = AntiAliasing::Fxaa;

/// Draws the running engine's world: the shadow map, instanced primitives, the sky, the
/// anti-aliasing pass, then every canvas, then the busy indicator. It renders into its own
/// framebuffer at Screen size, so a frame can be read back (screenshots, tests) after it was shown.
/// On llvmpipe a window shows each smoothed frame one frame late (world and UI alike); a frame read
/// back is still the one just drawn.
/// Needs a current OpenGL ES 3.0 context for its whole life.
class Renderer : public FrameRenderer {
public:
    struct Options {
        bool present = false; ///< copy each frame to the context's own framebuffer (a window)
        /// The anti-aliasing by name; empty: the "antiAliasing" setting of the first game bound.
        std::string antiAliasing;
        /// The sun's shadows by name ("off", "ground", "soft", "map"); empty: the "shadows" setting of the
        /// first game bound, else a shadow map, or ground shadows on a software rasteriser.
        std::string shadows;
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
    /// The anti-aliasing frames are drawn with (known once the first frame is drawn).
    AntiAliasing antiAliasing() const { return aa_; }
    /// The shadows frames are drawn with (known once the first frame is drawn).
    Shadows shadows() const;
    /// Frame timing: each frame ends with a fence that waitForFrame() waits on.
    void setFrameTiming(bool on) { timing_ = on; }
    /// Waits until the GPU has finished the last frame drawn; false when it was not fenced.
    bool waitForFrame();
    /// Real seconds the last render() took on the calling thread (gathering and GL calls).
    double submitSeconds() const { return submitSeconds_; }

private:
    Renderer() = default;
    /// Settles anti-aliasing and shadows from the options or the bound game's settings (once).
    void chooseLook();
    /// Takes the "antiAliasing" setting `name` over the default where this GPU can do it (else one line).
    void askAntiAliasing(const std::string& name);
    /// Builds the smoothing program; false (logged, anti-aliasing then off) when it cannot be.
    bool buildSmoothing();
    /// Draws the bound world with the anti-aliasing in aa_; `firstInWindow` for a window's first frame.
    void drawFrame(bool firstInWindow);
    /// The option, else the bound game's setting of that name, as text ("" when neither is set).
    std::string lookSetting(const std::string& option, const char* key) const;
    /// Makes the buffers the 3D frame is drawn into, at this size; false (logged) when it cannot.
    bool resize(int width, int height);
    /// Makes the buffer a smoothed or resolved frame goes to when it is not shown straight away.
    bool makeReadTarget();
    void releaseTargets();
    /// Smooths the 3D frame in `frame` into `target`.
    void drawFxaa(unsigned frame, unsigned target, int width, int height);
    /// Puts the frame held back by the last render() into the window: its 3D smoothed, its UI over it.
    void showHeld(unsigned target, int width, int height);
    /// Finishes the frame just drawn into `out`: its 3D part smoothed or resolved, the UI over it, and
    /// a copy to the window where it was not drawn there.
    void drawThrough(unsigned out, int width, int height);
    static bool windowHasDepthAndStencil();
    /// The collider drawing, made on first use; nullptr (logged once) when it cannot be.
    DebugLinePass* debugLines();
    /// When the last frame went straight to the window, draws it again into the own buffers.
    void captureIfDirect();
    /// The framebuffer a finished frame is read from: the resolved or smoothed copy, if there is one.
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
    unsigned colorRb_ = 0, colorTexture_ = 0, depthRb_ = 0, resolveRb_ = 0;
    /// With the smoothing a frame late: the 3D frame drawn last (its UI laid out), shown next frame.
    unsigned heldFbo_ = 0, heldTexture_ = 0;
    bool lateSmoothing_ = false, held_ = false;
    unsigned fxaaProgram_ = 0, fxaaVao_ = 0;
    int fxaaTexel_ = -1; ///< the size of a texel, for the software rasteriser's smoothing
    AntiAliasing aa_ = kDefaultAntiAliasing;
    AntiAliasing targetsAa_ = AntiAliasing::Off; ///< what the buffers were made for (a first frame may differ)
    bool aaChosen_ = false, timing_ = false, linesFailed_ = false;
    bool software_ = false; ///< a software rasteriser draws the frames
    bool direct_ = false, capturing_ = false; ///< the last frame went to the window; drawing it again
    int windowDepth_ = -1;                    ///< whether the window's buffer has depth and stencil
    uint64_t framesDrawn_ = 0;
    void* fence_ = nullptr;
    double submitSeconds_ = 0;
};

/// Writes RGBA pixels (top row first) as a PNG; false when the file cannot be written.
bool writePngFile(const std::string& file, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace bw
