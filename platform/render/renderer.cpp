#include "render/renderer.h"

#include "app/app.h"
#include "app/log.h"
#include "content/content.h"
#include "physics/physics.h"
#include "render/debug_lines.h"
#include "render/gl.h"
#include "render/scene_pass.h"
#include "render/text_cache.h"
#include "render/ui_pass.h"
#include "scene/world.h"
#include "time/clock.h"
#include "ui/ui.h"

#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace bw {

std::unique_ptr<Renderer> Renderer::create(const Options& options, std::string& error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->options_ = options;
    r->scene_ = std::make_unique<ScenePass>();
    r->ui_ = std::make_unique<UiPass>();
    r->lines_ = std::make_unique<DebugLinePass>();
    if (!r->scene_->init(error) || !r->ui_->init(error) || !r->lines_->init(error)) return nullptr;
    r->text_ = std::make_unique<TextCache>();
    return r;
}

Renderer::~Renderer() {
    // Passes and text go first: they free GL objects while the context is still current.
    scene_.reset();
    ui_.reset();
    lines_.reset();
    text_.reset();
    releaseTargets();
}

void Renderer::releaseTargets() {
    glDeleteFramebuffers(1, &drawFbo_);
    glDeleteFramebuffers(1, &readFbo_);
    glDeleteRenderbuffers(1, &colorRb_);
    glDeleteRenderbuffers(1, &depthRb_);
    glDeleteRenderbuffers(1, &resolveRb_);
    drawFbo_ = readFbo_ = colorRb_ = depthRb_ = resolveRb_ = 0;
    width_ = height_ = 0;
}

bool Renderer::resize(int w, int h) {
    releaseTargets();
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    int samples = std::min(options_.samples > 1 ? options_.samples : 0, int(maxSamples));
    auto storage = [&](GLuint rb, GLenum format, int s) {
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        if (s > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, format, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    glGenFramebuffers(1, &drawFbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    storage(colorRb_, GL_RGBA8, samples);
    storage(depthRb_, GL_DEPTH_COMPONENT24, samples);
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (samples > 1) {
        // Multisampled pixels cannot be read back: they are resolved into a plain buffer first.
        glGenFramebuffers(1, &readFbo_);
        glGenRenderbuffers(1, &resolveRb_);
        storage(resolveRb_, GL_RGBA8, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, readFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::write("The frame buffer of " + std::to_string(w) + " x " + std::to_string(h) +
                   " cannot be made");
        releaseTargets();
        return false;
    }
    width_ = w;
    height_ = h;
    return true;
}

void Renderer::render() {
    stats_ = {};
    const FrameSources& e = sources_;
    if (!e.world || !e.content || !e.app || !e.clock) return;
    const int w = Screen::width(), h = Screen::height();
    // Once the targets are made the frame is drawn through: a size means there is a frame to read.
    if ((w != width_ || h != height_) && !resize(w, h)) return;
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    scene_->draw(*e.world, *e.content, w, h, stats_);
    if (PhysicsWorld* physics = PhysicsWorld::current(); physics && physics->debugDraw) {
        // The collider drawing goes over the scene and under the UI.
        lineBuffer_.clear();
        physics->debugLines(lineBuffer_);
        View v = makeView(activeCamera(*e.world), float(w) / float(std::max(h, 1)));
        lines_->draw(lineBuffer_, v.projection * v.view);
    }
    ui_->draw(*e.world, *e.content, *text_, e.app->busyIndicatorOn(), e.app->busyIndicatorStyle(),
              e.clock->realTime(), e.clock->frameCount(), w, h, stats_);
    if (readFbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (options_.present) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::finish() {
    glFinish();
}

bool Renderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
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
