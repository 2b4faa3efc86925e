/*
 * Keeps a record of play requests and a table of looping voices, and lets scene components drive
 * them. AudioSource reaches Audio through its object's world and uses its id serial as the voice
 * key, so Play and Stop address the same voice. AudioListener goes through Current instead, which
 * throws when no instance is set.
 */
#include "audio/audio.h"

#include "app/current.h"
#include "clock/clock.h"
#include "scene/object.h"
#include "scene/world.h"

namespace bw {

void Audio::play(uint64_t source, const std::string& clip, float volume, bool loop, Channel channel) {
    // Without an attached clock, requests are timed 0.
    double t = clock_ ? clock_->time() : 0;
    played_.push_back({t, clip, source, channel});
    if (loop)
        loops_[source] = {clip, volume, channel};
    else
        loops_.erase(source); // the voice plays something else now
}

// Only the loop entry goes; the record of past plays stays.
void Audio::stop(uint64_t source) {
    loops_.erase(source);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled() || !clip) return;
    playing_ = true;
    gameObject().world().service<Audio>().play(id().serial, clip.name, volume, loop,
                                               music ? Audio::Channel::Music : Audio::Channel::Sound);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    gameObject().world().service<Audio>().stop(id().serial);
}

void AudioSource::start() {
    if (playOnAwake) Play();
}

void AudioSource::onEnable() {
    // A source switched back on starts its clip again, as it did when its object first came alive.
    if (playOnAwake && started()) Play();
}

void AudioSource::onDisable() {
    Stop();
}

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("music", &AudioSource::music)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
}

void AudioListener::setPause(bool paused) {
    Current<Audio>::get().setPaused(paused);
}
bool AudioListener::pause() {
    return Current<Audio>::get().paused();
}

} // namespace bw
