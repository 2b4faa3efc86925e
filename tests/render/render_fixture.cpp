/*
 * Builds and tears down the offscreen context, renderer and engine behind each rendering test, and
 * supplies helpers that create scene objects, run a frame and read pixels back as comparable
 * colours.
 */
#include "render/render_fixture.h"

#include <cstdlib>
#include <ostream>

namespace bwtest {

void RenderTest::SetUp() {
    std::string why;
    context = bw::OffscreenContext::create(why);
    if (!context) {
        BW_NEEDS_DISPLAY("no OpenGL ES 3.0 context can be had here: " << why);
    }
    // Fixed looks, whatever the GPU: draw calls and pixels are the same everywhere.
    bw::Renderer::Options plain;
    plain.antiAliasing = "off";
    plain.shadows = "off";
    renderer = bw::Renderer::create(plain, why);
    // A failed assertion leaves only this function, with the engine still unset, so a derived
    // SetUp has to check for failure or a skip before it uses the engine.
    ASSERT_TRUE(renderer) << why;
    t = std::make_unique<TestEngine>();
    t->engine.setRenderer(renderer.get());
}

void RenderTest::TearDown() {
    // The engine goes first because it was handed a plain pointer to the renderer, and the context
    // goes last because the renderer works on it.
    t.reset();
    renderer.reset();
    context.reset();
}

bw::GameObject& RenderTest::make(const std::string& name, bw::GameObject* parent) {
    return t->engine.world().create(name, parent, t->scene);
}

bw::GameObject& RenderTest::canvas(const std::string& name, int sortingOrder) {
    bw::GameObject& c = make(name);
    c.addComponent<bw::RectTransform>();
    c.addComponent<bw::Canvas>().sortingOrder = sortingOrder;
    return c;
}

bw::GameObject& RenderTest::panel(bw::GameObject& parent, const std::string& name, glm::vec2 at,
                                  glm::vec2 size, bw::Color color) {
    bw::GameObject& p = make(name, &parent);
    p.addComponent<bw::RectTransform>().size = size;
    p.addComponent<bw::Image>().color = color;
    p.transform().setLocalPosition({at.x, at.y, 0});
    return p;
}

void RenderTest::draw(int width, int height) {
    t->engine.screen().setSize(width, height);
    t->frames(1);
}

Rgb RenderTest::at(int x, int y) const {
    uint32_t p = renderer->pixel(x, y);
    // Red sits in the top byte and the lowest byte is dropped: 0x3366CCFF gives 51, 102, 204.
    return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff)};
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

} // namespace bwtest
