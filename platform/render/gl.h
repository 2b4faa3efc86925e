#pragma once
// OpenGL ES 3.0 only (GLSL ES 3.00), so that a WebGL2 build stays possible.
#include <GLES3/gl3.h>

#include <string>

namespace bw::gl {

/// Compiles and links a program from GLSL ES 3.00 sources; 0 (with `error` set) on failure.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error);
/// Lets the driver free what compiling needed (its built-in function library: some 7 MB on Mesa)
/// once the programs built since the last call are linked. Building another takes it up again,
/// which costs a few milliseconds: call it after a batch of builds, not after each one. True when
/// there was something to release (a program was built since the last call).
bool releaseCompiler();
/// The first pending GL error as text, or empty.
std::string takeError();
/// Linear filtering, clamped at the edges, for the texture bound to GL_TEXTURE_2D.
void linearClamp();

} // namespace bw::gl
