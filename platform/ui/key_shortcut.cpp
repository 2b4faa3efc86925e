#include "ui/key_shortcut.h"

#include "engine/engine.h"
#include "input/input.h"
#include "scene/object.h"
#include "ui/event_system.h"
#include "ui/ui.h"

namespace bw {

void KeyShortcut::update() {
    if (!resolved_) {
        resolved_ = true;
        code_ = Key::fromName(key);
        alternate_ = alternateKey.empty() ? -1 : Key::fromName(alternateKey);
        if (code_ < 0) throw ContentError("unknown key \"" + key + "\"", "key");
    }
    Input& in = Engine::current().input();
    auto down = [&](int c) { return c >= 0 && in.getKeyDown(c); };
    auto heldNow = [&](int c) { return c >= 0 && in.getKey(c); };
    EventSystem& events = Engine::current().events();
    if (auto* b = gameObject().getComponent<Button>(); b && !b->interactable) return;
    if (hold) {
        bool now = heldNow(code_) || heldNow(alternate_);
        if (now && !held_) events.send(gameObject(), EvPointerDown);
        if (!now && held_) events.send(gameObject(), EvPointerUp);
        held_ = now;
    } else if (down(code_) || down(alternate_)) {
        events.send(gameObject(), EvPointerDown);
        events.send(gameObject(), EvPointerUp);
        events.send(gameObject(), EvPointerClick);
    }
}

void KeyShortcut::onDisable() {
    // A held button whose panel goes away is let go, as a finger lifted off it would be.
    if (held_) {
        held_ = false;
        Engine::current().events().send(gameObject(), EvPointerUp);
    }
}

void KeyShortcut::reflect(TypeBuilder<KeyShortcut>& t) {
    t.field("key", &KeyShortcut::key)
        .field("alternateKey", &KeyShortcut::alternateKey)
        .field("hold", &KeyShortcut::hold);
}

} // namespace bw
