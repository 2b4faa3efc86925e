#include "render/scene_pass.h"

#include "app/log.h"
#include "content/content.h"
#include "geometry/mesh_gen.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "scene/world.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace bw {
namespace {

constexpr int kMeshKinds = 7;
constexpr int kShadowMapSize = 2048;
constexpr float kShadowDistance = 50;     ///< metres from the camera that get shadows
constexpr float kShadowCasterReach = 60;  ///< how far towards the sun casters are looked for
constexpr float kShadowSoftness = 0.75f;  ///< texels between the filtered taps
constexpr float kLargeRadius = 60;        ///< pieces this big are ground, drawn after the rest
constexpr float kFarGroundHeight = -0.03f; ///< just under the level's ground, which hides it there
constexpr int kFarGroundMaterial = 1;
constexpr float kGroundShadowHeight = 0.04f; ///< above the ground and the patches laid on it
constexpr int kSoftLayerSize = 1024;         ///< texels a side of the soft shadows' layer (1 MB)
constexpr float kSoftReach = 60;    ///< metres from the camera that get soft shadows (the fog's start)
constexpr float kSoftLayerStep = 4; ///< metres the layer's half-size grows or shrinks by
const glm::vec4 kShade(0.05f, 0.08f, 0.2f, 0.33f); ///< a cool, see-through shade
/// Round meshes whose largest half-size covers fewer pixels than this are drawn coarse: their 12
/// sides then stray from the full mesh's outline by under half a pixel, and a crowd of small
/// characters costs a software rasteriser's vertex stage a fifth as much.
constexpr float kCoarseBelowPixels = 12;
const glm::vec4 kMissing(1, 0, 1, 1); // magenta: impossible to miss, never used on purpose

glm::vec3 rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

/// The six planes of a view-projection matrix (Gribb and Hartmann), each (normal, distance).
std::array<glm::vec4, 6> frustumPlanes(const glm::mat4& m) {
    glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    std::array<glm::vec4, 6> p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& q : p)
        q /= glm::length(glm::vec3(q));
    return p;
}

/// Meshes whose coarse detail has fewer vertices than the full one.
bool hasCoarseDetail(int mesh) {
    return mesh != int(Mesh::Box) && mesh != int(Mesh::Plane);
}

bool sphereOutside(const std::array<glm::vec4, 6>& planes, const glm::vec3& c, float r) {
    for (const auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return true;
    return false;
}

} // namespace

const Camera* activeCamera(const World& world) {
    const Camera* best = nullptr;
    for (Component* c : world.componentsOfType(Registry::global().of<Camera>())) {
        if (!c->isActiveAndEnabled()) continue;
        auto* cam = static_cast<const Camera*>(c);
        if (!best || cam->depth > best->depth) best = cam;
    }
    return best;
}

View makeView(const Camera* camera, float aspect) {
    View v;
    glm::vec3 forward(0, 0, 1), up(0, 1, 0);
    float fov = 60, nearPlane = 0.3f, farPlane = 1000;
    v.position = {0, 1.6f, -10};
    if (camera) {
        const Transform& t = camera->transform();
        v.position = t.position();
        forward = t.forward();
        up = t.up();
        fov = camera->fieldOfView;
        nearPlane = camera->nearPlane;
        farPlane = camera->farPlane;
    }
    fov = glm::clamp(fov, 1.0f, 179.0f);
    nearPlane = std::max(nearPlane, 0.001f);
    farPlane = std::max(farPlane, nearPlane * 2);
    v.view = glm::lookAtLH(v.position, v.position + forward, up);
    v.projection = glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 0.01f), nearPlane, farPlane);
    return v;
}

