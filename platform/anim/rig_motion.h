#pragma once
#include <array>
#include <glm/glm.hpp>
#include <numbers>
#include <span>
#include <string_view>

namespace bw {

enum class Rig;

/// The motions an animator blends, one per boolean parameter.
enum class Motion { Walk, Run, Work, Sward, Idle, Death };
constexpr int kMotionCount = 6;
/// One full cycle of a motion's phase, in radians.
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

/// The parameter name that drives a motion ("walk", "run", "work", "sward", "idle", "death").
std::string_view motionName(Motion m);
/// The motion a parameter name drives; false for names no rig reacts to.
bool motionFromName(std::string_view name, Motion& out);

/// How far each motion is blended in (0 to 1) and where each cycle stands (radians).
struct MotionState {
    std::array<float, kMotionCount> weight{};
    float locoPhase = 0, actionPhase = 0, idlePhase = 0;

    float w(Motion m) const { return weight[size_t(m)]; }
    /// True when no motion shows at all, so the parts sit in their rest pose.
    bool still() const;
};

/// How one part is moved away from its rest pose: a turn (Euler degrees, applied after the rest
/// rotation) and a shift in the parent's space.
struct PartOffset {
    glm::vec3 euler{0.0f};
    glm::vec3 shift{0.0f};
};

/// The part names of a rig, in slot order. Humanoid: Body (the whole figure, pivot at the feet),
/// Head, ArmL, ArmR, LegL, LegR (pivots at shoulders and hips). Quadruped: Body, Head, LegFL,
/// LegFR, LegBL, LegBR, Tail. None: no parts.
std::span<const std::string_view> rigPartNames(Rig rig);
constexpr size_t kMaxRigParts = 7;

/// Cycles per second of each motion at playback rate 1.
float motionFrequency(Rig rig, Motion m);

/// The offsets of every part slot of `rig` for this blend; all zero when the state is still.
/// `out` must hold rigPartNames(rig).size() entries.
void rigPose(Rig rig, const MotionState& state, std::span<PartOffset> out);

} // namespace bw
