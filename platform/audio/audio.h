#pragma once
#include "content/registry.h"
#include "scene/component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

/// The sound output. The base class only records what it was asked (headless runs and tests);
/// the device backend plays the synthesised clips.
class Audio {
public:
    struct Played {
        double time;
        std::string clip;
        uint64_t source;
    };
    virtual ~Audio() = default;

    /// Starts `clip` on the voice of `source` (replacing what that voice played).
    virtual void play(uint64_t source, const std::string& clip, float volume, bool loop);
    virtual void stop(uint64_t source);
    /// The global pause: every voice holds while paused.
    virtual void setPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }
    /// The device-level pause while the window is out of focus, apart from the game's own pause.
    virtual void setFocusPaused(bool paused) { focusPaused_ = paused; }
    bool focusPaused() const { return focusPaused_; }
    /// Every play request of the run, in order.
    const std::vector<Played>& played() const { return played_; }

protected:
    bool paused_ = false;
    bool focusPaused_ = false;
    std::vector<Played> played_;
};

/// Plays a clip from its object. Disabling the source stops it; enabling it again replays a
/// play-on-awake clip.
class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;

    /// Starts the clip (nothing happens while the source is disabled or has no clip).
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }

    void start() override;
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<AudioSource>& t);

private:
    bool playing_ = false;
};

/// The global audio pause, for game code.
struct AudioListener {
    static void setPause(bool paused);
    static bool pause();
};

} // namespace bw
