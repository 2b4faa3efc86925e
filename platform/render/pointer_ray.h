#pragma once
#include "physics/physics.h"

#include <glm/glm.hpp>

namespace bw {

class World;

/// A ray from the eye through a point of the screen, as far as the camera sees.
struct ScreenRay {
    glm::vec3 origin{0.0f}, direction{0, 0, 1}; ///< direction: unit length
    float length = 0;
};
/// The ray through a screen point (pixels, origin bottom left) from the camera the frame is drawn from.
ScreenRay screenRay(const World& world, const glm::vec2& screen);
/// The nearest collider under a screen point: what the player's pointer is on.
bool pointerRaycast(PhysicsWorld& physics, const World& world, const glm::vec2& screen, RaycastHit& hit,
                    const CastQuery& query = {});

} // namespace bw
