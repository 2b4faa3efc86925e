/*
 * Flips a stored sound or music setting, has the audio follow it, and shows or hides a mark to
 * match. No switch keeps its own copy of the value: isOn() asks Preferences on each call, so
 * switches of one kind agree once each has been shown again.
 */
#include "core/sound_switch.h"

#include "app/log.h"
#include "core/game_sounds.h"
#include "core/preferences.h"
#include "scene/object.h"

namespace bw {

bool SoundSwitch::isOn() const {
    Preferences& prefs = Preferences::Instance();
    return (music ? prefs.Music() : prefs.Sound()) != 0;
}

void SoundSwitch::Toggle() {
    Preferences& prefs = Preferences::Instance();
    int value = isOn() ? 0 : 1;
    if (music)
        prefs.setMusic(value);
    else
        prefs.setSound(value);
    Log::write(std::string(music ? "Music " : "Sound ") + (value ? "on" : "off"));
    applySoundSwitches(gameObject().world());
    // Comes after the store is written, because show() reads the value back through isOn().
    show();
}

void SoundSwitch::show() {
    if (GameObject* mark = offMark.get()) mark->setActive(!isOn());
}

void SoundSwitch::awake() {
    applySoundSwitches(gameObject().world());
}

void SoundSwitch::onEnable() {
    // Another switch of the same kind (the menu's or the pause card's) may have changed it.
    show();
}

void StoredSoundSwitches::awake() {
    applySoundSwitches(gameObject().world());
}

void SoundSwitch::reflect(TypeBuilder<SoundSwitch>& t) {
    t.field("music", &SoundSwitch::music).field("offMark", &SoundSwitch::offMark).op("Toggle", &SoundSwitch::Toggle);
}

} // namespace bw
