/*
 * Animates scenery in two ways. AnimatObjects chains tweens whose completion callbacks start the
 * next step, so after start it needs no update, while WindMill and MoveOffset work from game time
 * every frame.
 */
#include "missions/scenery.h"

#include "scene/world.h"
#include "scene/object.h"
#include "tween/tweens.h"

namespace bw {

namespace {
Tweens& tweens(const GameObject& o) {
    return o.world().service<Tweens>();
}
} // namespace

void AnimatObjects::start() {
    // The first blink step starts before the scale is captured, so it tweens to (1, 1, 1).
    if (blinking) BlinkingObject();
    if (animatPointingArea) pulse();
    if (animatUpDown) rise();
    const glm::vec3& s = transform().localScale();
    xValue = s.x;
    zValue = s.z;
    yValue = s.y;
    // Set after the first blink tween has been started, but in time for its completion callback,
    // which is the first to use it.
    blinkObject = gameObject().getComponent<MeshRenderer>();
}

// A full cycle lasts 0.4 s: mat2 goes on after the first 0.2 s and mat1 after the second. The flag
// is tested only between cycles, so a stopped blink ends on mat1.
void AnimatObjects::BlinkingObject() {
    if (!blinking) return;
    glm::vec3 to(xValue, yValue, zValue);
    tweens(gameObject()).scale(gameObject(), to, 0.2).onComplete([this] {
        blinkObject->material = mat2;
        glm::vec3 again(xValue, yValue, zValue);
        tweens(gameObject()).scale(gameObject(), again, 0.2).onComplete([this] {
            blinkObject->material = mat1;
            BlinkingObject();
        });
    });
}

// Swings between scale 1 and animateValue, both absolute, whatever size the object was given. Its
// flag is read only in start, so clearing it later does not stop the chain.
void AnimatObjects::pulse() {
    tweens(gameObject()).scale(gameObject(), 1.0f, 0.2).onComplete([this] {
        tweens(gameObject()).scale(gameObject(), animateValue, 0.2).onComplete([this] { pulse(); });
    });
}

void AnimatObjects::rise() {
    tweens(gameObject()).localMoveY(gameObject(), upDownValue, 1.5).onComplete([this] {
        // The zero-length tween drops the object to local Y 0, not to the height it had at the
        // start.
        tweens(gameObject()).localMoveY(gameObject(), 0, 0).onComplete([this] { rise(); });
    });
}

void AnimatObjects::reflect(TypeBuilder<AnimatObjects>& t) {
    t.field("blinking", &AnimatObjects::blinking)
        .field("mat1", &AnimatObjects::mat1)
        .field("mat2", &AnimatObjects::mat2)
        .field("animatPointingArea", &AnimatObjects::animatPointingArea)
        .field("animateValue", &AnimatObjects::animateValue)
        .field("animatUpDown", &AnimatObjects::animatUpDown)
        .field("upDownValue", &AnimatObjects::upDownValue);
    t.op("BlinkingObject", &AnimatObjects::BlinkingObject);
}

void WindMill::update() {
    // At the default 50 degrees a second a full turn takes 7.2 s; the minus sign makes a positive
    // speed turn negatively about X.
    transform().rotateSelf({1, 0, 0}, -speed * Time::deltaTime());
}

void WindMill::reflect(TypeBuilder<WindMill>& t) {
    t.field("speed", &WindMill::speed);
}

void MoveOffset::update() {
    auto* renderer = gameObject().getComponent<MeshRenderer>();
    if (!renderer) {
        // Said once: a scroller without a renderer has nothing to do for the rest of its life.
        setEnabled(false);
        throw ContentError("no MeshRenderer on " + gameObject().path());
    }
    // Taken from the clock rather than summed per frame, so all scrollers stay in step; at 3 s the
    // offset is 1.5.
    float t = float(Time::time() * 0.5);
    renderer->setTextureOffset("_MainTex", left ? glm::vec2(0, t) : glm::vec2(t, 0));
}

void MoveOffset::reflect(TypeBuilder<MoveOffset>& t) {
    t.field("left", &MoveOffset::left);
}

void Ponit::start() {
    // Overrides any value the content stored through the registered field.
    Assigned = false;
}

void Ponit::reflect(TypeBuilder<Ponit>& t) {
    t.field("Assigned", &Ponit::Assigned);
}

} // namespace bw
