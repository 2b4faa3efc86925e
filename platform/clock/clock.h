#pragma once
#include <cstdint>
#include <ctime>

namespace bw {

/// Seconds of processor time this thread has used: what a piece of work cost, without the time the
/// thread waited while other programs ran (for benchmarks on a busy machine).
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

/// Game time and real time. Game time advances by the real frame time (capped) times the time scale.
class Clock {
public:
    static constexpr double kMaxFrame = 0.333; ///< frame time cap, seconds
    static constexpr double kFixedStep = 0.02; ///< physics step, seconds of game time

    /// Starts a new frame that lasted `realSeconds`; returns the number of fixed steps now due.
    int advance(double realSeconds);

    double time() const { return gameTime_; }
    double realTime() const { return realTime_; }
    double deltaTime() const { return gameDelta_; }
    double unscaledDeltaTime() const { return realDelta_; }
    float timeScale() const { return timeScale_; }
    /// Negative scales are taken as 0.
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    uint64_t frameCount() const { return frames_; }

    /// Stops game time, whatever the time scale, until every hold is released: what a phone does
    /// to the game while a full-screen advert covers it. Real time runs on. The scale stays as set,
    /// so a pause card's scale of 0 (or a slow-motion key) is still there afterwards.
    void hold() { ++holds_; }
    /// Gives back one hold; extra releases are ignored.
    void release() { holds_ = holds_ > 0 ? holds_ - 1 : 0; }
    bool held() const { return holds_ > 0; }

private:
    double gameTime_ = 0, realTime_ = 0, gameDelta_ = 0, realDelta_ = 0, fixedAccumulator_ = 0;
    float timeScale_ = 1;
    uint64_t frames_ = 0;
    int holds_ = 0;
};

/// The running engine's clock, for game code.
struct Time {
    static double time();
    static double realtimeSinceStartup();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime() { return float(Clock::kFixedStep); }
    static float timeScale();
    static void setTimeScale(float scale);
    static uint64_t frameCount();
};

} // namespace bw
