#pragma once
#include "scene/component.h"
#include "scene/registry.h"

namespace bw {

/// Keeps the first object that carries it alive across scene loads; every later carrier in the run,
/// another object or a second copy of the same one, destroys itself.
class DontDestroyOnLoad : public Component {
public:
    static bool created;

    void awake() override;
    static void reflect(TypeBuilder<DontDestroyOnLoad>& t);
};

/// Like DontDestroyOnLoad, with a flag of its own, and keeps the screen from dimming or locking.
class StayAwake : public Component {
public:
    static bool created;

    void awake() override;
    static void reflect(TypeBuilder<StayAwake>& t);
};

/// Digit keys that set the time scale: 7 freezes, 8 and 9 slow down, 0 runs at full speed again.
class KeyPressPaused : public Component {
public:
    int motionSlow0 = 55;
    int motionSlow1 = 56;
    int motionMedium = 57;
    int motionFast = 48;

    void update() override;
    static void reflect(TypeBuilder<KeyPressPaused>& t);
};

} // namespace bw
