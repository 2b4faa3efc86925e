#include "render/shaders.h"

namespace bw::shaders {

const char* const kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    // One triangle that covers the screen.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uFogColor;
out vec4 outColor;
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCameraPos);
    float e = dir.y;
    vec3 sky = mix(uSkyHorizon, uSkyTop, pow(clamp(e, 0.0, 1.0), 0.6));
    // Far ground fades into the fog at the horizon, as near geometry does.
    vec3 ground = mix(uFogColor, uGround, smoothstep(0.0, 0.12, -e));
    outColor = vec4(e >= 0.0 ? sky : ground, 1.0);
}
)";

const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec2 aUv;
layout(location = 7) in vec2 aUvOffset; // per instance: its own material copy's scroll
uniform mat4 uViewProj;
uniform vec2 uTexRepeat;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vUv = aUv * uTexRepeat + aUvOffset;
    // For a model matrix made of rotation and scale the inverse transpose is the matrix itself with
    // each axis divided by its squared length: the normal stays right under non-uniform scale
    // without a matrix inverse per vertex.
    mat3 m = mat3(aModel);
    vec3 axes = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(axes, vec3(1e-12)));
    gl_Position = uViewProj * world;
}
)";

const char* const kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform int uPattern;     // 0 flat, 1 bands across u, 2 checker
uniform vec4 uColor2;     // the pattern's second colour
uniform vec3 uSunDir;     // towards the sun
uniform vec3 uSunColor;   // colour times intensity
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, end
out vec4 outColor;
void main() {
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    // Soft hemisphere ambient: faces towards the sky take a little of its colour, faces towards the
    // ground a little of the ground's, so shadowed sides stay bright and readable.
    vec3 hemi = mix(uGround, uSkyTop, n.y * 0.5 + 0.5);
    vec3 ambient = uAmbient * mix(vec3(1.0), hemi * 1.6, 0.35);
    float sun = max(dot(n, uSunDir), 0.0);
    vec4 base = uColor;
    if (uPattern == 1) {
        base = fract(vUv.x) < 0.5 ? uColor : uColor2;
    } else if (uPattern == 2) {
        vec2 cell = floor(vUv);
        base = mod(cell.x + cell.y, 2.0) < 0.5 ? uColor : uColor2;
    }
    vec3 lit = base.rgb * (ambient + uSunColor * sun * 0.8);
    float fog = clamp((distance(vWorld, uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    outColor = vec4(mix(lit, uFogColor, fog), base.a);
}
)";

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

const char* const kUiFragment = R"(#version 300 es
precision highp float;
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

// Shapes in a square from -1 to 1, y up; negative inside.
float shape(int id, vec2 p) {
    if (id == 0) return length(p) - 1.0;
    if (id == 1) { // lock: body, shackle, keyhole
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
    if (id == 2) { // pointing hand, index finger up
        float palm = sdBox(p - vec2(0.05, -0.45), vec2(0.5, 0.45), 0.22);
        float index = sdSegment(p, vec2(-0.27, -0.2), vec2(-0.27, 0.82), 0.17);
        float thumb = sdSegment(p, vec2(0.42, -0.5), vec2(0.78, -0.05), 0.16);
        float knuckles = min(length(p - vec2(0.07, -0.02)) - 0.17, length(p - vec2(0.38, -0.06)) - 0.16);
        return min(min(palm, index), min(thumb, knuckles));
    }
    if (id == 3) { // arrow pointing right
        float shaft = sdBox(p - vec2(-0.35, 0.0), vec2(0.55, 0.22), 0.05);
        float head = sdTriangle(p, vec2(0.05, 0.75), vec2(0.95, 0.0), vec2(0.05, -0.75));
        return min(shaft, head);
    }
    if (id == 4) return sdStar(p + vec2(0.0, 0.095), 1.0, 0.45);
    if (id == 5) return min(sdBox(p - vec2(-0.4, 0.0), vec2(0.24, 0.8), 0.08), sdBox(p - vec2(0.4, 0.0), vec2(0.24, 0.8), 0.08));
    return sdTriangle(p, vec2(-0.65, 0.85), vec2(0.85, 0.0), vec2(-0.65, -0.85)) - 0.05;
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

void main() {
    int kind = int(vShape.x + 0.5);
    vec2 halfSize = vShape.zw;
    if (filledOut(vLocal, halfSize)) discard;
    vec4 c = vColor;
    if (kind == 2) {
        c.a *= texture(uAtlas, vTex).r;
    } else if (kind == 3) {
        c *= texture(uPicture, vTex);
    } else {
        float d;
        if (kind == 1) {
            float s = min(halfSize.x, halfSize.y);
            d = shape(int(vFill.z + 0.5), vLocal / s) * s;
        } else if (kind == 4) {
            float r = min(halfSize.x, halfSize.y);
            d = abs(length(vLocal) - (r - vFill.z * 0.5)) - vFill.z * 0.5;
        } else {
            d = sdBox(vLocal, halfSize, min(vShape.y, min(halfSize.x, halfSize.y)));
        }
        float aa = max(fwidth(d), 0.0001);
        c.a *= clamp(0.5 - d / aa, 0.0, 1.0);
    }
    if (c.a <= 0.002) discard;
    outColor = c;
}
)";

} // namespace bw::shaders
