#include "render/renderer.h"

#include "app/app.h"
#include "app/log.h"
#include "clock/clock.h"
#include "content/content.h"
#include "physics/physics.h"
#include "render/debug_lines.h"
#include "render/gl.h"
#include "render/scene_pass.h"
#include "render/shaders.h"
#include "render/text_cache.h"
#include "render/ui_pass.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bw {

namespace {

int samplesOf(AntiAliasing a) {
    return a == AntiAliasing::Msaa4 ? 4 : a == AntiAliasing::Msaa2 ? 2 : 0;
}

/// True when colour and depth buffers can both be multisampled `samples` times.
bool canMultisample(int samples) {
    GLint max = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max);
    if (max < samples) return false;
    for (GLenum format : {GLenum(GL_RGBA8), GLenum(GL_DEPTH24_STENCIL8)}) {
        GLint count = 0;
        glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
        std::vector<GLint> counts(size_t(std::max(count, 0)));
        if (count > 0) glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, count, counts.data());
        if (std::find(counts.begin(), counts.end(), samples) == counts.end()) return false;
    }
    return true;
}

/// A software rasteriser allocates the vertices it shades for each draw call and frees them after
/// it, and frees the memory it binned a frame's work in whenever it finishes that work (at the end
/// of the frame, or midway for a pass that reads what the frame drew so far: the smoothing, a
/// shadow map). The C library gives the freed top of the heap back to the system each time, so
/// every page of it faults in anew on the main thread: a fifth of level 9's CPU time, and about
/// 3 ms of system time a frame in level 3 with FXAA (llvmpipe). It is kept instead.
void keepFreedHeap() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

/// Gives the whole free pages of every heap arena back to the system, once the driver has let go of
/// its compiler. On a software rasteriser the driver's head start built the compiler's library on a
/// thread of its own, in that thread's arena, which no thread allocates from once it has ended: freed
/// there it stayed resident for the rest of the run (some 9 MB). What the main thread freed is kept
/// by keepFreedHeap's threshold until it is trimmed here. About 2 ms, after frames that built programs.
void returnFreedHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

const char* antiAliasingName(AntiAliasing a) {
    switch (a) {
    case AntiAliasing::Off:
        return "off";
    case AntiAliasing::Fxaa:
        return "fxaa";
    case AntiAliasing::Msaa2:
        return "msaa2";
    case AntiAliasing::Msaa4:
        return "msaa4";
    }
    return "off";
}

bool parseAntiAliasing(const std::string& name, AntiAliasing& out) {
    for (AntiAliasing a : {AntiAliasing::Off, AntiAliasing::Fxaa, AntiAliasing::Msaa2, AntiAliasing::Msaa4})
        if (name == antiAliasingName(a)) {
            out = a;
            return true;
        }
    return false;
}

std::unique_ptr<Renderer> Renderer::create(const Options& options, std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->options_ = options;
    r->scene_ = std::make_unique<ScenePass>();
    r->ui_ = std::make_unique<UiPass>();
    if (!r->scene_->init(error) || !r->ui_->init(error)) return nullptr;
    glGenVertexArrays(1, &r->fxaaVao_);
    r->text_ = std::make_unique<TextCache>();
    if (!options.antiAliasing.empty() && !options.shadows.empty()) r->chooseLook();
    return r;
}

Renderer::~Renderer() {
    // Passes and text go first: they free GL objects while the context is still current.
    scene_.reset();
    ui_.reset();
    lines_.reset();
    text_.reset();
    if (fence_) glDeleteSync(GLsync(fence_));
    glDeleteProgram(fxaaProgram_);
    glDeleteVertexArrays(1, &fxaaVao_);
    releaseTargets();
}

Shadows Renderer::shadows() const {
    return scene_->shadows();
}

