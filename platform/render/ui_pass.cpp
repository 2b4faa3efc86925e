/*
 * Turns the UI objects of the loaded scenes into screen-space quads and draws them with as few
 * program and texture changes as paint order allows. prepare() walks the object trees into nodes,
 * sorts them by canvas order, and lets the emit functions append vertices, indices and batches to
 * one shared quad list, uploading label and picture textures on the way. draw() then sends that
 * list to GL, while hold() sets it aside for drawHeld(). init() must have succeeded first, and a
 * GL context must be current throughout, also for prepare() and the destructor.
 */
#include "render/ui_pass.h"

#include "app/log.h"
#include "content/content.h"
#include "render/gl.h"
#include "render/renderer.h"
#include "render/shaders.h"
#include "render/text_cache.h"
#include "scene/world.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace bw {
namespace {

using shaders::UiKind;

glm::vec4 vec(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

/// Pressed controls darken a little; disabled ones lose most of their colour and darken, but keep
/// their opacity, so a locked tile still hides what lies behind it.
glm::vec4 tinted(glm::vec4 c, const UiPass::Look& look) {
    // Opacity comes from the canvas groups above the object and is applied once here; the steps
    // below touch only the colour channels.
    c.w *= look.alpha;
    if (look.pressed) c = glm::vec4(glm::vec3(c) * 0.82f, c.w);
    if (look.dim) {
        float grey = glm::dot(glm::vec3(c), glm::vec3(0.3f, 0.59f, 0.11f));
        // Pure red (1, 0, 0) has a grey of 0.3, so it becomes (0.545, 0.195, 0.195) after the mix
        // and about (0.44, 0.16, 0.16) after darkening.
        c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(grey), 0.65f) * 0.8f, c.w);
    }
    return c;
}

/// A rectangle's frame in screen pixels: its centre, its unit axes and its half size.
struct Frame {
    glm::vec2 centre, ex, ey;
    float hw, hh;
    /// The screen corners of the sub-rectangle centred at (x, y) with half size (w, h), in pixels
    /// along this frame's axes.
    std::array<glm::vec2, 4> sub(float x, float y, float w, float h) const {
        // Neither hw nor hh is read, so a frame with only a centre and axes is enough to place
        // sub-rectangles. The corner order is the one frameOf() and quad() expect: corner 0 to 3
        // runs along ex, and corner 0 to 1 along ey.
        glm::vec2 c = centre + ex * x + ey * y;
        return {c - ex * w - ey * h, c - ex * w + ey * h, c + ex * w + ey * h, c + ex * w - ey * h};
    }
};

// Inverse of Frame::sub for a full-size rectangle. A side of zero length has no direction, so it
// gets the screen axis instead of a division by zero.
Frame frameOf(const std::array<glm::vec2, 4>& c) {
    glm::vec2 x = c[3] - c[0], y = c[1] - c[0];
    float w = glm::length(x), h = glm::length(y);
    Frame f{(c[0] + c[2]) * 0.5f, w > 0 ? x / w : glm::vec2(1, 0), h > 0 ? y / h : glm::vec2(0, 1), w * 0.5f,
            h * 0.5f};
    return f;
}

/// Which fragment program a quad is drawn with. A software rasteriser runs every branch of a shader
/// for every pixel, so each kind of quad (and each sprite shape) gets a program of its own that holds
/// only its own work; fills are a variant too.
int variantOf(int kind, int shape, const glm::vec4& fill) {
    // With method 0, or an amount of 1 or more, nothing is cut away, so such quads share the plain
    // variant and can share a batch.
    bool filled = int(fill.x + 0.5f) != 0 && fill.y < 1.0f;
    // Bits 0 to 2 hold the kind, bits 3 to 6 the shape plus one (0 means no shape), and bit 7 the
    // fill. A partly filled star, shape 4, is 5 << 3 plus 128, so 168 plus its kind. A kind above
    // 7 or a shape above 14 would spill into the next field.
    return kind | (kind == UiKind::UiShape ? (shape + 1) << 3 : 0) | (filled ? 1 << 7 : 0);
}

