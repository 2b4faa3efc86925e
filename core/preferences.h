#pragma once
#include <string>

namespace bw {

class Store;

/// The player's progress, read from and written to the progress store of the running engine: every
/// getter reads its key from the store (so a direct write to the store shows at once), and every
/// setter writes its own key and flushes before it returns, so a change is on disk once it is made.
class Preferences {
public:
    /// The record. It holds no values of its own, so it never needs reading again.
    static Preferences& Instance();

    /// The game's number of levels, one per mission.
    static constexpr int kLevels = 10;

    /// A `Level` or `LevelUnlock` outside 1 to `levels` (from an older or damaged store) becomes
    /// the nearest level in range and is saved so, with one line on standard error for each.
    static void keepLevelsWithin(int levels);

    /// The level (mission) to play, from 1 to kLevels.
    int Level() const;
    /// Sets the level to play and saves.
    void setLevel(int value);
    /// The highest unlocked level, from 1 to kLevels.
    int LevelUnlock() const;
    /// Sets the highest unlocked level and saves.
    void setLevelUnlock(int value);
    /// Carried from save to save; nothing reads it.
    int Score() const;
    /// Sets the value and saves.
    void setScore(int value);
    /// Carried from save to save; nothing reads it.
    int RateUs() const;
    /// Sets the value and saves.
    void setRateUs(int value);
    /// Carried from save to save; nothing reads it.
    int Control() const;
    /// Sets the value and saves.
    void setControl(int value);
    /// Carried from save to save; nothing reads it.
    int SwordSelected() const;
    /// Sets the value and saves.
    void setSwordSelected(int value);
    /// Carried from save to save; nothing reads it.
    int Sword1Unlock() const;
    /// Sets the value and saves.
    void setSword1Unlock(int value);
    /// Carried from save to save; nothing reads it.
    int Sword2Unlock() const;
    /// Sets the value and saves.
    void setSword2Unlock(int value);
    /// Carried from save to save; nothing reads it.
    int ShowOnce() const;
    /// Sets the value and saves.
    void setShowOnce(int value);
    /// The age gate's counter: 0 until the gate has been shown once.
    int Splash() const;
    /// Sets the age gate's counter and saves.
    void setSplash(int value);
    /// The sound switch: 1 plays the game's sounds, 0 keeps them silent. A stored value other than
    /// 0 or 1 (from a damaged store) reads as on and is saved so, with one line on standard error.
    int Sound() const;
    /// Sets the sound switch and saves.
    void setSound(int value);
    /// The music switch, read and kept like the sound switch.
    int Music() const;
    /// Sets the music switch and saves.
    void setMusic(int value);
    /// 1 once the last level has been won (it has no level above it to unlock), else 0.
    int FinalLevelWon() const;
    /// Sets the last level's win and saves.
    void setFinalLevelWon(int value);
    /// A win of the stored level out of `levels`: the highest unlocked level unlocks the next one,
    /// and the last level keeps its win; a lower level changes nothing.
    void recordWin(int levels);
    /// Whether `level` out of `levels` has been won: every level below the highest unlocked one
    /// has, and the last one once its win was kept.
    bool won(int level, int levels) const;
    /// Carried from save to save; nothing reads it.
    std::string Pattern1() const;
    /// Sets the value and saves.
    void setPattern1(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern2() const;
    /// Sets the value and saves.
    void setPattern2(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern3() const;
    /// Sets the value and saves.
    void setPattern3(const std::string& value);
    /// Carried from save to save; nothing reads it.
    std::string Pattern4() const;
    /// Sets the value and saves.
    void setPattern4(const std::string& value);

    /// A key of the record with the value a store that never saved it reads as.
    template <class T> struct Key {
        const char* name;
        T fallback;
    };

private:
    Preferences() = default;
    static Store& store();
    static int read(const Key<int>& key);
    /// A level key's value, brought into 1 to kLevels first when it is outside.
    static int readLevel(const Key<int>& key);
    /// A switch key's value, 1 (on) when the store holds neither 0 nor 1.
    static int readSwitch(const Key<int>& key);
    static std::string read(const Key<std::string>& key);
    /// Writes one key and flushes. The first write into a store that lacks some keys of the record
    /// writes those with their defaults too, so a saved record is always whole.
    static void write(const Key<int>& key, int value);
    static void write(const Key<std::string>& key, const std::string& value);
    static void completeRecord(Store& s);
};

} // namespace bw
