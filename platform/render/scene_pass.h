#pragma once
#include "geometry/components.h"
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

/// How the sun's shadows are drawn: not at all; laid flat on the ground, hard-edged (the cheapest: a
/// software rasteriser's pick); laid flat on the ground with soft edges; or from a shadow map, on the
/// ground and on each other.
enum class Shadows { Off, Ground, Soft, Map };
/// The "shadows" setting's names: "off", "ground", "soft", "map".
const char* shadowsName(Shadows s);
bool parseShadows(const std::string& name, Shadows& out);

/// The sun's shadow map: depth from the sun over the part of the world in view, fitted to the view
/// each frame and moved in whole texels so that edges hold still while the camera moves.
struct ShadowMap {
    unsigned fbo = 0, texture = 0;
    int size = 0;           ///< texels a side; 0: no shadows
    glm::mat4 viewProj{1};  ///< world to the sun's clip space
    glm::mat4 toTexture{1}; ///< world to the map's texture space (xy) and depth (z)
    float texelWorld = 0;   ///< one texel's size in world units
};

/// The soft shadows' layer: the shadows laid on the ground, seen from straight above over the ground
/// in view. It is fitted to the view each frame, keeps its size while the camera turns and moves in
/// whole texels, so that edges hold still.
/// There are two, and a frame reads the one the frame before drew while it draws the other: a
/// software rasteriser finishes all the work queued before a texture drawn in the same frame can be
/// read (the main thread waits: 5 to 8 ms of level 10's frame), and would wait for the frame before
/// to be drawn before a texture it reads is drawn into again. The shadows are then a frame behind
/// their casters: under a texel for anything that walks.
struct ShadowLayer {
    unsigned fbo[2] = {0, 0}, texture[2] = {0, 0};
    int drawn = 0;         ///< the one drawn into last; the other is read
    int size = 0;          ///< texels a side; 0: not made
    glm::mat4 viewProj{1}; ///< world (x, z) to the layer's clip space, for the one being drawn
    /// Each one's ground point at the layer's corner (x, z), and 1 / its side in world units.
    glm::vec3 map[2] = {glm::vec3(0, 0, 1), glm::vec3(0, 0, 1)};
};

/// The 3D part of the frame: every active MeshRenderer, instanced per mesh and material, opaque ones
/// front to back, the far ground out to the fog, the sky where nothing covers it, then the
/// see-through ones back to front and the particles. The sun casts shadows when `shadows` is on.
class ScenePass {
public:
    ScenePass() = default;
    ~ScenePass();
    ScenePass(const ScenePass&) = delete;
    ScenePass& operator=(const ScenePass&) = delete;

