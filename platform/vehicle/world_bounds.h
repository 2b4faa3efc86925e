#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <glm/glm.hpp>
#include <string>

namespace bw {

class World;

/// The edge of a level's playable ground: a fence round a rectangle centred on the object, with a
/// solid wall behind it, taller than anything that drives or walks, so that nothing leaves the
/// ground. Its pieces are built as children of the object before its first frame.
class WorldBounds : public Component {
public:
    glm::vec2 size{100, 100}; ///< extent along world X and Z
    float wallHeight = 8;     ///< of the solid wall behind the fence
    float postSpacing = 6;    ///< between the fence's posts
    MaterialRef postMaterial{"woodDark"};
    MaterialRef railMaterial{"wood"};

    /// `p` moved inside the fence by at least `margin` (unchanged when it already is).
    glm::vec3 keepInside(const glm::vec3& p, float margin) const;
    /// The bounds of the level being played (the one active in the world), or nullptr.
    static const WorldBounds* of(const World& world);
    /// What is wrong with the fields, or empty.
    std::string problem() const;

    void start() override;
    static void reflect(TypeBuilder<WorldBounds>& t);

private:
    void buildSide(const glm::vec3& centre, float length, bool alongX);
};

} // namespace bw
