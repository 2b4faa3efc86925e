/*
 * Times the stages of a frame and writes one text line per frame to a file. A frame passes through
 * begin, drawn and shown in that order: the first two leave time points and physics totals in
 * members, and the last turns them into milliseconds. The renderer's frame timing is switched on
 * by open and off again by the destructor.
 */
#include "app/frame_stats.h"

#include "engine/engine.h"
#include "physics/physics.h"
#include "physics/physics2d.h"
#include "render/renderer.h"

namespace bw {

FrameStats::~FrameStats() {
    if (file_) std::fclose(file_);
    if (renderer_) renderer_->setFrameTiming(false);
}

bool FrameStats::open(const std::string& file, Renderer* renderer) {
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) return false;
    renderer_ = renderer;
    if (renderer_) renderer_->setFrameTiming(true);
    std::fputs("# frame logic_ms physics_ms submit_ms gpu_done_ms shown_ms\n", file_);
    return true;
}

double FrameStats::physicsSeconds(Engine& engine) {
    return engine.services().secondsOf<PhysicsWorld>() + engine.services().secondsOf<Physics2D>();
}

void FrameStats::begin(Engine& engine) {
    began_ = Clock::now();
    physicsBefore_ = physicsSeconds(engine);
}

void FrameStats::drawn(Engine& engine) {
    drawn_ = Clock::now();
    // The services' seconds are read as running totals, so this frame's share is the difference
    // from begin's reading.
    physics_ = physicsSeconds(engine) - physicsBefore_;
    submit_ = renderer_ ? renderer_->submitSeconds() : 0;
    // Waiting here, before the frame is shown, puts the GPU's finish apart from the wait for the display.
    gpuKnown_ = renderer_ && renderer_->waitForFrame();
    gpuDone_ = Clock::now();
}

void FrameStats::shown(Engine& engine) {
    if (!file_) return;
    const auto now = Clock::now();
    // Physics and submit fall between began_ and drawn_, so they are taken out: 10 ms with 3 of
    // physics and 2 of submit leaves 5 of logic.
    const double logic = ms(drawn_ - began_) - (physics_ + submit_) * 1e3;
    std::fprintf(file_, "%llu %.3f %.3f %.3f ", static_cast<unsigned long long>(engine.clock().frameCount()),
                 std::max(logic, 0.0), physics_ * 1e3, submit_ * 1e3);
    if (gpuKnown_)
        std::fprintf(file_, "%.3f", ms(gpuDone_ - began_));
    else
        std::fputs("-", file_);
    std::fprintf(file_, " %.3f\n", ms(now - began_));
    std::fflush(file_); // the lines are there however the run ends
}

} // namespace bw
