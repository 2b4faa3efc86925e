#pragma once
#include "content/registry.h"
#include "scene/component.h"

namespace bw {

/// The drive of a cart: the game reads its speed and can take control away on arrival.
class CarController : public Component {
public:
    float currentSpeed = 0; ///< km/h
    bool canControl = true; ///< false: the drive controls no longer move it
    float maxSpeed = 25;    ///< km/h
    float drag = 0;         ///< the body's linear drag: speed lost per second is drag times speed

    /// Sets the drag of the cart's body (arrival sets 200, which holds it still).
    void setDrag(float d) { drag = d; }
    static void reflect(TypeBuilder<CarController>& t);
};

} // namespace bw
