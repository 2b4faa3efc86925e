#pragma once
#include "content/registry.h"
#include "scene/component.h"

#include <map>
#include <string>
#include <vector>

namespace bw {

/// Which procedural motion set an animator drives.
enum class Rig { Humanoid, Quadruped, None };

/// Turns named boolean parameters ("walk", "run", "work", "sward", "idle", "death") into motion of
/// the model's parts (limb swing, bobbing, chopping, sword swing, falling over).
class Animator : public Component {
public:
    Rig rig = Rig::Humanoid;
    float speed = 1; ///< playback rate of the motions

    void SetBool(const std::string& name, bool value) { params_[name] = value; }
    bool GetBool(const std::string& name) const {
        auto it = params_.find(name);
        return it != params_.end() && it->second;
    }
    const std::map<std::string, bool>& parameters() const { return params_; }
    static void reflect(TypeBuilder<Animator>& t);

private:
    std::map<std::string, bool> params_;
};

/// Plays named clips ("WheelAnim": wheels turn; "FadInOutScreen": a cover fades in and out), and the
/// standing and walking clips of followers.
class ClipPlayer : public Component {
public:
    std::vector<std::string> clips; ///< the clips this player knows
    std::string clip;               ///< the current clip (Play() without a name plays it)
    bool loop = true;

    void Play(const std::string& name);
    void PlayCurrent() { Play(clip); }
    void Stop(const std::string& name);
    bool isPlaying(const std::string& name) const;
    /// Seconds since the clip started (0 when it is not playing).
    double clipTime(const std::string& name) const;
    static void reflect(TypeBuilder<ClipPlayer>& t);

private:
    std::map<std::string, double> playingSince_;
};

} // namespace bw
