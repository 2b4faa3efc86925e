#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bw {

class Clock;
class Content;

/// The sound output. The base class only records what it was asked (headless runs and tests);
/// the device backend plays the synthesised clips.
class Audio {
public:
    /// What a voice belongs to: each has its own on/off switch for the player.
    enum class Channel { Sound, Music };
    struct Played {
        double time;
        std::string clip;
        uint64_t source;
        Channel channel = Channel::Sound;
    };
    virtual ~Audio() = default;

    /// Starts `clip` on the voice of `source` (replacing what that voice played).
    virtual void play(uint64_t source, const std::string& clip, float volume, bool loop,
                      Channel channel = Channel::Sound);
    virtual void stop(uint64_t source);
    /// Switches a channel on or off. A switched-off channel is silent but its voices keep their
    /// place, so music switched on again goes on where it would have been.
    virtual void setChannelOn(Channel channel, bool on) { channelOff_[index(channel)] = !on; }
    bool channelOn(Channel channel) const { return !channelOff_[index(channel)]; }
    /// The global pause: every voice holds while paused.
    void setPaused(bool paused) {
        paused_ = paused;
        holdVoices(voicesHeld());
    }
    bool paused() const { return paused_; }
    /// Holds every voice while a full-screen advert covers the game, as a phone does, apart from
    /// the game's own pause (which may change meanwhile); each hold is given back with
    /// releaseForAdvert(), extra releases are ignored.
    void holdForAdvert() {
        ++advertHolds_;
        holdVoices(true);
    }
    void releaseForAdvert() {
        advertHolds_ = advertHolds_ > 0 ? advertHolds_ - 1 : 0;
        holdVoices(voicesHeld());
    }
    /// Whether the voices hold now: the game's pause or an advert.
    bool voicesHeld() const { return paused_ || advertHolds_ > 0; }
    /// The device-level pause while the window is out of focus, apart from the game's own pause.
    virtual void setFocusPaused(bool paused) { focusPaused_ = paused; }
    bool focusPaused() const { return focusPaused_; }
    /// Every play request of the run, in order.
    const std::vector<Played>& played() const { return played_; }
    /// The game's clock (what a play is timed by) and its content (where clips are described),
    /// given by the engine that plays through this audio.
    void attach(const Clock* clock, const Content* content) {
        clock_ = clock;
        content_ = content;
    }
    /// A looping voice that has not been stopped (music, an engine's hum), by its source.
    struct Loop {
        std::string clip;
        float volume = 1;
        Channel channel = Channel::Sound;
    };
    const std::map<uint64_t, Loop>& loops() const { return loops_; }

protected:
    /// Where the output holds or lets go of every voice.
    virtual void holdVoices(bool held) { (void)held; }
    const Clock* clock_ = nullptr;
    const Content* content_ = nullptr;
    static size_t index(Channel c) { return c == Channel::Music ? 1 : 0; }
    bool paused_ = false;
    int advertHolds_ = 0;
    bool channelOff_[2] = {false, false};
    bool focusPaused_ = false;
    std::vector<Played> played_;
    std::map<uint64_t, Loop> loops_;
};

/// Plays a clip from its object. Disabling the source stops it; enabling it again replays a
/// play-on-awake clip.
class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool music = false; ///< plays on the music channel instead of the sound channel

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
