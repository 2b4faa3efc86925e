#pragma once
#include "missions/woodcutters.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

namespace bw {

/// Lets a player-side body (a woodcutter group, a cart, a walker) react to what it runs into: it
/// cuts "Interact" trees in level 1 and digs "Interact" objects away in level 4, arrives at a
/// "Destination", kills an "Enemy" and breaks a "Break" object.
class CollistionDetector : public Component {
public:
    bool ai = false;                 ///< on the computer-driven woodcutters: count their trees
    CompRef<CuttingTreeChar> aiCahr; ///< the computer-driven group, stopped after its seventh tree
    TemplateRef dustParticles;       ///< dust spawned where a dug object vanishes
    ObjRef character;                ///< the walker (with a Rigidbody) braked on arrival
    TemplateRef breakPrefab;         ///< the broken form of a "Break" object
    ObjRef newCamTarget;             ///< what the camera follows after arrival

    void start() override;
    void onTriggerEnter(Collider& other) override;
    static void reflect(TypeBuilder<CollistionDetector>& t);

private:
    void cutTree(GameObject& tree);
    void digOut(GameObject& object);
    void arrive(GameObject& destination);
    void breakUp(GameObject& object);
    Routine ChangeCameraPos(ObjectId destination);
    int count = 0; ///< trees the computer-driven group has touched
};

} // namespace bw
