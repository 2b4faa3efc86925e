/*
 * Offers scene loading as the named operation Load, passing its text to the current SceneManager.
 */
#include "scene/scene_loader.h"

#include "scene/scene_manager.h"
#include "service/current.h"

namespace bw {

void SceneLoader::Load(const std::string& scene) {
    Current<SceneManager>::get().load(scene);
}

void SceneLoader::reflect(TypeBuilder<SceneLoader>& t) {
    t.op("Load", &SceneLoader::Load);
}

} // namespace bw