std::string Renderer::lookSetting(const std::string& option, const char* key) const {
    if (!option.empty() || !sources_.app) return option;
    const auto& settings = sources_.app->settings();
    auto it = settings.find(key);
    if (it == settings.end()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void Renderer::chooseLook() {
    aaChosen_ = true;
    // A software rasteriser pays for every pixel's shadow lookup: it lays shadows on the ground. Their
    // soft kind ("soft") reads four filtered taps for each shaded pixel and draws every caster twice
    // (into its layer, then its grown box): on llvmpipe the main thread's submit grows by 0.4 ms in
    // level 1 and 1.4 ms in level 10, and level 1's frame on a quiet machine by some 1.7 ms, more than
    // it has to spare, so the hard ones stay.
    const char* gpu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    std::string renderer = gpu ? gpu : "";
    std::transform(renderer.begin(), renderer.end(), renderer.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool llvmpipe = renderer.find("llvmpipe") != std::string::npos;
    bool software = llvmpipe || renderer.find("softpipe") != std::string::npos ||
                    renderer.find("swiftshader") != std::string::npos || renderer.find("software") != std::string::npos;
    Shadows shadows = software ? Shadows::Ground : Shadows::Map;
    if (software) keepFreedHeap();
    scene_->flushInParts(software);
    if (std::string name = lookSetting(options_.shadows, "shadows"); !name.empty()) {
        Shadows asked{};
        if (parseShadows(name, asked))
            shadows = asked;
        else
            Log::write("The shadows setting \"" + name + "\" is not off, ground, soft or map; " +
                       shadowsName(shadows) + " is used");
    }
    std::string error;
    if (!scene_->useShadows(shadows, error)) {
        Log::write("Sun shadows are off: " + error);
        scene_->useShadows(Shadows::Off, error);
    }

    aa_ = software ? kSoftwareAntiAliasing : kDefaultAntiAliasing;
    if (std::string name = lookSetting(options_.antiAliasing, "antiAliasing"); !name.empty()) askAntiAliasing(name);
    software_ = software;
    // Binding the 3D frame for its smoothing makes llvmpipe finish all the work queued before it: the
    // main thread waits, then lays out the smoothing and the UI while the raster threads idle. In a
    // window the frame is smoothed a frame late instead, when its 3D part is long drawn and nothing
    // queued refers to it: the raster threads smooth it (and draw its UI) while the next frame's 3D is
    // laid out. What is shown is then a frame behind, world and UI alike. A GPU does not wait there.
    lateSmoothing_ = llvmpipe && aa_ == AntiAliasing::Fxaa;
}

bool Renderer::buildSmoothing() {
    std::string error;
    fxaaProgram_ = gl::buildProgram(shaders::kFxaaVertex, software_ ? shaders::kSoftFxaaFragment : shaders::kFxaaFragment,
                                    error);
    if (!fxaaProgram_) {
        Log::write("Anti-aliasing is off: the smoothing program cannot be built (" + error + ")");
        aa_ = AntiAliasing::Off;
        lateSmoothing_ = false;
        return false;
    }
    glUseProgram(fxaaProgram_);
    glUniform1i(glGetUniformLocation(fxaaProgram_, "uFrame"), 0);
    fxaaTexel_ = glGetUniformLocation(fxaaProgram_, "uTexel");
    glUseProgram(0);
    return true;
}

void Renderer::askAntiAliasing(const std::string& name) {
    AntiAliasing asked{};
    if (!parseAntiAliasing(name, asked)) {
        Log::write("The antiAliasing setting \"" + name + "\" is not off, fxaa, msaa2 or msaa4; " +
                   antiAliasingName(aa_) + " is used");
    } else if (samplesOf(asked) && !canMultisample(samplesOf(asked))) {
        Log::write("The antiAliasing setting \"" + name + "\" is more than this GPU can multisample; " +
                   antiAliasingName(aa_) + " is used");
    } else {
        aa_ = asked;
    }
}

void Renderer::releaseTargets() {
    glDeleteFramebuffers(1, &drawFbo_);
    glDeleteFramebuffers(1, &readFbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteTextures(1, &colorTexture_);
    glDeleteRenderbuffers(1, &depthRb_);
    glDeleteRenderbuffers(1, &resolveRb_);
    glDeleteFramebuffers(1, &heldFbo_);
    glDeleteTextures(1, &heldTexture_);
    drawFbo_ = readFbo_ = colorRb_ = colorTexture_ = depthRb_ = resolveRb_ = heldFbo_ = heldTexture_ = 0;
    held_ = false;
    width_ = height_ = 0;
}

namespace {

void makeRenderbuffer(GLuint rb, GLenum format, int samples, int w, int h) {
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
}

bool targetFails(int w, int h) {
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Log::write("The frame buffer of " + std::to_string(w) + " x " + std::to_string(h) + " cannot be made");
    return true;
}

} // namespace

bool Renderer::resize(int w, int h) {
    releaseTargets();
    const int samples = samplesOf(aa_);
    glGenFramebuffers(1, &drawFbo_);
    glGenRenderbuffers(1, &depthRb_);
    makeRenderbuffer(depthRb_, GL_DEPTH24_STENCIL8, samples, w, h);
    // The 3D frame is a texture that the smoothing pass reads.
    auto textureTarget = [&](GLuint fbo, GLuint& texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
        gl::linearClamp();
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
        return !targetFails(w, h);
    };
    bool ok = true;
    if (aa_ == AntiAliasing::Fxaa) {
        ok = textureTarget(drawFbo_, colorTexture_);
        // Smoothed a frame late, a window's frame needs a second one: the held frame's, the one drawn
        // before (both share the depth buffer, which a frame is done with before the next starts).
        if (ok && lateSmoothing_ && options_.present && windowDepth_ == 1) {
            glGenFramebuffers(1, &heldFbo_);
            ok = textureTarget(heldFbo_, heldTexture_);
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
        glGenRenderbuffers(1, &colorRb_);
        makeRenderbuffer(colorRb_, GL_RGBA8, samples, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
        ok = !targetFails(w, h);
    }
    if (!ok) {
        releaseTargets();
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width_ = w;
    height_ = h;
    targetsAa_ = aa_;
    return true;
}

bool Renderer::makeReadTarget() {
    // The smoothed (or resolved) frame, which the UI is drawn over and frames are read from. A frame
    // smoothed straight into the window needs none until one is read back; then it stays.
    glGenFramebuffers(1, &readFbo_);
    glGenRenderbuffers(1, &resolveRb_);
    makeRenderbuffer(resolveRb_, GL_RGBA8, 0, width_, height_);
    glBindFramebuffer(GL_FRAMEBUFFER, readFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    if (targetFails(width_, height_)) {
        releaseTargets();
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

DebugLinePass* Renderer::debugLines() {
    // Its program is built the first time the colliders are shown: most runs never show them.
    if (lines_ || linesFailed_) return lines_.get();
    lines_ = std::make_unique<DebugLinePass>();
    std::string error;
    if (!lines_->init(error)) {
        Log::write("The colliders cannot be drawn: " + error);
        lines_.reset();
        linesFailed_ = true;
    }
    return lines_.get();
}

bool Renderer::windowHasDepthAndStencil() {
    GLint bound = 0, depth = 0, stencil = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencil);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    gl::takeError(); // a context without a window buffer answers with an error: no depth, then
    return depth >= 16 && stencil >= 8;
}

void Renderer::drawFxaa(unsigned frame, unsigned target, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glUseProgram(fxaaProgram_);
    if (fxaaTexel_ >= 0) glUniform2f(fxaaTexel_, 1.0f / float(w), 1.0f / float(h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame);
    glBindVertexArray(fxaaVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void Renderer::showHeld(unsigned target, int w, int h) {
    drawFxaa(heldTexture_, target, w, h);
    ui_->drawHeld(w, h, stats_);
    // Sent off at once: the raster threads draw it while this frame's 3D part is laid out.
    glFlush();
}

void Renderer::render() {
    const auto began = std::chrono::steady_clock::now();
    stats_ = {};
    const FrameSources& e = sources_;
    if (!e.world || !e.content || !e.app || !e.clock) return;
    if (!aaChosen_) chooseLook();
    // A window's first frame (the splash) is shown unsmoothed: building the smoothing program, its
    // buffers and its first run would hold it back by some 25 ms on a software rasteriser, and the
    // edges of one frame are not seen. The ones after it are smoothed.
    const bool firstInWindow = options_.present && framesDrawn_ == 0 && !capturing_;
    if (!firstInWindow && aa_ == AntiAliasing::Fxaa && !fxaaProgram_) buildSmoothing();
    // The programs built up to now are linked (start-up and the first frames build a dozen, a new
    // screen one or two more): what the driver needed to compile them goes, back to the system.
    if (framesDrawn_++ > 0 && gl::releaseCompiler()) returnFreedHeap();
    const AntiAliasing chosen = aa_;
    if (firstInWindow) aa_ = AntiAliasing::Off;
    drawFrame(firstInWindow);
    aa_ = chosen;
    submitSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void Renderer::drawFrame(bool firstInWindow) {
    const FrameSources& e = sources_;
    const int w = Screen::of(*e.world).width(), h = Screen::of(*e.world).height();
    // A window's frame is drawn straight into the window's own buffer where it has depth and
    // stencil: copying a finished frame costs a software rasteriser a full-screen pass. Reading a
    // frame back then draws it again into the renderer's own buffers (see readPixels), which are
    // only made when something needs them.
    if (options_.present && windowDepth_ < 0) windowDepth_ = windowHasDepthAndStencil() ? 1 : 0;
    direct_ = options_.present && windowDepth_ == 1 && !capturing_;
    const bool ownBuffers = !direct_ || aa_ != AntiAliasing::Off;
    // Once the targets are made the frame is drawn through: a size means there is a frame to read.
    if (ownBuffers && (w != width_ || h != height_ || targetsAa_ != aa_) && !resize(w, h)) return;
    if (aa_ != AntiAliasing::Off && !direct_ && !readFbo_ && !makeReadTarget()) return;
    const GLuint out = direct_ ? 0 : frameFbo();
    // Smoothed a frame late, the window gets the frame held back last time, and this one is held; the
    // first one (or the first after a resize) has none to show and is drawn through, then held again.
    const bool late = direct_ && heldFbo_;
    const bool showLate = late && held_;
    auto prepareUi = [&] {
        ui_->prepare(*e.world, *e.content, *text_, e.app->busyIndicatorOn(), e.app->busyIndicatorStyle(),
                     e.clock->realTime(), e.clock->frameCount(), w, h, stats_);
    };
    if (showLate) {
        // This frame's UI is laid out first, while nothing queued reads the labels and pictures it may
        // upload: llvmpipe would finish all queued work before changing a texture a queued draw reads.
        prepareUi();
        showHeld(out, w, h);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, aa_ == AntiAliasing::Off ? out : drawFbo_);
    scene_->draw(*e.world, *e.content, w, h, stats_);
    if (PhysicsWorld* physics = e.world->findService<PhysicsWorld>(); physics && physics->debugDraw && debugLines()) {
        // The collider drawing goes over the scene and under the UI.
        lineBuffer_.clear();
        physics->debugLines(lineBuffer_);
        View v = makeView(activeCamera(*e.world), float(w) / float(std::max(h, 1)));
        lines_->draw(lineBuffer_, v.projection * v.view);
    }
    // The 3D frame is smoothed (or resolved) before the UI goes over it: the UI's edges are smooth
    // already, and its text stays sharp. Its depth and stencil are done with: a tiled GPU (a phone's)
    // then need not write them back to memory.
    if (aa_ != AntiAliasing::Off) {
        const GLenum done = GL_DEPTH_STENCIL_ATTACHMENT;
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &done);
        // Reading the 3D frame makes a software rasteriser wait until it is drawn; sent off now, it
        // is drawn while the UI is laid out, instead of only once the smoothing pass asks for it.
        glFlush();
    } else if (firstInWindow && software_) {
        // The first frame's UI builds its programs (some milliseconds on the CPU): the raster
        // threads draw the 3D frame meanwhile.
        glFlush();
    }
    if (!showLate) {
        prepareUi();
        drawThrough(out, w, h);
    }
    if (late) {
        std::swap(drawFbo_, heldFbo_);
        std::swap(colorTexture_, heldTexture_);
        ui_->hold();
        held_ = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (timing_) {
        if (fence_) glDeleteSync(GLsync(fence_));
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

void Renderer::drawThrough(unsigned out, int w, int h) {
    if (aa_ == AntiAliasing::Fxaa) {
        drawFxaa(colorTexture_, out, w, h);
    } else if (aa_ != AntiAliasing::Off) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, out);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, out);
    ui_->draw(w, h, stats_);
    if (options_.present && !direct_ && !capturing_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

bool Renderer::waitForFrame() {
    if (!fence_) return false;
    glClientWaitSync(GLsync(fence_), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(5'000'000'000));
    glDeleteSync(GLsync(fence_));
    fence_ = nullptr;
    return true;
}

void Renderer::finish() {
    glFinish();
}

void Renderer::captureIfDirect() {
    if (!direct_) return;
    // The window's buffer cannot be read once shown: the frame is drawn again into the own one.
    capturing_ = true;
    render();
    capturing_ = false;
}

bool Renderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    captureIfDirect();
    if (!width_) return false; // no frame yet, or its buffers could not be made
    w = width_;
    h = height_;
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL counts rows from the bottom; images count them from the top.
    rgba.resize(rows.size());
    const size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + size_t(h - 1 - y) * stride, stride, rgba.data() + size_t(y) * stride);
    return true;
}

uint32_t Renderer::pixel(int x, int y) {
    captureIfDirect();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint8_t p[4] = {0, 0, 0, 0};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool Renderer::writePng(const std::string& file) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!readPixels(rgba, w, h)) {
        Log::write("No frame has been drawn yet, so " + file + " was not written");
        return false;
    }
    if (!writePngFile(file, rgba, w, h)) {
        Log::write("The screenshot " + file + " cannot be written");
        return false;
    }
    return true;
}

bool writePngFile(const std::string& file, const std::vector<uint8_t>& rgba, int w, int h) {
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) return false;
    // The frame is opaque; an RGB file keeps viewers from showing blended UI alpha as holes.
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
        std::copy_n(rgba.data() + i * 4, 3, rgb.data() + i * 3);
    // Encoded in memory and written here, where every write and the close are checked: a full disk
    // must not leave a truncated PNG behind a run that says it wrote one.
    std::vector<uint8_t> png;
    auto append = [](void* out, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(out)->insert(static_cast<std::vector<uint8_t>*>(out)->end(), bytes,
                                                        bytes + size);
    };
    if (stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3) == 0) return false;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (!ok && std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    return ok;
}

} // namespace bw
