#include "window/window.h"

#include "input/input.h"
#include "app/app.h"
#include "app/log.h"
#include "app/startup.h"
#include "physics/physics.h"
#include "window/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace bw {
namespace {

#ifndef __EMSCRIPTEN__
/// Asks the scheduler to give the calling thread short turns (or its usual ones again). Mesa's
/// software rasteriser, on an AMD processor, learns which processors share a cache by moving the
/// loading thread onto each processor in turn, all of them, whatever the game was started on; on
/// a busy machine each move waits for that processor's current program to give way, tens of
/// milliseconds in all, and the window waits for the answer. A thread with short turns is let on
/// sooner. Linux lets a thread shorten its own turns (its time slice, since 6.12; older kernels
/// ignore the request), which costs the other programs nothing but a few more switches.
void askForShortTurns(bool shortTurns) {
#if defined(__linux__) && defined(SYS_sched_setattr) && defined(SYS_sched_getattr)
    struct Attr { // the kernel's struct sched_attr
        uint32_t size, policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime, deadline, period;
        uint32_t utilMin, utilMax;
    } attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u) != 0 || attr.policy != SCHED_OTHER) return;
    attr.size = sizeof attr;
    attr.flags = 0;
    attr.runtime = shortTurns ? 100'000 : 0; // nanoseconds: the shortest turn the kernel allows; 0 is the usual
    syscall(SYS_sched_setattr, 0, &attr, 0u);
#else
    (void)shortTurns;
#endif
}
#endif

/// The OpenGL ES 3.0 context the game draws with, double-buffered.
void askForOpenGlEs() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

/// How the GL library is loaded for the rest of the run (see loadGl).
enum class GlLoad { None, Quick, Usual };
GlLoad glLoad = GlLoad::None;

/// Loads the GL library for the rest of the run, and keeps it: closing the last GL window would
/// otherwise unload it, and its driver with it.
///
/// On X, SDL's load makes a throwaway window and context only to learn which OpenGL ES versions GLX
/// offers, and by that answer later makes an OpenGL ES window through GLX or through EGL. On a
/// software rasteriser that context costs about 10 ms before the first frame. SDL makes none when no
/// visual has what is asked for, so the `quick` load asks for an accumulation buffer none has; the
/// window is then made as a GLX one, and OpenGL ES is asked for at its context, which is the answer.
bool loadGl(bool quick) {
    const GlLoad want = quick ? GlLoad::Quick : GlLoad::Usual;
    if (glLoad == want) return true;
    if (glLoad != GlLoad::None) SDL_GL_UnloadLibrary(); // loaded the other way: again, this way
    if (quick) SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 64);
    const bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, 0);
    glLoad = loaded ? want : GlLoad::None;
    return loaded;
}

} // namespace

#ifndef __EMSCRIPTEN__
/// Loads the GL driver on a thread of its own while SDL opens the display: on a software rasteriser
/// the driver brings LLVM, whose loading and linking take longer than anything else before the
/// first frame. An EGL display without a surface loads the same driver the window's context uses
/// and needs no window, so the context finds it loaded. Only a head start: when it fails, the
/// window's context loads the driver itself.
///
/// On a software rasteriser it also compiles a small shader in a context of its own, kept until
/// the first frame is shown: a process's first compile builds the compiler's built-in functions
/// (some milliseconds on the CPU), which every context then shares while one holds them.
class DriverHeadStart {
public:
    DriverHeadStart() : thread_([this] { load(); }) {}
    ~DriverHeadStart() {
        thread_.join();
        // The window's context holds the driver from here on.
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
    }
    DriverHeadStart(const DriverHeadStart&) = delete;
    DriverHeadStart& operator=(const DriverHeadStart&) = delete;

private:
    void load() {
        auto platformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (platformDisplay) {
            EGLDisplay d = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // The driver's start probes every processor (see askForShortTurns).
            askForShortTurns(true);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) display_ = d;
            askForShortTurns(false);
        }
        if (display_ != EGL_NO_DISPLAY && drawsOnTheCpu()) compileOnce();
        eglReleaseThread();
    }

    /// True when the display's device is Mesa's software one (on a GPU the surfaceless display may
    /// not even be the window's device).
    bool drawsOnTheCpu() const {
        auto displayAttrib =
            reinterpret_cast<PFNEGLQUERYDISPLAYATTRIBEXTPROC>(eglGetProcAddress("eglQueryDisplayAttribEXT"));
        auto deviceString =
            reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
        EGLAttrib device = 0;
        if (!displayAttrib || !deviceString || !displayAttrib(display_, EGL_DEVICE_EXT, &device) || !device)
            return false;
        return hasExtension(deviceString(reinterpret_cast<EGLDeviceEXT>(device), EGL_EXTENSIONS),
                            "EGL_MESA_device_software");
    }

    void compileOnce() {
        const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
        const EGLint contextAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (!eglBindAPI(EGL_OPENGL_ES_API) || !eglChooseConfig(display_, attrs, &config, 1, &count) || count < 1)
            return;
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttrs);
        if (context_ == EGL_NO_CONTEXT || !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) return;
        const char* source = "#version 300 es\nvoid main() { gl_Position = vec4(float(gl_VertexID)); }\n";
        GLuint shader = glCreateShader(GL_VERTEX_SHADER);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glDeleteShader(shader);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::thread thread_; // last: it starts once the rest is set
};
#else
class DriverHeadStart {};
#endif

