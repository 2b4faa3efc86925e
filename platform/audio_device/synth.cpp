#include "audio_device/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace bw {
namespace {

using Clip = std::vector<float>;

constexpr float kRate = float(kSynthRate);
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;

size_t frameAt(float seconds) {
    return size_t(std::max(0.f, seconds) * kRate);
}
Clip silence(float seconds) {
    return Clip(frameAt(seconds), 0.f);
}
float midiHz(int note) {
    return 440.f * std::exp2(float(note - 69) / 12.f);
}

// xorshift32: the same sequence on every machine, so every run sounds the same.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_ >> 8) * (2.f / 16777216.f) - 1.f;
    }
    float uniform(float lo, float hi) { return lo + (hi - lo) * (next() * 0.5f + 0.5f); }

private:
    uint32_t state_;
};

class LowPass {
public:
    explicit LowPass(float hz) : a_(1 - std::exp(-kTwoPi * hz / kRate)) {}
    float operator()(float x) { return y_ += a_ * (x - y_); }

private:
    float a_, y_ = 0;
};

// Two one-pole stages in a row: a steeper roll-off, for rumbles that should not hiss.
class LowPass2 {
public:
    explicit LowPass2(float hz) : first_(hz), second_(hz) {}
    float operator()(float x) { return second_(first_(x)); }

private:
    LowPass first_, second_;
};

