#pragma once
#include <memory>
#include <string>

namespace bw {

/// The player's progress: one record over the progress store of the running engine. Every set
/// writes the whole record and flushes, so the record never holds unsaved changes.
class Preferences {
public:
    /// The record, read again from the store on every call so that it shows what the store holds.
    static Preferences& Instance();

    /// The game's number of levels, one per mission.
    static constexpr int kLevels = 10;

    /// Reads the sixteen keys from the store; a missing key reads as its default. A `Level` or
    /// `LevelUnlock` outside 1 to kLevels is brought into range (see keepLevelsWithin), and a sound
    /// or music switch that is neither 0 nor 1 reads as on (see keepSwitchesValid).
    void Load();
    /// A `Level` or `LevelUnlock` outside 1 to `levels` (from an older or damaged store) becomes
    /// the nearest level in range and is saved so, with one line on standard error for each.
    void keepLevelsWithin(int levels);
    /// A sound or music switch other than 0 or 1 (from a damaged store) reads as on and is saved so,
    /// with one line on standard error.
    void keepSwitchesValid();
    /// Writes the sixteen fields under their keys, then flushes the store.
    void Save();

    /// The level (mission) to play, from 1.
    int Level() const { return _level; }
    /// Sets the level to play and saves.
    void setLevel(int value);
    /// The highest unlocked level, from 1.
    int LevelUnlock() const { return _levelUnlock; }
    /// Sets the highest unlocked level and saves.
    void setLevelUnlock(int value);
    /// Carried from save to save; nothing reads it.
    int Score() const { return _score; }
    /// Sets the value and saves.
    void setScore(int value);
    /// Carried from save to save; nothing reads it.
    int RateUs() const { return _rateUs; }
    /// Sets the value and saves.
    void setRateUs(int value);
    /// Carried from save to save; nothing reads it.
    int Control() const { return _control; }
    /// Sets the value and saves.
    void setControl(int value);
    /// Carried from save to save; nothing reads it.
    int SwordSelected() const { return _SwordSelected; }
    /// Sets the value and saves.
    void setSwordSelected(int value);
    /// Carried from save to save; nothing reads it.
    int Sword1Unlock() const { return _Sword1Unlock; }
    /// Sets the value and saves.
    void setSword1Unlock(int value);
    /// Carried from save to save; nothing reads it.
    int Sword2Unlock() const { return _Sword2Unlock; }
    /// Sets the value and saves.
    void setSword2Unlock(int value);
    /// Carried from save to save; nothing reads it.
    int ShowOnce() const { return _showOnce; }
    /// Sets the value and saves.
    void setShowOnce(int value);
    /// The age gate's counter: 0 until the gate has been shown once.
    int Splash() const { return _splash; }
    /// Sets the age gate's counter and saves.
    void setSplash(int value);
    /// The sound switch: 1 plays the game's sounds, 0 keeps them silent.
    int Sound() const { return _sound; }
    /// Sets the sound switch and saves.
    void setSound(int value);
    /// The music switch: 1 plays the music, 0 keeps it silent.
    int Music() const { return _music; }
    /// Sets the music switch and saves.
    void setMusic(int value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern1() const { return _patteren1; }
    /// Sets the value and saves.
    void setPattern1(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern2() const { return _patterne2; }
    /// Sets the value and saves.
    void setPattern2(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern3() const { return _patterne3; }
    /// Sets the value and saves.
    void setPattern3(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern4() const { return _patterne4; }
    /// Sets the value and saves.
    void setPattern4(const std::string& value);

private:
    Preferences() = default;
    template <class T> void set(T Preferences::*field, T value);

    template <class T> struct Key {
        const char* name;
        T Preferences::*field;
    };
    // The store keys in the order Load reads and Save writes them: the integers, then the texts.
    static const Key<int> kIntKeys[];
    static const Key<std::string> kTextKeys[];

    static std::unique_ptr<Preferences> _instance;

    // The defaults of a store that has never been saved.
    int _level = 1;
    int _levelUnlock = 1;
    int _score = 0;
    int _rateUs = 1;
    int _control = 1;
    int _SwordSelected = 1;
    int _Sword1Unlock = 0;
    int _Sword2Unlock = 0;
    int _showOnce = 0;
    int _splash = 0;
    int _sound = 1;
    int _music = 1;
    std::string _patteren1 = "mat";
    std::string _patterne2 = "mat";
    std::string _patterne3 = "mat";
    std::string _patterne4 = "mat";
};

} // namespace bw
