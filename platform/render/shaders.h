#pragma once

namespace bw::shaders {

/// The sky: a full-screen triangle behind everything, coloured by the view ray's height above the
/// horizon.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
/// Flat-coloured primitives, one model matrix per instance; sun, ambient, fog and sun shadows. Both
/// lack their #version line: a header of #defines picks the variant (see scene_pass.cpp).
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
/// What casts a shadow: depth only, drawn from the sun.
extern const char* const kCasterVertex;
extern const char* const kCasterFragment;
/// Sun shadows laid flat on the ground: what casts them, pressed along the sun's rays onto it.
extern const char* const kGroundShadowVertex;
extern const char* const kGroundShadowFragment;
/// Soft sun shadows on the ground: each caster's box pressed onto the ground along the sun's rays,
/// shaded from the blurred layer the ground shadows were drawn into.
extern const char* const kSoftShadowVertex;
extern const char* const kSoftShadowFragment;
/// The anti-aliasing pass over the finished 3D frame.
extern const char* const kFxaaVertex;
extern const char* const kFxaaFragment;
extern const char* const kSoftFxaaFragment;
/// UI quads: rounded panels, fills, sprite shapes, text coverage and pictures. The fragment shader
/// lacks its #version line: a header of #defines picks the variant (see ui_pass.cpp).
extern const char* const kUiVertex;
extern const char* const kUiFragment;

/// The kinds of UI quad the fragment shader knows (its `kind` attribute).
enum UiKind { UiRect = 0, UiShape = 1, UiText = 2, UiPicture = 3, UiRing = 4 };

} // namespace bw::shaders
