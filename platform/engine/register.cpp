/*
 * Fills the process-wide Registry with the engine's component types and enumerations, each under
 * the name given as a string. An enumeration is entered as a table of value names and numbers, a
 * component type by its class, and a few entries also get a check function that is handed a
 * component. The 3D and 2D physics types come in through two calls of their own near the end.
 */
#include "engine/register.h"

#include "ads/mobile_ads.h"
#include "anim/animator.h"
#include "audio/audio.h"
#include "camera/camera_rig.h"
#include "character/character_controller.h"
#include "geometry/components.h"
#include "particles/particle_system.h"
#include "physics/physics.h"
#include "physics/physics2d.h"
#include "scene/registry.h"
#include "scene_loading/scene_loader.h"
#include "ui/key_navigation.h"
#include "ui/key_shortcut.h"
#include "ui/ui.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_controls.h"
#include "vehicle/world_bounds.h"

namespace bw {

void registerPlatformTypes() {
    Registry& r = Registry::global();
    // RectTransform stands for the whole list: once it is found, a repeated call returns before
    // adding anything a second time.
    if (r.find("RectTransform")) return;
    r.addEnum<FillMethod>("FillMethod", {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial", 3}});
    r.addEnum<TextAlign>("TextAlign", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
    r.add<RectTransform>("RectTransform");
    r.add<Canvas>("Canvas");
    r.add<CanvasGroup>("CanvasGroup");
    r.add<FitWidth>("FitWidth");
    r.add<Image>("Image");
    r.add<RawImage>("RawImage");
    r.add<Text>("Text");
    r.add<Button>("Button");
    r.add<EventTrigger>("EventTrigger");
    r.add<Slider>("Slider");
    r.add<Toggle>("Toggle");
    r.add<KeyShortcut>("KeyShortcut");
    r.add<KeyNavigation>("KeyNavigation");
    r.add<AudioSource>("AudioSource");
    r.add<FreeLookRig>("FreeLookRig");
    r.add<WallClipGuard>("WallClipGuard");
    // The static_cast has no run-time test, so this check must only ever be handed a WorldBounds,
    // the type whose entry it is set on.
    r.add<WorldBounds>("WorldBounds").check = [](const Component& c) {
        return static_cast<const WorldBounds&>(c).problem();
    };
    r.add<CarController>("CarController").check = [](const Component& c) {
        return static_cast<const CarController&>(c).problem();
    };
    r.add<DriveControls>("DriveControls");
    r.add<SceneLoader>("SceneLoader");
    r.add<SimulatedAd>("SimulatedAd");
    // The numbers follow the order of the enumerators in Mesh, Box 0 to Dome 6. An enumerator
    // inserted in the middle shifts the later ones, so this table must change with it.
    r.addEnum<Mesh>("Mesh",
                    {{"Box", 0}, {"Cylinder", 1}, {"Cone", 2}, {"Sphere", 3}, {"Capsule", 4}, {"Plane", 5},
                     {"Dome", 6}});
    r.addEnum<LightKind>("LightKind", {{"Directional", 0}, {"Point", 1}});
    r.addEnum<Rig>("Rig", {{"Humanoid", 0}, {"Quadruped", 1}, {"None", 2}});
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Camera>("Camera");
    r.add<Light>("Light");
    r.add<Environment>("Environment");
    r.add<Animator>("Animator");
    r.add<ClipPlayer>("ClipPlayer");
    registerPhysicsTypes();
    r.add<CharacterController>("CharacterController").check = checkCollider;
    r.add<SolidWalker>("SolidWalker");
    registerPhysics2DTypes(r);
    r.add<ParticleSystem>("ParticleSystem");
}

} // namespace bw
