/*
 * Builds shader programs, reporting failures as text, and holds small helpers for texture state
 * and GL errors. Each build sets a shared flag, which releaseCompiler reads and clears to tell
 * whether there is anything to release.
 */
#include "render/gl.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bw::gl {
namespace {

bool compilerUsed = false; ///< a program was built since the compiler was last released

/// The info log of a shader or program (`get` is glGetShaderiv or glGetProgramiv, `read` its log call).
template <class Get, class Read> std::string infoLog(GLuint object, Get get, Read read) {
    GLint len = 0;
    get(object, GL_INFO_LOG_LENGTH, &len);
    // The reported length counts the closing zero. With no log it may be 0, so one zeroed char is
    // kept and the result is an empty string.
    std::vector<char> log(size_t(std::max(len, 1)));
    read(object, GLsizei(log.size()), nullptr, log.data());
    return log.data();
}

GLuint compile(GLenum kind, const char* source, std::string& error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return s;
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader: " + infoLog(s, glGetShaderiv, glGetShaderInfoLog);
    glDeleteShader(s);
    return 0;
}

} // namespace

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    // Set before compiling, so that a failed build counts as use of the compiler too.
    compilerUsed = true;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders still attached are only marked for deletion here; GL frees them when the program
    // goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    error = "link: " + infoLog(p, glGetProgramiv, glGetProgramInfoLog);
    glDeleteProgram(p);
    return 0;
}

bool releaseCompiler() {
    if (!compilerUsed) return false;
    compilerUsed = false;
    glReleaseShaderCompiler();
    return true;
}

void linearClamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

std::string takeError() {
    // Reading an error clears it. GL_INVALID_OPERATION, for instance, becomes "GL error 0x0502".
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "GL error 0x%04x", unsigned(e));
    return buf;
}

} // namespace bw::gl