ScenePass::~ScenePass() {
    for (auto& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteBuffers(1, &instanceVbo_);
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteProgram(skyProgram_);
    glDeleteProgram(casterProgram_);
    glDeleteProgram(groundShadowProgram_);
    glDeleteProgram(softProgram_);
    for (auto& p : meshPrograms_)
        glDeleteProgram(p.id);
    glDeleteFramebuffers(1, &shadow_.fbo);
    glDeleteTextures(1, &shadow_.texture);
    glDeleteFramebuffers(2, layer_.fbo);
    glDeleteTextures(2, layer_.texture);
}

ScenePass::MeshProgram* ScenePass::meshProgram(int pattern) {
    MeshProgram& p = meshPrograms_[pattern];
    return p.id ? &p : nullptr;
}

const char* shadowsName(Shadows s) {
    return s == Shadows::Map ? "map" : s == Shadows::Soft ? "soft" : s == Shadows::Ground ? "ground" : "off";
}

bool parseShadows(const std::string& name, Shadows& out) {
    for (Shadows s : {Shadows::Off, Shadows::Ground, Shadows::Soft, Shadows::Map})
        if (name == shadowsName(s)) {
            out = s;
            return true;
        }
    return false;
}

bool ScenePass::init(std::string& error) {
    skyProgram_ = gl::buildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) return false;
    glGenVertexArrays(1, &skyVao_);
    auto skyLoc = [&](const char* n) { return glGetUniformLocation(skyProgram_, n); };
    skyInvViewProj_ = skyLoc("uInvViewProj");
    skyCameraPos_ = skyLoc("uCameraPos");
    skyTop_ = skyLoc("uSkyTop");
    skyHorizon_ = skyLoc("uSkyHorizon");
    skyFog_ = skyLoc("uFogColor");
    groundShadowProgram_ = gl::buildProgram(shaders::kGroundShadowVertex, shaders::kGroundShadowFragment, error);
    if (!groundShadowProgram_) return false;
    auto gsLoc = [&](const char* n) { return glGetUniformLocation(groundShadowProgram_, n); };
    gsViewProj_ = gsLoc("uViewProj");
    gsSunDir_ = gsLoc("uSunDir");
    gsHeight_ = gsLoc("uHeight");
    gsCameraPos_ = gsLoc("uCameraPos");
    gsFog_ = gsLoc("uFog");
    gsShadow_ = gsLoc("uShadow");
    glUseProgram(0);
    glGenBuffers(1, &instanceVbo_);
    // Each kind in full, then coarse for the shadows laid on the ground.
    for (int k = 0; k < 2 * kMeshKinds; ++k) {
        MeshData data = makeMesh(Mesh(k % kMeshKinds), k < kMeshKinds ? MeshDetail::Full : MeshDetail::Coarse);
        MeshBuffers b;
        b.indexCount = int(data.indices.size());
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        for (int col = 0; col < 5; ++col) { // four matrix columns, then the texture offset
            GLuint loc = col < 4 ? GLuint(2 + col) : 7;
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        glBindVertexArray(0);
        meshes_.push_back(b);
    }
    // Index 0 is what broken renderers draw with, index 1 the far ground (its colour is the scene's).
    materials_ = {Material{kMissing, kMissing}, Material{}};
    error = gl::takeError();
    return error.empty() && particles_.init(error) && useShadows(Shadows::Off, error);
}

bool ScenePass::useShadows(Shadows shadows, std::string& error) {
    shadows_ = shadows;
    if (shadows == Shadows::Map && !shadow_.size) {
        std::string why;
        if (!initShadows(why)) {
            Log::write("Sun shadows are drawn on the ground only: " + why);
            shadows_ = Shadows::Ground;
        }
    }
    if (shadows == Shadows::Soft && !layer_.size) {
        std::string why;
        if (!initSoftLayer(why)) {
            Log::write("Sun shadows are drawn hard-edged on the ground: " + why);
            shadows_ = Shadows::Ground;
        }
    }
    // One program per texture pattern: a software rasteriser would run every pattern's code for
    // every pixel if they shared one. Only a shadow map changes them: start-up (no shadows, then
    // the chosen ones) builds them once.
    const int mapped = shadows_ == Shadows::Map ? 1 : 0;
    if (mapped == programsMapped_) return true;
    programsMapped_ = mapped;
    for (int pattern = 0; pattern < 3; ++pattern) {
        std::string header = "#version 300 es\n#define PATTERN " + std::to_string(pattern) + "\n#define SHADOWS " +
                             std::to_string(mapped) + "\n";
        std::string vs = header + shaders::kMeshVertex, fs = header + shaders::kMeshFragment;
        MeshProgram& p = meshPrograms_[pattern];
        glDeleteProgram(p.id);
        p.id = gl::buildProgram(vs.c_str(), fs.c_str(), error);
        if (!p.id) {
            programsMapped_ = -1;
            return false;
        }
        auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.viewProj = loc("uViewProj");
        p.sunDir = loc("uSunDir");
        p.sunColor = loc("uSunColor");
        p.ambient = loc("uAmbient");
        p.skyTop = loc("uSkyTop");
        p.ground = loc("uGround");
        p.cameraPos = loc("uCameraPos");
        p.fogColor = loc("uFogColor");
        p.fog = loc("uFog");
        p.color = loc("uColor");
        p.color2 = loc("uColor2");
        p.texRepeat = loc("uTexRepeat");
        p.shadowMatrix = loc("uShadowMatrix");
        p.shadowOffset = loc("uShadowOffset");
        p.shadowMap = loc("uShadowMap");
        p.shadowTexel = loc("uShadowTexel");
        glUseProgram(p.id);
        glUniform1i(p.shadowMap, 1); // the shadow map stays on texture unit 1
    }
    glUseProgram(0);
    return true;
}

bool ScenePass::initShadows(std::string& why) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize < kShadowMapSize) {
        why = "the GPU's largest texture (" + std::to_string(maxSize) + ") is smaller than the shadow map's " +
              std::to_string(kShadowMapSize);
        return false;
    }
    // The program that draws the casters into the map is only needed with one.
    if (!casterProgram_) {
        casterProgram_ = gl::buildProgram(shaders::kCasterVertex, shaders::kCasterFragment, why);
        if (!casterProgram_) return false;
        casterViewProj_ = glGetUniformLocation(casterProgram_, "uViewProj");
    }
    gl::takeError();
    glGenTextures(1, &shadow_.texture);
    glBindTexture(GL_TEXTURE_2D, shadow_.texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize);
    gl::linearClamp();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &shadow_.fbo);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_.texture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    std::string error = gl::takeError();
    if (!complete || !error.empty()) {
        why = "the GPU cannot draw into a depth texture" + (error.empty() ? "" : " (" + error + ")");
        glDeleteFramebuffers(1, &shadow_.fbo);
        glDeleteTextures(1, &shadow_.texture);
        shadow_ = {};
        return false;
    }
    shadow_.size = kShadowMapSize;
    return true;
}

