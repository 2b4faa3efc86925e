#pragma once
#include <chrono>
#include <cstdio>
#include <string>

namespace bw {

class Engine;
class Renderer;

/// --frame-stats FILE: one line per shown frame, with what it cost: the frame's number, the CPU time
/// of its logic, of its physics and of submitting its drawing, the time until the GPU had finished
/// it, and until it was shown, all in milliseconds from the frame's start. A run without a renderer
/// has "-" for the GPU.
class FrameStats {
public:
    FrameStats() = default;
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    /// Opens the file (truncated) and fences the renderer's frames; false when it cannot be written.
    bool open(const std::string& file, Renderer* renderer);
    bool isOpen() const { return file_ != nullptr; }

    /// Around one frame: before it starts, once it is drawn (waits for the GPU), once it is shown.
    void begin(Engine& engine);
    void drawn(Engine& engine);
    void shown(Engine& engine);

private:
    using Clock = std::chrono::steady_clock;
    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
    static double physicsSeconds(Engine& engine);

    std::FILE* file_ = nullptr;
    Renderer* renderer_ = nullptr;
    Clock::time_point began_, drawn_, gpuDone_;
    double physicsBefore_ = 0, physics_ = 0, submit_ = 0;
    bool gpuKnown_ = false;
};

} // namespace bw
