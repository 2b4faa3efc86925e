#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

namespace bw {

/// An on/off switch for the game's sounds or its music, kept in the progress store. Its object is
/// a button whose click calls `Toggle`; `offMark` shows while the switch is off. Every switch of
/// the same kind shows the same stored value.
class SoundSwitch : public Component {
public:
    bool music = false; ///< switches the music; otherwise the sounds
    ObjRef offMark;     ///< shown while off (a stroke across the picture)

    /// Flips the switch, saves it and sets the audio so.
    void Toggle();
    /// True while the stored switch is on.
    bool isOn() const;

    void awake() override;
    void onEnable() override;
    static void reflect(TypeBuilder<SoundSwitch>& t);

private:
    void show();
};

/// Sets the audio as the stored switches have it when its scene starts, before anything plays:
/// for a scene whose switches may not be shown yet (the main menu behind the first-start gate).
class StoredSoundSwitches : public Component {
public:
    void awake() override;
    static void reflect(TypeBuilder<StoredSoundSwitches>&) {}
};

} // namespace bw