// Band-pass biquad; the gain keeps noise about as loud after filtering as before, so the
// amplitudes in the recipes below compare like with like.
class BandPass {
public:
    BandPass(float hz, float q) {
        float w = kTwoPi * hz / kRate, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        float gain = std::sqrt(kRate / 2 / (hz / q));
        b0_ = gain * alpha / a0;
        a1_ = -2 * std::cos(w) / a0;
        a2_ = (1 - alpha) / a0;
    }
    float operator()(float x) {
        float y = b0_ * (x - x2_) - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    float b0_, a1_, a2_, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A struck partial: a sine dying away from `start`. Eight time constants leave nothing audible.
void addRing(Clip& c, float start, float hz, float decay, float amp) {
    size_t from = frameAt(start), to = std::min(c.size(), from + frameAt(8 * decay));
    for (size_t i = from; i < to; ++i) {
        float t = float(i - from) / kRate;
        c[i] += amp * std::exp(-t / decay) * std::sin(kTwoPi * hz * t);
    }
}

// A burst of filtered noise dying away from `start`: the crack of an impact.
void addBurst(Clip& c, float start, float decay, float amp, BandPass filter, Noise& noise) {
    size_t from = frameAt(start), to = std::min(c.size(), from + frameAt(8 * decay));
    for (size_t i = from; i < to; ++i) {
        float t = float(i - from) / kRate;
        c[i] += amp * std::exp(-t / decay) * filter(noise.next());
    }
}

struct Tone {
    std::span<const float> harmonics;
    float attack, decay, release;
    float vibrato = 0; ///< depth, as a share of the pitch
};

// A played note that is silent again exactly at start + length, so tunes loop without a tail.
void addNote(Clip& c, float start, float length, float hz, float amp, const Tone& tone) {
    size_t from = frameAt(start), to = std::min(c.size(), from + frameAt(length));
    float phase = 0;
    for (size_t i = from; i < to; ++i) {
        float t = float(i - from) / kRate;
        float env = std::min(1.f, t / tone.attack) * std::exp(-t / tone.decay) *
                    std::min(1.f, (length - t) / tone.release);
        // Vibrato grows in over the first fifth of a second, as a player's would.
        float wobble = tone.vibrato * std::sin(kTwoPi * 5.5f * t) * std::min(1.f, t / 0.2f);
        phase += kTwoPi * hz * (1 + wobble) / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        float s = 0;
        for (size_t h = 0; h < tone.harmonics.size(); ++h)
            s += tone.harmonics[h] * std::sin(phase * float(h + 1));
        c[i] += amp * env * s;
    }
}

float rampUp(float x) {
    return 0.5f - 0.5f * std::cos(kPi * x);
}

// Scales to `peak` (moderate, never clipped, whatever the recipe summed up to) and fades the
// edges so every clip starts and ends at silence: no clicks, and loops join quietly.
Clip finish(Clip c, float peak, float fadeIn, float fadeOut) {
    float max = 0;
    for (float s : c)
        max = std::max(max, std::fabs(s));
    if (max > 0)
        for (float& s : c)
            s *= peak / max;
    size_t in = std::min(frameAt(fadeIn), c.size()), out = std::min(frameAt(fadeOut), c.size());
    for (size_t i = 0; i < in; ++i)
        c[i] *= rampUp(float(i) / float(in));
    for (size_t i = 0; i < out; ++i)
        c[c.size() - 1 - i] *= rampUp(float(i) / float(out));
    return c;
}

Clip click() {
    Clip c = silence(0.04f);
    Noise noise(11);
    addRing(c, 0, 1500, 0.008f, 0.8f);
    addRing(c, 0, 3100, 0.003f, 0.25f);
    addBurst(c, 0, 0.002f, 0.15f, BandPass(4000, 1), noise);
    return finish(std::move(c), 0.45f, 0.0005f, 0.006f);
}

Clip chop() {
    Clip c = silence(0.4f);
    Noise noise(23);
    addBurst(c, 0, 0.012f, 0.5f, BandPass(1800, 1.2f), noise);     // the blade bites
    addBurst(c, 0.002f, 0.04f, 0.15f, BandPass(700, 0.8f), noise); // splinters
    addRing(c, 0, 190, 0.07f, 0.8f);                               // the trunk's body answers
    addRing(c, 0, 430, 0.04f, 0.5f);
    addRing(c, 0, 95, 0.09f, 0.5f);
    return finish(std::move(c), 0.65f, 0.001f, 0.05f);
}

Clip cartWheels() {
    constexpr float loop = 2.0f;
    Clip c = silence(loop);
    Noise noise(37);
    LowPass2 rumble(110);
    for (size_t i = 0; i < c.size(); ++i) {
        // The wheels turn twice a second; the swell's period divides the loop, so it joins up.
        float turn = 0.75f + 0.25f * std::sin(kTwoPi * 2 * float(i) / kRate);
        c[i] = 5 * rumble(noise.next()) * turn;
    }
    for (int k = 0; k < 4; ++k) { // the rim's joint knocks once a turn
        float t = 0.08f + 0.5f * float(k);
        addRing(c, t, float(120 + 10 * (k % 2)), 0.045f, 0.5f);
        addBurst(c, t, 0.015f, 0.12f, BandPass(500, 1), noise);
    }
    for (int k = 0; k < 5; ++k) { // stones under the wheels
        // Drawn one at a time: the order of a call's arguments is up to the compiler, the clip is not.
        float hz = noise.uniform(200, 260), t = noise.uniform(0.05f, loop - 0.3f);
        addRing(c, t, hz, 0.025f, 0.2f);
    }
    return finish(std::move(c), 0.45f, 0.01f, 0.01f);
}

Clip hooves() {
    constexpr float loop = 1.0f;
    Clip c = silence(loop);
    Noise noise(41);
    for (int k = 0; k < 4; ++k) {
        bool clip = k % 2 == 0; // "clip" rings higher than "clop"
        float t = 0.04f + 0.5f * float(k / 2) + (clip ? 0 : 0.15f) + noise.uniform(-0.006f, 0.006f);
        float amp = noise.uniform(0.85f, 1), hz = clip ? 560.f : 400.f;
        addRing(c, t, hz, 0.03f, 0.8f * amp);
        addRing(c, t, hz * 2.3f, 0.012f, 0.3f * amp);
        addBurst(c, t, 0.006f, 0.25f * amp, BandPass(1400, 1.5f), noise);
    }
    return finish(std::move(c), 0.55f, 0.005f, 0.01f);
}

Clip dig() {
    Clip c = silence(0.6f);
    Noise noise(53);
    addRing(c, 0, 85, 0.06f, 0.7f); // the blade goes in
    addBurst(c, 0, 0.02f, 0.2f, BandPass(600, 0.8f), noise);
    // Earth sliding off the blade: a soft scrape, then crumbs.
    BandPass scrape(900, 0.7f);
    LowPass soft(2500);
    for (size_t i = frameAt(0.03f); i < frameAt(0.5f); ++i) {
        float env = std::sin(kPi * (float(i) / kRate - 0.03f) / 0.47f);
        c[i] += 0.12f * env * env * soft(scrape(noise.next()));
    }
    for (int k = 0; k < 24; ++k) {
        float t = noise.uniform(0.05f, 0.42f), amp = noise.uniform(0.05f, 0.15f);
        addBurst(c, t, 0.005f, amp, BandPass(noise.uniform(1000, 2200), 2), noise);
    }
    return finish(std::move(c), 0.6f, 0.002f, 0.06f);
}

Clip build() {
    Clip c = silence(0.95f);
    Noise noise(59);
    for (int k = 0; k < 3; ++k) {
        float t = 0.002f + 0.3f * float(k), v = noise.uniform(0.97f, 1.03f);
        addRing(c, t, 170 * v, 0.05f, 0.8f);  // the plank
        addRing(c, t, 820 * v, 0.03f, 0.35f); // the hammer's head
        addRing(c, t, 1480 * v, 0.015f, 0.15f);
        addBurst(c, t, 0.004f, 0.2f, BandPass(2500, 1.5f), noise);
    }
    return finish(std::move(c), 0.6f, 0.001f, 0.08f);
}

Clip cannonShot() {
    Clip c = silence(1.3f);
    Noise noise(67);
    LowPass crack(700);
    LowPass2 rumble(140);
    float phase = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        float t = float(i) / kRate, attack = 1 - std::exp(-t / 0.003f);
        // The boom falls in pitch as the barrel's blast spreads out.
        phase += kTwoPi * (42 + 75 * std::exp(-t / 0.08f)) / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        float boom = std::sin(phase) * std::exp(-t / 0.3f);
        // Drawn in a fixed order, for the same reason as the stones under the cart.
        float crackle = crack(noise.next()), roll = rumble(noise.next());
        float smoke = 2.5f * crackle * std::exp(-t / 0.1f) + 8 * roll * std::exp(-t / 0.45f);
        c[i] = attack * (boom + smoke);
    }
    return finish(std::move(c), 0.7f, 0.001f, 0.25f);
}

Clip blast() {
    Clip c = silence(1.8f);
    Noise noise(71);
    LowPass2 body(420);
    float phase = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        float t = float(i) / kRate, attack = 1 - std::exp(-t / 0.006f);
        phase += kTwoPi * (32 + 45 * std::exp(-t / 0.15f)) / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        c[i] = attack *
               (0.8f * std::sin(phase) * std::exp(-t / 0.4f) + 5 * body(noise.next()) * std::exp(-t / 0.5f));
    }
    for (int k = 0; k < 50; ++k) { // falling debris, mostly early
        float u = noise.uniform(0, 1), t = 0.03f + 1.1f * u * u;
        addBurst(c, t, 0.004f, 0.15f * std::exp(-t / 0.5f), BandPass(noise.uniform(1500, 3000), 2), noise);
    }
    return finish(std::move(c), 0.7f, 0.002f, 0.35f);
}