/// The program that draws every kind of quad, choosing per quad: slower per pixel than each kind's
/// own, but a software rasteriser compiles one program where a first frame would need five or so.
constexpr int kAnyVariant = -1;

std::string variantHeader(int variant) {
    if (variant == kAnyVariant)
        return "#version 300 es\n#define ANY 1\n#define KIND 0\n#define SHAPE_ID -1\n#define FILL 1\n";
    // Undoes the packing of variantOf(): for 168 plus a kind, (168 >> 3) & 15 is 5, which gives
    // SHAPE_ID 4, and 168 >> 7 gives FILL 1.
    return "#version 300 es\n#define ANY 0\n#define KIND " + std::to_string(variant & 7) +
           "\n#define SHAPE_ID " + std::to_string(((variant >> 3) & 15) - 1) +
           "\n#define FILL " + std::to_string(variant >> 7) + "\n";
}

/// A sprite shape's id: its place in this list is the number the UI fragment shader's shape() takes.
int shapeId(const std::string& name) {
    static const char* const kNames[] = {"circle", "lock", "hand", "arrow", "star", "pause", "play"};
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (name == kNames[i]) return i;
    // Not a drawable shape; spriteShape() reports it and the image becomes a panel.
    return -1;
}

} // namespace

// The result is part of the label's cache key, so rounding to whole pixels lets nearly equal
// scales share one rasterised label. Font size 40 at scale 1.5 gives 60; at scale 0.05 it would
// give 2 and is raised to 4.
int labelPixelSize(float fontSize, float canvasScale) {
    return std::clamp(int(std::lround(fontSize * canvasScale)), 4, 512);
}

// GL ignores the name 0 in these delete calls, so this also works after a failed init() and for
// variants whose program did not build.
UiPass::~UiPass() {
    for (auto& [serial, p] : pictures_)
        glDeleteTextures(1, &p.texture);
    glDeleteTextures(1, &white_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    for (auto& [variant, p] : programs_)
        glDeleteProgram(p.id);
}

// The panel program is tried only when the one for all quads fails. Either one is enough to go on,
// since drawQuads() falls back to the separate programs.
bool UiPass::init(std::string& error) {
    // The first frame's program is there from the start; a context that cannot build even the panel
    // program fails here.
    if (!program(kAnyVariant) && !program(UiKind::UiRect)) {
        error = "the UI program cannot be built: " + programError_;
        return false;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    // The vertex array must be bound before the buffers: it records the index buffer binding, and
    // each attribute below records the vertex buffer bound at that moment.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    struct Attr {
        int size;
        size_t offset;
    };
    // The position in this list is the attribute's location, so the order has to match the inputs
    // of the vertex shader, and sizes and offsets have to follow Vertex.
    const Attr attrs[] = {{2, offsetof(Vertex, pos)},   {2, offsetof(Vertex, local)},
                          {2, offsetof(Vertex, tex)},   {4, offsetof(Vertex, color)},
                          {4, offsetof(Vertex, shape)}, {4, offsetof(Vertex, fill)}};
    for (GLuint i = 0; i < std::size(attrs); ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, attrs[i].size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(attrs[i].offset));
    }
    glBindVertexArray(0);
    // Quads that sample nothing still need something bound.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // There are no mipmaps, and GL's default minifying filter needs them: without this line the
    // texture would be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    error = gl::takeError();
    return error.empty();
}

