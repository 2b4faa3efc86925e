#include "scene/scene_loader.h"

#include "engine/engine.h"
#include "scene/scene_manager.h"

namespace bw {

void SceneLoader::Load(const std::string& scene) {
    Engine::current().scenes().load(scene);
}

void SceneLoader::reflect(TypeBuilder<SceneLoader>& t) {
    t.op("Load", &SceneLoader::Load);
}

} // namespace bw
