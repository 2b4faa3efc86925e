/*
 * Opens an EGL display, picks a configuration and makes an OpenGL ES 3 context current on the
 * calling thread. Once the display is open, create() stores each handle in the object as it is
 * made, so an early return lets the destructor release what exists so far. Surfaceless support is
 * asked about twice, for the display and for the context, because these are separate extensions.
 */
#include "window/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <cstring>

namespace bw {
namespace {

// eglGetError tells only of the thread's latest EGL call, so this must run before another one is
// made.
std::string eglError(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, unsigned(eglGetError()));
    return buf;
}

} // namespace

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    // A hit counts only as a whole word. Looking for "EGL_KHR_image" in "EGL_KHR_image_base
    // EGL_KHR_image", the first hit is followed by '_' and passed over, the second ends the list
    // and matches.
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& why) {
    EGLDisplay display = EGL_NO_DISPLAY;
    // A surfaceless display needs no X server at all; the default one may.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The extension is tested first because eglGetProcAddress may return a pointer even for a
    // function that is not supported.
    if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // A display that will not initialise is dropped, so that the default one below gets
            // its turn.
            if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr))
                display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
            why = eglError("opening an EGL display");
            return nullptr;
        }
    }
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    c->display_ = display;
    // eglCreateContext makes a context for whichever API is bound on this thread, so the binding
    // comes first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        why = eglError("choosing OpenGL ES");
        return nullptr;
    }
    const bool surfaceless =
        hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    // Left out, EGL_SURFACE_TYPE would default to window support; a mask of 0 accepts
    // configurations with no surface type at all.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                            surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count has to be tested too.
    if (!eglChooseConfig(display, attrs, &config, 1, &count) || count < 1) {
        why = "no EGL configuration offers OpenGL ES 3";
        return nullptr;
    }
    const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    c->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttrs);
    if (!c->context_) {
        why = eglError("creating an OpenGL ES 3.0 context");
        return nullptr;
    }
    if (!surfaceless) {
        // The pbuffer is there only so that the context can be made current.
        const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        c->surface_ = eglCreatePbufferSurface(display, config, pbuffer);
        if (!c->surface_) {
            why = eglError("creating a pbuffer");
            return nullptr;
        }
    }
    if (!eglMakeCurrent(display, c->surface_ ? c->surface_ : EGL_NO_SURFACE,
                        c->surface_ ? c->surface_ : EGL_NO_SURFACE, c->context_)) {
        why = eglError("making the context current");
        return nullptr;
    }
    return c;
}

OffscreenContext::~OffscreenContext() {
    if (!display_) return;
    // EGL puts off destroying a context or surface while it is current, so both are let go first.
    // This reaches only the calling thread's current context.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    // The display stays initialised: EGL shares it per process, and another context may still use it.
}

} // namespace bw
