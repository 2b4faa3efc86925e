#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

namespace bw {

/// Sand poured from a load: what its particles hit changes with the level. In level 3 a hidden
/// "HarvestP" object shows and stops colliding; in level 6 a "Seed" loses its box collider and
/// turns green. Every hit writes a log line.
class SandParticles : public Component {
public:
    MaterialRef greenMat;

    void onParticleCollision(GameObject& other) override;
    static void reflect(TypeBuilder<SandParticles>& t);
};

} // namespace bw
