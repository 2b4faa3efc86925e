#include "scene_loading/scene_loader.h"

#include "app/current.h"
#include "scene_loading/scene_manager.h"

namespace bw {

void SceneLoader::Load(const std::string& scene) {
    Current<SceneManager>::get().load(scene);
}

void SceneLoader::reflect(TypeBuilder<SceneLoader>& t) {
    t.op("Load", &SceneLoader::Load);
}

} // namespace bw
