#pragma once
#include "anim/rig_motion.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bw {

/// Which procedural motion set an animator drives.
enum class Rig { Humanoid, Quadruped, None };

/// Turns named boolean parameters ("walk", "run", "work", "sward", "idle", "death") into motion of
/// the model's parts, found by name below its object on the first frame (see rigPartNames; every
/// match moves, so one animator can drive a yoked pair, and a subtree with its own animator is left
/// to it): limb swing and bobbing,
/// chopping, sword swing, breathing, falling over. One motion shows at a time: "death" while it is
/// set, otherwise the parameter raised most recently of those still set; the change blends over a
/// fifth of a second. With none set the parts sit in the pose they had when the rig found them.
/// Motion runs on game time, so a paused game freezes it.
class Animator : public Component {
public:
    Rig rig = Rig::Humanoid;
    float speed = 1;                          ///< playback rate of the motions
    std::vector<std::string> startParameters; ///< parameters set when the animator is created

    /// Sets a parameter; setting one to true makes its motion the one shown (death excepted).
    void SetBool(const std::string& name, bool value);
    /// False for a parameter never set.
    bool GetBool(const std::string& name) const {
        auto it = params_.find(name);
        return it != params_.end() && it->second;
    }
    /// The parameter whose motion is shown now, or "" when the model is at rest.
    std::string_view activeMotion() const;

    void awake() override;
    void update() override;
    static void reflect(TypeBuilder<Animator>& t);

private:
    struct Part {
        ObjRef object;
        size_t slot;
        glm::vec3 restPosition;
        glm::quat restRotation;
    };
    std::optional<Motion> shown() const;
    void bind();
    void collect(GameObject& o, std::span<const std::string_view> names);
    void applyPose();

    std::map<std::string, bool> params_;
    std::array<uint64_t, kMotionCount> raisedAt_{}; // when each motion was last raised; 0 while it is off
    uint64_t raises_ = 0;
    std::vector<Part> parts_;
    bool bound_ = false;
    bool atRest_ = true;
    MotionState state_;
};

/// Plays named clips from assets.json's "animClips": "spinX" clips ("WheelAnim") turn the object
/// about its local X axis at `speed` degrees a second; "fadeInOut" clips ("FadInOutScreen") take
/// the alpha of the object's Image from 0 up to 1 and back over `duration` seconds; "idle" and
/// "walk" clips set those parameters on the object's Animator. One clip plays at a time; playing
/// another stops the current one. Clips run on game time.
class ClipPlayer : public Component {
public:
    std::vector<std::string> clips; ///< the clips this player knows
    std::string clip;               ///< the current clip (Play() without a name plays it)
    bool loop = true;               ///< a clip with a duration starts over instead of ending
    bool playOnEnable = false;      ///< plays `clip` whenever the object is switched on
    float fadePeak = 1;             ///< the strongest alpha a fade clip brings its image to (0 to 1)

    /// Starts a clip this player knows (a content error otherwise), from its beginning.
    void Play(const std::string& name);
    /// Stops the clip if it is playing; a stopped walk clip clears "walk".
    void Stop(const std::string& name);
    bool isPlaying(const std::string& name) const { return playing_ && playing_->name == name; }
    /// Seconds of game time since the clip started (0 when it is not playing).
    double clipTime(const std::string& name) const;

    void onEnable() override;
    void update() override;
    static void reflect(TypeBuilder<ClipPlayer>& t);

private:
    enum class Kind { SpinX, FadeInOut, Idle, Walk };
    struct Playing {
        std::string name;
        Kind kind;
        double startedAt;
        float speed;
        float duration;
    };
    std::optional<Playing> playing_;
};

} // namespace bw
