/*
 * Draws particles as camera-facing quads, without any stored quad geometry: the vertex shader
 * makes the corners from the vertex number, and the buffer holds one position, size and colour per
 * particle. init must succeed first, as it builds the program and marks both attributes as
 * per-instance. draw then walks the world's particle systems, refilling the same buffer for each
 * one before its draw call.
 */
#include "render/particle_pass.h"

#include "particles/particle_system.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "scene/registry.h"
#include "scene/world.h"

#include <glm/gtc/type_ptr.hpp>

namespace bw {
namespace {

// A corner lies half the size from the centre along each axis: size 2 puts it 1 to the right and 1
// up. Fog runs from uFog.x to uFog.y: with 10 and 30, a distance of 20 gives 0.5. The max keeps
// equal limits from dividing by zero.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec4 aPositionSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec2 vCorner;
out vec4 vColor;
void main() {
    // Two triangles from the vertex number: corners (-1, -1) to (1, 1).
    const vec2 corners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1),
                                    vec2(-1, 1));
    vec2 c = corners[gl_VertexID];
    vec3 world = aPositionSize.xyz + (uRight * c.x + uUp * c.y) * (aPositionSize.w * 0.5);
    vCorner = c;
    // A particle is small: its fog is the same all over it.
    float fog = clamp((distance(world, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vColor = vec4(mix(aColor.rgb, uFogColor, fog), aColor.a);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";

const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 outColor;
void main() {
    // Round and soft: nothing outside the circle, so no pixel needs throwing away.
    outColor = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.6, length(vCorner)));
}
)";

} // namespace

ParticlePass::~ParticlePass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool ParticlePass::init(std::string& error) {
    program_ = gl::buildProgram(kVertex, kFragment, error);
    if (!program_) return false;
    viewProj_ = glGetUniformLocation(program_, "uViewProj");
    right_ = glGetUniformLocation(program_, "uRight");
    up_ = glGetUniformLocation(program_, "uUp");
    cameraPos_ = glGetUniformLocation(program_, "uCameraPos");
    fogColor_ = glGetUniformLocation(program_, "uFogColor");
    fog_ = glGetUniformLocation(program_, "uFog");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    for (GLuint loc = 0; loc < 2; ++loc) {
        glEnableVertexAttribArray(loc);
        // Divisor 1 moves the attribute on once per instance, so the six vertices of a quad read
        // the same particle.
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    // This also picks up an error left pending by earlier GL calls, and init then fails on it.
    error = gl::takeError();
    return error.empty();
}

void ParticlePass::draw(World& world, const glm::mat4& viewProj, const glm::vec3& right, const glm::vec3& up,
                        const glm::vec3& cameraPos, const glm::vec3& fogColor, const glm::vec2& fog,
                        RenderStats& stats) {
    bool begun = false;
    for (Component* c : world.componentsOfType(Registry::global().of<ParticleSystem>())) {
        auto* ps = static_cast<const ParticleSystem*>(c);
        if (!ps->isActiveAndEnabled() || ps->particleCount() == 0) continue;
        // State is set at the first system with something to draw, so a frame without particles
        // changes no GL state.
        if (!begun) {
            begun = true;
            glUseProgram(program_);
            glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniform3fv(right_, 1, glm::value_ptr(right));
            glUniform3fv(up_, 1, glm::value_ptr(up));
            glUniform3fv(cameraPos_, 1, glm::value_ptr(cameraPos));
            glUniform3fv(fogColor_, 1, glm::value_ptr(fogColor));
            glUniform2fv(fog_, 1, glm::value_ptr(fog));
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            // Without depth writes, overlapping quads do not cut each other off, yet nearer scene
            // surfaces still hide them.
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            // Alpha has its own factors so that an opaque target stays opaque: a particle of alpha
            // 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_CULL_FACE);
            glBindVertexArray(vao_);
            glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        }
        const auto& positions = ps->particles().positions();
        // The vector is a member, so its capacity is reused from one system and frame to the next.
        upload_.resize(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            Color col = ps->colorOf(i);
            upload_[i] = {glm::vec4(positions[i], ps->sizeOf(i)), glm::vec4(col.r, col.g, col.b, col.a)};
        }
        // Replaces the whole store. Draws already issued for earlier systems still use the data
        // they were given.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(),
                     GL_STREAM_DRAW);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(offsetof(Instance, color)));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(upload_.size()));
        ++stats.drawCalls;
        stats.particles += int(upload_.size());
    }
    // Nothing was set up, so there is nothing to put back.
    if (!begun) return;
    // Depth writes come back on for later passes and clears. Face culling is not turned on again
    // here.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace bw