// Builds a variant on first request and keeps it. Returns nullptr when it cannot be built.
const UiPass::Program* UiPass::program(int variant) {
    if (auto it = programs_.find(variant); it != programs_.end()) return it->second.id ? &it->second : nullptr;
    // The entry exists before the build, so a failure is remembered as id 0 and is neither
    // compiled nor logged again on later frames.
    Program& p = programs_[variant];
    std::string fragment = variantHeader(variant) + shaders::kUiFragment;
    p.id = gl::buildProgram(shaders::kUiVertex, fragment.c_str(), programError_);
    if (!p.id) {
        Log::write("The UI program " + std::to_string(variant) + " cannot be built: " + programError_);
        return nullptr;
    }
    p.screen = glGetUniformLocation(p.id, "uScreen");
    // Labels sample texture unit 0 and pictures unit 1, for good.
    glUseProgram(p.id);
    glUniform1i(glGetUniformLocation(p.id, "uAtlas"), 0);
    glUniform1i(glGetUniformLocation(p.id, "uPicture"), 1);
    return &p;
}

// Appends one rectangle, given by its screen corners, to the list being built. It joins the last
// batch where it can. For shapes, fill.z carries the shape id next to the fill method and amount
// in x and y.
void UiPass::quad(Corners c, const glm::vec4& color, int kind, float radius, const glm::vec4& fill,
                  const glm::vec4& uv, unsigned atlas, unsigned picture) {
    // An opacity of 0.002 is about half a step of an 8-bit channel, so nothing visible is lost.
    if (color.w <= 0.002f) return;
    float hw = glm::length(c[3] - c[0]) * 0.5f, hh = glm::length(c[1] - c[0]) * 0.5f;
    if (hw < 0.01f || hh < 0.01f) return;
    // One pixel of margin so the shapes' soft edges are not cut off by the quad.
    if (kind != UiKind::UiText && kind != UiKind::UiPicture) {
        // Growing along the rectangle's own axes keeps the margin one pixel wide on rotated
        // controls too.
        Frame f = frameOf(c);
        c = f.sub(0, 0, hw + 1, hh + 1);
        hw += 1;
        hh += 1;
        radius = radius > 0 ? radius + 1 : 0;
    }
    const int variant = variantOf(kind, kind == UiKind::UiShape ? int(fill.z + 0.5f) : 0, fill);
    // Only the last batch is a candidate: joining an earlier one would paint this quad beneath
    // those added since. A texture slot still empty counts as a match and is taken by this quad,
    // but a label from another atlas page starts a new batch.
    Batch* b = quads_.batches.empty() ? nullptr : &quads_.batches.back();
    bool fits = b && b->variant == variant && (!atlas || !b->atlas || b->atlas == atlas) &&
                (!picture || !b->picture || b->picture == picture);
    if (!fits) {
        quads_.batches.push_back({0, 0, quads_.indices.size(), 0, variant});
        b = &quads_.batches.back();
    }
    if (atlas) b->atlas = atlas;
    if (picture) b->picture = picture;
    // Takes the margin off again, so the shader gets the true half size in shape while local spans
    // the grown quad. Text and pictures had no margin added.
    float inset = (kind == UiKind::UiText || kind == UiKind::UiPicture) ? 0.0f : 1.0f;
    glm::vec4 shape(float(kind), radius, hw - inset, hh - inset);
    auto base = uint32_t(quads_.vertices.size());
    const glm::vec2 local[4] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    // The label's v0 is its top row, so uv.y goes to corners 1 and 2, the far end of the vertical
    // axis, and uv.w to corners 0 and 3.
    const glm::vec2 tex[4] = {{uv.x, uv.w}, {uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}};
    for (int i = 0; i < 4; ++i)
        quads_.vertices.push_back({c[size_t(i)], local[i], tex[i], color, shape, fill});
    // Two triangles over four vertices; the second quad in the list starts at base 4.
    quads_.indices.insert(quads_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    b->count += 6;
}

// Walks the tree depth first, adding parents before their children so that children paint on top.
// Look is passed by value: what an object changes reaches its descendants but not its siblings.
void UiPass::collect(GameObject& o, Look look, bool underCanvas) {
    if (!o.activeInHierarchy() || o.destroyed()) return;
    if (auto* canvas = o.getComponent<Canvas>()) {
        if (!canvas->enabled()) return; // a switched-off canvas hides its whole tree
        look.sorting = canvas->sortingOrder;
        // Only a canvas at the root sets the scale; a nested one changes just the sorting. The
        // lower limit matters because emitLabel() divides by this value.
        if (!o.parent()) look.canvasScale = std::max(o.transform().localScale().y, 0.0001f);
        underCanvas = true;
    }
    if (auto* g = o.getComponent<CanvasGroup>(); g && g->enabled()) {
        // Nested groups multiply, so 0.5 inside 0.5 shows at 0.25. An invisible group ends the
        // walk for its whole subtree.
        look.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        if (!g->interactable) look.groupBlocks = true;
        if (look.alpha <= 0.002f) return;
    }
    auto* rect = o.getComponent<RectTransform>();
    if (underCanvas && rect) {
        // The component pointer is checked first, so a missing control counts as not switched off.
        // A group that is not interactable dims the controls below it even if they are
        // interactable themselves.
        auto controlOff = [&](const Component* c, bool interactable) {
            return c && c->isActiveAndEnabled() && (!interactable || look.groupBlocks);
        };
        auto* button = o.getComponent<Button>();
        auto* slider = o.getComponent<Slider>();
        auto* toggle = o.getComponent<Toggle>();
        if (controlOff(button, button && button->interactable) ||
            controlOff(slider, slider && slider->interactable) ||
            controlOff(toggle, toggle && toggle->interactable)) {
            look.dim = true;
        } else if (button && button->isActiveAndEnabled() && button->pressed()) {
            // The centre of the pressed control is handed down, so its label and icons shrink
            // towards the same point as the control and not each towards its own.
            look.pressed = true;
            look.pressCentre = rect->screenCentre();
        }
        nodes_.push_back({&o, rect, slider, toggle, look});
    }
    // Children are visited even when this object has no RectTransform and so added no node.
    for (GameObject* c : o.children())
        collect(*c, look, underCanvas);
}

// Looks up the shape id of a sprite by name, or -1 for a plain panel. The answer is kept, -1
// included, so a bad sprite is logged once, with the path of the first image that used it.
int UiPass::spriteShape(Content& content, const std::string& sprite, const GameObject& o) {
    if (auto it = shapes_.find(sprite); it != shapes_.end()) return it->second;
    const Json* asset = content.asset(AssetKind::Sprite, sprite);
    int id = -1;
    if (asset && asset->is_object() && asset->contains("shape") && (*asset)["shape"].is_string())
        id = shapeId((*asset)["shape"].get<std::string>());
    if (id < 0)
        Log::write("Image on " + o.path() + " names the sprite \"" + sprite + "\", which " +
                   (asset ? "has no shape this game draws" : "does not exist") + "; drawn as a plain panel");
    shapes_[sprite] = id;
    return id;
}

// Gives the texture for a raw image's pixels, or 0 when the buffer is too short for its size: 64
// by 32 needs 8192 bytes. Pixels are uploaded again only when the revision differs, so whoever
// changes them must change the revision too.
unsigned UiPass::pictureTexture(uint64_t serial, const std::vector<unsigned char>& pixels, int w, int h,
                                uint64_t revision, uint64_t frame) {
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h) * 4) return 0;
    Picture& p = pictures_[serial];
    // Set before the early return, because prepare() drops textures by this mark even if their
    // pixels have not changed.
    p.lastFrame = frame;
    if (p.texture && p.revision == revision) return p.texture;
    if (!p.texture) glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl::linearClamp();
    p.revision = revision;
    return p.texture;
}

