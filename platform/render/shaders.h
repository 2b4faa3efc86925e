#pragma once

namespace bw::shaders {

/// The sky: a full-screen triangle coloured by the view ray's height above the horizon.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
/// Flat-coloured primitives, one model matrix per instance; sun, ambient and fog.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
/// UI quads: rounded panels, fills, sprite shapes, text coverage and pictures.
extern const char* const kUiVertex;
extern const char* const kUiFragment;

/// The kinds of UI quad the fragment shader knows (its `kind` attribute).
enum UiKind { UiRect = 0, UiShape = 1, UiText = 2, UiPicture = 3, UiRing = 4 };

} // namespace bw::shaders
