#pragma once
#include "geometry/components.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace bw {

/// One vertex of a primitive: position, outward unit normal and texture coordinates (0 to 1 across
/// each face; round surfaces go once round in u and from bottom to top in v).
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv{0.0f};
};

/// An indexed triangle list of a primitive. Each triangle (a, b, c) faces where (b - a) x (c - a)
/// points, the same way as its vertices' normals; on a left-handed screen that is clockwise.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

/// Builds a primitive. Every one fits the unit cube centred on the origin: the box is 1 x 1 x 1,
/// the sphere has diameter 1, cylinder and cone are 1 high with a base of diameter 1 (the cone's
/// tip at +Y), the capsule is 1 high and 0.5 across, the plane is 1 x 1 in XZ facing +Y, the dome
/// is a mound 1 across at its foot (y = -0.5) and 1 high.
/// Flat faces get flat normals; round surfaces get smooth ones. The coarse detail has fewer sides
/// and rings, for what only needs the outline (shadows laid on the ground).
enum class MeshDetail { Full, Coarse };
MeshData makeMesh(Mesh kind, MeshDetail detail = MeshDetail::Full);

/// The smallest box around a primitive in its own space.
struct Aabb {
    glm::vec3 min{0.0f}, max{0.0f};
};
Aabb meshBounds(Mesh kind);
/// The box around `local` once transformed by `m`.
Aabb transformAabb(const Aabb& local, const glm::mat4& m);
/// Distance along the ray (origin, unit dir) to where it enters the box, if it does within maxDistance;
/// a ray starting inside the box hits it at 0.
bool rayHitsAabb(const glm::vec3& origin, const glm::vec3& dir, const Aabb& box, float maxDistance,
                 float& distance);

} // namespace bw