// Emits an object's own graphics in component order, then the parts drawn for its slider or toggle
// on top.
void UiPass::emit(const Node& n, Content& content, TextCache& text, uint64_t frame) {
    GameObject& o = *n.object;
    const Look& look = n.look;
    Corners corners = n.rect->screenCorners();
    if (look.pressed)
        for (auto& p : corners)
            p = look.pressCentre + (p - look.pressCentre) * 0.94f;
    Frame f = frameOf(corners);
    const glm::vec2 size = n.rect->rectSize();
    // Measured from the final corners, so it includes the object's own scale and the press shrink:
    // 300 pixels across 200 units gives 1.5. A rect without width uses its height, and one without
    // either uses the canvas scale.
    const float pxPerUnit =
        size.x > 0 ? f.hw * 2 / size.x : (size.y > 0 ? f.hh * 2 / size.y : look.canvasScale);
    const glm::vec4 noFill(0);

    for (auto& comp : o.components()) {
        Component* c = comp.get();
        if (c->markedForRemoval() || !c->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(c)) {
            glm::vec4 color = tinted(vec(img->color), look);
            glm::vec4 fill(float(int(img->fillMethod)), std::clamp(img->fillAmount, 0.0f, 1.0f), 0, 0);
            int shape = img->sprite ? spriteShape(content, img->sprite.name, o) : -1;
            if (shape >= 0)
                quad(corners, color, UiKind::UiShape, 0, {fill.x, fill.y, float(shape), 0});
            else
                quad(corners, color, UiKind::UiRect, std::max(img->cornerRadius, 0.0f) * pxPerUnit, fill);
        } else if (auto* raw = dynamic_cast<RawImage*>(c)) {
            glm::vec4 color = tinted(vec(raw->color), look);
            unsigned tex = pictureTexture(raw->id().serial, raw->pixels, raw->textureWidth,
                                          raw->textureHeight, raw->revision, frame);
            if (tex)
                quad(corners, color, UiKind::UiPicture, 0, noFill, {0, 0, 1, 1}, 0, tex);
            else
                quad(corners, color, UiKind::UiRect, 0, noFill);
        } else if (auto* label = dynamic_cast<Text*>(c)) {
            emitLabel(*label, corners, look, size, pxPerUnit, text, frame);
        }
    }
    emitControls(n, corners);
}