    /// Builds programs and meshes in the current context; frames have no shadows until useShadows.
    bool init(std::string& error);
    /// Builds what frames with `shadows` need. A GPU without what the shadow map or the soft shadows'
    /// layer needs gets ground shadows instead (one line in the log says why).
    bool useShadows(Shadows shadows, std::string& error);
    /// Draws into the bound framebuffer, `width` x `height` pixels. The framebuffer needs a stencil
    /// buffer for ground and soft shadows.
    void draw(World& world, Content& content, int width, int height, RenderStats& stats);
    Shadows shadows() const { return shadows_; }
    /// Sends the opaque world off to the GPU before the rest is drawn (a software rasteriser then
    /// draws it while the rest of the frame is still being sent; a GPU gains nothing from it).
    void flushInParts(bool on) { flushInParts_ = on; }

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
    /// A renderer of this frame, with what ordering and culling need.
    struct Item {
        Instance instance;
        glm::vec3 centre;
        float radius;
        float distance; ///< from the camera to the centre
        int mesh, material;
        bool casts, inView;
        bool coarse; ///< small on screen: drawn with the coarse mesh, which has the same outline there
    };
    struct Group {
        int mesh = 0;
        int material = 0;
        bool coarse = false;
        bool large = false; ///< ground-sized pieces: drawn after the rest, which mostly covers them
        float order = 0;    ///< opaque groups draw nearest first, see-through ones farthest first
        std::vector<const Item*> items;
        size_t first = 0;   ///< where its instances start in the upload
    };
    /// A mesh program variant and its uniform locations.
    struct MeshProgram {
        unsigned id = 0;
        int viewProj, sunDir, sunColor, ambient, skyTop, ground, cameraPos, fogColor, fog, color;
        int color2, texRepeat, shadowMatrix, shadowOffset, shadowMap, shadowTexel;
    };
    /// What the whole frame's mesh programs share.
    struct Lighting {
        glm::mat4 viewProj;
        glm::vec3 sunDir, sunColor, cameraPos;
        const Environment* env;
    };
    int materialIndex(Content& content, const MeshRenderer& renderer);
    /// Reads a material's "texture" ({"pattern": "stripes" or "checker", "color": the second colour,
    /// "repeat": [u, v]}) into `m`; returns what is wrong with it, or "".
    static std::string readTexture(const Json& texture, Material& m);
    bool initShadows(std::string& why);
    bool initSoftLayer(std::string& why);
    /// Collects the frame's renderers; `pixelsPerUnit` is how many pixels one unit at one unit's
    /// distance covers on screen (for choosing each one's mesh detail).
    void gather(World& world, Content& content, const View& v, const glm::mat4& viewProj, float pixelsPerUnit,
                RenderStats& stats);
    /// Adds the plain ground around the level, out to where the fog hides it, to the items.
    void addFarGround(const View& v, const Environment& env, float farPlane);
    /// Groups the items in view per mesh and material, opaque ones nearest first and see-through ones
    /// farthest first, and lays their instances out in the upload in that order.
    void groupInView(std::vector<Group*>& opaque, std::vector<Group*>& blended, RenderStats& stats);
    /// Fits the shadow map to the view and adds what casts a shadow into it to the upload.
    void fitShadows(const View& v, float aspect, float fov, float farPlane, const glm::vec3& sunDir);
    /// Draws the casters (uploaded from `first` on) into the shadow map.
    void drawCasters(size_t first, RenderStats& stats);
    /// Adds what casts a shadow into the view to the upload, for ground and soft shadows.
    void collectGroundCasters(const glm::mat4& viewProj, const glm::vec3& sunDir);
    /// Draws the ground casters flattened along the sun with the ground shadow program, as it is set up.
    void drawFlattenedCasters(bool cull, RenderStats& stats);
    void drawGroundShadows(const Lighting& light, const glm::vec2& fog, RenderStats& stats);
    /// Fits the soft shadows' layer over the ground in view.
    void fitSoftLayer(const View& v, float aspect, float fov);
    /// Draws the ground casters, flattened, into the soft shadows' layer.
    void drawSoftLayer(const glm::vec3& sunDir, RenderStats& stats);
    void drawSoftShadows(const Lighting& light, const glm::vec2& fog, RenderStats& stats);
    /// Blending over the ground once per pixel, for the shadows laid on it (and back).
    static void beginShading();
    static void endShading();
    void drawSky(const View& v, const glm::mat4& viewProj, const Environment& env, RenderStats& stats);
    void drawGroups(const std::vector<Group*>& groups, const Lighting& light, RenderStats& stats);
    void bindInstances(const MeshBuffers& mb, size_t first);
    MeshProgram* meshProgram(int pattern);

    unsigned skyProgram_ = 0, casterProgram_ = 0, instanceVbo_ = 0;
    unsigned skyVao_ = 0; ///< no attributes: the sky's triangle comes from gl_VertexID
    int skyInvViewProj_ = -1, skyCameraPos_ = -1, skyTop_ = -1, skyHorizon_ = -1, skyFog_ = -1;
    int casterViewProj_ = -1;
    unsigned groundShadowProgram_ = 0;
    int gsViewProj_ = -1, gsSunDir_ = -1, gsHeight_ = -1, gsCameraPos_ = -1, gsFog_ = -1, gsShadow_ = -1;
    unsigned softProgram_ = 0;
    int ssViewProj_ = -1, ssSunDir_ = -1, ssHeight_ = -1, ssReach_ = -1, ssCameraPos_ = -1, ssFog_ = -1;
    int ssLayerMap_ = -1, ssTap_ = -1, ssShadow_ = -1;
    Shadows shadows_ = Shadows::Off;
    bool flushInParts_ = false;
    int programsMapped_ = -1; ///< the SHADOWS the mesh programs were built with (-1: not built)
    size_t groundCasterFirst_ = 0;
    MeshProgram meshPrograms_[3];
    ShadowMap shadow_;
    ShadowLayer layer_;
    std::vector<MeshBuffers> meshes_;
    std::vector<Material> materials_;
    std::unordered_map<std::string, int> materialByName_;
    std::unordered_set<std::string> reported_;
    std::vector<Item> items_;
    std::vector<Group> groups_;
    std::unordered_map<uint64_t, size_t> groupByKey_;
    std::vector<const Item*> casters_[8];
    std::vector<Instance> upload_;
    ParticlePass particles_;
};

} // namespace bw
