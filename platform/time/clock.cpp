/*
 * Turns a frame's real duration into clamped real time, scaled game time and a number of fixed
 * steps to run; the Time functions read and set the current engine's clock.
 */
#include "time/clock.h"

#include "engine/engine.h"

#include <algorithm>

namespace bw {

int Clock::advance(double realSeconds) {
    realDelta_ = std::clamp(realSeconds, 0.0, kMaxFrame);
    realTime_ += realDelta_;
    gameDelta_ = realDelta_ * timeScale_;
    gameTime_ += gameDelta_;
    ++frames_;
    // At a scale of zero or less the frame and its real time still count but no steps are owed;
    // the accumulator keeps its remainder until the scale is positive.
    if (timeScale_ <= 0) return 0;
    fixedAccumulator_ += gameDelta_;
    int steps = 0;
    // A small tolerance keeps 1/60 s frames from losing a step to rounding.
    while (fixedAccumulator_ >= kFixedStep - 1e-9) {
        fixedAccumulator_ -= kFixedStep;
        ++steps;
    }
    return steps;
}

double Time::time() {
    return Engine::current().clock().time();
}
double Time::realtimeSinceStartup() {
    return Engine::current().clock().realTime();
}
float Time::deltaTime() {
    return float(Engine::current().clock().deltaTime());
}
float Time::unscaledDeltaTime() {
    return float(Engine::current().clock().unscaledDeltaTime());
}
float Time::timeScale() {
    return Engine::current().clock().timeScale();
}
void Time::setTimeScale(float scale) {
    Engine::current().clock().setTimeScale(scale);
}
uint64_t Time::frameCount() {
    return Engine::current().clock().frameCount();
}

} // namespace bw