// Gets the label from the cache and places it in the rectangle, aligned left, right or centred
// along it and centred across it.
void UiPass::emitLabel(const Text& label, const Corners& corners, const Look& look, glm::vec2 size,
                       float pxPerUnit, TextCache& text, uint64_t frame) {
    const Frame f = frameOf(corners);
    const glm::vec4 noFill(0);
    // The key uses the canvas scale and not pxPerUnit, so an object that is animating its scale
    // keeps one cache entry. A rect no wider than one unit gets wrap width 0, which breaks lines
    // only at newlines.
    LabelKey key{label.text, labelPixelSize(label.fontSize, look.canvasScale), label.bold, label.alignment,
                 size.x > 1 ? int(std::lround(size.x * look.canvasScale)) : 0};
    const Label* l = text.label(key, frame);
    if (!l) return;
    // Rasterised for the canvas scale; any scale of its own (a pop tween) just stretches it.
    float k = pxPerUnit / look.canvasScale;
    float w = float(l->width) * k * 0.5f, h = float(l->height) * k * 0.5f;
    float x = label.alignment == TextAlign::Left    ? -f.hw + w
              : label.alignment == TextAlign::Right ? f.hw - w
                                                    : 0;
    glm::vec2 centre = f.centre + f.ex * x;
    // Unrotated, unscaled text lands on whole pixels, so it stays crisp.
    if (std::abs(k - 1) < 1e-3f && std::abs(f.ex.y) < 1e-4f && f.ex.x > 0)
        centre = glm::floor(centre - glm::vec2(w, h) + 0.5f) + glm::vec2(w, h);
    Frame lf{centre, f.ex, f.ey, w, h};
    glm::vec4 color = tinted(vec(label.color), look);
    glm::vec4 uv(l->u0, l->v0, l->u1, l->v1);
    // Light text gets a soft drop shadow so it stays readable over a bright sky or grass.
    if (glm::dot(glm::vec3(color), glm::vec3(0.3f, 0.59f, 0.11f)) > 0.6f) {
        // At 50 pixels the shadow sits 2 to the right and 2.6 down. It is added before the text so
        // the text covers it.
        float o = std::max(1.0f, float(key.pixelSize) * 0.04f) * k;
        Frame sf{lf.centre + f.ex * o - f.ey * (o * 1.3f), f.ex, f.ey, w, h};
        quad(sf.sub(0, 0, w, h), {0.1f, 0.1f, 0.2f, color.w * 0.35f}, UiKind::UiText, 0, noFill, uv, l->texture);
    }
    quad(lf.sub(0, 0, w, h), color, UiKind::UiText, 0, noFill, uv, l->texture);
}

