#pragma once
#include "scene/component.h"
#include "scene/registry.h"

#include <string>

namespace bw {

/// Lets a button load a scene by name (plain menus that need nothing more).
class SceneLoader : public Component {
public:
    /// Loads the named scene at the end of the frame.
    void Load(const std::string& scene);
    static void reflect(TypeBuilder<SceneLoader>& t);
};

} // namespace bw
