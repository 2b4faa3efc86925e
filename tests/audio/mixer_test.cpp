#include "app/log.h"
#include "audio_device/device_audio.h"
#include "audio_device/mixer.h"
#include "engine/engine.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace bw {
namespace {

Mixer::Samples clipOf(std::vector<float> s) {
    return std::make_shared<const std::vector<float>>(std::move(s));
}
Mixer::Samples constant(float value, size_t frames = 64) {
    return clipOf(std::vector<float>(frames, value));
}

std::vector<float> mix(Mixer& m, size_t frames) {
    std::vector<float> out(frames, 99.f); // mix must overwrite, not add to, the buffer
    m.mix(out.data(), frames);
    return out;
}

void expectFrames(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_FLOAT_EQ(got[i], want[i]) << "frame " << i;
}

TEST(Mixer, PlaysAClipAtItsVolumeAcrossCallsThenFallsSilent) {
    Mixer m;
    m.play(1, clipOf({0.2f, 0.4f, 0.6f, 0.8f}), 0.5f, false);
    EXPECT_TRUE(m.playing(1));
    expectFrames(mix(m, 2), {0.1f, 0.2f});
    expectFrames(mix(m, 4), {0.3f, 0.4f, 0, 0});
    EXPECT_FALSE(m.playing(1));
    EXPECT_EQ(m.voiceCount(), 0u);

    m.play(2, constant(0.5f), 5, false); // volume above 1 is held at 1
    expectFrames(mix(m, 1), {0.5f});
}

TEST(Mixer, LoopsUntilStopped) {
    Mixer m;
    m.play(1, clipOf({0.1f, 0.2f, 0.3f}), 1, true);
    expectFrames(mix(m, 7), {0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f});
    EXPECT_TRUE(m.playing(1));
}

TEST(Mixer, StopFadesTheVoiceOutThenIsSilent) {
    Mixer m;
    m.play(1, constant(0.5f), 1, true);
    m.play(2, constant(0.25f), 1, true);
    mix(m, 10);
    m.stop(1);
    m.stop(99); // a source with no voice
    EXPECT_FALSE(m.playing(1));
    EXPECT_TRUE(m.playing(2));

    std::vector<float> fade = mix(m, Mixer::kFadeFrames);
    EXPECT_LE(fade.front(), 0.75f);
    EXPECT_TRUE(std::is_sorted(fade.rbegin(), fade.rend())) << "the fade must only go down";
    EXPECT_NEAR(fade.back(), 0.25f, 0.01f);
    expectFrames(mix(m, 3), {0.25f, 0.25f, 0.25f});
    EXPECT_EQ(m.voiceCount(), 1u);
}

TEST(Mixer, PlayReplacesOnlyThatSourcesVoiceAndStartsFromTheBeginning) {
    Mixer m;
    m.play(1, constant(0.1f), 1, true);
    m.play(2, constant(0.05f), 1, true);
    mix(m, 10);
    std::vector<float> ramp(600);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.0005f * float(i);
    m.play(1, clipOf(ramp), 1, false);

    std::vector<float> out = mix(m, 400);
    for (size_t i = 0; i < Mixer::kFadeFrames; ++i) {
        float old = out[i] - ramp[i] - 0.05f; // what is left of the replaced voice
        EXPECT_GE(old, -1e-6f) << "frame " << i;
        EXPECT_LE(old, 0.1f + 1e-6f) << "frame " << i;
    }
    for (size_t i = Mixer::kFadeFrames; i < out.size(); ++i)
        EXPECT_NEAR(out[i], ramp[i] + 0.05f, 1e-6f) << i;
    EXPECT_EQ(m.voiceCount(), 2u);

    m.play(2, nullptr, 1, true); // a clip without sound only stops the voice
    EXPECT_FALSE(m.playing(2));
    EXPECT_TRUE(m.playing(1));
}

TEST(Mixer, PausedIsSilentAndVoicesHoldTheirPlace) {
    Mixer m;
    m.play(1, clipOf({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}), 1, false);
    expectFrames(mix(m, 2), {0.1f, 0.2f});
    m.setPaused(true);
    m.play(2, constant(0.3f), 1, false); // started while paused: waits too
    expectFrames(mix(m, 3), {0, 0, 0});
    m.setPaused(false);
    expectFrames(mix(m, 3), {0.6f, 0.7f, 0.8f});
}

// A switched-off channel is silent while the other plays on, and its voices keep their place.
TEST(Mixer, MutedChannelIsSilentWhileTheOtherPlaysOn) {
    Mixer m;
    m.play(1, clipOf({0.1f, 0.2f, 0.3f, 0.4f}), 1, false, true);
    m.play(2, constant(0.05f), 1, true);
    m.setMusicMuted(true);
    expectFrames(mix(m, 2), {0.05f, 0.05f});
    m.setMusicMuted(false);
    m.setSoundMuted(true);
    expectFrames(mix(m, 2), {0.3f, 0.4f});
    EXPECT_EQ(m.voiceCount(), 1u) << "the music clip ended where it would have, the sound loops on";
}

TEST(Mixer, LoudSumsAreSqueezedBelowFullScaleNotClipped) {
    Mixer m;
    for (uint64_t s = 1; s <= 10; ++s)
        m.play(s, constant(0.9f), 1, true);
    float ten = mix(m, 1)[0];
    for (uint64_t s = 3; s <= 10; ++s)
        m.stop(s);
    mix(m, Mixer::kFadeFrames);
    float two = mix(m, 1)[0];
    EXPECT_GT(two, 0.8f);
    EXPECT_GT(ten, two);
    EXPECT_LE(ten, 1.f);
}

struct DriverCase {
    const char* driver;
    bool mayOpen;
};

// The dummy driver plays into nothing on a real audio thread; a driver that does not exist stands
// for a machine without sound. Neither needs sound hardware.
TEST(DeviceAudio, OpensOnTheDummyDriverOrRunsSilentWithOneLogLine) {
    for (DriverCase c : {DriverCase{"dummy", true}, DriverCase{"no-such-driver", false}}) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        Engine engine;
        Log::clearTrace();
        std::unique_ptr<Audio> audio = openDeviceAudio(engine.content());
        EXPECT_EQ(bwtest::logCountStartingWith("No audio device: the game runs silent"), audio ? 0 : 1);
        if (!c.mayOpen) {
            EXPECT_EQ(audio, nullptr);
        }
        if (!audio) continue;

        EXPECT_EQ(bwtest::logCountStartingWith("Audio clip"), 0)
            << "every clip of the content should have its sound";
        audio->play(7, "menuTune", 0.5f, true);
        audio->play(8, "noSuchClip", 1, false);
        audio->setPaused(true);
        audio->setFocusPaused(true);
        EXPECT_TRUE(audio->paused());
        EXPECT_TRUE(audio->focusPaused());
        audio->setFocusPaused(false);
        audio->setPaused(false);
        audio->stop(7);
        ASSERT_EQ(audio->played().size(), 2u);
        EXPECT_EQ(audio->played()[0].clip, "menuTune");
        EXPECT_EQ(bwtest::logCountStartingWith("Audio clip noSuchClip is not in the content"), 1);
        engine.audio().setPaused(true); // the engine hands its pause and switches on to the new backend
        engine.audio().setChannelOn(Audio::Channel::Music, false);
        // A window opens the device after its first frame: what loops by then goes on through it;
        // a one-shot, a stopped loop and a voice that moved on to a one-shot do not.
        engine.audio().play(3, "menuTune", 0.4f, true, Audio::Channel::Music);
        engine.audio().play(4, "click", 1, false);
        engine.audio().play(5, "menuTune", 1, true);
        engine.audio().stop(5);
        engine.audio().play(6, "menuTune", 1, true);
        engine.audio().play(6, "click", 1, false);
        engine.setAudio(std::move(audio));
        ASSERT_EQ(engine.audio().played().size(), 3u);
        EXPECT_EQ(engine.audio().played()[2].clip, "menuTune");
        EXPECT_EQ(engine.audio().played()[2].source, 3u);
        EXPECT_EQ(engine.audio().played()[2].channel, Audio::Channel::Music);
        ASSERT_EQ(engine.audio().loops().size(), 1u);
        EXPECT_FLOAT_EQ(engine.audio().loops().at(3).volume, 0.4f);
        EXPECT_TRUE(engine.audio().paused());
        EXPECT_FALSE(engine.audio().channelOn(Audio::Channel::Music));
        EXPECT_TRUE(engine.audio().channelOn(Audio::Channel::Sound));
    }
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace bw
