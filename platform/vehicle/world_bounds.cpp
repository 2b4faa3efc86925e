/*
 * Turns a rectangle's size into four sides of scene objects when the component starts, and later
 * answers whether a point lies within that rectangle. start() checks the fields, then places one
 * side per edge through buildSide(), which makes the wall, rails and posts with piece(). Only the
 * walls get colliders; rails and posts are meshes. keepInside() works from the current size and
 * position, not from the built pieces, so changing size after start() moves its limits but not the
 * fence.
 */
#include "vehicle/world_bounds.h"

#include "geometry/components.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

#include <algorithm>
#include <cmath>

namespace bw {
namespace {

// Also added to the wall's length: a side 100 long gets a wall 101 long, half a unit past each
// end, so that neighbouring walls meet at the corner.
constexpr float kWallThickness = 1;

// `at` is built from the rectangle's centre, as the side's own position is, and is not an offset
// from `parent`; the scale is local.
GameObject& piece(World& world, GameObject& parent, const std::string& name, const glm::vec3& at,
                  const glm::vec3& scale) {
    GameObject& o = world.create(name, &parent);
    o.transform().setPosition(at);
    o.transform().setLocalScale(scale);
    return o;
}

} // namespace

std::string WorldBounds::problem() const {
    // The finite test is needed besides the comparison: NaN <= 0 is false, so NaN would pass as a
    // valid size.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || size.x <= 0 || size.y <= 0)
        return "size must be two numbers above zero";
    if (!std::isfinite(wallHeight) || wallHeight <= 0) return "wallHeight must be a number above zero";
    // buildSide() divides by the spacing, and zero would give an infinite post count that no int
    // can hold.
    if (!std::isfinite(postSpacing) || postSpacing <= 0) return "postSpacing must be a number above zero";
    return {};
}

void WorldBounds::start() {
    // Checked before the first piece is created, so bad fields leave no half-built fence.
    if (std::string why = problem(); !why.empty())
        throw ContentError("the bounds of " + gameObject().path() + " cannot be built: " + why, "size");
    glm::vec3 c = transform().position();
    // size.y runs along Z. A size of 100 by 60 at the origin gives 100 long sides at z = -30 and
    // 30, and 60 long ones at x = -50 and 50.
    float hx = size.x / 2, hz = size.y / 2;
    buildSide(c + glm::vec3(0, 0, -hz), size.x, true);
    buildSide(c + glm::vec3(0, 0, hz), size.x, true);
    buildSide(c + glm::vec3(-hx, 0, 0), size.y, false);
    buildSide(c + glm::vec3(hx, 0, 0), size.y, false);
}

void WorldBounds::buildSide(const glm::vec3& centre, float length, bool alongX) {
    World& world = gameObject().world();
    GameObject& side = world.create("Edge", &gameObject());
    side.transform().setPosition(centre);
    // Lets one set of measurements serve both directions: with alongX false, span(60, 0.1, 0.12)
    // becomes (0.1, 0.12, 60).
    auto span = [&](float along, float across, float up) {
        return alongX ? glm::vec3(along, up, across) : glm::vec3(across, up, along);
    };
    // The solid wall stands just outside the fence, so that a cart stops against the rails.
    GameObject& wall = piece(world, side, "Wall", centre + span(0, 0, wallHeight / 2),
                             span(length + kWallThickness, kWallThickness, wallHeight));
    wall.addComponent<BoxCollider>();
    for (float y : {0.4f, 0.85f}) {
        GameObject& rail = piece(world, side, "Rail", centre + span(0, 0, y), span(length, 0.1f, 0.12f));
        auto& mesh = rail.addComponent<MeshRenderer>();
        mesh.material = railMaterial;
        mesh.castShadows = false;
    }
    // Counts the gaps, not the posts, and rounds up so that no gap exceeds postSpacing: 100 / 6
    // gives 17 gaps of about 5.88 and 18 posts.
    int posts = std::max(1, int(std::ceil(length / postSpacing)));
    for (int i = 0; i <= posts; ++i) {
        float along = -length / 2 + length * float(i) / float(posts);
        GameObject& post = piece(world, side, "Post", centre + span(along, 0, 0.6f), {0.2f, 1.2f, 0.2f});
        auto& mesh = post.addComponent<MeshRenderer>();
        mesh.material = postMaterial;
        mesh.castShadows = false;
    }
    world.activate(side);
}

glm::vec3 WorldBounds::keepInside(const glm::vec3& p, float margin) const {
    glm::vec3 c = transform().position();
    // A margin wider than half the size would turn the limits round, which std::clamp does not
    // allow; zero pins the point to the centre instead. With x centred on 0, size 100 and margin
    // 2, an x of 60 becomes 48.
    float hx = std::max(0.0f, size.x / 2 - margin), hz = std::max(0.0f, size.y / 2 - margin);
    return {std::clamp(p.x, c.x - hx, c.x + hx), p.y, std::clamp(p.z, c.z - hz, c.z + hz)};
}

const WorldBounds* WorldBounds::of(const World& world) {
    return world.findObjectOfType<WorldBounds>();
}

void WorldBounds::reflect(TypeBuilder<WorldBounds>& t) {
    t.field("size", &WorldBounds::size)
        .field("wallHeight", &WorldBounds::wallHeight)
        .field("postSpacing", &WorldBounds::postSpacing)
        .field("postMaterial", &WorldBounds::postMaterial)
        .field("railMaterial", &WorldBounds::railMaterial);
}

} // namespace bw
