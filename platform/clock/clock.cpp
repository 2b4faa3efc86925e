/*
 * Turns each frame's real duration into real time, scaled game time and a count of fixed steps
 * due. The static Time calls forward to the current clock, so their deltas stay the same until its
 * next advance.
 */
#include "clock/clock.h"

#include "app/current.h"

#include <algorithm>

namespace bw {

int Clock::advance(double realSeconds) {
    // A 2 s stall counts as 0.333 s, so realTime_ falls behind the wall clock; a negative duration
    // counts as 0.
    realDelta_ = std::clamp(realSeconds, 0.0, kMaxFrame);
    realTime_ += realDelta_;
    gameDelta_ = held() ? 0 : realDelta_ * timeScale_;
    gameTime_ += gameDelta_;
    ++frames_;
    if (gameDelta_ <= 0) return 0;
    fixedAccumulator_ += gameDelta_;
    int steps = 0;
    // A small tolerance keeps 1/60 s frames from losing a step to rounding.
    while (fixedAccumulator_ >= kFixedStep - 1e-9) {
        // Subtracting carries the remainder over: 0.05 s from empty gives 2 steps and leaves 0.01
        // s for the next frame.
        fixedAccumulator_ -= kFixedStep;
        ++steps;
    }
    return steps;
}

double Time::time() {
    return Current<Clock>::get().time();
}
double Time::realtimeSinceStartup() {
    return Current<Clock>::get().realTime();
}
// It is 0 while the clock is held or its scale is 0, so check before dividing by it.
float Time::deltaTime() {
    return float(Current<Clock>::get().deltaTime());
}
float Time::unscaledDeltaTime() {
    return float(Current<Clock>::get().unscaledDeltaTime());
}
float Time::timeScale() {
    return Current<Clock>::get().timeScale();
}
void Time::setTimeScale(float scale) {
    Current<Clock>::get().setTimeScale(scale);
}
uint64_t Time::frameCount() {
    return Current<Clock>::get().frameCount();
}

} // namespace bw
