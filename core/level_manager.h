#pragma once
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"

#include <vector>

namespace bw {

/// Switches on the level root of the stored level (or of the test level) before the level's first frame.
class LevelManager : public Component {
public:
    std::vector<ObjRef> Levels; ///< entry i is level i + 1; all switched off in the scene
    int curLevel = 0;
    bool testLevel = false;
    int testLevelNum = 1;

    void start() override;
    static void reflect(TypeBuilder<LevelManager>& t);
};

} // namespace bw
