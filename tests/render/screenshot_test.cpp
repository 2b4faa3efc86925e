/*
 * Compares rendered output with known input. The first test paints a blue sky with a red lower
 * half, has offscreenScreenshots write it as a PNG, then decodes that file with stb_image to check
 * size and pixels. The second gives TextCache font paths that fail and counts the lines they leave
 * in the log trace, which the TestEngine built before it has emptied.
 */
#include "support.h"

#include "app/windowed.h"
#include "geometry/components.h"
#include "render/text_cache.h"
#include "ui/ui.h"
#include "window/offscreen_context.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

using namespace bw;

// A scripted headless run draws its screenshots offscreen: the file is the frame the right way up.
TEST(Screenshot, HeadlessHookWritesTheFrameTopRowFirst) {
    {
        std::string why;
        if (!OffscreenContext::create(why)) {
            BW_NEEDS_DISPLAY("no OpenGL ES 3.0 context can be had here: " << why);
        }
    }
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& env = w.create("Environment", nullptr, t.scene);
    auto& e = env.addComponent<Environment>();
    e.skyTop = e.skyHorizon = e.ground = e.fogColor = {0, 0, 1, 1};
    w.activate(env);
    GameObject& canvas = w.create("Canvas", nullptr, t.scene);
    canvas.addComponent<RectTransform>();
    canvas.addComponent<Canvas>();
    GameObject& lower = w.create("LowerHalf", &canvas);
    // Centred at y = -270 and 540 high, the image runs from -540 to 0 about the canvas's middle:
    // the lower half of a 1080-high canvas.
    lower.addComponent<RectTransform>().size = {4000, 540};
    lower.addComponent<Image>().color = {1, 0, 0, 1};
    lower.transform().setLocalPosition({0, -270, 0});
    w.activate(canvas);
    t.frames(1);

    std::string file = testing::TempDir() + "bulwark_screenshot_test.png";
    auto shoot = offscreenScreenshots(t.engine);
    ASSERT_TRUE(shoot(file));
    int width = 0, height = 0, channels = 0;
    // Asking for 3 channels gives packed RGB whatever the file holds; the factor 3 in px relies on
    // it.
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(width, t.engine.screen().width());
    EXPECT_EQ(height, t.engine.screen().height());
    auto px = [&](int x, int y) {
        const unsigned char* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Rows left in OpenGL's bottom-first order would swap the two colours and fail both checks.
    EXPECT_EQ(px(10, 10), (std::array<int, 3>{0, 0, 255})) << "the sky is at the top of the file";
    EXPECT_EQ(px(10, height - 10), (std::array<int, 3>{255, 0, 0}));
    stbi_image_free(pixels);
    std::filesystem::remove(file);
}

TEST(Text, AMissingOrUnreadableFontFallsThroughToTheNextWithOneLine) {
    bwtest::TestEngine t;
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << dejavu << " is not installed";
    const std::string notAFont = std::string(BULWARK_SOURCE_DIR) + "/content/assets.json";
    TextCache text({"/nonexistent/Font.ttf", notAFont, dejavu}, {});
    EXPECT_EQ(text.fontFile(false), dejavu);
    EXPECT_EQ(text.fontFile(true), dejavu) << "bold without a bold font: the regular one, drawn bold";
    // Counted before the second cache is built, since that one is given the same missing path.
    EXPECT_EQ(bwtest::logCountStartingWith("Font /nonexistent/Font.ttf cannot be read"), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Font " + notAFont + " cannot be read"), 1);

    TextCache none({"/nonexistent/Font.ttf"}, {"/nonexistent/Bold.ttf"});
    // Two labels are asked for, yet the count below wants a single line.
    EXPECT_EQ(none.label({"Hello"}, 1), nullptr);
    EXPECT_EQ(none.label({"Hello", 30}, 2), nullptr);
    EXPECT_EQ(bwtest::logCount("No font could be opened; text is not drawn"), 1);
}
