/*
 * Reacts to each particle hit according to the current level and the tag of the object hit, and
 * changes that object directly.
 */
#include "missions/sand_particles.h"

#include "app/log.h"
#include "core/preferences.h"
#include "geometry/components.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

namespace bw {
void SandParticles::onParticleCollision(GameObject& other) {
    Log::write("Paticle coll with : " + other.name());
    int level = Preferences::Instance().Level();
    // In both branches the two components are fetched before either is changed, so an object
    // lacking one is not left half altered.
    if (level == 3 && other.tag() == "HarvestP") {
        auto& collider = other.requireComponent<MeshCollider>("MeshCollider");
        auto& renderer = other.requireComponent<MeshRenderer>("MeshRenderer");
        collider.setEnabled(false);
        renderer.setEnabled(true);
    }
    if (level == 6 && other.tag() == "Seed") {
        auto& collider = other.requireComponent<BoxCollider>("BoxCollider");
        auto& renderer = other.requireComponent<MeshRenderer>("MeshRenderer");
        other.world().destroy(collider);
        renderer.material = greenMat;
    }
}

void SandParticles::reflect(TypeBuilder<SandParticles>& t) {
    t.field("greenMat", &SandParticles::greenMat);
}

} // namespace bw
