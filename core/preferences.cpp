#include "core/preferences.h"

#include "engine/engine.h"
#include "store/store.h"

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

void Preferences::Load() {
    const Preferences d;
    const Store& s = Engine::current().store();
    _level = s.getInt("level", d._level);
    _levelUnlock = s.getInt("levelUnlock", d._levelUnlock);
    _score = s.getInt("score", d._score);
    _rateUs = s.getInt("rateUs", d._rateUs);
    _control = s.getInt("control", d._control);
    _SwordSelected = s.getInt("swordSelected", d._SwordSelected);
    _Sword1Unlock = s.getInt("sword1Unlock", d._Sword1Unlock);
    _Sword2Unlock = s.getInt("sword2Unlock", d._Sword2Unlock);
    _showOnce = s.getInt("Once", d._showOnce);
    _splash = s.getInt("Splash", d._splash);
    _patteren1 = s.getString("pattern1", d._patteren1);
    _patterne2 = s.getString("pattern2", d._patterne2);
    _patterne3 = s.getString("pattern3", d._patterne3);
    _patterne4 = s.getString("pattern4", d._patterne4);
}

void Preferences::Save() {
    Store& s = Engine::current().store();
    s.setInt("level", _level);
    s.setInt("levelUnlock", _levelUnlock);
    s.setInt("score", _score);
    s.setInt("rateUs", _rateUs);
    s.setInt("control", _control);
    s.setInt("swordSelected", _SwordSelected);
    s.setInt("sword1Unlock", _Sword1Unlock);
    s.setInt("sword2Unlock", _Sword2Unlock);
    s.setInt("Once", _showOnce);
    s.setInt("Splash", _splash);
    s.setString("pattern1", _patteren1);
    s.setString("pattern2", _patterne2);
    s.setString("pattern3", _patterne3);
    s.setString("pattern4", _patterne4);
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
