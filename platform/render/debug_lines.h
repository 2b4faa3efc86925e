#pragma once
#include "physics/physics.h"

#include <glm/glm.hpp>
#include <vector>

namespace bw {

/// Draws world-space lines over the 3D scene (the collider drawing). Needs a current GL context.
class DebugLinePass {
public:
    DebugLinePass() = default;
    ~DebugLinePass();
    DebugLinePass(const DebugLinePass&) = delete;
    DebugLinePass& operator=(const DebugLinePass&) = delete;

    bool init(std::string& error);
    /// Draws `lines` seen through `viewProj`, in front of what they are inside but hidden behind
    /// nearer surfaces, into the bound framebuffer.
    void draw(const std::vector<DebugLine>& lines, const glm::mat4& viewProj);

private:
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int viewProj_ = -1;
};

} // namespace bw
