#include "render/scene_pass.h"

#include "app/log.h"
#include "content/content.h"
#include "render/gl.h"
#include "render/mesh_gen.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "scene/world.h"

#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace bw {
namespace {

constexpr int kMeshKinds = 6;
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
    glDeleteProgram(skyProgram_);
    glDeleteProgram(meshProgram_);
}

bool ScenePass::init(std::string& error) {
    skyProgram_ = gl::buildProgram(shaders::kSkyVertex, shaders::kSkyFragment, error);
    if (!skyProgram_) return false;
    meshProgram_ = gl::buildProgram(shaders::kMeshVertex, shaders::kMeshFragment, error);
    if (!meshProgram_) return false;
    auto skyLoc = [&](const char* n) { return glGetUniformLocation(skyProgram_, n); };
    sky_ = {.invViewProj = skyLoc("uInvViewProj"),
            .cameraPos = skyLoc("uCameraPos"),
            .skyTop = skyLoc("uSkyTop"),
            .skyHorizon = skyLoc("uSkyHorizon"),
            .ground = skyLoc("uGround"),
            .fogColor = skyLoc("uFogColor")};
    auto meshLoc = [&](const char* n) { return glGetUniformLocation(meshProgram_, n); };
    mesh_ = {.viewProj = meshLoc("uViewProj"),
             .sunDir = meshLoc("uSunDir"),
             .sunColor = meshLoc("uSunColor"),
             .ambient = meshLoc("uAmbient"),
             .skyTop = meshLoc("uSkyTop"),
             .ground = meshLoc("uGround"),
             .cameraPos = meshLoc("uCameraPos"),
             .fogColor = meshLoc("uFogColor"),
             .fog = meshLoc("uFog"),
             .color = meshLoc("uColor"),
             .pattern = meshLoc("uPattern"),
             .color2 = meshLoc("uColor2"),
             .texRepeat = meshLoc("uTexRepeat")};
    glGenBuffers(1, &instanceVbo_);
    for (int k = 0; k < kMeshKinds; ++k) {
        MeshData data = makeMesh(Mesh(k));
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
    error = gl::takeError();
    return error.empty() && particles_.init(error);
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
    if (materials_.empty()) materials_.push_back({kMissing}); // index 0: what broken renderers draw with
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

void ScenePass::draw(World& world, Content& content, int width, int height, RenderStats& stats) {
    const Environment* env = nullptr;
    for (Component* c : world.componentsOfType(Registry::global().of<Environment>()))
        if (c->isActiveAndEnabled()) {
            env = static_cast<const Environment*>(c);
            break;
        }
    static const Environment kDefaultEnvironment;
    if (!env) env = &kDefaultEnvironment;

    glm::vec3 sunDir = glm::normalize(glm::vec3(0.35f, 0.77f, -0.53f)); // late morning, from behind the left
    glm::vec3 sunColor(1.0f, 0.97f, 0.9f);
    for (Component* c : world.componentsOfType(Registry::global().of<Light>())) {
        auto* l = static_cast<const Light*>(c);
        if (!l->isActiveAndEnabled() || l->kind != LightKind::Directional) continue;
        sunDir = -l->transform().forward();
        sunColor = rgb(l->color) * l->intensity;
        break;
    }

    View v = makeView(activeCamera(world), float(width) / float(std::max(height, 1)));
    glm::mat4 viewProj = v.projection * v.view;
    auto planes = frustumPlanes(viewProj);

    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);

    glUseProgram(skyProgram_);
    glUniformMatrix4fv(sky_.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
    glUniform3fv(sky_.cameraPos, 1, glm::value_ptr(v.position));
    glUniform3fv(sky_.skyTop, 1, glm::value_ptr(rgb(env->skyTop)));
    glUniform3fv(sky_.skyHorizon, 1, glm::value_ptr(rgb(env->skyHorizon)));
    glUniform3fv(sky_.ground, 1, glm::value_ptr(rgb(env->ground)));
    glUniform3fv(sky_.fogColor, 1, glm::value_ptr(rgb(env->fogColor)));
    glBindVertexArray(meshes_[0].vao); // any VAO: the triangle comes from gl_VertexID
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;

    // Gather instances per (mesh, material).
    for (auto& g : groups_)
        g.instances.clear();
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
        if (sphereOutside(planes, glm::vec3(m[3]), scale * 0.87f)) {
            ++stats.meshCulled;
            continue;
        }
        uint64_t key = uint64_t(material) * kMeshKinds + uint64_t(mesh);
        auto [it, added] = groupByKey_.try_emplace(key, groups_.size());
        if (added) groups_.push_back({mesh, material, {}});
        glm::vec2 offset = r->textureOffset();
        groups_[it->second].instances.push_back({m, glm::vec4(offset, 0, 0)});
        ++stats.meshInstances;
    }

    upload_.clear();
    for (auto& g : groups_)
        upload_.insert(upload_.end(), g.instances.begin(), g.instances.end());
    // Particles go over everything solid, without hiding each other.
    auto drawParticles = [&] {
        glm::mat4 inv = glm::inverse(v.view);
        particles_.draw(world, viewProj, glm::vec3(inv[0]), glm::vec3(inv[1]), v.position, rgb(env->fogColor),
                        {env->fogStart, env->fogEnd}, stats);
    };
    if (upload_.empty()) return drawParticles();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(upload_.size() * sizeof(Instance)), upload_.data(),
                 GL_STREAM_DRAW);

    glUseProgram(meshProgram_);
    glUniformMatrix4fv(mesh_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(mesh_.sunDir, 1, glm::value_ptr(glm::normalize(sunDir)));
    glUniform3fv(mesh_.sunColor, 1, glm::value_ptr(sunColor));
    glUniform3fv(mesh_.ambient, 1, glm::value_ptr(rgb(env->ambient)));
    glUniform3fv(mesh_.skyTop, 1, glm::value_ptr(rgb(env->skyTop)));
    glUniform3fv(mesh_.ground, 1, glm::value_ptr(rgb(env->ground)));
    glUniform3fv(mesh_.cameraPos, 1, glm::value_ptr(v.position));
    glUniform3fv(mesh_.fogColor, 1, glm::value_ptr(rgb(env->fogColor)));
    glUniform2f(mesh_.fog, env->fogStart, env->fogEnd);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW); // outward faces wind clockwise on a left-handed screen
    // Opaque groups first, then see-through ones over them without hiding each other.
    for (int pass = 0; pass < 2; ++pass) {
        bool blended = pass == 1;
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        size_t offset = 0;
        for (auto& g : groups_) {
            size_t first = offset;
            offset += g.instances.size();
            const Material& material = materials_[size_t(g.material)];
            const glm::vec4& color = material.color;
            if (g.instances.empty() || (color.w < 1.0f) != blended) continue;
            const MeshBuffers& mb = meshes_[size_t(g.mesh)];
            // A plane is one-sided geometry that content also uses for signs and flags.
            if (g.mesh == int(Mesh::Plane))
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            glBindVertexArray(mb.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            for (int col = 0; col < 5; ++col)
                glVertexAttribPointer(
                    col < 4 ? GLuint(2 + col) : 7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                    reinterpret_cast<void*>(first * sizeof(Instance) + size_t(col) * sizeof(glm::vec4)));
            glUniform4fv(mesh_.color, 1, glm::value_ptr(color));
            glUniform4fv(mesh_.color2, 1, glm::value_ptr(material.color2));
            glUniform1i(mesh_.pattern, material.pattern);
            glUniform2fv(mesh_.texRepeat, 1, glm::value_ptr(material.repeat));
            glDrawElementsInstanced(GL_TRIANGLES, mb.indexCount, GL_UNSIGNED_SHORT, nullptr,
                                    GLsizei(g.instances.size()));
            ++stats.drawCalls;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    drawParticles();
}

} // namespace bw
