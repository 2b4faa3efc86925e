/*
 * Keeps chosen objects alive across scene loads and maps four keys to time scales. Both keep-alive
 * classes decide in awake with a static flag: the first carrier is kept and sets it, and later
 * ones are destroyed.
 */
#include "frontend/persistent.h"

#include "app/app.h"
#include "app/log.h"
#include "input/input.h"
#include "scene/object.h"
#include "scene/world.h"

namespace bw {

bool DontDestroyOnLoad::created = false;
bool StayAwake::created = false;

void DontDestroyOnLoad::awake() {
    Log::write("Dont destroy : " + gameObject().name());
    // The flag belongs to the class and nothing here clears it, so it outlasts the scene that set
    // it.
    if (!created) {
        gameObject().world().dontDestroyOnLoad(gameObject());
        created = true;
    } else {
        gameObject().world().destroy(gameObject());
    }
}

void DontDestroyOnLoad::reflect(TypeBuilder<DontDestroyOnLoad>&) {}

void StayAwake::awake() {
    if (created) {
        gameObject().world().destroy(gameObject());
    } else {
        gameObject().world().dontDestroyOnLoad(gameObject());
        created = true;
    }
    // Also from a copy that goes: whichever scene brings one, the screen stays on.
    gameObject().world().service<App>().setSleepTimeout(App::kNeverSleep);
}

void StayAwake::reflect(TypeBuilder<StayAwake>&) {}

void KeyPressPaused::update() {
    const int keys[] = {motionSlow0, motionSlow1, motionMedium, motionFast};
    const float scales[] = {0, 0.05f, 0.3f, 1};
    // The arrays pair up by index, and the first key found wins: with 7 and 0 pressed in the same
    // frame, time freezes.
    for (int i = 0; i < 4; ++i) {
        if (Keyboard::getKeyDown(keys[i])) {
            Time::setTimeScale(scales[i]);
            return;
        }
    }
}

void KeyPressPaused::reflect(TypeBuilder<KeyPressPaused>& t) {
    t.field("motionSlow0", &KeyPressPaused::motionSlow0)
        .field("motionSlow1", &KeyPressPaused::motionSlow1)
        .field("motionMedium", &KeyPressPaused::motionMedium)
        .field("motionFast", &KeyPressPaused::motionFast);
}

} // namespace bw