bool ScenePass::initSoftLayer(std::string& why) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize < kSoftLayerSize) {
        why = "the GPU's largest texture (" + std::to_string(maxSize) +
              ") is smaller than the shadow layer's " + std::to_string(kSoftLayerSize);
        return false;
    }
    if (!softProgram_) {
        softProgram_ = gl::buildProgram(shaders::kSoftShadowVertex, shaders::kSoftShadowFragment, why);
        if (!softProgram_) return false;
        auto loc = [&](const char* n) { return glGetUniformLocation(softProgram_, n); };
        ssViewProj_ = loc("uViewProj");
        ssSunDir_ = loc("uSunDir");
        ssHeight_ = loc("uHeight");
        ssReach_ = loc("uReach");
        ssCameraPos_ = loc("uCameraPos");
        ssFog_ = loc("uFog");
        ssLayerMap_ = loc("uLayerMap");
        ssTap_ = loc("uTap");
        ssShadow_ = loc("uShadow");
    }
    gl::takeError();
    glGenTextures(2, layer_.texture);
    glGenFramebuffers(2, layer_.fbo);
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    bool complete = true;
    for (int i = 0; i < 2; ++i) {
        glBindTexture(GL_TEXTURE_2D, layer_.texture[i]);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_R8, kSoftLayerSize, kSoftLayerSize);
        gl::linearClamp();
        glBindFramebuffer(GL_FRAMEBUFFER, layer_.fbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer_.texture[i], 0);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) break;
        glClearColor(0, 0, 0, 0); // the first frame reads one that nothing was drawn into
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    std::string error = gl::takeError();
    if (!complete || !error.empty()) {
        why = "the GPU cannot draw into a one-channel texture" + (error.empty() ? "" : " (" + error + ")");
        glDeleteFramebuffers(2, layer_.fbo);
        glDeleteTextures(2, layer_.texture);
        layer_ = {};
        return false;
    }
    layer_.size = kSoftLayerSize;
    return true;
}

std::string ScenePass::readTexture(const Json& tex, Material& m) {
    if (!tex.is_object()) return "has a texture that is not an object";
    std::string pattern = tex.value("pattern", std::string());
    if (pattern == "stripes")
        m.pattern = 1;
    else if (pattern == "checker")
        m.pattern = 2;
    else
        return "has a texture with an unknown pattern \"" + pattern + "\"";
    Color second;
    if (!tex.contains("color") || !colorFromJson(tex["color"], second))
        return "has a texture without a usable second colour";
    m.color2 = {second.r, second.g, second.b, second.a};
    if (const auto rep = tex.find("repeat"); rep != tex.end()) {
        if (!rep->is_array() || rep->size() != 2 || !(*rep)[0].is_number() || !(*rep)[1].is_number())
            return "has a texture whose repeat is not two numbers";
        m.repeat = {(*rep)[0].get<float>(), (*rep)[1].get<float>()};
    }
    return {};
}

int ScenePass::materialIndex(Content& content, const MeshRenderer& r) {
    const std::string& name = r.material.name;
    if (auto it = materialByName_.find(name); it != materialByName_.end()) return it->second;
    Material m;
    const Json* asset = name.empty() ? nullptr : content.asset(AssetKind::Material, name);
    Color color;
    std::string problem;
    if (name.empty())
        problem = "has no material";
    else if (!asset)
        problem = "names the material \"" + name + "\", which does not exist";
    else if (!asset->is_object() || !asset->contains("color") || !colorFromJson((*asset)["color"], color))
        problem = "names the material \"" + name + "\", which has no usable colour";
    if (problem.empty()) {
        m.color = {color.r, color.g, color.b, color.a};
        m.color2 = m.color;
        if (const auto tex = asset->find("texture"); tex != asset->end()) problem = readTexture(*tex, m);
    }
    if (!problem.empty()) {
        m = Material{};
        m.color = kMissing;
        Log::write("MeshRenderer on " + r.gameObject().path() + " " + problem + "; drawn magenta");
    }
    int index = int(materials_.size());
    materials_.push_back(m);
    materialByName_[name] = index;
    return index;
}

