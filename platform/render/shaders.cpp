/*
 * Holds the GLSL ES source for the sky, instanced meshes, sun shadows, screen smoothing and UI
 * quads as constant text to be compiled at run time. Each vertex text hands values to its fragment
 * text through out and in variables, so a name or type changed in one must change in the other.
 * Most texts begin with their own version line, while the mesh pair and the UI fragment text need
 * a header with that line and the defines their #if tests read. Shapes drawn from instances take
 * the position at location 0 and the model matrix at location 2, so one buffer layout can feed
 * them. Soft shadows need two steps: the casters' shadows go into a layer first, then the soft
 * shadow pair reads it.
 */
#include "render/shaders.h"

namespace bw::shaders {

// Its one input to the pixels has the same kind as the ground shadows' (see kGroundShadowVertex).
const char* const kSkyVertex = R"(#version 300 es
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
out vec3 vRay;
void main() {
    // One triangle that covers the screen, behind everything.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    // The view ray scaled by the far point's w: linear across the screen, so it can be interpolated.
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz - uCameraPos * far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Dividing the ray's height by its length gives e, the sine of the angle above the horizon: 0 at
// the horizon and 1 straight up. The ray arrives scaled, not at unit length, so this division
// cannot be dropped. The square root makes the colour leave the horizon quickly: at e = 0.25,
// about 14 degrees up, it is already halfway to uSkyTop. The clamp matters for pixels below the
// horizon too, because the mix is written to run before the choice of fog colour and the square
// root of a negative number is undefined.
const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in highp vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
    float e = vRay.y * inversesqrt(dot(vRay, vRay));
    // Below the horizon only the far fog shows past the ground.
    vec3 sky = mix(uSkyHorizon, uSkyTop, sqrt(clamp(e, 0.0, 1.0)));
    outColor = vec4(e >= 0.0 ? sky : uFogColor, 1.0);
}
)";

// Mesh programs are built in variants (a #define header before these): PATTERN 0 flat, 1 bands
// across u, 2 checker; SHADOWS 0 or 1. The lighting of a face is worked out per vertex (the faces are
// flat or gently curved, so it looks the same), which leaves the pixel little to do.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec2 aUv;
layout(location = 7) in vec2 aUvOffset; // per instance: its own material copy's scroll
uniform mat4 uViewProj;
uniform vec2 uTexRepeat;
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uGround;
uniform mat4 uShadowMatrix;   // world to shadow map texture space
uniform float uShadowOffset;  // world units along the normal that keep a face off its own shadow
out vec3 vWorld;
out vec2 vUv;
out vec3 vAmbientFront;
out vec3 vAmbientBack;
out vec2 vSun;            // the sun's light on the front and on the back of the face
out vec3 vShadow;
vec3 hemisphere(vec3 n) {
    // Faces towards the sky take a little of its colour, faces towards the ground a little of the
    // ground's, so shadowed sides stay bright and readable.
    vec3 hemi = mix(uGround, uSkyTop, n.y * 0.5 + 0.5);
    return uAmbient * mix(vec3(1.0), hemi * 1.6, 0.35);
}
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vUv = aUv * uTexRepeat + aUvOffset;
    // For a model matrix made of rotation and scale the inverse transpose is the matrix itself with
    // each axis divided by its squared length: the normal stays right under non-uniform scale
    // without a matrix inverse per vertex.
    mat3 m = mat3(aModel);
    vec3 axes = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vec3 n = normalize(m * (aNormal / max(axes, vec3(1e-12))));
    vAmbientFront = hemisphere(n);
    vAmbientBack = hemisphere(-n);
    float d = dot(n, uSunDir);
    vSun = vec2(max(d, 0.0), max(-d, 0.0)) * 0.8;
    // Faces turned from the sun are offset the other way, so two-sided planes work from both sides.
    vShadow = (uShadowMatrix * vec4(world.xyz + n * (d >= 0.0 ? uShadowOffset : -uShadowOffset), 1.0)).xyz;
    gl_Position = uViewProj * world;
}
)";

