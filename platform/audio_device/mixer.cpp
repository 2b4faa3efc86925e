#include "audio_device/mixer.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

// Linear up to the knee, then bends towards 1: several loud voices at once get squeezed
// instead of clipped, and a single voice at a moderate level passes untouched.
float softLimit(float x) {
    constexpr float knee = 0.8f;
    float a = std::fabs(x);
    if (a <= knee) return x;
    return std::copysign(knee + (1 - knee) * std::tanh((a - knee) / (1 - knee)), x);
}

} // namespace

// Room for a busy scene, so the audio thread never has to grow the list while it mixes.
Mixer::Mixer() {
    voices_.reserve(32);
}

void Mixer::stop(uint64_t source) {
    for (Voice& v : voices_)
        if (v.source == source && !v.fading) {
            v.fading = true;
            v.fadeLeft = kFadeFrames;
        }
}

void Mixer::play(uint64_t source, Samples clip, float volume, bool loop, bool music) {
    stop(source);
    if (!clip || clip->empty()) return;
    float v = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
    voices_.push_back({source, std::move(clip), 0, v, loop, music, false, 0});
}

bool Mixer::playing(uint64_t source) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [source](const Voice& v) { return v.source == source && !v.fading; });
}

void Mixer::mix(float* out, size_t frames) {
    std::fill(out, out + frames, 0.f);
    if (paused_) return;
    for (Voice& v : voices_) {
        const std::vector<float>& s = *v.clip;
        for (size_t i = 0; i < frames; ++i) {
            if (v.pos == s.size()) {
                if (!v.loop) break;
                v.pos = 0;
            }
            float gain = (v.music ? musicMuted_ : soundMuted_) ? 0.f : v.volume;
            if (v.fading) {
                if (v.fadeLeft == 0) break;
                gain *= float(v.fadeLeft--) / float(kFadeFrames);
            }
            out[i] += gain * s[v.pos++];
        }
    }
    std::erase_if(voices_, [](const Voice& v) {
        return (v.fading && v.fadeLeft == 0) || (!v.loop && v.pos == v.clip->size());
    });
    for (size_t i = 0; i < frames; ++i)
        out[i] = softLimit(out[i]);
}

} // namespace bw