void UiPass::emitControls(const Node& n, const Corners& corners) {
    const Frame f = frameOf(corners);
    const Look& look = n.look;
    const glm::vec4 noFill(0);
    // Controls without child graphics of their own get a track, a fill and a knob drawn for them.
    if (const Slider* s = n.slider; s && s->isActiveAndEnabled() && f.hw > 0) {
        float range = s->maxValue - s->minValue;
        // Equal limits would divide by zero, so the knob then stays at the start. Reversed limits
        // work: from 10 to 0, the value 5 gives 0.5.
        float t = range != 0 ? std::clamp((s->value - s->minValue) / range, 0.0f, 1.0f) : 0.0f;
        float r = std::min(f.hh, f.hw);
        float track = std::max(f.hh * 0.4f, 1.0f);
        quad(f.sub(0, 0, f.hw, track), tinted({0.86f, 0.89f, 0.96f, 1}, look), UiKind::UiRect, track, noFill);
        // The knob's centre travels from r to the full width minus r, and the fill ends right
        // beneath it. With a width of 200 and r 10, t = 0 fills 0.05 and t = 1 fills 0.95.
        quad(f.sub(0, 0, f.hw, track), tinted({1.0f, 0.72f, 0.16f, 1}, look), UiKind::UiRect, track,
             {1, (r + t * (2 * f.hw - 2 * r)) / (2 * f.hw), 0, 0});
        float kx = -f.hw + r + t * (2 * f.hw - 2 * r);
        // The fill value's third number, 0, selects the circle. The smaller white disc on top
        // leaves a blue rim.
        quad(f.sub(kx, 0, r, r), tinted({0.2f, 0.45f, 0.85f, 1}, look), UiKind::UiShape, 0, {0, 1, 0, 0});
        quad(f.sub(kx, 0, r * 0.75f, r * 0.75f), tinted({1, 1, 1, 1}, look), UiKind::UiShape, 0,
             {0, 1, 0, 0});
    }
    if (const Toggle* t = n.toggle; t && t->isActiveAndEnabled() && !t->checkmark.get() && f.hh > 0) {
        float r = std::min(f.hh, f.hw);
        // Puts the square box against the left edge of the rect, leaving the rest of its width
        // free.
        float x = -f.hw + r;
        quad(f.sub(x, 0, r, r), tinted({0.2f, 0.45f, 0.85f, 1}, look), UiKind::UiRect, r * 0.3f, noFill);
        quad(f.sub(x, 0, r * 0.8f, r * 0.8f), tinted({1, 1, 1, 1}, look), UiKind::UiRect, r * 0.22f, noFill);
        if (t->isOn)
            quad(f.sub(x, 0, r * 0.5f, r * 0.5f), tinted({0.24f, 0.77f, 0.29f, 1}, look), UiKind::UiShape, 0,
                 noFill);
    }
}

