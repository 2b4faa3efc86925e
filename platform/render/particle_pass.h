#pragma once
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace bw {

class World;
struct RenderStats;

/// Draws every active ParticleSystem's particles as soft round quads facing the camera, blended over
/// the scene without writing depth; one instanced draw call per emitter.
class ParticlePass {
public:
    ParticlePass() = default;
    ~ParticlePass();
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;

    bool init(std::string& error);
    /// Draws into the bound framebuffer with the scene's depth; `right` and `up` are the camera's axes.
    void draw(World& world, const glm::mat4& viewProj, const glm::vec3& right, const glm::vec3& up,
              const glm::vec3& cameraPos, const glm::vec3& fogColor, const glm::vec2& fog,
              RenderStats& stats);

private:
    struct Instance {
        glm::vec4 positionSize; ///< xyz and the quad's width
        glm::vec4 color;
    };
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int viewProj_ = -1, right_ = -1, up_ = -1, cameraPos_ = -1, fogColor_ = -1, fog_ = -1;
    std::vector<Instance> upload_;
};

} // namespace bw
