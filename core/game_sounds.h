#pragma once
#include "audio/audio.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <map>
#include <string>
#include <vector>

namespace bw {

class GameObject;

/// The sounds of play: one clip for each thing a mission does, the two jingles that end an
/// attempt, and the music of each level under it all. Mechanics reach it through playSound; a
/// scene without one plays nothing. A clip the content does not have is a content error naming it
/// when the scene starts, and stays silent; every other clip still plays.
class GameSounds : public Component {
public:
    AudioClipRef chop;          ///< an axe bites a tree
    AudioClipRef treeFall;      ///< the cut tree comes down
    AudioClipRef dig;           ///< earth dug out
    AudioClipRef dropHome;      ///< a dragged part slides back to its place in the panel
    AudioClipRef place;         ///< a part lands where it belongs
    AudioClipRef build;         ///< a worker fixes a piece of wall
    AudioClipRef march;         ///< soldiers set off
    AudioClipRef battle;        ///< soldiers fight
    AudioClipRef cannonFire;    ///< the cannon fires
    AudioClipRef hit;           ///< a ball or blade strikes an enemy
    AudioClipRef blast;         ///< the cannon ball's blast
    AudioClipRef levelComplete; ///< the jingle of a won level
    AudioClipRef gameOver;      ///< the jingle of a lost attempt
    /// The music of each level, entry i for level i + 1; levels past the end play the last entry.
    std::vector<AudioClipRef> music;
    float soundVolume = 0.7f; ///< two sounds at once stay clear of full scale
    float musicVolume = 0.35f;
    /// One-shot voices: this many sounds can overlap before the oldest is cut off.
    int voices = 6;

    /// Starts one clip on the next voice, cutting off the one started longest ago when all are busy.
    void Play(const AudioClipRef& clip);
    /// Stops the music (the jingles play alone).
    void StopMusic();

    void awake() override;
    void start() override;
    static void reflect(TypeBuilder<GameSounds>& t);

private:
    /// The same clip started again within this much game time is not started twice.
    static constexpr double kSameSoundSeconds = 0.15;
    bool usable(const AudioClipRef& clip) const;
    std::map<std::string, double, std::less<>> lastStart_;
    std::vector<CompRef<AudioSource>> sources_;
    CompRef<AudioSource> musicSource_;
    size_t next_ = 0;
};

/// Plays the scene's clip `which` of GameSounds, seen from `from`'s world; nothing when the scene
/// has no GameSounds.
void playSound(const GameObject& from, AudioClipRef GameSounds::*which);

/// Sets the audio of `world` to the sound and music switches as the progress store has them.
void applySoundSwitches(const World& world);

} // namespace bw
