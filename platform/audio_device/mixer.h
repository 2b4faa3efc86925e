#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

/// Mixes one voice per sound source into a mono float stream. Not thread-safe: the device backend
/// holds its audio thread off around every call.
class Mixer {
public:
    using Samples = std::shared_ptr<const std::vector<float>>;
    /// Frames over which a stopped or replaced voice fades out, so cutting it off does not click.
    static constexpr size_t kFadeFrames = 256;

    Mixer();
    /// Starts `clip` from its beginning on the voice of `source`, fading out what that voice played;
    /// a null or empty clip only stops the voice. Volume is clamped to [0, 1].
    void play(uint64_t source, Samples clip, float volume, bool loop, bool music = false);
    /// Fades the voice of `source` out; nothing happens if it has none.
    void stop(uint64_t source);
    /// While paused the output is silence and every voice holds its place.
    void setPaused(bool paused) { paused_ = paused; }
    /// Silences the music voices, or all the others; silenced voices keep running at no volume.
    void setMusicMuted(bool muted) { musicMuted_ = muted; }
    void setSoundMuted(bool muted) { soundMuted_ = muted; }
    /// True while `source` has a voice that is not fading out.
    bool playing(uint64_t source) const;
    /// Voices still sounding, fading ones included.
    size_t voiceCount() const { return voices_.size(); }
    /// Writes the next `frames` mono frames into `out`; the sum is limited softly to [-1, 1].
    void mix(float* out, size_t frames);

private:
    struct Voice {
        uint64_t source = 0;
        Samples clip;
        size_t pos = 0;
        float volume = 1;
        bool loop = false;
        bool music = false;
        bool fading = false;
        size_t fadeLeft = 0;
    };
    std::vector<Voice> voices_;
    bool paused_ = false;
    bool musicMuted_ = false;
    bool soundMuted_ = false;
};

} // namespace bw
