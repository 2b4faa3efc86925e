/*
 * Checks the generated primitive meshes and the box maths used with them. Each mesh is built in
 * both detail levels and measured from its own vertices and triangles, then compared with a table
 * of expected half sizes and with the bounds reported for that mesh. A second test carries a unit
 * box through a transform and casts rays at the result, with numbers that can be worked out by
 * hand.
 */
#include "geometry/mesh_gen.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace bw;

namespace {
struct MeshCase {
    Mesh mesh;
    const char* name;
    glm::vec3 extent; ///< half size the primitive reaches on each axis
};
const MeshCase kMeshes[] = {
    {Mesh::Box, "Box", {0.5f, 0.5f, 0.5f}},           {Mesh::Cylinder, "Cylinder", {0.5f, 0.5f, 0.5f}},
    {Mesh::Cone, "Cone", {0.5f, 0.5f, 0.5f}},         {Mesh::Sphere, "Sphere", {0.5f, 0.5f, 0.5f}},
    {Mesh::Capsule, "Capsule", {0.25f, 0.5f, 0.25f}}, {Mesh::Plane, "Plane", {0.5f, 0.0f, 0.5f}},
    {Mesh::Dome, "Dome", {0.5f, 0.5f, 0.5f}},
};
} // namespace

// Sizes, unit normals, and winding, in full and coarse detail: every triangle faces the way its
// vertices' normals point, which is what back-face culling, lighting and the ground shadows rely on.
TEST(MeshGen, PrimitivesHaveUnitSizeOutwardNormalsAndMatchingWinding) {
    for (MeshDetail detail : {MeshDetail::Full, MeshDetail::Coarse})
    for (const MeshCase& c : kMeshes) {
        SCOPED_TRACE(std::string(c.name) + (detail == MeshDetail::Coarse ? ", coarse" : ""));
        MeshData m = makeMesh(c.mesh, detail);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Starting from reversed extremes lets the first vertex set both corners.
        glm::vec3 mn(1e9f), mx(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            mn = glm::min(mn, v.position);
            mx = glm::max(mx, v.position);
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        }
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(mx[axis], c.extent[axis], 1e-4f) << "axis " << axis;
            EXPECT_NEAR(mn[axis], -c.extent[axis], 1e-4f) << "axis " << axis;
        }
        // The bounds are asked for without a detail level, so one box has to hold the full and the
        // coarse mesh alike.
        Aabb b = meshBounds(c.mesh);
        EXPECT_TRUE(glm::all(glm::lessThanEqual(b.min, mn + 1e-4f)) &&
                    glm::all(glm::greaterThanEqual(b.max, mx - 1e-4f)));
        int faced = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            ASSERT_LT(m.indices[i + 2], m.vertices.size());
            const MeshVertex &a = m.vertices[m.indices[i]], &b1 = m.vertices[m.indices[i + 1]],
                             &c1 = m.vertices[m.indices[i + 2]];
            // The cross product points to the side from which the corners run counter-clockwise,
            // and its length is twice the triangle's area, so collapsed triangles come out near
            // zero and have no facing to test.
            glm::vec3 n = glm::cross(b1.position - a.position, c1.position - a.position);
            if (glm::length(n) < 1e-7f) continue; // the pole of a sphere, the tip of a cone
            ++faced;
            // The sum needs no normalizing, because only the sign of the dot product counts.
            glm::vec3 avg = a.normal + b1.normal + c1.normal;
            EXPECT_GT(glm::dot(n, avg), 0.0f) << "triangle " << i / 3 << " is wound inwards";
        }
        // Without this, a mesh made up of nothing but collapsed triangles would pass.
        EXPECT_GT(faced, 0);
    }
}

TEST(MeshGen, WorldBoxesAndRayHits) {
    // A box scaled 2 x 4 x 6, turned 90 degrees about Y, moved to (10, 0, 0).
    glm::mat4 m = glm::translate(glm::mat4(1), {10, 0, 0}) *
                  glm::rotate(glm::mat4(1), glm::radians(90.0f), {0, 1, 0}) *
                  glm::scale(glm::mat4(1), {2, 4, 6});
    // The half sizes (1, 2, 3) become (3, 2, 1) after the quarter turn swaps x and z, so the box
    // spans 7 to 13 in x, -2 to 2 in y and -1 to 1 in z.
    Aabb box = transformAabb(meshBounds(Mesh::Box), m);
    EXPECT_NEAR(box.min.x, 7, 1e-4f);
    EXPECT_NEAR(box.max.x, 13, 1e-4f);
    EXPECT_NEAR(box.min.y, -2, 1e-4f);
    EXPECT_NEAR(box.max.z, 1, 1e-4f);

    float d = 0;
    EXPECT_TRUE(rayHitsAabb({0, 0, 0}, {1, 0, 0}, box, 100, d));
    EXPECT_NEAR(d, 7, 1e-4f);
    EXPECT_FALSE(rayHitsAabb({0, 0, 0}, {1, 0, 0}, box, 6.5f, d)) << "beyond the ray's length";
    EXPECT_FALSE(rayHitsAabb({0, 0, 0}, {-1, 0, 0}, box, 100, d)) << "behind the ray";
    EXPECT_FALSE(rayHitsAabb({0, 3, 0}, {1, 0, 0}, box, 100, d)) << "passes above";
    // The ray starts at the box's centre, so the distance is 0 and not the 1 unit to the far face.
    EXPECT_TRUE(rayHitsAabb({10, 0, 0}, {0, 0, 1}, box, 100, d));
    EXPECT_EQ(d, 0) << "a ray from inside hits at once";
}
