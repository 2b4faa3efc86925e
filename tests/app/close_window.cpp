#include "app/close_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace bwtest {
namespace {

// Another client's window can go between listing the tree and asking its name; Xlib's own handler
// would end the whole test program for that.
int ignoreGoneWindows(Display*, XErrorEvent*) {
    return 0;
}

// The first window under `w` (itself included) whose name is `title`, or 0.
::Window find(Display* d, ::Window w, const std::string& title) {
    char* name = nullptr;
    bool match = XFetchName(d, w, &name) && name && title == name;
    if (name) XFree(name);
    if (match) return w;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    ::Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = find(d, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

} // namespace

bool closeWindowTitled(const std::string& title, double seconds) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto* previous = XSetErrorHandler(ignoreGoneWindows);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    ::Window w = 0;
    while (!(w = find(d, DefaultRootWindow(d), title)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    XSetErrorHandler(previous);
    return w != 0;
}

} // namespace bwtest
