#pragma once
// A renderer on an offscreen context and an engine to draw, for the rendering tests.
#include "support.h"

#include "geometry/components.h"
#include "render/renderer.h"
#include "ui/ui.h"
#include "window/offscreen_context.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace bwtest {

struct Rgb {
    int r, g, b;
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// An object of the test scene (not live until `live` is called on its root).
    bw::GameObject& make(const std::string& name, bw::GameObject* parent = nullptr);
    void live(bw::GameObject& root) { t->engine.world().activate(root); }
    /// A root canvas with the given sorting order.
    bw::GameObject& canvas(const std::string& name, int sortingOrder = 0);
    /// A UI rectangle with an image, centred at `at` on the reference canvas.
    bw::GameObject& panel(bw::GameObject& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                          bw::Color color);
    /// Sets the screen and runs (and draws) one frame.
    void draw(int width = 1280, int height = 720);
    Rgb at(glm::vec2 screen) const { return at(int(screen.x), int(screen.y)); }
    Rgb at(int x, int y) const;

    std::unique_ptr<bw::OffscreenContext> context;
    std::unique_ptr<bw::Renderer> renderer;
    std::unique_ptr<TestEngine> t;
};

/// True when every channel is within `tolerance`.
bool near(Rgb a, Rgb b, int tolerance = 3);
::std::ostream& operator<<(::std::ostream& os, const Rgb& c);

} // namespace bwtest