void ScenePass::gather(World& world, Content& content, const View& v, const glm::mat4& viewProj,
                       float pixelsPerUnit, RenderStats& stats) {
    auto planes = frustumPlanes(viewProj);
    items_.clear();
    for (Component* c : world.componentsOfType(Registry::global().of<MeshRenderer>())) {
        auto* r = static_cast<const MeshRenderer*>(c);
        if (!r->isActiveAndEnabled()) continue;
        int mesh = int(r->mesh);
        int material = materialIndex(content, *r);
        if (mesh < 0 || mesh >= kMeshKinds) {
            if (reported_.insert("mesh:" + r->gameObject().path()).second)
                Log::write("MeshRenderer on " + r->gameObject().path() +
                           " has an unknown mesh; drawn as a magenta box");
            mesh = int(Mesh::Box);
            material = 0;
        }
        glm::mat4 m = r->transform().localToWorld();
        float scale = std::max(
            {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
        glm::vec3 centre(m[3]);
        float radius = scale * 0.87f;
        bool inView = !sphereOutside(planes, centre, radius);
        bool casts = r->castShadows && shadows_ != Shadows::Off && materials_[size_t(material)].color.w >= 1.0f;
        if (!inView) ++stats.meshCulled;
        if (!inView && !casts) continue;
        // On screen a renderer's size goes with its depth in the view (along the camera's axis).
        const float depth = (v.view * glm::vec4(centre, 1)).z;
        const bool coarse = hasCoarseDetail(mesh) && depth > radius &&
                            scale * 0.5f * pixelsPerUnit < kCoarseBelowPixels * depth;
        items_.push_back({{m, glm::vec4(r->textureOffset(), 0, 0)}, centre, radius,
                          glm::distance(centre, v.position), mesh, material, casts, inView, coarse});
    }
}

void ScenePass::bindInstances(const MeshBuffers& mb, size_t first) {
    glBindVertexArray(mb.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (int col = 0; col < 5; ++col)
        glVertexAttribPointer(col < 4 ? GLuint(2 + col) : 7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(first * sizeof(Instance) + size_t(col) * sizeof(glm::vec4)));
}

void ScenePass::fitShadows(const View& v, float aspect, float fov, float farPlane, const glm::vec3& sunDir) {
    // The sphere around the part of the view that gets shadows: its size does not change as the
    // camera turns, so neither does a texel's, and edges stay put.
    const float reach = std::min(farPlane, kShadowDistance);
    const float tanY = std::tan(glm::radians(fov) * 0.5f), tanX = tanY * aspect;
    const float k2 = tanX * tanX + tanY * tanY;
    const float along = std::min(reach, reach * 0.5f * (1 + k2));
    const float radius = std::sqrt((reach - along) * (reach - along) + reach * reach * k2);
    glm::mat4 inv = glm::inverse(v.view);
    glm::vec3 centre = v.position + glm::vec3(inv[2]) * along;
    glm::vec3 up = std::abs(sunDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    glm::mat4 look = glm::lookAtLH(glm::vec3(0), -sunDir, up);
    // Whole texels only: the map slides under the world in steps of one texel.
    const float texel = 2 * radius / float(shadow_.size);
    glm::vec3 c = glm::vec3(look * glm::vec4(centre, 1));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const float depth = radius + kShadowCasterReach;
    glm::mat4 proj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - depth,
                                     c.z + radius);
    shadow_.viewProj = proj * look;
    glm::mat4 toTexture = glm::translate(glm::mat4(1), glm::vec3(0.5f)) * glm::scale(glm::mat4(1), glm::vec3(0.5f));
    shadow_.toTexture = toTexture * shadow_.viewProj;
    shadow_.texelWorld = texel;

    for (auto& list : casters_)
        list.clear();
    glm::vec3 box(c.x, c.y, c.z - depth * 0.5f + radius * 0.5f);
    for (const Item& it : items_) {
        if (!it.casts) continue;
        glm::vec3 p = glm::vec3(look * glm::vec4(it.centre, 1)) - box;
        if (std::abs(p.x) > radius + it.radius || std::abs(p.y) > radius + it.radius ||
            std::abs(p.z) > (depth + radius) * 0.5f + it.radius)
            continue;
        casters_[it.mesh].push_back(&it);
    }
    for (auto& list : casters_)
        for (const Item* it : list)
            upload_.push_back(it->instance);
}

void ScenePass::drawCasters(size_t first, RenderStats& stats) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
    glViewport(0, 0, shadow_.size, shadow_.size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE); // thin walls and planes cast from both sides
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(casterProgram_);
    glUniformMatrix4fv(casterViewProj_, 1, GL_FALSE, glm::value_ptr(shadow_.viewProj));
    for (int mesh = 0; mesh < kMeshKinds; ++mesh) {
        if (casters_[mesh].empty()) continue;
        const MeshBuffers& mb = meshes_[size_t(mesh)];
        bindInstances(mb, first);
        glDrawElementsInstanced(GL_TRIANGLES, mb.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                GLsizei(casters_[mesh].size()));
        first += casters_[mesh].size();
        ++stats.drawCalls;
        stats.shadowCasters += int(casters_[mesh].size());
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
}

void ScenePass::collectGroundCasters(const glm::mat4& viewProj, const glm::vec3& sunDir) {
    // A caster's shadow lies where its centre meets the ground along the sun's rays.
    auto planes = frustumPlanes(viewProj);
    for (auto& list : casters_)
        list.clear();
    const float down = 1.0f / std::max(sunDir.y, 0.1f);
    for (const Item& it : items_) {
        if (!it.casts) continue;
        glm::vec3 onGround = it.centre - sunDir * (it.centre.y * down);
        if (!it.inView && sphereOutside(planes, onGround, it.radius * (1 + down))) continue;
        casters_[it.mesh].push_back(&it);
    }
    groundCasterFirst_ = upload_.size();
    for (auto& list : casters_)
        for (const Item* it : list)
            upload_.push_back(it->instance);
}

void ScenePass::drawFlattenedCasters(bool cull, RenderStats& stats) {
    size_t first = groundCasterFirst_;
    for (int mesh = 0; mesh < kMeshKinds; ++mesh) {
        if (casters_[mesh].empty()) continue;
        const MeshBuffers& mb = meshes_[size_t(kMeshKinds + mesh)]; // a flat shade needs only the outline
        // Flattened along the sun's rays, the faces towards the sun cover a closed shape's shadow
        // once and come out front-facing; those turned away cover it a second time and are culled.
        // A plane is one-sided: it casts from whichever side the sun is on.
        if (cull && mesh != int(Mesh::Plane))
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        bindInstances(mb, first);
        glDrawElementsInstanced(GL_TRIANGLES, mb.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                GLsizei(casters_[mesh].size()));
        first += casters_[mesh].size();
        ++stats.drawCalls;
        stats.shadowCasters += int(casters_[mesh].size());
    }
    glDisable(GL_CULL_FACE);
}

void ScenePass::beginShading() {
    // Blended over the ground once per pixel: the stencil keeps overlapping casters from darkening
    // it twice; the ground's depth hides what falls behind hills and walls.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
}

void ScenePass::endShading() {
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
}

void ScenePass::drawGroundShadows(const Lighting& light, const glm::vec2& fog, RenderStats& stats) {
    beginShading();
    glUseProgram(groundShadowProgram_);
    glUniformMatrix4fv(gsViewProj_, 1, GL_FALSE, glm::value_ptr(light.viewProj));
    glUniform3fv(gsSunDir_, 1, glm::value_ptr(light.sunDir));
    glUniform1f(gsHeight_, kGroundShadowHeight);
    glUniform3fv(gsCameraPos_, 1, glm::value_ptr(light.cameraPos));
    glUniform2fv(gsFog_, 1, glm::value_ptr(fog));
    glUniform4fv(gsShadow_, 1, glm::value_ptr(kShade));
    drawFlattenedCasters(true, stats);
    endShading();
}

void ScenePass::fitSoftLayer(const View& v, float aspect, float fov) {
    // Where the rays along the view's border meet the ground, no farther than kSoftReach: the circle
    // round them, centred on the camera's heading, keeps its size however the camera turns.
    const glm::mat4 inv = glm::inverse(v.view);
    const glm::vec3 right(inv[0]), up(inv[1]), forward(inv[2]);
    const float tanY = std::tan(glm::radians(fov) * 0.5f), tanX = tanY * aspect;
    const glm::vec2 foot(v.position.x, v.position.z);
    glm::vec2 heading(forward.x, forward.z);
    if (glm::dot(heading, heading) < 1e-6f) heading = glm::vec2(up.x, up.z); // looking straight down
    heading = glm::normalize(heading);
    std::array<glm::vec2, 16> points;
    for (int i = 0; i < 16; ++i) {
        // Five points along the bottom and the top, three more up each side.
        const glm::vec2 s = i < 10 ? glm::vec2(-1 + 0.5f * float(i / 2), i % 2 ? 1.0f : -1.0f)
                                   : glm::vec2(i % 2 ? 1.0f : -1.0f, -0.5f + 0.5f * float((i - 10) / 2));
        const glm::vec3 ray = forward + right * (s.x * tanX) + up * (s.y * tanY);
        const glm::vec2 flat(ray.x, ray.z);
        const float length = glm::length(flat);
        float reach = kSoftReach;
        if (ray.y < 0 && v.position.y > 0) reach = std::min(reach, v.position.y / -ray.y * length);
        points[size_t(i)] = length > 1e-6f ? foot + flat * (reach / length) : foot;
    }
    float lo = 0, hi = 0;
    for (const glm::vec2& p : points) {
        lo = std::min(lo, glm::dot(p - foot, heading));
        hi = std::max(hi, glm::dot(p - foot, heading));
    }
    glm::vec2 centre = foot + heading * ((lo + hi) * 0.5f);
    float radius = 0;
    for (const glm::vec2& p : points)
        radius = std::max(radius, glm::distance(p, centre));
    radius = std::max(kSoftLayerStep, std::ceil(radius / kSoftLayerStep) * kSoftLayerStep);
    // Whole texels only: the layer slides under the world in steps of one texel.
    const float texel = 2 * radius / float(layer_.size);
    centre = glm::floor(centre / texel) * texel;
    glm::mat4 m(0.0f); // x to the layer's x, z to its y
    m[0][0] = 1 / radius;
    m[2][1] = 1 / radius;
    m[3] = glm::vec4(-centre.x / radius, -centre.y / radius, 0, 1);
    layer_.drawn ^= 1;
    layer_.viewProj = m;
    layer_.map[layer_.drawn] = glm::vec3(centre - radius, 1 / (2 * radius));
}

void ScenePass::drawSoftLayer(const glm::vec3& sunDir, RenderStats& stats) {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, layer_.fbo[layer_.drawn]);
    glViewport(0, 0, layer_.size, layer_.size);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(groundShadowProgram_);
    glUniformMatrix4fv(gsViewProj_, 1, GL_FALSE, glm::value_ptr(layer_.viewProj));
    glUniform3fv(gsSunDir_, 1, glm::value_ptr(sunDir));
    glUniform1f(gsHeight_, kGroundShadowHeight);
    glUniform4f(gsShadow_, 1, 1, 1, 1); // coverage: whole where any caster's shadow is
    // Overlaps write the same value, so every face may draw: no culling.
    drawFlattenedCasters(false, stats);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
}

void ScenePass::drawSoftShadows(const Lighting& light, const glm::vec2& fog, RenderStats& stats) {
    // Each caster's box, grown by the blur's reach (and what a frame's move may take) and flattened,
    // covers its soft shadow; every pixel reads the whole layer's value there, so the one drawn first
    // is right for all. The layer read is the frame before's (see ShadowLayer).
    const int read = layer_.drawn ^ 1;
    const float texel = 1 / (layer_.map[read].z * float(layer_.size));
    beginShading();
    glUseProgram(softProgram_);
    glUniformMatrix4fv(ssViewProj_, 1, GL_FALSE, glm::value_ptr(light.viewProj));
    glUniform3fv(ssSunDir_, 1, glm::value_ptr(light.sunDir));
    glUniform1f(ssHeight_, kGroundShadowHeight);
    glUniform1f(ssReach_, 3 * texel);
    glUniform3fv(ssCameraPos_, 1, glm::value_ptr(light.cameraPos));
    glUniform2fv(ssFog_, 1, glm::value_ptr(fog));
    glUniform3fv(ssLayerMap_, 1, glm::value_ptr(layer_.map[read]));
    glUniform2f(ssTap_, 1.0f / float(layer_.size), 1.0f / float(layer_.size));
    glUniform4fv(ssShadow_, 1, glm::value_ptr(kShade));
    glBindTexture(GL_TEXTURE_2D, layer_.texture[read]);
    glEnable(GL_CULL_FACE);
    const MeshBuffers& box = meshes_[size_t(kMeshKinds + int(Mesh::Box))];
    bindInstances(box, groundCasterFirst_);
    glDrawElementsInstanced(GL_TRIANGLES, box.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            GLsizei(upload_.size() - groundCasterFirst_));
    ++stats.drawCalls;
    glBindTexture(GL_TEXTURE_2D, 0);
    endShading();
}

void ScenePass::drawSky(const View& v, const glm::mat4& viewProj, const Environment& env, RenderStats& stats) {
    // Drawn after the opaque world at the far plane, so only the pixels nothing covers pay for it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(skyInvViewProj_, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(skyCameraPos_, 1, glm::value_ptr(v.position));
    glUniform3fv(skyTop_, 1, glm::value_ptr(rgb(env.skyTop)));
    glUniform3fv(skyHorizon_, 1, glm::value_ptr(rgb(env.skyHorizon)));
    glUniform3fv(skyFog_, 1, glm::value_ptr(rgb(env.fogColor)));
    // A VAO of its own: a mesh's has instance arrays enabled that point nowhere until the mesh is
    // drawn, and WebGL refuses a draw with an enabled array that has no buffer.
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void ScenePass::drawGroups(const std::vector<Group*>& groups, const Lighting& light, RenderStats& stats) {
    int current = -1;
    for (const Group* g : groups) {
        const Material& material = materials_[size_t(g->material)];
        MeshProgram* p = meshProgram(material.pattern);
        if (material.pattern != current) {
            current = material.pattern;
            const Environment& env = *light.env;
            glUseProgram(p->id);
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(light.viewProj));
            glUniform3fv(p->sunDir, 1, glm::value_ptr(light.sunDir));
            glUniform3fv(p->sunColor, 1, glm::value_ptr(light.sunColor));
            glUniform3fv(p->ambient, 1, glm::value_ptr(rgb(env.ambient)));
            glUniform3fv(p->skyTop, 1, glm::value_ptr(rgb(env.skyTop)));
            glUniform3fv(p->ground, 1, glm::value_ptr(rgb(env.ground)));
            glUniform3fv(p->cameraPos, 1, glm::value_ptr(light.cameraPos));
            glUniform3fv(p->fogColor, 1, glm::value_ptr(rgb(env.fogColor)));
            glUniform2f(p->fog, env.fogStart, env.fogEnd);
            glUniformMatrix4fv(p->shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadow_.toTexture));
            glUniform1f(p->shadowOffset, shadow_.texelWorld * 1.5f);
            glUniform2f(p->shadowTexel, shadow_.size ? 1.0f / float(shadow_.size) : 0.0f, kShadowSoftness);
        }
        const MeshBuffers& mb = meshes_[size_t(g->mesh + (g->coarse ? kMeshKinds : 0))];
        // A plane is one-sided geometry that content also uses for signs and flags.
        if (g->mesh == int(Mesh::Plane))
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        bindInstances(mb, g->first);
        glUniform4fv(p->color, 1, glm::value_ptr(material.color));
        glUniform4fv(p->color2, 1, glm::value_ptr(material.color2));
        glUniform2fv(p->texRepeat, 1, glm::value_ptr(material.repeat));
        glDrawElementsInstanced(GL_TRIANGLES, mb.indexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(g->items.size()));
        ++stats.drawCalls;
    }
}

namespace {

/// The scene's Environment: the first active and enabled one, else the defaults.
const Environment& environmentOf(World& world) {
    for (Component* c : world.componentsOfType(Registry::global().of<Environment>()))
        if (c->isActiveAndEnabled()) return *static_cast<const Environment*>(c);
    static const Environment kDefaultEnvironment;
    return kDefaultEnvironment;
}

/// Where the light comes from (towards the sun) and its colour: the first active directional Light,
/// else a late morning sun from behind the left.
void sunOf(World& world, glm::vec3& sunDir, glm::vec3& sunColor) {
    sunDir = glm::normalize(glm::vec3(0.35f, 0.77f, -0.53f));
    sunColor = glm::vec3(1.0f, 0.97f, 0.9f);
    for (Component* c : world.componentsOfType(Registry::global().of<Light>())) {
        auto* l = static_cast<const Light*>(c);
        if (!l->isActiveAndEnabled() || l->kind != LightKind::Directional) continue;
        sunDir = glm::normalize(-l->transform().forward());
        sunColor = rgb(l->color) * l->intensity;
        return;
    }
}

} // namespace

void ScenePass::addFarGround(const View& v, const Environment& env, float farPlane) {
    // The ground beyond the level's own: a plane under it out to where the fog hides everything,
    // centred under the camera, in the colour of the level's ground (the largest plane), else the
    // scene's far ground colour.
    const Item* levelGround = nullptr;
    for (const Item& it : items_)
        if (it.mesh == int(Mesh::Plane) && it.radius > kLargeRadius && (!levelGround || it.radius > levelGround->radius))
            levelGround = &it;
    materials_[kFarGroundMaterial].color =
        levelGround ? glm::vec4(glm::vec3(materials_[size_t(levelGround->material)].color), 1)
                    : glm::vec4(rgb(env.ground), 1);
    materials_[kFarGroundMaterial].color2 = materials_[kFarGroundMaterial].color;
    const float farGround = std::min(farPlane, std::max(env.fogEnd, 1.0f) * 1.5f);
    glm::mat4 ground = glm::translate(glm::mat4(1), glm::vec3(v.position.x, kFarGroundHeight, v.position.z)) *
                       glm::scale(glm::mat4(1), glm::vec3(farGround * 2, 1, farGround * 2));
    items_.push_back({{ground, glm::vec4(0)}, glm::vec3(ground[3]), farGround * 1.42f, 1e9f, int(Mesh::Plane),
                      kFarGroundMaterial, false, true, false});
}

void ScenePass::groupInView(std::vector<Group*>& opaque, std::vector<Group*>& blended, RenderStats& stats) {
    // Group what is in view per (mesh and its detail, material); ground-sized pieces apart from the rest.
    for (auto& g : groups_)
        g.items.clear();
    for (const Item& it : items_) {
        if (!it.inView) continue;
        bool large = it.radius > kLargeRadius;
        uint64_t key = ((uint64_t(it.material) * kMeshKinds + uint64_t(it.mesh)) * 2 + (it.coarse ? 1 : 0)) * 2 +
                       (large ? 1 : 0);
        auto [found, added] = groupByKey_.try_emplace(key, groups_.size());
        if (added) groups_.push_back({it.mesh, it.material, it.coarse, large, 0, {}, 0});
        groups_[found->second].items.push_back(&it);
        ++stats.meshInstances;
        stats.meshCoarse += it.coarse ? 1 : 0;
    }
    --stats.meshInstances; // the far ground is the renderer's own
    for (auto& g : groups_) {
        if (g.items.empty()) continue;
        bool seeThrough = materials_[size_t(g.material)].color.w < 1.0f;
        // Nearest first hides more of what comes after; see-through pieces blend farthest first.
        std::sort(g.items.begin(), g.items.end(), [seeThrough](const Item* a, const Item* b) {
            return seeThrough ? a->distance > b->distance : a->distance < b->distance;
        });
        g.order = g.items.front()->distance + (g.large ? 1e6f + g.items.front()->radius : 0.0f);
        (seeThrough ? blended : opaque).push_back(&g);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Group* a, const Group* b) { return a->order < b->order; });
    std::sort(blended.begin(), blended.end(), [](const Group* a, const Group* b) { return a->order > b->order; });
    upload_.clear();
    for (auto* list : {&opaque, &blended})
        for (Group* g : *list) {
            g->first = upload_.size();
            for (const Item* it : g->items)
                upload_.push_back(it->instance);
        }
}

