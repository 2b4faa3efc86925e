#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

namespace bw {

/// Primitive meshes that models are built from (unit size, centred on the origin; Plane lies in XZ;
/// Dome is a mound whose foot meets its base level without a crease, and has no underside).
enum class Mesh { Box, Cylinder, Cone, Sphere, Capsule, Plane, Dome };

/// Draws a primitive mesh with a flat-coloured material from assets.json.
class MeshRenderer : public Component {
public:
    Mesh mesh = Mesh::Box;
    MaterialRef material;
    bool castShadows = true;

    /// Moves the texture `property` ("_MainTex", the only one) of this renderer's own copy of its
    /// material, in texture repeats; the first call makes that copy, so renderers sharing the
    /// material are not moved. An unknown property is a content error.
    void setTextureOffset(std::string_view property, const glm::vec2& offset);
    glm::vec2 textureOffset() const { return textureOffset_; }
    /// True once the renderer has its own copy of its material.
    bool hasOwnMaterial() const { return ownMaterial_; }
    static void reflect(TypeBuilder<MeshRenderer>& t);

private:
    glm::vec2 textureOffset_{0.0f};
    bool ownMaterial_ = false;
};

/// A perspective camera; the first active one is the one drawn from.
class Camera : public Component {
public:
    float fieldOfView = 60; ///< vertical, degrees
    float nearPlane = 0.3f;
    float farPlane = 1000;
    int depth = 0; ///< among several active cameras, the highest depth draws
    static void reflect(TypeBuilder<Camera>& t);
};

enum class LightKind { Directional, Point };

/// The sun (directional) or a local light.
class Light : public Component {
public:
    LightKind kind = LightKind::Directional;
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    float range = 10; ///< point lights
    static void reflect(TypeBuilder<Light>& t);
};

/// The scene's sky, ground, ambient light and fog (a scene without one gets these defaults).
class Environment : public Component {
public:
    Color skyTop{0.35f, 0.6f, 0.95f, 1};
    Color skyHorizon{0.75f, 0.88f, 1.0f, 1};
    Color ground{0.48f, 0.74f, 0.36f, 1}; ///< the far ground below the horizon
    Color ambient{0.45f, 0.48f, 0.55f, 1};
    Color fogColor{0.75f, 0.88f, 1.0f, 1};
    float fogStart = 60, fogEnd = 300;
    static void reflect(TypeBuilder<Environment>& t);
};

} // namespace bw