void Window::prepareEnvironment() {
#ifndef __EMSCRIPTEN__
    // On X, SDL opens the input method for typed text, which reads the locale's whole table of
    // compose sequences (thousands of lines, some 25 ms on the main thread, before the window can
    // open). The game takes keys, never typed text: its table is empty.
    setOwnEnvironment("XCOMPOSEFILE", "/dev/null");
#endif
}

std::unique_ptr<Window> Window::open(const WindowOptions& o, std::string& why) {
    // The pointer is ours to track: no mouse events made up from touches, nor the other way round.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // On X11 the context comes through GLX (SDL goes to EGL by itself where GLX cannot make an
    // OpenGL ES context): Mesa's software rasteriser shows a GLX frame through shared memory, while
    // its EGL path copies every frame over the X connection, a few milliseconds a frame at 1280 x 720.
    // Only the drivers of a display that is there: SDL would otherwise go on to drivers that show
    // nothing (and probe Wayland noisily on an X display). A driver asked for by name wins.
#ifndef __EMSCRIPTEN__ // the page's canvas is always there
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!(asked && *asked)) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
        if (!hasX11 && !hasWayland) {
            why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, hasWayland ? (hasX11 ? "wayland,x11" : "wayland") : "x11");
    }
    // SDL's own start (SDL_Init(0) connects to D-Bus and nothing more) comes before the driver's
    // head start: it opens libdbus, and without a session bus it forks a bus launcher and, when
    // none answers, closes libdbus again. Each of these waits for the dynamic loader, which the
    // driver's loading holds for tens of milliseconds; the window would wait behind it.
    SDL_Init(0);
    std::unique_ptr<DriverHeadStart> headStart;
    if (kStartInParallel) headStart = std::make_unique<DriverHeadStart>();
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    std::unique_ptr<Window> w(new Window());
    // The quick way first on X (see loadGl). A GLX that cannot make an OpenGL ES context gets the
    // window again the way SDL chooses for itself, through EGL if need be.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool tryQuick = driver && std::strcmp(driver, "x11") == 0 && glLoad != GlLoad::Usual;
    for (bool quick : {true, false}) {
        if (quick && !tryQuick) continue;
        if (!quick && tryQuick) Log::write("The window is made again the way SDL picks for itself: " + why);
        if (w->window_) {
            SDL_DestroyWindow(w->window_);
            w->window_ = nullptr;
        }
        if (quick) // a window asked for as OpenGL ES would go by the versions the quick load did not learn
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        else
            askForOpenGlEs(); // before the load, which picks GLX or EGL by it
        if (!loadGl(quick)) {
            why = std::string("the GL library could not be loaded (") + SDL_GetError() + ")";
            continue;
        }
        // The renderer draws a shown frame straight into the window's buffer when it has depth and
        // stencil; without them it draws into its own buffers and copies the frame over.
        for (int depth : {24, 0}) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? 8 : 0);
            w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          o.width, o.height, flags);
            if (w->window_) break;
        }
        if (!w->window_) {
            why = std::string("the window could not be created (") + SDL_GetError() + ")";
            continue;
        }
        if (quick) askForOpenGlEs();
        w->context_ = SDL_GL_CreateContext(w->window_);
        if (w->context_) break;
        why = std::string("no OpenGL ES 3.0 context could be created (") + SDL_GetError() + ")";
    }
    if (!w->context_) return nullptr;
    SDL_SetWindowMinimumSize(w->window_, 320, 180);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || std::strncmp(version, "OpenGL ES ", 10) != 0 || version[10] < '3') {
        why = std::string("the GL context is not OpenGL ES 3 (") + (version ? version : "unknown") + ")";
        return nullptr;
    }
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    w->visible_ = !o.hidden;
    w->allowScreenSaver(true);
