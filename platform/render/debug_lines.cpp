/*
 * Turns a list of coloured world-space segments into one vertex buffer and draws it with a single
 * call. init builds the program and the vertex layout and must succeed before draw, which refills
 * the buffer each time it has lines.
 */
#include "render/debug_lines.h"

#include "render/gl.h"

#include <glm/gtc/type_ptr.hpp>

namespace bw {
namespace {

// The depth shift is multiplied by w, so after the perspective divide it is 0.0005 at every
// distance.
const char* const kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aColor;
uniform mat4 uViewProj;
out vec3 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
    // A little towards the eye, so that a line on a face is not lost in it.
    gl_Position.z -= 0.0005 * gl_Position.w;
}
)";

const char* const kLineFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 outColor;
void main() {
    outColor = vec4(vColor, 1.0);
}
)";

} // namespace

// GL ignores the name 0, so a pass whose init failed can still be destroyed.
DebugLinePass::~DebugLinePass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

bool DebugLinePass::init(std::string& error) {
    program_ = gl::buildProgram(kLineVertex, kLineFragment, error);
    if (!program_) return false;
    viewProj_ = glGetUniformLocation(program_, "uViewProj");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Each vertex: position, then colour.
    glEnableVertexAttribArray(0);
    // The vertex array records vbo_ as this attribute's source. A vertex is 24 bytes, with colour
    // from byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

void DebugLinePass::draw(const std::vector<DebugLine>& lines, const glm::mat4& viewProj) {
    if (lines.empty()) return;
    std::vector<float> data;
    // Two vertices of six floats make 12 per line: 10 lines give 120 floats and 20 vertices.
    data.reserve(lines.size() * 12);
    for (const DebugLine& l : lines)
        for (const glm::vec3* v : {&l.from, &l.color, &l.to, &l.color})
            data.insert(data.end(), {v->x, v->y, v->z});
    glUseProgram(program_);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glBindVertexArray(vao_);
    // The vertex array does not hold this binding, which the upload below goes through.
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_LINES, 0, GLsizei(lines.size() * 2));
    glBindVertexArray(0);
    // The mask also governs depth clears: left off, the next clear would keep the old depth.
    glDepthMask(GL_TRUE);
}

} // namespace bw
