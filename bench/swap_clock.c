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

xcb_void_cookie_t xcb_put_image(xcb_connection_t* c, uint8_t format, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                uint16_t width, uint16_t height, int16_t dst_x, int16_t dst_y, uint8_t left_pad,
                                uint8_t depth, uint32_t data_len, const uint8_t* data) {
    static xcb_void_cookie_t (*real)(xcb_connection_t*, uint8_t, xcb_drawable_t, xcb_gcontext_t, uint16_t,
                                     uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint32_t, const uint8_t*);
    if (!real) {
        real = dlsym(RTLD_NEXT, "xcb_put_image");
        times = malloc(sizeof(double) * kMaxFrames);
        atexit(writeTimes);
    }
    // A tall frame goes out in several strips; only the first of a frame is a new frame.
    if (times && count < kMaxFrames && (count == 0 || now() - times[count - 1] > 0.002))
        times[count++] = now();
    return real(c, format, drawable, gc, width, height, dst_x, dst_y, left_pad, depth, data_len, data);
}