#ifndef __EMSCRIPTEN__
    // What the head start readied serves the first frame; it goes once that is shown.
    w->headStart_ = std::move(headStart);
    w->afterNextSwap([w = w.get()] { w->headStart_.reset(); });
#endif
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    // SDL's video stays up for the rest of the run, and so does the GL driver (see open): unloading a
    // driver mid-run leaves the leak checker with dangling thread-local storage and unknown modules.
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 Window::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
    if (afterSwap_.empty()) return;
    auto work = std::move(afterSwap_);
    afterSwap_.clear();
    for (auto& w : work)
        w();
}

void Window::toggleFullscreen() {
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        fullscreen_ = !fullscreen_;
}

void Window::allowScreenSaver(bool allowed) {
    if (allowed == screenSaverAllowed_) return;
    screenSaverAllowed_ = allowed;
    if (allowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

void Window::releaseEverything(Input* input) {
    // Keys and presses that were down when the focus went would otherwise stay down for good.
    auto up = pointer_.cancel();
    if (input) {
        if (up) input->pushPointer(*up);
        input->releaseAllKeys();
    }
}

void Window::handleWindowEvent(const SDL_Event& e, Input* input) {
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        closed_ = true;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        visible_ = false;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        visible_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        bool now = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        if (now == focused_) break;
        focused_ = now;
        if (!now) releaseEverything(input);
        if (onFocusChanged) onFocusChanged(now);
        break;
    }
    default:
        break;
    }
}

void Window::handlePointerEvent(const SDL_Event& e, Input* input) {
    auto push = [&](std::optional<PointerInput> p) {
        if (p && input) input->pushPointer(*p);
    };
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        {
            glm::vec2 p =
                windowToScreen({float(e.button.x), float(e.button.y)}, windowSize(), drawableSize());
            push(e.type == SDL_MOUSEBUTTONDOWN ? pointer_.down(PointerTracker::kMouse, p)
                                               : pointer_.up(PointerTracker::kMouse, p));
        }
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        push(pointer_.move(PointerTracker::kMouse, windowToScreen({float(e.motion.x), float(e.motion.y)},
                                                                  windowSize(), drawableSize())));
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        glm::vec2 p = fingerToScreen({e.tfinger.x, e.tfinger.y}, drawableSize());
        int64_t id = int64_t(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN)
            push(pointer_.down(id, p));
        else if (e.type == SDL_FINGERMOTION)
            push(pointer_.move(id, p));
        else
            push(pointer_.up(id, p));
        break;
    }
    default:
        break;
    }
}

bool Window::pollEvents(Input* input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(e, input);
            break;
        case SDL_KEYDOWN: {
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_F11) {
                toggleFullscreen();
                break;
            }
            if (e.key.keysym.sym == SDLK_F3) {
                // The collider drawing, for whoever builds a level.
                if (physics) physics->debugDraw = !physics->debugDraw;
                break;
            }
            int code = keyCodeFromSdl(e.key.keysym.sym);
            if (code >= 0 && input) input->pressKey(code);
            break;
        }
        case SDL_KEYUP: {
            int code = keyCodeFromSdl(e.key.keysym.sym);
            if (code >= 0 && input) input->releaseKey(code);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handlePointerEvent(e, input);
            break;
        default:
            break;
        }
    }
    return !closed_;
}

} // namespace bw
