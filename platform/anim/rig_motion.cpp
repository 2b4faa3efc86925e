#include "anim/rig_motion.h"

#include "anim/animator.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

constexpr std::array<std::string_view, kMotionCount> kMotionNames = {"walk",  "run",  "work",
                                                                     "sward", "idle", "death"};

constexpr std::array<std::string_view, 6> kHumanParts = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"};
enum Human { HBody, HHead, HArmL, HArmR, HLegL, HLegR };

constexpr std::array<std::string_view, 7> kBeastParts = {"Body",  "Head",  "LegFL", "LegFR",
                                                         "LegBL", "LegBR", "Tail"};
enum Beast { QBody, QHead, QLegFL, QLegFR, QLegBL, QLegBR, QTail };

float smooth(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A chop or hammer blow: a slow lift over most of the cycle, then a quick strike.
// Returns 0 with the tool down in front and 1 with it raised overhead.
float chopLift(float phase) {
    float u = std::fmod(phase / kTwoPi, 1.0f);
    if (u < 0) u += 1;
    constexpr float kLift = 0.72f;
    return u < kLift ? smooth(u / kLift) : 1 - smooth((u - kLift) / (1 - kLift));
}

void humanoid(const MotionState& s, std::span<PartOffset> p) {
    float walk = s.w(Motion::Walk), run = s.w(Motion::Run);
    if (walk > 0 || run > 0) {
        float sw = std::sin(s.locoPhase), bob = sw * sw;
        // Each arm swings against the leg on its own side, and the two sides against each other.
        float arm = 30 * walk + 55 * run, leg = 28 * walk + 45 * run;
        p[HArmL].euler.x += arm * sw;
        p[HArmR].euler.x -= arm * sw;
        p[HLegL].euler.x -= leg * sw;
        p[HLegR].euler.x += leg * sw;
        p[HBody].shift.y += (0.05f * walk + 0.1f * run) * bob;
        p[HBody].euler.x += 10 * run; // leaning into the run
        p[HHead].euler.x += (3 * walk + 4 * run) * std::sin(2 * s.locoPhase);
    }
    if (float work = s.w(Motion::Work); work > 0) {
        // Both hands on the handle: from down in front (-40) to overhead (-160), then strike.
        float lift = chopLift(s.actionPhase);
        float angle = -40 - 120 * lift;
        p[HArmR].euler.x += work * angle;
        p[HArmL].euler.x += work * angle;
        p[HArmR].euler.z -= work * 12;
        p[HArmL].euler.z += work * 12;
        p[HBody].euler.x += work * 8 * (1 - lift); // bending into the blow
    }
    if (float sward = s.w(Motion::Sward); sward > 0) {
        float a = s.actionPhase;
        p[HArmR].euler.x += sward * (-100 + 50 * std::sin(a));
        p[HArmR].euler.z += sward * 25 * std::cos(a);
        p[HArmL].euler.x += sward * -25; // the other arm kept up in guard
        p[HBody].euler.y += sward * 12 * std::sin(a);
        p[HLegL].euler.x += sward * -12; // a fencer's stance
        p[HLegR].euler.x += sward * 10;
    }
    if (float idle = s.w(Motion::Idle); idle > 0) {
        float b = std::sin(s.idlePhase);
        p[HBody].shift.y += idle * 0.012f * b;
        p[HArmL].euler.z -= idle * (3 + 2 * b);
        p[HArmR].euler.z += idle * (3 + 2 * b);
        p[HHead].euler.x += idle * 2 * b;
    }
    if (float death = s.w(Motion::Death); death > 0) {
        // Falls on its back, pivoting at the feet, and is lifted so the head does not sink in.
        float f = smooth(death);
        p[HBody].euler.x -= 90 * f;
        p[HBody].shift.y += 0.3f * f;
        p[HArmL].euler.z -= 70 * f;
        p[HArmR].euler.z += 70 * f;
    }
}

void quadruped(const MotionState& s, std::span<PartOffset> p) {
    float walk = s.w(Motion::Walk), run = s.w(Motion::Run);
    if (walk > 0 || run > 0) {
        float sw = std::sin(s.locoPhase);
        // Diagonal pairs move together: front left with back right.
        float leg = 22 * walk + 40 * run;
        p[QLegFL].euler.x += leg * sw;
        p[QLegBR].euler.x += leg * sw;
        p[QLegFR].euler.x -= leg * sw;
        p[QLegBL].euler.x -= leg * sw;
        p[QBody].shift.y += (0.03f * walk + 0.08f * run) * sw * sw;
        p[QHead].euler.x += (4 * walk + 6 * run) * std::sin(2 * s.locoPhase);
        p[QTail].euler.z += 8 * (walk + run) * sw;
    }
    if (float idle = s.w(Motion::Idle); idle > 0) {
        float b = std::sin(s.idlePhase);
        p[QBody].shift.y += idle * 0.01f * b;
        p[QHead].euler.x += idle * 3 * b;
        p[QTail].euler.z += idle * 12 * std::sin(2 * s.idlePhase);
    }
    if (float death = s.w(Motion::Death); death > 0) {
        float f = smooth(death);
        p[QBody].euler.z += 90 * f; // on its side
        p[QBody].shift.y += 0.45f * f;
    }
}

} // namespace

std::string_view motionName(Motion m) {
    return kMotionNames[size_t(m)];
}

bool motionFromName(std::string_view name, Motion& out) {
    for (size_t i = 0; i < kMotionNames.size(); ++i) {
        if (kMotionNames[i] == name) {
            out = Motion(i);
            return true;
        }
    }
    return false;
}

bool MotionState::still() const {
    return std::all_of(weight.begin(), weight.end(), [](float w) { return w <= 0; });
}

std::span<const std::string_view> rigPartNames(Rig rig) {
    switch (rig) {
    case Rig::Humanoid:
        return kHumanParts;
    case Rig::Quadruped:
        return kBeastParts;
    case Rig::None:
        break;
    }
    return {};
}

float motionFrequency(Rig rig, Motion m) {
    bool beast = rig == Rig::Quadruped;
    switch (m) {
    case Motion::Walk:
        return beast ? 1.3f : 1.7f;
    case Motion::Run:
        return beast ? 2.2f : 2.6f;
    case Motion::Work:
        return 1.1f;
    case Motion::Sward:
        return 1.4f;
    case Motion::Idle:
        return beast ? 0.25f : 0.3f;
    case Motion::Death:
        return 0;
    }
    return 0;
}

void rigPose(Rig rig, const MotionState& state, std::span<PartOffset> out) {
    std::fill(out.begin(), out.end(), PartOffset{});
    if (state.still()) return;
    switch (rig) {
    case Rig::Humanoid:
        humanoid(state, out);
        break;
    case Rig::Quadruped:
        quadruped(state, out);
        break;
    case Rig::None:
        break;
    }
}

} // namespace bw
