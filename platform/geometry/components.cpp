/*
 * Lists, by name, the fields of the components that describe what a frame shows, and holds the one
 * setter that gives a renderer a texture offset of its own.
 */
#include "geometry/components.h"

#include "scene/object.h"

namespace bw {

// The name is tested first, so a call that throws leaves both the offset and ownMaterial_ as they
// were.
void MeshRenderer::setTextureOffset(std::string_view property, const glm::vec2& offset) {
    if (property != "_MainTex")
        throw ContentError("the material of " + gameObject().path() + " has no texture \"" +
                               std::string(property) + "\"",
                           "material");
    // The offset is all a copy would hold apart from the shared material, so the copy is the offset.
    ownMaterial_ = true;
    // Replaces the earlier offset instead of adding to it: (0.25, 0) and then (0.5, 0) leaves 0.5,
    // not 0.75.
    textureOffset_ = offset;
}

// textureOffset_ and ownMaterial_ are not listed: they are run-time state that setTextureOffset
// sets.
void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("castShadows", &MeshRenderer::castShadows);
}

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearPlane", &Camera::nearPlane)
        .field("farPlane", &Camera::farPlane)
        .field("depth", &Camera::depth);
}

void Light::reflect(TypeBuilder<Light>& t) {
    t.field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range);
}

void Environment::reflect(TypeBuilder<Environment>& t) {
    t.field("skyTop", &Environment::skyTop)
        .field("skyHorizon", &Environment::skyHorizon)
        .field("ground", &Environment::ground)
        .field("ambient", &Environment::ambient)
        .field("fogColor", &Environment::fogColor)
        .field("fogStart", &Environment::fogStart)
        .field("fogEnd", &Environment::fogEnd);
}

} // namespace bw
