/*
 * Maps each progress value to a store key with a default. Getters go through read and setters
 * through write, which completes the record and flushes; nothing is cached between calls. The two
 * level getters and the two switches take a detour through readLevel and readSwitch, which repair
 * a bad stored value, so reading them can write to the store. recordWin and won build the
 * unlocking rules on top of these accessors.
 */
#include "core/preferences.h"

#include "app/current.h"
#include "store/store.h"
#include "store/store_source.h"

#include <algorithm>
#include <cstdio>

namespace bw {
namespace {

using IntKey = Preferences::Key<int>;
using TextKey = Preferences::Key<std::string>;

// The store keys and the defaults of a store that has never been saved. The names are what stored
// progress holds: they never change.
const IntKey kLevel{"level", 1};
const IntKey kLevelUnlock{"levelUnlock", 1};
const IntKey kScore{"score", 0};
const IntKey kRateUs{"rateUs", 1};
const IntKey kControl{"control", 1};
const IntKey kSwordSelected{"swordSelected", 1};
const IntKey kSword1Unlock{"sword1Unlock", 0};
const IntKey kSword2Unlock{"sword2Unlock", 0};
// The stored name differs from the accessor's: look for "Once" in a store, not "ShowOnce".
const IntKey kShowOnce{"Once", 0};
const IntKey kSplash{"Splash", 0};
const IntKey kSound{"sound", 1};
const IntKey kMusic{"music", 1};
// The last level unlocks nothing when it is won, so its win is kept on its own.
const IntKey kFinalLevelWon{"finalLevelWon", 0};
const TextKey kPattern1{"pattern1", "mat"};
const TextKey kPattern2{"pattern2", "mat"};
const TextKey kPattern3{"pattern3", "mat"};
const TextKey kPattern4{"pattern4", "mat"};

// The whole record in the order a new store is given its keys: the integers, then the texts.
const IntKey* const kIntKeys[] = {&kLevel,    &kLevelUnlock,   &kScore,        &kRateUs,
                                  &kControl,  &kSwordSelected, &kSword1Unlock, &kSword2Unlock,
                                  &kShowOnce, &kSplash,        &kSound,        &kMusic,
                                  &kFinalLevelWon};
// A new key has to be added to one of these two lists as well, or completeRecord will not write
// its default.
const TextKey* const kTextKeys[] = {&kPattern1, &kPattern2, &kPattern3, &kPattern4};

} // namespace

Preferences& Preferences::Instance() {
    static Preferences record;
    return record;
}

Store& Preferences::store() {
    // Looked up each time: a later engine brings its own store.
    return Current<StoreSource>::get().store();
}

int Preferences::read(const Key<int>& key) {
    // A missing key yields its default without being saved; filling the store is left to the next
    // write.
    return store().getInt(key.name, key.fallback);
}
std::string Preferences::read(const Key<std::string>& key) {
    return store().getString(key.name, key.fallback);
}

void Preferences::completeRecord(Store& s) {
    // Only absent keys are filled, so progress already saved is not reset.
    for (const IntKey* k : kIntKeys)
        if (!s.hasKey(k->name)) s.setInt(k->name, k->fallback);
    for (const TextKey* k : kTextKeys)
        if (!s.hasKey(k->name)) s.setString(k->name, k->fallback);
}

void Preferences::write(const Key<int>& key, int value) {
    Store& s = store();
    // Runs before the new value is set, so one flush covers both. In an empty store, setLevel(3)
    // first writes 13 integers and 4 texts with their defaults, level 1 among them, then puts
    // level 3 over it.
    completeRecord(s);
    s.setInt(key.name, value);
    s.flush();
}
void Preferences::write(const Key<std::string>& key, const std::string& value) {
    Store& s = store();
    completeRecord(s);
    s.setString(key.name, value);
    s.flush();
}

void Preferences::keepLevelsWithin(int levels) {
    // std::clamp needs its lower bound not to exceed the upper one, so a count of 0, as from an
    // empty level list, has to leave here.
    if (levels < 1) return;
    std::string said;
    auto keep = [&](const IntKey& key, const char* what) {
        const int stored = read(key);
        // With 10 levels a stored 14 becomes 10 and a stored 0 becomes 1. Both keys are handled
        // before the message is printed, so two repairs share one line.
        const int kept = std::clamp(stored, 1, levels);
        if (kept == stored) return;
        said += (said.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(stored) + " read as " +
                std::to_string(kept);
        // Saved at once, so the store holds a playable level from now on and the line is not repeated.
        write(key, kept);
    };
    keep(kLevel, "level");
    keep(kLevelUnlock, "highest unlocked level");
    if (!said.empty())
        std::fprintf(stderr, "bulwark: the store holds levels outside 1 to %d (%s)\n", levels, said.c_str());
}

// A value in range returns after a single read. Otherwise both level keys are repaired, not just
// the one asked for, and the key is read again. The bound is kLevels, whereas LevelManager passes
// the number of its roots.
int Preferences::readLevel(const Key<int>& key) {
    const int stored = read(key);
    if (stored >= 1 && stored <= kLevels) return stored;
    keepLevelsWithin(kLevels);
    return read(key);
}

int Preferences::Level() const {
    return readLevel(kLevel);
}
// The value is stored unchecked: setLevel(11) saves 11, and the next Level() turns it into 10.
void Preferences::setLevel(int value) {
    write(kLevel, value);
}
int Preferences::LevelUnlock() const {
    return readLevel(kLevelUnlock);
}
void Preferences::setLevelUnlock(int value) {
    write(kLevelUnlock, value);
}
int Preferences::Score() const {
    return read(kScore);
}
void Preferences::setScore(int value) {
    write(kScore, value);
}
int Preferences::RateUs() const {
    return read(kRateUs);
}
void Preferences::setRateUs(int value) {
    write(kRateUs, value);
}
int Preferences::Control() const {
    return read(kControl);
}
void Preferences::setControl(int value) {
    write(kControl, value);
}
int Preferences::SwordSelected() const {
    return read(kSwordSelected);
}
void Preferences::setSwordSelected(int value) {
    write(kSwordSelected, value);
}
int Preferences::Sword1Unlock() const {
    return read(kSword1Unlock);
}
void Preferences::setSword1Unlock(int value) {
    write(kSword1Unlock, value);
}
int Preferences::Sword2Unlock() const {
    return read(kSword2Unlock);
}
void Preferences::setSword2Unlock(int value) {
    write(kSword2Unlock, value);
}
int Preferences::ShowOnce() const {
    return read(kShowOnce);
}
void Preferences::setShowOnce(int value) {
    write(kShowOnce, value);
}
int Preferences::Splash() const {
    return read(kSplash);
}
void Preferences::setSplash(int value) {
    write(kSplash, value);
}
int Preferences::readSwitch(const Key<int>& key) {
    const int stored = read(key);
    // A stored 2 or -1 falls through to the repair below and reads as 1.
    if (stored == 0 || stored == 1) return stored;
    std::fprintf(stderr, "bulwark: the store holds %s %d, a switch that is neither 0 nor 1; read as on\n",
                 key.name, stored);
    // Saved at once, so the line is not repeated.
    write(key, 1);
    return 1;
}

int Preferences::Sound() const {
    return readSwitch(kSound);
}
void Preferences::setSound(int value) {
    write(kSound, value);
}
int Preferences::Music() const {
    return readSwitch(kMusic);
}
void Preferences::setMusic(int value) {
    write(kMusic, value);
}
int Preferences::FinalLevelWon() const {
    // Any non-zero value reads as 1, but unlike the switches the store is left as it is.
    return read(kFinalLevelWon) != 0 ? 1 : 0;
}
void Preferences::setFinalLevelWon(int value) {
    write(kFinalLevelWon, value);
}
void Preferences::recordWin(int levels) {
    const int level = Level();
    // With 10 levels, winning level 4 while 4 is the highest unlocked opens 5; winning level 2
    // after that changes nothing. At level 10 the second condition fails, so the unlocked level
    // cannot pass the count.
    if (level == LevelUnlock() && LevelUnlock() < levels) setLevelUnlock(LevelUnlock() + 1);
    // The check for 0 spares a write and flush when the last level is won again.
    if (level >= levels && FinalLevelWon() == 0) setFinalLevelWon(1);
}
bool Preferences::won(int level, int levels) const {
    // With level 5 as the highest unlocked, level 4 counts as won and 5 does not. Level 10 can
    // never be below an unlocked level of at most 10, so it depends on the separate flag.
    if (level < LevelUnlock()) return true;
    return level >= levels && FinalLevelWon() != 0;
}
// The pattern texts use the string overloads of read and write, with the same completion and flush
// as the integers and no check of the content.
std::string Preferences::Pattern1() const {
    return read(kPattern1);
}
void Preferences::setPattern1(const std::string& value) {
    write(kPattern1, value);
}
std::string Preferences::Pattern2() const {
    return read(kPattern2);
}
void Preferences::setPattern2(const std::string& value) {
    write(kPattern2, value);
}
std::string Preferences::Pattern3() const {
    return read(kPattern3);
}
void Preferences::setPattern3(const std::string& value) {
    write(kPattern3, value);
}
std::string Preferences::Pattern4() const {
    return read(kPattern4);
}
void Preferences::setPattern4(const std::string& value) {
    write(kPattern4, value);
}

} // namespace bw
