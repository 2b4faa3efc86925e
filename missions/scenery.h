#pragma once
#include "geometry/components.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

namespace bw {

/// Draws the eye to an object: blinking between two materials, pulsing in size, rising and jumping
/// back, in any combination. Each cycle is a chain of tweens that ends with the object.
class AnimatObjects : public Component {
public:
    bool blinking = true;
    MaterialRef mat1, mat2;
    bool animatPointingArea = false;
    float animateValue = 0.8f; ///< the smaller scale of the pulse
    bool animatUpDown = false;
    float upDownValue = 0.2f; ///< the local Y the rise climbs to

    /// One step of the blink cycle; the cycle ends at the first step after `blinking` is cleared.
    void BlinkingObject();

    void start() override;
    static void reflect(TypeBuilder<AnimatObjects>& t);

private:
    void pulse();
    void rise();
    CompRef<MeshRenderer> blinkObject;
    // The scale the blink tweens to: (1, 1, 1) until the object's own scale is captured.
    float xValue = 1, zValue = 1, yValue = 1;
};

/// Turns a windmill rotor about its local X axis, `speed` degrees a second of game time.
class WindMill : public Component {
public:
    float speed = 50;
    void update() override;
    static void reflect(TypeBuilder<WindMill>& t);
};

/// Scrolls the main texture of the object's own copy of its material, one repeat every 2 s of game
/// time: vertically with `left`, otherwise horizontally.
class MoveOffset : public Component {
public:
    bool left = false;
    void update() override;
    static void reflect(TypeBuilder<MoveOffset>& t);
};

/// Marks a point; `Assigned` starts false.
class Ponit : public Component {
public:
    bool Assigned = false;
    void start() override;
    static void reflect(TypeBuilder<Ponit>& t);
};

} // namespace bw
