/*
 * Plays pointer events on its own object from the keyboard, so a key reaches the same handlers a
 * finger would. Names become key codes in start, update polls those codes, and release, shared by
 * update and onDisable, ends a hold. EventSystem::send drops whatever falls outside the modal
 * layer on top.
 */
#include "ui/key_shortcut.h"

#include "input/input.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/event_system.h"
#include "ui/ui.h"

namespace bw {

int KeyShortcut::resolve(const std::string& name, const char* field) {
    int code = Key::fromName(name);
    // An unknown name is reported rather than thrown, and its negative code is skipped by the
    // lambdas in update, so the other key still works.
    if (code < 0)
        gameObject().world().reportContentError(this, ContentError("unknown key \"" + name + "\"", field));
    return code;
}

void KeyShortcut::start() {
    code_ = resolve(key, "key");
    alternate_ = alternateKey.empty() ? -1 : resolve(alternateKey, "alternateKey");
}

void KeyShortcut::update() {
    if (auto* b = gameObject().getComponent<Button>(); b && !b->interactable) {
        release();
        return;
    }
    Input& in = gameObject().world().service<Input>();
    auto down = [&](int c) { return c >= 0 && in.getKeyDown(c); };
    auto heldNow = [&](int c) { return c >= 0 && in.getKey(c); };
    EventSystem& events = gameObject().world().service<EventSystem>();
    // Only changes are sent: passing from one key to the other while both overlap causes no second
    // press.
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

// A held button whose panel goes away, or that stops taking input, is let go, as a finger lifted
// off it would be.
void KeyShortcut::release() {
    if (!held_) return;
    // Cleared before sending, so a handler that disables this component and re-enters through
    // onDisable finds nothing held.
    held_ = false;
    gameObject().world().service<EventSystem>().send(gameObject(), EvPointerUp);
}

void KeyShortcut::onDisable() {
    release();
}

void KeyShortcut::reflect(TypeBuilder<KeyShortcut>& t) {
    t.field("key", &KeyShortcut::key)
        .field("alternateKey", &KeyShortcut::alternateKey)
        .field("hold", &KeyShortcut::hold);
}

} // namespace bw