void ScenePass::draw(World& world, Content& content, int width, int height, RenderStats& stats) {
    const Environment& env = environmentOf(world);
    glm::vec3 sunDir, sunColor;
    sunOf(world, sunDir, sunColor);
    const Camera* camera = activeCamera(world);
    const float aspect = float(width) / float(std::max(height, 1));
    View v = makeView(camera, aspect);
    glm::mat4 viewProj = v.projection * v.view;
    const float farPlane = camera ? std::max(camera->farPlane, 1.0f) : 1000.0f;
    gather(world, content, v, viewProj, v.projection[1][1] * float(height) * 0.5f, stats);
    addFarGround(v, env, farPlane);
    std::vector<Group*> opaque, blended;
    groupInView(opaque, blended, stats);

    const size_t casterFirst = upload_.size();
    if (shadows_ == Shadows::Map) fitShadows(v, aspect, camera ? camera->fieldOfView : 60.0f, farPlane, sunDir);
    const bool flattened = shadows_ == Shadows::Ground || shadows_ == Shadows::Soft;
    if (flattened) collectGroundCasters(viewProj, sunDir);
    if (shadows_ == Shadows::Soft) fitSoftLayer(v, aspect, camera ? camera->fieldOfView : 60.0f);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(), GL_STREAM_DRAW);
    if (shadows_ == Shadows::Map) drawCasters(casterFirst, stats);
    if (shadows_ == Shadows::Soft) drawSoftLayer(sunDir, stats);

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glFrontFace(GL_CW); // outward faces wind clockwise on a left-handed screen
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_.texture);
    glActiveTexture(GL_TEXTURE0);
    Lighting light{viewProj, sunDir, sunColor, v.position, &env};
    drawGroups(opaque, light, stats);
    if (flushInParts_) glFlush();
    if (shadows_ == Shadows::Ground) drawGroundShadows(light, {env.fogStart, env.fogEnd}, stats);
    if (shadows_ == Shadows::Soft) drawSoftShadows(light, {env.fogStart, env.fogEnd}, stats);
    drawSky(v, viewProj, env, stats);
    if (!blended.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        drawGroups(blended, light, stats);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    // Particles go over everything solid, without hiding each other.
    glm::mat4 inv = glm::inverse(v.view);
    particles_.draw(world, viewProj, glm::vec3(inv[0]), glm::vec3(inv[1]), v.position, rgb(env.fogColor),
                    {env.fogStart, env.fogEnd}, stats);
}

} // namespace bw