Clip battle() {
    constexpr float loop = 3.0f;
    Clip c = silence(loop);
    Noise noise(83);
    // Feet and voices far off: a low murmur under the swords.
    LowPass2 murmur(300);
    for (float& s : c)
        s = 6 * murmur(noise.next());
    // Struck steel rings in inharmonic partials; the upper ones are kept low so it never shrieks.
    constexpr std::array partials{1.f, 2.76f, 5.4f}, decays{0.16f, 0.1f, 0.05f}, amps{1.f, 0.45f, 0.2f};
    for (float t = 0.05f; t < loop - 0.7f; t += noise.uniform(0.18f, 0.45f)) {
        float base = noise.uniform(650, 950), amp = noise.uniform(0.6f, 1);
        for (size_t p = 0; p < partials.size(); ++p)
            addRing(c, t, base * partials[p], decays[p], amps[p] * amp);
        addBurst(c, t, 0.006f, 0.25f * amp, BandPass(2800, 1.2f), noise);
    }
    return finish(std::move(c), 0.5f, 0.02f, 0.02f);
}

Clip fanfare() {
    constexpr std::array brass{1.f, 0.6f, 0.4f, 0.25f, 0.15f, 0.08f};
    const Tone horn{brass, 0.015f, 3.f, 0.06f};
    const Tone held{brass, 0.02f, 2.f, 0.25f, 0.004f};
    Clip c = silence(1.5f);
    // Up the major chord, then hold the top over the rest of it.
    addNote(c, 0.00f, 0.12f, midiHz(67), 0.5f, horn);
    addNote(c, 0.14f, 0.12f, midiHz(72), 0.5f, horn);
    addNote(c, 0.28f, 0.12f, midiHz(76), 0.5f, horn);
    for (auto [note, amp] : {std::pair{79, 0.55f}, {72, 0.3f}, {76, 0.3f}})
        addNote(c, 0.42f, 1.05f, midiHz(note), amp, held);
    return finish(std::move(c), 0.6f, 0.002f, 0.05f);
}

