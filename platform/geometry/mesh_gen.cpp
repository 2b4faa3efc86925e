#include "geometry/mesh_gen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace bw {
namespace {

constexpr int kSlices = 24;
constexpr int kCoarseSlices = 12; // a multiple of four: the outline still reaches the unit box

/// One ring of a surface of revolution about Y: radius and height, and the normal's radial and
/// vertical parts.
struct Ring {
    float radius, y, normalRadial, normalY;
};

void addLathe(MeshData& m, const std::vector<Ring>& rings, int slices) {
    auto base = uint16_t(m.vertices.size());
    float bottom = rings.front().y, top = rings.back().y;
    for (const Ring& r : rings) {
        glm::vec2 n = glm::normalize(glm::vec2(r.normalRadial, r.normalY));
        float v = (r.y - bottom) / std::max(top - bottom, 1e-6f);
        for (int j = 0; j <= slices; ++j) {
            float u = float(j) / float(slices);
            float a = glm::two_pi<float>() * u;
            float c = std::cos(a), s = std::sin(a);
            m.vertices.push_back({{r.radius * c, r.y, r.radius * s}, {n.x * c, n.y, n.x * s}, {u, v}});
        }
    }
    const int row = slices + 1;
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        for (int j = 0; j < slices; ++j) {
            auto v00 = uint16_t(base + i * row + j), v01 = uint16_t(v00 + 1);
            auto v10 = uint16_t(v00 + row), v11 = uint16_t(v10 + 1);
            m.indices.insert(m.indices.end(), {v00, v10, v01, v01, v10, v11});
        }
    }
}

/// A flat disc at height y facing up (+Y) or down.
void addCap(MeshData& m, float radius, float y, bool up, int slices) {
    auto centre = uint16_t(m.vertices.size());
    glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
    m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
    for (int j = 0; j <= slices; ++j) {
        float a = glm::two_pi<float>() * float(j) / float(slices);
        float c = std::cos(a), s = std::sin(a);
        m.vertices.push_back({{radius * c, y, radius * s}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s}});
    }
    for (int j = 0; j < slices; ++j) {
        auto k0 = uint16_t(centre + 1 + j), k1 = uint16_t(k0 + 1);
        if (up)
            m.indices.insert(m.indices.end(), {centre, k1, k0});
        else
            m.indices.insert(m.indices.end(), {centre, k0, k1});
    }
}

/// A unit square face: `u` x `v` must equal `n`.
void addQuad(MeshData& m, glm::vec3 centre, glm::vec3 n, glm::vec3 u, glm::vec3 v) {
    auto b = uint16_t(m.vertices.size());
    for (glm::vec2 k : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        m.vertices.push_back({centre + (u * k.x + v * k.y) * 0.5f, n, k * 0.5f + 0.5f});
    m.indices.insert(m.indices.end(),
                     {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
}

/// Rings of a sphere of `radius`, its upper half lifted by `halfGap` and its lower half lowered by it.
std::vector<Ring> roundRings(float radius, float halfGap, int stacks) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        float phi = glm::pi<float>() * (float(i) / stacks - 0.5f); // -90 to 90 degrees
        float c = std::cos(phi), s = std::sin(phi);
        if (i == stacks / 2 && halfGap > 0) {
            // The equator twice: the straight part joins the two halves.
            rings.push_back({radius * c, -halfGap, c, s});
            rings.push_back({radius * c, halfGap, c, s});
            continue;
        }
        float lift = phi < 0 ? -halfGap : halfGap;
        rings.push_back({radius * c, radius * s + lift, c, s});
    }
    return rings;
}

} // namespace

MeshData makeMesh(Mesh kind, MeshDetail detail) {
    MeshData m;
    const bool coarse = detail == MeshDetail::Coarse;
    const int slices = coarse ? kCoarseSlices : kSlices, stacks = coarse ? 6 : 16;
    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    switch (kind) {
    case Mesh::Box:
        addQuad(m, X * 0.5f, X, Y, Z);
        addQuad(m, -X * 0.5f, -X, Z, Y);
        addQuad(m, Y * 0.5f, Y, Z, X);
        addQuad(m, -Y * 0.5f, -Y, X, Z);
        addQuad(m, Z * 0.5f, Z, X, Y);
        addQuad(m, -Z * 0.5f, -Z, Y, X);
        break;
    case Mesh::Plane:
        addQuad(m, glm::vec3(0), Y, Z, X);
        break;
    case Mesh::Sphere:
        addLathe(m, roundRings(0.5f, 0, stacks), slices);
        break;
    case Mesh::Capsule:
        addLathe(m, roundRings(0.25f, 0.25f, stacks), slices);
        break;
    case Mesh::Cylinder:
        addLathe(m, {{0.5f, -0.5f, 1, 0}, {0.5f, 0.5f, 1, 0}}, slices);
        addCap(m, 0.5f, 0.5f, true, slices);
        addCap(m, 0.5f, -0.5f, false, slices);
        break;
    case Mesh::Dome: {
        // Height 0.5 cos(2 pi r) from the rim (r = 0.5) to the top: flat where it meets the ground and
        // at its top. Open below: it stands on the ground, which hides its inside.
        std::vector<Ring> rings;
        const int steps = coarse ? 5 : 10;
        for (int i = 0; i <= steps; ++i) {
            float r = 0.5f * (1.0f - float(i) / float(steps));
            float a = glm::two_pi<float>() * r;
            rings.push_back({r, 0.5f * std::cos(a), glm::pi<float>() * std::sin(a), 1.0f});
        }
        addLathe(m, rings, slices);
        break;
    }
    case Mesh::Cone:
        // The side's normal leans up by radius / height; the tip ring keeps it so shading stays smooth.
        addLathe(m, {{0.5f, -0.5f, 1, 0.5f}, {0.0f, 0.5f, 1, 0.5f}}, slices);
        addCap(m, 0.5f, -0.5f, false, slices);
        break;
    }
    return m;
}

Aabb meshBounds(Mesh kind) {
    if (kind == Mesh::Plane) return {{-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}};
    if (kind == Mesh::Capsule) return {{-0.25f, -0.5f, -0.25f}, {0.25f, 0.5f, 0.25f}};
    return {glm::vec3(-0.5f), glm::vec3(0.5f)};
}

Aabb transformAabb(const Aabb& local, const glm::mat4& m) {
    // Arvo's method: each output axis takes the smaller and larger of every input axis' contribution.
    glm::vec3 mn(m[3]), mx(m[3]);
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            float a = m[col][row] * local.min[col], b = m[col][row] * local.max[col];
            mn[row] += std::min(a, b);
            mx[row] += std::max(a, b);
        }
    }
    return {mn, mx};
}

bool rayHitsAabb(const glm::vec3& origin, const glm::vec3& dir, const Aabb& box, float maxDistance,
                 float& distance) {
    float t0 = 0, t1 = maxDistance;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(dir[i]) < 1e-8f) {
            if (origin[i] < box.min[i] || origin[i] > box.max[i]) return false;
            continue;
        }
        float inv = 1.0f / dir[i];
        float a = (box.min[i] - origin[i]) * inv, b = (box.max[i] - origin[i]) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    distance = t0;
    return true;
}

} // namespace bw
