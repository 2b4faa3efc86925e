#include "core/preferences.h"

#include "engine/engine.h"
#include "store/store.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bw {

std::unique_ptr<Preferences> Preferences::_instance;

Preferences& Preferences::Instance() {
    if (!_instance) _instance.reset(new Preferences());
    // The scenario runner and tests write the store directly, so the record is read again on every
    // access; that is cheap, because the store keeps its values in memory. The store is looked up
    // each time too: a later engine brings its own.
    _instance->Load();
    return *_instance;
}

const Preferences::Key<int> Preferences::kIntKeys[] = {
    {"level", &Preferences::_level},
    {"levelUnlock", &Preferences::_levelUnlock},
    {"score", &Preferences::_score},
    {"rateUs", &Preferences::_rateUs},
    {"control", &Preferences::_control},
    {"swordSelected", &Preferences::_SwordSelected},
    {"sword1Unlock", &Preferences::_Sword1Unlock},
    {"sword2Unlock", &Preferences::_Sword2Unlock},
    {"Once", &Preferences::_showOnce},
    {"Splash", &Preferences::_splash},
    {"sound", &Preferences::_sound},
    {"music", &Preferences::_music},
};
const Preferences::Key<std::string> Preferences::kTextKeys[] = {
    {"pattern1", &Preferences::_patteren1},
    {"pattern2", &Preferences::_patterne2},
    {"pattern3", &Preferences::_patterne3},
    {"pattern4", &Preferences::_patterne4},
};

void Preferences::Load() {
    // A missing key reads as the field's default, taken from a record that was never loaded.
    const Preferences d;
    const Store& s = Engine::current().store();
    for (const auto& k : kIntKeys)
        this->*k.field = s.getInt(k.name, d.*k.field);
    for (const auto& k : kTextKeys)
        this->*k.field = s.getString(k.name, d.*k.field);
    keepLevelsWithin(kLevels);
    keepSwitchesValid();
}

void Preferences::keepLevelsWithin(int levels) {
    if (levels < 1) return;
    std::string said;
    auto keep = [&](int& field, const char* what) {
        int kept = std::clamp(field, 1, levels);
        if (kept == field) return;
        said += (said.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(field) + " read as " +
                std::to_string(kept);
        field = kept;
    };
    keep(_level, "level");
    keep(_levelUnlock, "highest unlocked level");
    if (said.empty()) return;
    std::fprintf(stderr, "bulwark: the store holds levels outside 1 to %d (%s)\n", levels, said.c_str());
    // Saved at once, so the store holds a playable level from now on and the line is not repeated.
    Save();
}

void Preferences::keepSwitchesValid() {
    std::string said;
    for (auto [field, what] : {std::pair{&_sound, "sound"}, std::pair{&_music, "music"}}) {
        if (*field == 0 || *field == 1) continue;
        said += (said.empty() ? "" : ", ") + std::string(what) + " " + std::to_string(*field);
        *field = 1;
    }
    if (said.empty()) return;
    std::fprintf(stderr, "bulwark: the store holds switches that are neither 0 nor 1 (%s); read as on\n",
                 said.c_str());
    Save();
}

void Preferences::Save() {
    Store& s = Engine::current().store();
    for (const auto& k : kIntKeys)
        s.setInt(k.name, this->*k.field);
    for (const auto& k : kTextKeys)
        s.setString(k.name, this->*k.field);
    s.flush();
}

template <class T> void Preferences::set(T Preferences::*field, T value) {
    // A caller may hold the record across a direct write to the store; reading first keeps that
    // write from being overwritten with the stale fields.
    Load();
    this->*field = std::move(value);
    Save();
}

void Preferences::setLevel(int value) {
    set(&Preferences::_level, value);
}
void Preferences::setLevelUnlock(int value) {
    set(&Preferences::_levelUnlock, value);
}
void Preferences::setScore(int value) {
    set(&Preferences::_score, value);
}
void Preferences::setRateUs(int value) {
    set(&Preferences::_rateUs, value);
}
void Preferences::setControl(int value) {
    set(&Preferences::_control, value);
}
void Preferences::setSwordSelected(int value) {
    set(&Preferences::_SwordSelected, value);
}
void Preferences::setSword1Unlock(int value) {
    set(&Preferences::_Sword1Unlock, value);
}
void Preferences::setSword2Unlock(int value) {
    set(&Preferences::_Sword2Unlock, value);
}
void Preferences::setShowOnce(int value) {
    set(&Preferences::_showOnce, value);
}
void Preferences::setSplash(int value) {
    set(&Preferences::_splash, value);
}
void Preferences::setSound(int value) {
    set(&Preferences::_sound, value);
}
void Preferences::setMusic(int value) {
    set(&Preferences::_music, value);
}
void Preferences::setPattern1(const std::string& value) {
    set(&Preferences::_patteren1, value);
}
void Preferences::setPattern2(const std::string& value) {
    set(&Preferences::_patterne2, value);
}
void Preferences::setPattern3(const std::string& value) {
    set(&Preferences::_patterne3, value);
}
void Preferences::setPattern4(const std::string& value) {
    set(&Preferences::_patterne4, value);
}

} // namespace bw
