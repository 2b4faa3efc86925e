#include "audio_device/device_audio.h"

#include "app/log.h"
#include "audio_device/mixer.h"
#include "audio_device/synth.h"
#include "content/content.h"

#include <SDL.h>
#include <map>

namespace bw {
namespace {

class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

// Owns one reference to SDL's audio subsystem from construction on.
class DeviceAudio final : public Audio {
public:
    ~DeviceAudio() override {
        // Closing waits for the audio thread, so the mixer is no longer in use below.
        if (device_) SDL_CloseAudioDevice(device_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open() {
        SDL_AudioSpec want{};
        want.freq = kSynthRate;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 1024; // about 23 ms: a click follows the tap without a noticeable lag
        want.callback = [](void* self, Uint8* stream, int bytes) {
            static_cast<DeviceAudio*>(self)->mixer_.mix(reinterpret_cast<float*>(stream),
                                                        size_t(bytes) / sizeof(float));
        };
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts our mono float stream to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        return device_ != 0;
    }

    // Synthesis happens here, on the main thread, so the first play of a clip costs nothing later.
    void prepareClips() {
        const Content* content = content_;
        if (!content) return;
        const Json& assets = content->assets();
        if (auto it = assets.find("clips"); it != assets.end() && it->is_object())
            for (const auto& [name, recipe] : it->items())
                samples(name);
    }

    void start() { SDL_PauseAudioDevice(device_, 0); }

    void play(uint64_t source, const std::string& clip, float volume, bool loop, Channel channel) override {
        Audio::play(source, clip, volume, loop, channel);
        Mixer::Samples s = samples(clip);
        DeviceLock lock(device_);
        mixer_.play(source, std::move(s), volume, loop, channel == Channel::Music);
    }

    void stop(uint64_t source) override {
        Audio::stop(source);
        DeviceLock lock(device_);
        mixer_.stop(source);
    }

    void holdVoices(bool held) override {
        DeviceLock lock(device_);
        mixer_.setPaused(held);
    }

    void setChannelOn(Channel channel, bool on) override {
        Audio::setChannelOn(channel, on);
        DeviceLock lock(device_);
        if (channel == Channel::Music)
            mixer_.setMusicMuted(!on);
        else
            mixer_.setSoundMuted(!on);
    }

    void setFocusPaused(bool paused) override {
        Audio::setFocusPaused(paused);
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }

private:
    // The clip's samples, synthesised from its recipe on first use; a clip that cannot be made
    // is logged once and stays silent.
    Mixer::Samples samples(const std::string& clip) {
        if (auto it = clips_.find(clip); it != clips_.end()) return it->second;
        const Content* content = content_;
        const Json* asset = content ? content->asset(AssetKind::AudioClip, clip) : nullptr;
        std::string recipe =
            asset && asset->is_object() ? asset->value("synth", std::string()) : std::string();
        auto made = std::make_shared<const std::vector<float>>(synthesiseClip(recipe));
        if (made->empty())
            Log::write(asset ? "Audio clip " + clip + " has no sound for recipe \"" + recipe + "\""
                             : "Audio clip " + clip + " is not in the content");
        return clips_[clip] = std::move(made);
    }

    SDL_AudioDeviceID device_ = 0;
    Mixer mixer_;
    std::map<std::string, Mixer::Samples, std::less<>> clips_;
};

} // namespace

std::unique_ptr<Audio> openDeviceAudio(const Content& content) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::write("No audio device: the game runs silent");
        return nullptr;
    }
    auto audio = std::make_unique<DeviceAudio>();
    if (!audio->open()) {
        Log::write("No audio device: the game runs silent");
        return nullptr;
    }
    audio->attach(nullptr, &content);
    audio->prepareClips();
    audio->start();
    return audio;
}

} // namespace bw
