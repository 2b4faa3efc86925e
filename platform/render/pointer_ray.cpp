/*
 * Unprojects a screen point through the active camera into a world-space ray, and casts that ray
 * into the physics world.
 */
#include "render/pointer_ray.h"

#include "render/scene_pass.h"
#include "ui/ui.h"

#include <algorithm>

namespace bw {

ScreenRay screenRay(const World& world, const glm::vec2& screen) {
    float w = float(Screen::of(world).width()), h = float(Screen::of(world).height());
    View v = makeView(activeCamera(world), w / h);
    // From the near plane to the far plane through the point.
    glm::mat4 inv = glm::inverse(v.projection * v.view);
    // Pixels become -1 to 1: on 800 x 600, the point (400, 150) gives (0, -0.5).
    glm::vec2 ndc(2 * screen.x / w - 1, 2 * screen.y / h - 1);
    glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
    glm::vec3 from = glm::vec3(a) / a.w, to = glm::vec3(b) / b.w;
    ScreenRay r;
    r.origin = from;
    r.length = glm::distance(from, to);
    // With no length, the default direction stays and nothing is divided by zero.
    if (r.length > 0) r.direction = (to - from) / r.length;
    return r;
}

bool pointerRaycast(PhysicsWorld& physics, const World& world, const glm::vec2& screen, RaycastHit& hit,
                    const CastQuery& query) {
    ScreenRay r = screenRay(world, screen);
    CastQuery q = query;
    // The shorter limit wins, so nothing past the far plane is hit.
    q.maxDistance = std::min(q.maxDistance, r.length);
    return physics.raycast(r.origin, r.direction, hit, q);
}

} // namespace bw
