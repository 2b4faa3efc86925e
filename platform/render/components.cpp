/*
 * Hands the fields of four render components to a TypeBuilder, each as a text name paired with a
 * member pointer, in chained calls. The builder learns here of the listed fields alone, so a new
 * member needs its own entry. The text is separate from the member's name: renaming a member
 * leaves the string as it was.
 */
#include "render/components.h"

namespace bw {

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
