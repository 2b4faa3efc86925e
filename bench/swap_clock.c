// Times every frame the game puts on an X display, from outside the game: preloaded into the game
// (LD_PRELOAD), it notes the moment of each image Mesa's software path sends to the X server and
// writes the times (seconds, monotonic clock) to $SWAP_CLOCK_FILE when the game exits.
// Build: cc -O2 -shared -fPIC -o swap_clock.so bench/swap_clock.c -ldl
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <xcb/xcb.h>

enum { kMaxFrames = 1 << 20 };
static double* times;
static long count;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void writeTimes(void) {
    const char* file = getenv("SWAP_CLOCK_FILE");
    FILE* f = file ? fopen(file, "w") : NULL;
    if (!f) return;
    for (long i = 0; i < count; ++i)
        fprintf(f, "%.6f\n", times[i]);
    fclose(f);
}

/// Notes the moment of an image sent to the X server: a tall frame goes out in several strips, and
/// only the first of a frame is a new frame.
static void noteImage(void) {
    if (!times) {
        times = malloc(sizeof(double) * kMaxFrames);
        atexit(writeTimes);
    }
    if (times && count < kMaxFrames && (count == 0 || now() - times[count - 1] > 0.002))
        times[count++] = now();
}

// Mesa's EGL path on X sends images with xcb_put_image; its GLX path with XShmPutImage where the
// server has shared memory, else XPutImage.
xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad,
                                uint8_t depth, uint32_t data_len, const uint8_t* data) {
    static xcb_void_cookie_t (*real)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t, uint16_t,
                                     uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*);
    if (!real) real = dlsym(RTLD_NEXT, "xcb_put_image");
    noteImage();
    return real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}

int XShmPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
                 unsigned height, Bool sendEvent) {
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
    if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
    noteImage();
    return real(d, w, gc, image, sx, sy, dx, dy, width, height, sendEvent);
}

int XPutImage(Display* d, Drawable w, GC gc, XImage* image, int sx, int sy, int dx, int dy, unsigned width,
              unsigned height) {
    static int (*real)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned);
    if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
    noteImage();
    return real(d, w, gc, image, sx, sy, dx, dy, width, height);
}
