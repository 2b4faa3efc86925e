// What one full-screen pass costs a 1280 x 720 window, the way the renderer's anti-aliasing uses
// one: a frame drawn straight into the window, then into an offscreen target that is copied or
// smoothed into the window by reading 1, 2, 3 or 5 texels a pixel, or blitted. Prints the median
// frame and the process's CPU time a frame (on a software rasteriser that is the fill's cost,
// whatever else the machine runs). Without a GPU, on Mesa's software rasteriser:
//   cc -O2 -o /tmp/fullscreen_pass bench/fullscreen_pass.c $(sdl2-config --cflags --libs) -lGLESv2
//   LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=4 taskset -c 0-3
//     xvfb-run -a -s "-screen 0 1280x720x24" /tmp/fullscreen_pass
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

enum { kWidth = 1280, kHeight = 720, kFrames = 200, kWarmUp = 10 };

#define VERSION "#version 300 es\nprecision mediump float;\n"
// One triangle over the screen, from gl_VertexID.
static const char* kCover = "#version 300 es\n"
                            "void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));"
                            " gl_Position = vec4(p * 2.0 - 1.0, 0.5, 1.0); }";
static const char* kFlat = VERSION "out vec4 c; uniform vec4 uColor; void main() { c = uColor; }";
static const char* kReads[] = {
    // 1: a plain copy
    VERSION "uniform sampler2D t; out vec4 c; void main() { c = texelFetch(t, ivec2(gl_FragCoord.xy), 0); }",
    // 1, filtered: one bilinear read between four texels (a half-pixel blur)
    VERSION "uniform sampler2D t; out vec4 c; void main() {"
            " c = texture(t, (gl_FragCoord.xy + 0.5) / vec2(textureSize(t, 0))); }",
    // 2: the pixel and one bilinear read of its 2 x 2 corner
    VERSION "uniform sampler2D t; out vec4 c; void main() { vec2 k = 1.0 / vec2(textureSize(t, 0));"
            " vec3 m = texelFetch(t, ivec2(gl_FragCoord.xy), 0).rgb; vec3 d = texture(t, (gl_FragCoord.xy + 0.5) * k).rgb - m;"
            " c = vec4(m + d * smoothstep(0.0004, 0.01, dot(d, d)), 1.0); }",
    // 3: the pixel, the one above and the one to the right
    VERSION "uniform sampler2D t; out vec4 c; void main() { ivec2 p = ivec2(gl_FragCoord.xy);"
            " vec3 m = texelFetch(t, p, 0).rgb; vec3 n = texelFetch(t, p + ivec2(0, 1), 0).rgb - m;"
            " vec3 e = texelFetch(t, p + ivec2(1, 0), 0).rgb - m; float a = dot(n, n), b = dot(e, e);"
            " c = vec4(m + (a > b ? n : e) * 0.5 * smoothstep(0.002, 0.04, max(a, b)), 1.0); }",
    // 5: the pixel and its four neighbours, as the game's FXAA reads them
    VERSION "uniform sampler2D t; out vec4 c; float l(vec3 v) { return dot(v, vec3(0.299, 0.587, 0.114)); }"
            " void main() { ivec2 p = ivec2(gl_FragCoord.xy), h = textureSize(t, 0) - 1;"
            " vec3 m = texelFetch(t, p, 0).rgb, n = texelFetch(t, min(p + ivec2(0, 1), h), 0).rgb;"
            " vec3 s = texelFetch(t, max(p - ivec2(0, 1), ivec2(0)), 0).rgb, e = texelFetch(t, min(p + ivec2(1, 0), h), 0).rgb;"
            " vec3 w = texelFetch(t, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;"
            " float lm = l(m), ln = l(n), ls = l(s), le = l(e), lw = l(w);"
            " float k = smoothstep(0.04, 0.2, max(lm, max(max(ln, ls), max(le, lw))) - min(lm, min(min(ln, ls), min(le, lw))));"
            " vec3 a = abs(ln + ls - 2.0 * lm) >= abs(le + lw - 2.0 * lm) ? n + s : e + w;"
            " c = vec4(mix(m, (m + a) / 3.0, k * 0.75), 1.0); }",
};

static GLuint program(const char* fragment) {
    GLuint p = glCreateProgram();
    const char* sources[2] = {kCover, fragment};
    for (int i = 0; i < 2; ++i) {
        GLuint s = glCreateShader(i ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
        glShaderSource(s, 1, &sources[i], NULL);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024];
            glGetShaderInfoLog(s, sizeof log, NULL, log);
            fprintf(stderr, "fullscreen_pass: a shader does not compile: %s\n", log);
            exit(1);
        }
        glAttachShader(p, s);
    }
    glLinkProgram(p);
    return p;
}

static double cpuMs(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

static int byValue(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "fullscreen_pass: no display (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("fullscreen_pass", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window)) {
        fprintf(stderr, "fullscreen_pass: no OpenGL ES 3 window (%s)\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    printf("%s, %d x %d\n", (const char*)glGetString(GL_RENDERER), kWidth, kHeight);

    GLuint vao, fbo, frame, depth;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenTextures(1, &frame);
    glBindTexture(GL_TEXTURE_2D, frame);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kWidth, kHeight);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frame, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fprintf(stderr, "fullscreen_pass: the offscreen target cannot be made\n");
        return 1;
    }
    GLuint flat = program(kFlat), reads[5];
    for (int i = 0; i < 5; ++i)
        reads[i] = program(kReads[i]);
    const char* names[] = {"straight into the window", "offscreen, then nothing read", "offscreen, copy (1 read)", "offscreen, 1 bilinear read",
                           "offscreen, 2 reads", "offscreen, 3 reads", "offscreen, FXAA (5 reads)",
                           "offscreen, glBlitFramebuffer"};
    const int program_of[] = {-1, -1, 0, 1, 2, 3, 4, -1}; // which of kReads each mode draws with
    for (int mode = 0; mode < 8; ++mode) {
        double ms[kFrames], cpu = 0;
        Uint64 last = SDL_GetPerformanceCounter();
        for (int f = 0; f < kFrames; ++f) {
            if (f == kWarmUp) cpu = cpuMs();
            // The "scene": a clear and a full-screen triangle with the depth test, as the sky is.
            glBindFramebuffer(GL_FRAMEBUFFER, mode == 0 ? 0 : fbo);
            glViewport(0, 0, kWidth, kHeight);
            glEnable(GL_DEPTH_TEST);
            glClearColor(0.4f, 0.6f, 0.9f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            glUseProgram(flat);
            glUniform4f(glGetUniformLocation(flat, "uColor"), 0.3f, 0.1f * (f % 10), 0.2f, 1);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glDisable(GL_DEPTH_TEST);
            if (mode == 7) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
                glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            } else if (mode >= 1) {
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glUseProgram(program_of[mode] < 0 ? flat : reads[program_of[mode]]);
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
            SDL_GL_SwapWindow(window);
            Uint64 now = SDL_GetPerformanceCounter();
            ms[f] = (double)(now - last) * 1000.0 / (double)SDL_GetPerformanceFrequency();
            last = now;
        }
        cpu = (cpuMs() - cpu) / (kFrames - kWarmUp);
        qsort(ms + kWarmUp, kFrames - kWarmUp, sizeof ms[0], byValue);
        printf("%-32s median %6.2f ms  p95 %6.2f ms  CPU %6.2f ms a frame\n", names[mode],
               ms[kWarmUp + (kFrames - kWarmUp) / 2], ms[kWarmUp + (int)((kFrames - kWarmUp) * 0.95)], cpu);
    }
    return 0;
}
