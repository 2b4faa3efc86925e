#include "missions/sand_particles.h"

#include "app/log.h"
#include "core/preferences.h"
#include "render/components.h"
#include "scene/object.h"
#include "scene/world.h"

namespace bw {
namespace {

/// The first live component of the registered type `name` on `o`; a missing one is a content error.
Component& requireByName(GameObject& o, const char* name) {
    const TypeInfo* type = Registry::global().find(name);
    Component* c = type ? o.getComponent(*type) : nullptr;
    if (!c) throw ContentError(std::string("no ") + name + " on " + o.path(), name);
    return *c;
}

} // namespace

void SandParticles::onParticleCollision(GameObject& other) {
    Log::write("Paticle coll with : " + other.name());
    int level = Preferences::Instance().Level();
    if (level == 3 && other.tag() == "HarvestP") {
        Component& collider = requireByName(other, "MeshCollider");
        auto& renderer = other.requireComponent<MeshRenderer>("MeshRenderer");
        collider.setEnabled(false);
        renderer.setEnabled(true);
    }
    if (level == 6 && other.tag() == "Seed") {
        Component& collider = requireByName(other, "BoxCollider");
        auto& renderer = other.requireComponent<MeshRenderer>("MeshRenderer");
        other.world().destroy(collider);
        renderer.material = greenMat;
    }
}

void SandParticles::reflect(TypeBuilder<SandParticles>& t) {
    t.field("greenMat", &SandParticles::greenMat);
}

} // namespace bw