// The header must define both PATTERN and SHADOWS, since GLSL ES rejects an undefined name in #if.
// Checker cells alternate by the parity of their sum: vUv (2.3, 1.7) lies in cell (2, 1), sum 3,
// and takes uColor2. GLSL's mod never goes negative for a positive divisor, so the pattern carries
// on unbroken below zero. Winding picks the front or back light, so it has to agree with the
// normals. Fog runs linearly by distance: from 40 to 80, a point 50 away is a quarter fogged, and
// the max avoids dividing by zero when both ends are equal. Alpha is left unfogged.
const char* const kMeshFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec2 vUv;
in vec3 vAmbientFront;
in vec3 vAmbientBack;
in vec2 vSun;
in vec3 vShadow;
uniform vec4 uColor;
uniform vec4 uColor2;     // the pattern's second colour
uniform vec3 uSunColor;   // colour times intensity
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, end
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel; // one texel of the shadow map, and the softness of its edges in texels
out vec4 outColor;
float sunVisible() {
#if SHADOWS
    // Four filtered taps, each already a 2 x 2 comparison: a soft edge about three texels wide.
    float t = uShadowTexel.x * uShadowTexel.y;
    float lit = texture(uShadowMap, vShadow + vec3(-t, -t, 0.0)) + texture(uShadowMap, vShadow + vec3(t, -t, 0.0)) +
                texture(uShadowMap, vShadow + vec3(-t, t, 0.0)) + texture(uShadowMap, vShadow + vec3(t, t, 0.0));
    // Outside the map (far from the view) nothing is shadowed.
    vec2 edge = abs(vShadow.xy - 0.5);
    return max(lit * 0.25, step(0.49, max(edge.x, edge.y)));
#else
    return 1.0;
#endif
}
void main() {
    vec4 base = uColor;
#if PATTERN == 1
    base = fract(vUv.x) < 0.5 ? uColor : uColor2;
#elif PATTERN == 2
    vec2 cell = floor(vUv);
    base = mod(cell.x + cell.y, 2.0) < 0.5 ? uColor : uColor2;
#endif
    vec3 ambient = gl_FrontFacing ? vAmbientFront : vAmbientBack;
    float sun = gl_FrontFacing ? vSun.x : vSun.y;
    vec3 lit = base.rgb * (ambient + uSunColor * (sun * sunVisible()));
    vec3 toEye = vWorld - uCameraPos;
    float fog = clamp((sqrt(dot(toEye, toEye)) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    outColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

// Here uViewProj takes the world to the sun's clip space, and the depth that results is what the
// mesh shader later compares against. The matrix used for reading, uShadowMatrix, must therefore
// describe the same projection, or shadows slide away from their casters. Depths go out unshifted:
// the offset against self-shadowing is applied on the receiving side, along the normal, through
// uShadowOffset. A mat4 attribute fills four locations, here 2 to 5, so nothing else may be placed
// there. Normals and texture coordinates are not read.
const char* const kCasterVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0));
}
)";

// The depth that matters is written by the rasteriser, not by this code, so the constant white
// counts only where a colour target is attached. Nothing is discarded and no alpha is read, so a
// caster blocks the sun over its whole outline, however transparent its material is. Adding a
// discard here would also stop the GPU from settling depth before the pixel runs.
const char* const kCasterFragment = R"(#version 300 es
precision mediump float;
out vec4 outColor;
void main() {
    outColor = vec4(1.0);
}
)";

// The ground shadows hand their pixels what the sky hands its own: one direction from the eye, all
// three parts of it read. A software rasteriser builds triangle set-up code for each kind of pixel
// input it meets (some 5 ms on the first frame), and these two share theirs. It is taken from the eye
// because a part that only copied a uniform (the ground's height) would be left out by the linker,
// and the two kinds would differ again.
const char* const kGroundShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProj;
uniform vec3 uSunDir;     // towards the sun
uniform float uHeight;    // the ground's height, and a little
uniform vec3 uCameraPos;
out highp vec3 vFromEye;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    // Along the sun's rays down onto the ground.
    world.xyz -= uSunDir * ((world.y - uHeight) / max(uSunDir.y, 0.1));
    world.y = uHeight;
    vFromEye = world.xyz - uCameraPos;
    gl_Position = uViewProj * world;
}
)";