// A note of a tune, placed in beats.
struct Note {
    int midi;
    float at, length;
};

void addNotes(Clip& c, std::span<const Note> notes, float beat, int transpose, float amp, const Tone& tone) {
    for (const Note& n : notes)
        addNote(c, n.at * beat, n.length * beat, midiHz(n.midi + transpose), amp, tone);
}

Clip menuTune() {
    // Two bars at 100 beats a minute over C, Am, F, G; every note ends before the loop does.
    constexpr float beat = 0.6f;
    constexpr std::array melody{Note{76, 0, 1}, Note{79, 1, 0.5f}, Note{76, 1.5f, 0.5f}, Note{72, 2, 1},
                                Note{69, 3, 1}, Note{69, 4, 0.5f}, Note{72, 4.5f, 0.5f}, Note{74, 5, 1},
                                Note{67, 6, 1}, Note{74, 7, 0.9f}};
    constexpr std::array bass{Note{48, 0, 2}, Note{45, 2, 2}, Note{53, 4, 2}, Note{55, 6, 1.9f}};
    constexpr std::array bell{1.f, 0.25f, 0.08f};
    constexpr std::array soft{1.f, 0.2f};
    const Tone melodyTone{bell, 0.008f, 0.4f, 0.06f}, bassTone{soft, 0.02f, 0.9f, 0.08f};
    Clip c = silence(8 * beat);
    addNotes(c, melody, beat, 0, 0.5f, melodyTone);
    addNotes(c, bass, beat, 0, 0.35f, bassTone);
    return finish(std::move(c), 0.4f, 0.005f, 0.01f);
}

Clip treeFall() {
    // The trunk creaks as it leans, swishes through the air and lands with a soft thud.
    Clip c = silence(1.4f);
    Noise noise(89);
    float phase = 0;
    for (size_t i = 0; i < frameAt(0.6f); ++i) {
        float t = float(i) / kRate;
        phase += kTwoPi * (95 + 60 * t) / kRate; // the creak rises as the fibres give
        if (phase > kTwoPi) phase -= kTwoPi;
        float grain = 0.6f + 0.4f * std::sin(kTwoPi * 31 * t);
        c[i] += 0.25f * std::sin(t * kPi / 0.6f) * grain * (std::sin(phase) + 0.3f * std::sin(3 * phase));
    }
    BandPass swish(1200, 0.6f);
    for (size_t i = frameAt(0.45f); i < frameAt(0.95f); ++i) {
        float u = (float(i) / kRate - 0.45f) / 0.5f;
        c[i] += 0.3f * u * u * swish(noise.next());
    }
    addRing(c, 0.95f, 70, 0.12f, 1.f); // the thud
    addRing(c, 0.95f, 140, 0.06f, 0.4f);
    addBurst(c, 0.95f, 0.03f, 0.35f, BandPass(400, 0.8f), noise);
    for (int k = 0; k < 12; ++k) // leaves and twigs settle
        addBurst(c, noise.uniform(0.98f, 1.25f), 0.006f, noise.uniform(0.04f, 0.1f),
                 BandPass(noise.uniform(1500, 3000), 2), noise);
    return finish(std::move(c), 0.65f, 0.005f, 0.1f);
}

