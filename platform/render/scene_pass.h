#pragma once
#include "render/components.h"
#include "render/particle_pass.h"

#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bw {

class World;
class Content;
struct RenderStats;

/// Where the 3D scene is seen from this frame.
struct View {
    glm::mat4 view{1.0f}, projection{1.0f};
    glm::vec3 position{0.0f};
};

/// The camera the frame is drawn from: the active, enabled Camera with the highest depth (the first
/// of equals in creation order), or nullptr.
const Camera* activeCamera(const World& world);
/// The view of `camera` (or, without one, from 10 units behind the origin at eye height).
/// Left-handed: +Z is forward, +Y up, +X right.
View makeView(const Camera* camera, float aspect);

/// The 3D part of the frame: the sky, then every active MeshRenderer, instanced per mesh and material.
class ScenePass {
public:
    ScenePass() = default;
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    /// Builds programs and meshes in the current context.
    bool init(std::string& error);
    /// Draws into the bound framebuffer, `width` x `height` pixels.
    void draw(World& world, Content& content, int width, int height, RenderStats& stats);

private:
    struct MeshBuffers {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct Material {
        glm::vec4 color{1, 0, 1, 1};
        glm::vec4 color2{1, 0, 1, 1}; ///< the texture pattern's second colour
        int pattern = 0;              ///< 0 flat, 1 stripes, 2 checker
        glm::vec2 repeat{1.0f};       ///< texture repeats across each face
    };
    /// What one drawn renderer sends to the GPU: its model matrix and its texture offset.
    struct Instance {
        glm::mat4 model;
        glm::vec4 uvOffset; ///< xy used; a vec4 keeps the record aligned
    };
    struct Group {
        int mesh = 0;
        int material = 0;
        std::vector<Instance> instances;
    };
    /// Uniform locations, looked up once the programs are linked.
    struct SkyUniforms {
        int invViewProj, cameraPos, skyTop, skyHorizon, ground, fogColor;
    };
    struct MeshUniforms {
        int viewProj, sunDir, sunColor, ambient, skyTop, ground, cameraPos, fogColor, fog, color;
        int pattern, color2, texRepeat;
    };
    int materialIndex(Content& content, const MeshRenderer& renderer);
    /// Reads a material's "texture" ({"pattern": "stripes" or "checker", "color": the second colour,
    /// "repeat": [u, v]}) into `m`; returns what is wrong with it, or "".
    static std::string readTexture(const Json& texture, Material& m);

    unsigned skyProgram_ = 0, meshProgram_ = 0, instanceVbo_ = 0;
    SkyUniforms sky_{};
    MeshUniforms mesh_{};
    std::vector<MeshBuffers> meshes_;
    std::vector<Material> materials_;
    std::unordered_map<std::string, int> materialByName_;
    std::unordered_set<std::string> reported_;
    std::vector<Group> groups_;
    std::unordered_map<uint64_t, size_t> groupByKey_;
    std::vector<Instance> upload_;
    ParticlePass particles_;
};

} // namespace bw
