#pragma once
#include <memory>
#include <string>

namespace bw {

/// True when the space-separated extension list (EGL's or GL's) names `name` exactly.
bool hasExtension(const char* list, const char* name);

/// An OpenGL ES 3.0 context without a window (EGL, surfaceless where the driver allows it, else a
/// small pbuffer), for tests, benchmarks and screenshots of runs that open no window. The renderer
/// draws into its own framebuffer, so no surface of the frame's size is needed.
class OffscreenContext {
public:
    /// Creates the context and makes it current; nullptr with `why` set when EGL cannot.
    static std::unique_ptr<OffscreenContext> create(std::string& why);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};

} // namespace bw