Clip hit() {
    // A cartoon "bonk": a short knock with a bright little spring in it.
    Clip c = silence(0.35f);
    Noise noise(97);
    addBurst(c, 0, 0.008f, 0.4f, BandPass(900, 1), noise);
    float phase = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        float t = float(i) / kRate;
        phase += kTwoPi * (620 - 380 * std::min(1.f, t / 0.2f)) / kRate;
        if (phase > kTwoPi) phase -= kTwoPi;
        c[i] += 0.6f * std::exp(-t / 0.07f) * std::sin(phase);
    }
    return finish(std::move(c), 0.6f, 0.001f, 0.05f);
}

Clip dropHome() {
    // A soft wooden "boop" falling a fifth: back where it came from, no harm done.
    constexpr std::array wood{1.f, 0.3f, 0.1f};
    const Tone tone{wood, 0.004f, 0.12f, 0.04f};
    Clip c = silence(0.32f);
    addNote(c, 0.0f, 0.14f, midiHz(74), 0.6f, tone);
    addNote(c, 0.12f, 0.2f, midiHz(67), 0.6f, tone);
    return finish(std::move(c), 0.45f, 0.002f, 0.03f);
}

Clip place() {
    // A solid "thunk" as the part sits down, then a bright chime that says: that is right.
    Clip c = silence(0.8f);
    Noise noise(101);
    addRing(c, 0, 110, 0.07f, 0.9f);
    addBurst(c, 0, 0.015f, 0.3f, BandPass(700, 1), noise);
    constexpr std::array bell{1.f, 0.3f, 0.1f};
    const Tone chime{bell, 0.004f, 0.25f, 0.08f};
    addNote(c, 0.08f, 0.3f, midiHz(84), 0.35f, chime);
    addNote(c, 0.2f, 0.55f, midiHz(88), 0.4f, chime);
    return finish(std::move(c), 0.6f, 0.001f, 0.08f);
}

Clip march() {
    // A toy drum roll and a bugle call: the army sets off.
    Clip c = silence(1.6f);
    Noise noise(103);
    for (int k = 0; k < 6; ++k) {
        float t = 0.12f * float(k) + (k >= 4 ? 0.12f * float(k - 3) : 0);
        addRing(c, t, 180, 0.05f, 0.5f);
        addBurst(c, t, 0.03f, 0.35f, BandPass(1800, 0.9f), noise);
    }
    constexpr std::array brass{1.f, 0.55f, 0.35f, 0.2f, 0.1f};
    const Tone bugle{brass, 0.015f, 2.f, 0.05f, 0.003f};
    addNote(c, 0.8f, 0.15f, midiHz(67), 0.4f, bugle);
    addNote(c, 0.95f, 0.15f, midiHz(72), 0.4f, bugle);
    addNote(c, 1.1f, 0.45f, midiHz(76), 0.45f, bugle);
    return finish(std::move(c), 0.55f, 0.002f, 0.06f);
}

