/*
 * Hands a scene name from a reflected component call to the world's SceneManager, which keeps it
 * until endOfFrame.
 */
#include "scene_loading/scene_loader.h"

#include "scene/world.h"
#include "scene_loading/scene_manager.h"

namespace bw {

void SceneLoader::Load(const std::string& scene) {
    gameObject().world().service<SceneManager>().load(scene);
}

void SceneLoader::reflect(TypeBuilder<SceneLoader>& t) {
    t.op("Load", &SceneLoader::Load);
}

} // namespace bw
