#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <glm/vec3.hpp>
#include <vector>

namespace bw {

/// The reward of a won level, on the level-complete panel: when the panel comes up, confetti falls
/// across the screen and the stars pop in one after another; the panel's card waits for them and
/// then bounces in. The level's jingle comes from the level flow at the same moment.
class Celebration : public Component {
public:
    ObjRef card;                 ///< held back until the celebration has had its moment
    std::vector<ObjRef> stars;   ///< popped in one after another, left in place
    int confetti = 48;           ///< pieces falling across the screen
    float confettiSeconds = 2.4f; ///< how long a piece takes from the top to the bottom
    float cardDelay = 1.4f;      ///< seconds after the panel shows before the card comes in

    void ShowCard();

    void onEnable() override;
    static void reflect(TypeBuilder<Celebration>& t);

private:
    void throwConfetti();
    std::vector<ObjRef> pieces_;
    glm::vec3 cardScale_{1, 1, 1}; ///< the card's own scale, which it bounces back to
    bool hidden_ = false;
};

} // namespace bw