// Rebuilds the quad list for this frame. Clearing the vectors keeps their memory, so later frames
// seldom allocate.
void UiPass::prepare(World& world, Content& content, TextCache& text, bool busy, int busyStyle, double realTime,
                     uint64_t frame, int width, int height, RenderStats& stats) {
    nodes_.clear();
    quads_.vertices.clear();
    quads_.indices.clear();
    quads_.batches.clear();
    auto walk = [&](int sceneId) {
        const Scene* s = world.scene(sceneId);
        if (!s || !s->loaded) return;
        for (GameObject* root : s->roots)
            if (root->live()) collect(*root, Look{}, false);
    };
    for (int id : world.loadedScenes())
        walk(id);
    // Comes last, so at equal sorting order the persistent scene's UI lies on top.
    walk(World::kPersistentScene);
    // The sort has to be stable: within one sorting order, the sequence from collect() is the
    // paint order.
    std::stable_sort(nodes_.begin(), nodes_.end(),
                     [](const Node& a, const Node& b) { return a.look.sorting < b.look.sorting; });
    for (const Node& n : nodes_)
        emit(n, content, text, frame);

    // The busy sign follows the nodes, so it covers all of them. It scales with the window height,
    // and styles other than 0 draw it at 60 percent.
    if (busy) {
        float s = float(height) / kReferenceHeight * (busyStyle == 0 ? 1.0f : 0.6f);
        Frame f{{width * 0.5f, height * 0.5f}, {1, 0}, {0, 1}, 0, 0};
        quad(f.sub(0, 0, 72 * s, 72 * s), {0, 0, 0, 0.35f}, UiKind::UiShape, 0, {0, 1, 0, 0});
        // The remainder is taken in double before narrowing to float, so the ring still turns
        // smoothly when realTime is large.
        float start = float(std::fmod(realTime * 1.3, 1.0)) * glm::two_pi<float>();
        quad(f.sub(0, 0, 50 * s, 50 * s), {1, 1, 1, 0.95f}, UiKind::UiRing, 0, {3, 0.72f, 12 * s, start});
    }

    // Pictures of raw images that are gone (or hidden for a while) give their textures back.
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.lastFrame + 120 < frame) {
            glDeleteTextures(1, &it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }

    stats.uiQuads += int(quads_.vertices.size() / 4);
}

// Keeps the prepared quads for drawHeld(); the older list that comes back is cleared by the next
// prepare(). Held batches store texture names, not pixels, so they rely on the text cache sparing
// pages used in the previous frame: preparing frame 10 leaves the pages of frame 9 intact.
void UiPass::hold() {
    std::swap(quads_, held_);
}

void UiPass::draw(int width, int height, RenderStats& stats) {
    drawQuads(quads_, width, height, stats);
}

void UiPass::drawHeld(int width, int height, RenderStats& stats) {
    drawQuads(held_, width, height, stats);
}

void UiPass::drawQuads(const Quads& quads, int width, int height, RenderStats& stats) {
    const std::vector<Vertex>& vertices = quads.vertices;
    const std::vector<uint32_t>& indices = quads.indices;
    if (indices.empty()) return;
    glViewport(0, 0, width, height);
    // Paint order alone decides what covers what, and a mirrored control has reversed winding, so
    // depth testing and culling are both off.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so the target's opacity adds up properly: 0.5 over an opaque
    // pixel stays 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    // The first frame draws every quad with the one program for all (it is there sooner); the frames
    // after it with each kind's own.
    const Program* forAll = drawnBefore_ ? nullptr : program(kAnyVariant);
    drawnBefore_ = true;
    const Program* current = nullptr;
    for (const Batch& b : quads.batches) {
        if (!b.count) continue;
        const Program* p = forAll ? forAll : program(b.variant);
        // A variant that cannot be built loses only its own quads.
        if (!p) continue;
        // program() may have switched GL to a program it just built, but that one differs from
        // current, so it is set here along with its screen size.
        if (p != current) {
            current = p;
            glUseProgram(p->id);
            glUniform2f(p->screen, float(width), float(height));
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, b.atlas ? b.atlas : white_);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, b.picture ? b.picture : white_);
        glDrawElements(GL_TRIANGLES, GLsizei(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(b.first * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    // The texture uploads in prepare() bind without choosing a unit, so unit 0 is made active
    // again for them.
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

} // namespace bw
