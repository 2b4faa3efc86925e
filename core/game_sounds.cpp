/*
 * Plays one-shot sounds over a ring of audio sources and the level's music on a separate one.
 * awake checks the clips against the content, creates the sources and applies the stored switches,
 * so it has to run before start picks the tune. Mechanics call playSound, which finds the scene's
 * GameSounds and passes the chosen clip member to Play. A clip that failed the check in awake is
 * skipped silently from then on.
 */
#include "core/game_sounds.h"

#include "clock/clock.h"
#include "content/content.h"
#include "core/preferences.h"
#include "scene/content_error.h"
#include "scene/object.h"
#include "scene/world.h"

#include <algorithm>
#include <string>

namespace bw {
namespace {

struct ClipField {
    const char* name;
    AudioClipRef GameSounds::*clip;
};
// Both awake and reflect walk this table, so a clip field without a row here is neither checked
// nor registered.
constexpr ClipField kClips[] = {
    {"chop", &GameSounds::chop},
    {"treeFall", &GameSounds::treeFall},
    {"dig", &GameSounds::dig},
    {"dropHome", &GameSounds::dropHome},
    {"place", &GameSounds::place},
    {"build", &GameSounds::build},
    {"march", &GameSounds::march},
    {"battle", &GameSounds::battle},
    {"cannonFire", &GameSounds::cannonFire},
    {"hit", &GameSounds::hit},
    {"blast", &GameSounds::blast},
    {"levelComplete", &GameSounds::levelComplete},
    {"gameOver", &GameSounds::gameOver},
};

// A world without a Content service counts as lacking the clip, just like an unset reference.
bool clipExists(const World& world, const AudioClipRef& clip) {
    const Content* content = world.findService<Content>();
    return clip && content && content->hasAsset(AssetKind::AudioClip, clip.name);
}

} // namespace

void applySoundSwitches(const World& world) {
    Preferences& prefs = Preferences::Instance();
    Audio& audio = world.service<Audio>();
    audio.setChannelOn(Audio::Channel::Sound, prefs.Sound() != 0);
    audio.setChannelOn(Audio::Channel::Music, prefs.Music() != 0);
}

void GameSounds::awake() {
    // Checked at creation, while the log is still on: every clip the content left out is named.
    World& world = gameObject().world();
    for (const ClipField& f : kClips) {
        const AudioClipRef& clip = this->*f.clip;
        if (!clipExists(world, clip))
            world.reportContentError(this, ContentError(clip ? "no sound clip \"" + clip.name + "\""
                                                             : std::string("no sound clip set"),
                                                        f.name));
    }
    for (size_t i = 0; i < music.size(); ++i)
        if (!clipExists(world, music[i]))
            world.reportContentError(this, ContentError("no sound clip \"" + music[i].name + "\" for level " +
                                                            std::to_string(i + 1),
                                                        "music"));
    // Even with voices at 0 or below one source is made, so the modulo in Play has a non-zero
    // divisor.
    for (int i = 0; i < std::max(1, voices); ++i)
        sources_.emplace_back(&gameObject().addComponent<AudioSource>());
    musicSource_ = CompRef<AudioSource>(&gameObject().addComponent<AudioSource>());
    applySoundSwitches(world);
}

void GameSounds::start() {
    if (music.empty()) return;
    int level = Preferences::Instance().Level();
    // Level 1 takes entry 0, and level 10 with four tunes takes entry 3. Raising the level to at
    // least 1 comes first, because subtracting from 0 would wrap the unsigned index and select the
    // last tune.
    const AudioClipRef& tune = music[std::clamp<size_t>(size_t(std::max(level, 1)) - 1, 0, music.size() - 1)];
    if (!usable(tune)) return;
    AudioSource& s = *musicSource_;
    s.clip = tune;
    s.loop = true;
    s.music = true;
    s.volume = musicVolume;
    s.Play();
}

bool GameSounds::usable(const AudioClipRef& clip) const {
    return clipExists(gameObject().world(), clip);
}

void GameSounds::Play(const AudioClipRef& clip) {
    if (!usable(clip) || sources_.empty()) return;
    // A whole squad doing the same thing at once is one sound, not a voice each.
    double now = Time::time();
    // After a start at 2.00 s, a request at 2.10 s is dropped and one at 2.16 s plays. A dropped
    // request leaves the stored time alone, so a steady stream of requests still sounds at
    // intervals. The key is the clip's name, so two fields with the same clip share the limit.
    if (auto it = lastStart_.find(clip.name); it != lastStart_.end() && now - it->second < kSameSoundSeconds)
        return;
    lastStart_[clip.name] = now;
    // Round the voices: the one used longest ago is the one cut off when all are sounding.
    AudioSource& s = *sources_[next_];
    // Moves on only when a clip really starts; with six voices the index runs from 0 to 5 and back
    // to 0.
    next_ = (next_ + 1) % sources_.size();
    s.clip = clip;
    s.loop = false;
    s.volume = soundVolume;
    s.Play();
}

void GameSounds::StopMusic() {
    if (AudioSource* s = musicSource_.get()) s->Stop();
}

void playSound(const GameObject& from, AudioClipRef GameSounds::*which) {
    if (GameSounds* sounds = from.world().findObjectOfType<GameSounds>()) sounds->Play(sounds->*which);
}

void GameSounds::reflect(TypeBuilder<GameSounds>& t) {
    for (const ClipField& f : kClips)
        t.field(f.name, f.clip);
    t.field("music", &GameSounds::music)
        .field("soundVolume", &GameSounds::soundVolume)
        .field("musicVolume", &GameSounds::musicVolume)
        .field("voices", &GameSounds::voices)
        .op("StopMusic", &GameSounds::StopMusic);
}

} // namespace bw