// The shadow's strength falls as the fog thickens, because a dark patch over ground already hidden
// by fog would stand out. With fog from 20 to 60, a point 30 away keeps 0.75 of uShadow.a. The
// result is meant to be blended, and nothing here knows of other casters: at strength 0.4, two
// overlapping shadows would leave 0.6 x 0.6 = 0.36 of the ground's light instead of 0.6. The
// drawing state has to let one fragment through per pixel. The distance is taken from a highp
// input, so it holds up far from the eye.
const char* const kGroundShadowFragment = R"(#version 300 es
precision mediump float;
in highp vec3 vFromEye;
uniform vec4 uShadow; // colour and strength
uniform vec2 uFog;        // start, end
out vec4 outColor;
void main() {
    float fade = 1.0 - clamp((length(vFromEye) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    outColor = vec4(uShadow.rgb, uShadow.a * fade);
}
)";

// The soft shadows: the ground under each caster's box (grown by the soft edge's reach) pressed
// along the sun's rays onto the ground, as for the ground shadows; each pixel there reads how much
// of the sun the blurred shadow layer takes away at that point of the ground.
const char* const kSoftShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition; // the unit box
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProj;
uniform vec3 uSunDir;     // towards the sun
uniform float uHeight;    // the ground's height, and a little
uniform float uReach;     // world units the box grows by on every side
uniform vec3 uCameraPos;
uniform vec2 uFog;        // start, end
out highp vec2 vGround;
out float vFade;
void main() {
    mat3 m = mat3(aModel);
    vec3 axes = vec3(length(m[0]), length(m[1]), length(m[2]));
    vec4 world = aModel * vec4(aPosition * (1.0 + 2.0 * uReach / max(axes, vec3(1e-4))), 1.0);
    world.xyz -= uSunDir * ((world.y - uHeight) / max(uSunDir.y, 0.1));
    world.y = uHeight;
    vGround = world.xz;
    vFade = 1.0 - clamp((distance(world.xyz, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    gl_Position = uViewProj * world;
}
)";

// The layer's corner and inverse side turn a ground point into texture coordinates: with the
// corner at (-20, 10) and a side of 80, uLayerMap is (-20, 10, 0.0125) and the point (20, 30)
// reads at (0.5, 0.25). The map must belong to the texture that is bound, not to the layer being
// drawn this frame, or the shadows shift as the view moves. The border fade is full up to 0.4 from
// the middle, half at 0.445 and gone at 0.49, so whatever the sampler returns outside the layer
// has no effect. The final 0.25 turns the four taps' sum into their mean.
const char* const kSoftShadowFragment = R"(#version 300 es
precision mediump float;
in highp vec2 vGround;
in float vFade;
uniform sampler2D uLayer;
uniform highp vec3 uLayerMap; // the ground point at the layer's corner (x, z), and 1 / its side
uniform vec2 uTap;            // the filtered taps' offset from the middle, in the layer's units
uniform vec4 uShadow;         // colour and strength
out vec4 outColor;
void main() {
    highp vec2 uv = (vGround - uLayerMap.xy) * uLayerMap.z;
    // Four filtered taps, each already the mean of 2 x 2 texels: a 4 x 4 blur.
    float cover = texture(uLayer, uv + vec2(-uTap.x, -uTap.y)).r + texture(uLayer, uv + vec2(uTap.x, -uTap.y)).r +
                  texture(uLayer, uv + vec2(-uTap.x, uTap.y)).r + texture(uLayer, uv + vec2(uTap.x, uTap.y)).r;
    // Towards the layer's border the shadows fade out, so none ends at a line.
    vec2 edge = abs(uv - 0.5);
    float inside = 1.0 - smoothstep(0.4, 0.49, max(edge.x, edge.y));
    outColor = vec4(uShadow.rgb, uShadow.a * vFade * inside * cover * 0.25);
}
)";

// Needs no vertex buffer: drawing three vertices gives (-1, -1), (3, -1) and (-1, 3), a triangle
// whose overhang is clipped so that it exactly fills the viewport without a diagonal seam. For
// vertex 1, (1 << 1) & 2 is 2 and 1 & 2 is 0, and (2, 0) x 2 - 1 gives (3, -1). No coordinates are
// passed on, because both smoothing fragment texts work from gl_FragCoord; the frame texture's
// pixels must therefore line up with the target's. Unlike the sky's triangle it sits at mid depth,
// so a depth test left on could reject it.
const char* const kFxaaVertex = R"(#version 300 es
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Fast approximate anti-aliasing, kept to five whole-texel reads (a software rasteriser pays for
// every filtered one): where the luma of the four neighbours says there is an edge, the pixel is
// blended with the two neighbours across it, as much as the contrast calls for.
const char* const kFxaaFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uFrame;
out vec4 outColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uFrame, 0) - 1;
    vec3 m = texelFetch(uFrame, p, 0).rgb;
    vec3 n = texelFetch(uFrame, min(p + ivec2(0, 1), last), 0).rgb;
    vec3 s = texelFetch(uFrame, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 e = texelFetch(uFrame, min(p + ivec2(1, 0), last), 0).rgb;
    vec3 w = texelFetch(uFrame, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    float lm = luma(m), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
    float lo = min(lm, min(min(ln, ls), min(le, lw)));
    float hi = max(lm, max(max(ln, ls), max(le, lw)));
    // Across the edge: the pair whose sum strays most from twice the middle.
    float vertical = abs(ln + ls - 2.0 * lm), horizontal = abs(le + lw - 2.0 * lm);
    vec3 across = vertical >= horizontal ? n + s : e + w;
    float k = smoothstep(0.04, 0.2, hi - lo) * 0.5;
    outColor = vec4(mix(m, (m + across) / 3.0, k * 1.5), 1.0);
}
)";

// The smoothing a software rasteriser can afford: one filtered read between the pixel and its
// neighbours above and to the right, a half-pixel blur that takes the steps out of every edge. Such a
// rasteriser copies with one read almost for free, but a second read costs it as much as the rest of
// the frame's fill.
const char* const kSoftFxaaFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uFrame;
uniform vec2 uTexel;
out vec4 outColor;
void main() {
    outColor = texture(uFrame, (gl_FragCoord.xy + 0.5) * uTexel);
}
)";

// Pixels become clip space without a flip of y: on a 1280 x 720 screen, (320, 540) lands at (-0.5,
// 0.5), so positions measured from the top must be converted beforehand. aLocal is interpolated in
// the quad's own axes, which lets the fragment side measure distances correctly on a rotated quad;
// it must use the same pixel units as the half size in aShape. The flat outputs are not
// interpolated: each triangle takes them from one vertex, so all corners of a quad have to carry
// the same aShape and aFill.
const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;    // screen pixels, origin bottom left
layout(location = 1) in vec2 aLocal;  // pixels from the quad's centre, in its own axes
layout(location = 2) in vec2 aTex;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;  // kind, corner radius, halfSize width, halfSize height (pixels)
layout(location = 5) in vec4 aFill;   // fill method, fill amount, shape id or ring width, fill start angle
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vTex;
out vec4 vColor;
flat out vec4 vShape;
flat out vec4 vFill;
void main() {
    vLocal = aLocal;
    vTex = aTex;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With ANY at 0 the header must define FILL, KIND and SHAPE_ID, the last even for kinds without a
// shape, because shape() is compiled into each variant. A new kind or shape needs its branch in
// both the ANY and the fixed paths. Shapes are measured in a unit square and scaled back by s, so
// edge() gets pixels. vFill.z is a shape id for kind 1 but a width for kind 4: a ring with half
// size 20 and width 4 covers radii 16 to 20. In a radial fill starting at angle 0, a point
// directly right gives t = 0.25.
const char* const kUiFragment = R"(precision highp float;
in vec2 vLocal;
in vec2 vTex;
in vec4 vColor;
flat in vec4 vShape;
flat in vec4 vFill;
uniform sampler2D uAtlas;
uniform sampler2D uPicture;
out vec4 outColor;

const float PI = 3.14159265;

float sdBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
// A triangle with corners a, b, c.
float sdTriangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
// A five-pointed star, point up.
float sdStar(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

float sdLock(vec2 p) { // body, shackle, keyhole
    float body = sdBox(p - vec2(0.0, -0.35), vec2(0.75, 0.6), 0.18);
    vec2 q = p - vec2(0.0, 0.25);
    float ring = abs(length(q) - 0.45) - 0.13;
    ring = max(ring, -q.y);
    float legs = min(sdBox(p - vec2(-0.45, 0.2), vec2(0.13, 0.2), 0.0),
                     sdBox(p - vec2(0.45, 0.2), vec2(0.13, 0.2), 0.0));
    float d = min(body, min(ring, legs));
    float hole = min(length(p - vec2(0.0, -0.25)) - 0.15, sdBox(p - vec2(0.0, -0.5), vec2(0.06, 0.22), 0.03));
    return max(d, -hole);
}
float sdHand(vec2 p) { // pointing hand, index finger up
    float palm = sdBox(p - vec2(0.05, -0.45), vec2(0.5, 0.45), 0.22);
    float index = sdSegment(p, vec2(-0.27, -0.2), vec2(-0.27, 0.82), 0.17);
    float thumb = sdSegment(p, vec2(0.42, -0.5), vec2(0.78, -0.05), 0.16);
    float knuckles = min(length(p - vec2(0.07, -0.02)) - 0.17, length(p - vec2(0.38, -0.06)) - 0.16);
    return min(min(palm, index), min(thumb, knuckles));
}
float sdArrow(vec2 p) { // pointing right
    float shaft = sdBox(p - vec2(-0.35, 0.0), vec2(0.55, 0.22), 0.05);
    float head = sdTriangle(p, vec2(0.05, 0.75), vec2(0.95, 0.0), vec2(0.05, -0.75));
    return min(shaft, head);
}
float sdPause(vec2 p) {
    return min(sdBox(p - vec2(-0.4, 0.0), vec2(0.24, 0.8), 0.08), sdBox(p - vec2(0.4, 0.0), vec2(0.24, 0.8), 0.08));
}
float sdPlay(vec2 p) {
    return sdTriangle(p, vec2(-0.65, 0.85), vec2(0.85, 0.0), vec2(-0.65, -0.85)) - 0.05;
}

// Shape `id` in a square from -1 to 1, y up; negative inside. The variant of one shape holds only that
// shape's code; the one for every quad chooses as it draws.
float shape(vec2 p, int id) {
#if ANY
    if (id == 0) return length(p) - 1.0;
    if (id == 1) return sdLock(p);
    if (id == 2) return sdHand(p);
    if (id == 3) return sdArrow(p);
    if (id == 4) return sdStar(p + vec2(0.0, 0.095), 1.0, 0.45);
    if (id == 5) return sdPause(p);
    return sdPlay(p);
#elif SHAPE_ID == 0
    return length(p) - 1.0;
#elif SHAPE_ID == 1
    return sdLock(p);
#elif SHAPE_ID == 2
    return sdHand(p);
#elif SHAPE_ID == 3
    return sdArrow(p);
#elif SHAPE_ID == 4
    return sdStar(p + vec2(0.0, 0.095), 1.0, 0.45);
#elif SHAPE_ID == 5
    return sdPause(p);
#else
    return sdPlay(p);
#endif
}

// Fill amount: bars from the left or the bottom; radial clockwise from the top.
bool filledOut(vec2 local, vec2 halfSize) {
    int method = int(vFill.x + 0.5);
    float amount = vFill.y;
    if (method == 0 || amount >= 1.0) return false;
    if (amount <= 0.0) return true;
    vec2 uv = local / max(halfSize, vec2(0.0001)) * 0.5 + 0.5;
    if (method == 1) return uv.x > amount;
    if (method == 2) return uv.y > amount;
    float a = atan(local.x, local.y) - vFill.w;
    float t = fract(a / (2.0 * PI) + 1.0);
    return t > amount;
}

// The edge of a shape `d` pixels away: soft over about one pixel.
float edge(float d) {
    float aa = max(fwidth(d), 0.0001);
    return clamp(0.5 - d / aa, 0.0, 1.0);
}

void main() {
    vec2 halfSize = vShape.zw;
    vec4 c = vColor;
#if ANY
    int kind = int(vShape.x + 0.5);
    if (filledOut(vLocal, halfSize)) discard;
    if (kind == 2) {
        c.a *= texture(uAtlas, vTex).r;
    } else if (kind == 3) {
        c *= texture(uPicture, vTex);
    } else {
        float d;
        if (kind == 1) {
            float s = min(halfSize.x, halfSize.y);
            d = shape(vLocal / s, int(vFill.z + 0.5)) * s;
        } else if (kind == 4) {
            float r = min(halfSize.x, halfSize.y);
            d = abs(length(vLocal) - (r - vFill.z * 0.5)) - vFill.z * 0.5;
        } else {
            d = sdBox(vLocal, halfSize, min(vShape.y, min(halfSize.x, halfSize.y)));
        }
        c.a *= edge(d);
    }
#else
#if FILL
    if (filledOut(vLocal, halfSize)) discard;
#endif
#if KIND == 2
    c.a *= texture(uAtlas, vTex).r;
#elif KIND == 3
    c *= texture(uPicture, vTex);
#else
#if KIND == 1
    float s = min(halfSize.x, halfSize.y);
    float d = shape(vLocal / s, SHAPE_ID) * s;
#elif KIND == 4
    float r = min(halfSize.x, halfSize.y);
    float d = abs(length(vLocal) - (r - vFill.z * 0.5)) - vFill.z * 0.5;
#else
    float d = sdBox(vLocal, halfSize, min(vShape.y, min(halfSize.x, halfSize.y)));
#endif
    c.a *= edge(d);
#endif
#endif
    if (c.a <= 0.002) discard;
    outColor = c;
}
)";

} // namespace bw::shaders