Clip gameOver() {
    // A gentle "oh well" down the scale and back to a warm chord: try again, not a scolding.
    constexpr std::array soft{1.f, 0.35f, 0.12f};
    const Tone tone{soft, 0.01f, 0.8f, 0.08f};
    const Tone held{soft, 0.02f, 1.2f, 0.3f, 0.004f};
    Clip c = silence(1.9f);
    int steps[] = {72, 71, 69, 67};
    for (int k = 0; k < 4; ++k)
        addNote(c, 0.22f * float(k), 0.24f, midiHz(steps[k]), 0.45f, tone);
    for (int note : {60, 64, 67})
        addNote(c, 0.9f, 0.95f, midiHz(note), 0.3f, held);
    return finish(std::move(c), 0.5f, 0.002f, 0.1f);
}

Clip playTune() {
    // The music under play: four bars at 96 beats a minute in G, a plucked melody over soft
    // chords, quiet and steady enough to loop for a whole level without tiring.
    constexpr float beat = 0.625f;
    constexpr std::array melody{
        Note{67, 0, 1},    Note{71, 1, 1},    Note{74, 2, 1.5f}, Note{71, 3.5f, 0.5f}, // G
        Note{72, 4, 1},    Note{76, 5, 1},    Note{74, 6, 2},                           // C
        Note{71, 8, 1},    Note{74, 9, 0.5f}, Note{72, 9.5f, 0.5f}, Note{71, 10, 1},
        Note{69, 11, 1},                                                                // G  Em
        Note{66, 12, 1},   Note{69, 13, 1},   Note{67, 14, 1.9f},                       // D  G
    };
    constexpr std::array chords{Note{43, 0, 4}, Note{48, 4, 4}, Note{43, 8, 2}, Note{40, 10, 2},
                                Note{50, 12, 2}, Note{43, 14, 1.9f}};
    constexpr std::array pluck{1.f, 0.4f, 0.15f, 0.05f};
    constexpr std::array pad{1.f, 0.15f};
    const Tone melodyTone{pluck, 0.006f, 0.35f, 0.05f}, padTone{pad, 0.08f, 3.f, 0.2f};
    Clip c = silence(16 * beat);
    addNotes(c, melody, beat, 0, 0.45f, melodyTone);
    addNotes(c, chords, beat, 0, 0.3f, padTone);
    addNotes(c, chords, beat, 7, 0.15f, padTone); // the fifth above each chord's root
    // A soft tick on every beat keeps the pulse for little feet.
    Noise noise(107);
    for (int k = 0; k < 16; ++k)
        addBurst(c, float(k) * beat, 0.01f, k % 2 ? 0.04f : 0.07f, BandPass(3000, 1.5f), noise);
    return finish(std::move(c), 0.4f, 0.005f, 0.01f);
}

struct Recipe {
    std::string_view name;
    Clip (*make)();
};
constexpr std::array kRecipes{
    Recipe{"click", click},           Recipe{"chop", chop},         Recipe{"cartWheels", cartWheels},
    Recipe{"hooves", hooves},         Recipe{"dig", dig},           Recipe{"build", build},
    Recipe{"cannonShot", cannonShot}, Recipe{"blast", blast},       Recipe{"battle", battle},
    Recipe{"fanfare", fanfare},       Recipe{"menuTune", menuTune}, Recipe{"treeFall", treeFall},
    Recipe{"hit", hit},               Recipe{"dropHome", dropHome}, Recipe{"place", place},
    Recipe{"march", march},           Recipe{"gameOver", gameOver}, Recipe{"playTune", playTune},
};
constexpr auto kNames = [] {
    std::array<std::string_view, kRecipes.size()> names{};
    for (size_t i = 0; i < kRecipes.size(); ++i)
        names[i] = kRecipes[i].name;
    return names;
}();

} // namespace

std::vector<float> synthesiseClip(std::string_view recipe) {
    for (const Recipe& r : kRecipes)
        if (r.name == recipe) return r.make();
    return {};
}

std::vector<int16_t> toPcm16(std::span<const float> samples) {
    std::vector<int16_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        float s = std::isnan(samples[i]) ? 0.f : std::clamp(samples[i], -1.f, 1.f);
        out[i] = int16_t(std::lround(s * 32767));
    }
    return out;
}

std::span<const std::string_view> synthRecipes() {
    return kNames;
}

} // namespace bw
