#include "render/render_fixture.h"

#include "app/app.h"
#include "app/log.h"
#include "input/input.h"
#include "particles/particle_system.h"
#include "render/scene_pass.h"

#include <set>

using namespace bw;
using bwtest::Rgb;

namespace {

const Color kSky{0.2f, 0.4f, 0.8f, 1};
const Rgb kSkyRgb{51, 102, 204};

/// Where a world point lands on a width x height screen, seen from the scene's camera.
glm::vec2 project(const World& world, glm::vec3 p, int width, int height) {
    View v = makeView(activeCamera(world), float(width) / float(height));
    glm::vec4 clip = v.projection * v.view * glm::vec4(p, 1);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * float(width), (ndc.y * 0.5f + 0.5f) * float(height)};
}

int brightness(const bwtest::Rgb& c) {
    return c.r + c.g + c.b;
}

class SceneRender : public bwtest::RenderTest {
protected:
    /// Draws with these looks from now on; false when such a renderer cannot be made.
    bool looks(const std::string& antiAliasing, const std::string& shadows, bool present = false) {
        Renderer::Options o;
        o.present = present;
        o.antiAliasing = antiAliasing;
        o.shadows = shadows;
        std::string why;
        auto r = Renderer::create(o, why);
        EXPECT_TRUE(r) << why;
        if (!r) return false;
        t->engine.setRenderer(r.get());
        renderer = std::move(r);
        return true;
    }
    /// A level camera at the origin, one colour for sky and far ground, no fog, and nothing else.
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        GameObject& env = make("Environment");
        auto& e = env.addComponent<Environment>();
        e.skyTop = e.skyHorizon = e.fogColor = e.ground = kSky;
        e.fogStart = e.fogEnd = 5000;
        live(env);
        GameObject& cam = make("Camera");
        cam.addComponent<Camera>();
        live(cam);
    }
    GameObject& box(const std::string& name, glm::vec3 at, const std::string& material,
                    Mesh mesh = Mesh::Box) {
        GameObject& b = make(name);
        auto& r = b.addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.material.name = material;
        b.transform().setLocalPosition(at);
        live(b);
        return b;
    }
};

} // namespace

TEST_F(SceneRender, SkyBoxAndUiLandWhereTheyShould) {
    box("Wall", {0, 0, 5}, "redCloth").transform().setLocalScale(glm::vec3(2));
    GameObject& ui = canvas("Canvas");
    GameObject& card = panel(ui, "Card", {-500, 250}, {400, 200}, {1, 1, 1, 1});
    card.getComponent<Image>()->cornerRadius = 40;
    GameObject& label = make("Label", &card);
    label.addComponent<RectTransform>().size = {400, 200};
    auto& text = label.addComponent<Text>();
    text.text = "Hello";
    text.fontSize = 120;
    text.color = {0, 0, 0, 1};
    GameObject& bar = panel(ui, "Bar", {500, 250}, {400, 60}, {0, 1, 0, 1});
    bar.getComponent<Image>()->fillMethod = FillMethod::Horizontal;
    bar.getComponent<Image>()->fillAmount = 0.5f;
    GameObject& faded = panel(ui, "Faded", {0, -400}, {300, 100}, {1, 1, 1, 1});
    faded.addComponent<CanvasGroup>().alpha = 0.5f;
    live(ui);
    draw();

    EXPECT_TRUE(bwtest::near(at(10, 710), kSkyRgb)) << at(10, 710);
    Rgb wall = at(project(t->engine.world(), {0, 0, 5}, 1280, 720));
    EXPECT_GT(wall.r, 150) << wall;
    EXPECT_LT(wall.g, 110) << wall;
    EXPECT_LT(wall.b, 110) << wall;

    auto* cardRect = card.getComponent<RectTransform>();
    glm::vec2 c = cardRect->screenCentre();
    float halfH = 100 * 720.0f / 1080.0f;
    EXPECT_TRUE(bwtest::near(at(c + glm::vec2(0, halfH - 4)), {255, 255, 255})) << "the card, above the text";
    EXPECT_TRUE(bwtest::near(at(cardRect->screenCorners()[2] + glm::vec2(-3, -3)), kSkyRgb))
        << "the rounded corner";
    int dark = 0;
    for (int y = -40; y <= 40; ++y)
        for (int x = -120; x <= 120; ++x) {
            Rgb p = at(c + glm::vec2(x, y));
            dark += p.r < 60 && p.g < 60 && p.b < 60;
        }
    EXPECT_GT(dark, 300) << "the text's strokes";

    auto barCorners = bar.getComponent<RectTransform>()->screenCorners();
    glm::vec2 left = glm::mix(barCorners[0], barCorners[2], 0.25f),
              right = glm::mix(barCorners[0], barCorners[2], 0.75f);
    EXPECT_TRUE(bwtest::near(at(left), {0, 255, 0})) << at(left);
    EXPECT_TRUE(bwtest::near(at(right), kSkyRgb)) << "beyond the fill: " << at(right);

    EXPECT_TRUE(bwtest::near(at(faded.getComponent<RectTransform>()->screenCentre()), {153, 179, 230}))
        << "half of white over the sky: " << at(faded.getComponent<RectTransform>()->screenCentre());
}

TEST_F(SceneRender, SortingOrderBeatsHierarchyOrderAcrossCanvasesButNotWithinOne) {
    GameObject& front = canvas("Front", 2);
    panel(front, "Blue", {0, 0}, {300, 200}, {0, 0, 1, 1});
    live(front);
    GameObject& back = canvas("Back", 0);
    panel(back, "Red", {0, 0}, {300, 200}, {1, 0, 0, 1});
    panel(back, "Yellow", {600, 0}, {300, 200}, {1, 1, 0, 1});
    panel(back, "Black", {600, 0}, {300, 200}, {0, 0, 0, 1});
    live(back);
    draw();
    EXPECT_TRUE(bwtest::near(at(640, 360), {0, 0, 255})) << at(640, 360);
    glm::vec2 later = {640 + 600 * 720.0f / 1080.0f, 360};
    EXPECT_TRUE(bwtest::near(at(later), {0, 0, 0})) << at(later);

    // A switched-off canvas hides its tree; a switched-off group object hides it as well.
    front.getComponent<Canvas>()->setEnabled(false);
    draw();
    EXPECT_TRUE(bwtest::near(at(640, 360), {255, 0, 0})) << at(640, 360);
}

TEST_F(SceneRender, ButtonsShowPressedAndDisabled) {
    GameObject& ui = canvas("Canvas");
    GameObject& ok = panel(ui, "Ok", {-300, 0}, {300, 200}, {0.2f, 0.8f, 0.2f, 1});
    ok.addComponent<Button>();
    GameObject& off = panel(ui, "Off", {300, 0}, {300, 200}, {0.2f, 0.8f, 0.2f, 1});
    off.addComponent<Button>().interactable = false;
    live(ui);
    draw();
    glm::vec2 okAt = ok.getComponent<RectTransform>()->screenCentre();
    glm::vec2 offAt = off.getComponent<RectTransform>()->screenCentre();
    Rgb normal = at(okAt), disabled = at(offAt);
    EXPECT_TRUE(bwtest::near(normal, {51, 204, 51})) << normal;
    EXPECT_LT(disabled.g - disabled.r, normal.g - normal.r) << "greyed: " << disabled;

    t->engine.input().pushPointer({PointerAction::Down, okAt});
    draw();
    Rgb pressed = at(okAt);
    EXPECT_LT(pressed.g, normal.g - 20) << pressed;
    t->engine.input().pushPointer({PointerAction::Up, okAt});
    draw();
    EXPECT_TRUE(bwtest::near(at(okAt), normal));
}

TEST_F(SceneRender, RawImagesShowTheirPixelsTopRowFirstAndFollowNewOnes) {
    GameObject& ui = canvas("Canvas");
    GameObject& picture = make("Picture", &ui);
    picture.addComponent<RectTransform>().size = {400, 400};
    auto& raw = picture.addComponent<RawImage>();
    const std::vector<unsigned char> redOverGreen = {255, 0,   0, 255, 255, 0,   0, 255,
                                                     0,   255, 0, 255, 0,   255, 0, 255};
    raw.setTexture(redOverGreen, 2, 2);
    live(ui);
    draw();
    auto c = picture.getComponent<RectTransform>()->screenCorners();
    glm::vec2 upper = glm::mix(c[0], c[2], glm::vec2(0.5f, 0.8f)),
              lower = glm::mix(c[0], c[2], glm::vec2(0.5f, 0.2f));
    EXPECT_TRUE(bwtest::near(at(upper), {255, 0, 0})) << at(upper);
    EXPECT_TRUE(bwtest::near(at(lower), {0, 255, 0})) << at(lower);

    raw.setTexture(std::vector<unsigned char>(16, 255), 2, 2);
    draw();
    EXPECT_TRUE(bwtest::near(at(upper), {255, 255, 255})) << "a new revision is uploaded again";
}

TEST_F(SceneRender, MissingMaterialDrawsMagentaAndSaysSoOnce) {
    box("Broken", {0, 0, 5}, "noSuchMaterial");
    draw();
    draw();
    Rgb p = at(640, 360);
    EXPECT_GT(p.r, 150) << p;
    EXPECT_GT(p.b, 150) << p;
    EXPECT_LT(p.g, 60) << p;
    EXPECT_EQ(
        bwtest::logCount("MeshRenderer on /Broken names the material \"noSuchMaterial\", which does not "
                         "exist; drawn magenta"),
        1);
}

TEST_F(SceneRender, RepeatedMeshesShareOneDrawCallPerMeshAndMaterial) {
    for (int i = 0; i < 200; ++i)
        box("Stone", {float(i % 20) - 10, float(i / 20) - 5, 30}, "stone");
    for (int i = 0; i < 100; ++i)
        box("Wood", {float(i % 10) - 5, float(i / 10) - 5, 25}, "wood");
    for (int i = 0; i < 50; ++i)
        box("Leaf", {float(i % 10) - 5, float(i / 10), 20}, "leaf", Mesh::Sphere);
    box("Behind", {0, 0, -10}, "stone");
    draw();
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.drawCalls, 1 + 1 + 3) << "the sky, the far ground, then one call per (mesh, material)";
    EXPECT_EQ(s.meshInstances, 350);
    EXPECT_EQ(s.meshCulled, 1);
}

// A round mesh a few pixels across is drawn with the coarse mesh (its own draw call), one large on
// screen in full; a box has one detail only, however far.
TEST_F(SceneRender, RoundMeshesSmallOnScreenDrawCoarse) {
    box("Near", {-1, 0, 3}, "leaf", Mesh::Sphere);
    GameObject& far = box("Far", {3, 0, 60}, "leaf", Mesh::Sphere);
    box("Big", {-20, 0, 60}, "leaf", Mesh::Sphere).transform().setLocalScale(glm::vec3(10));
    box("FarBox", {10, 0, 60}, "stone");
    draw();
    const RenderStats& s = renderer->stats();
    EXPECT_EQ(s.meshCoarse, 1);
    EXPECT_EQ(s.drawCalls, 1 + 1 + 3) << "the sky, the far ground, the leaves in full and coarse, the stone";
    EXPECT_FALSE(bwtest::near(at(project(t->engine.world(), far.transform().position(), 1280, 720)), kSkyRgb))
        << "the coarse sphere is drawn";
}

// Particles face the camera as round dots in their colour, one draw call for each emitter however many
// particles it holds; and a striped material scrolls on its own renderer only.
TEST_F(SceneRender, ParticlesDrawOneCallPerEmitterAndTexturesScrollPerRenderer) {
    for (int e = 0; e < 2; ++e) {
        GameObject& o = make("Emitter" + std::to_string(e));
        o.transform().setLocalPosition({e ? 2.0f : -2.0f, 0, 10});
        auto& ps = o.addComponent<ParticleSystem>();
        ps.playOnAwake = false;
        ps.speed = 0;
        ps.gravity = 0;
        ps.lifetime = 100;
        ps.startSize = ps.endSize = 0.8f;
        ps.startColor = ps.endColor = {1, 0, 0, 1};
        live(o);
        ps.Emit(e ? 500 : 1);
    }
    draw();
    EXPECT_EQ(renderer->stats().drawCalls, 1 + 1 + 2) << "the sky, the far ground, then one call per emitter";
    EXPECT_EQ(renderer->stats().particles, 501);
    Rgb dot = at(project(t->engine.world(), {-2, 0, 10}, 1280, 720));
    EXPECT_GT(dot.r, 200);
    EXPECT_LT(dot.b, 60);

    GameObject& a = box("StripesA", {-1, 0, 6}, "guideStripes", Mesh::Plane);
    GameObject& b = box("StripesB", {1, 0, 6}, "guideStripes", Mesh::Plane);
    for (GameObject* o : {&a, &b})
        o->transform().setLocalEulerAngles({-90, 0, 0}); // facing the camera
    draw();
    glm::vec2 pa = project(t->engine.world(), {-1, 0, 6}, 1280, 720);
    glm::vec2 pb = project(t->engine.world(), {1, 0, 6}, 1280, 720);
    Rgb beforeA = at(pa), beforeB = at(pb);
    a.getComponent<MeshRenderer>()->setTextureOffset("_MainTex", {0.5f, 0}); // half a repeat: the other band
    draw();
    EXPECT_FALSE(bwtest::near(at(pa), beforeA, 20)) << "its bands moved";
    EXPECT_TRUE(bwtest::near(at(pb), beforeB)) << "the other renderer of the material did not";
}

// The first frame draws every quad with one program that chooses per quad; the frames after it with a
// program for each kind. Both must give the same pixels, for every kind of quad.
TEST_F(SceneRender, TheFirstFrameLooksLikeTheOnesAfterIt) {
    GameObject& ui = canvas("Canvas");
    GameObject& backdrop = panel(ui, "Backdrop", {0, 0}, {1800, 1000}, {0.9f, 0.85f, 0.7f, 1});
    backdrop.getComponent<Image>()->cornerRadius = 60;
    panel(ui, "Star", {-500, 200}, {200, 200}, {1, 0.7f, 0.1f, 1}).getComponent<Image>()->sprite.name = "star";
    auto* bar = panel(ui, "Bar", {300, 200}, {500, 80}, {0.2f, 0.6f, 0.2f, 1}).getComponent<Image>();
    bar->fillMethod = FillMethod::Horizontal;
    bar->fillAmount = 0.4f;
    GameObject& label = make("Label", &ui);
    label.addComponent<RectTransform>().size = {900, 120};
    label.addComponent<Text>().text = "Build the wall!";
    GameObject& picture = make("Picture", &ui);
    picture.addComponent<RectTransform>().size = {200, 200};
    picture.transform().setLocalPosition({500, -250, 0});
    const std::vector<unsigned char> corners = {255, 0, 0, 255, 0,   0,   255, 255,
                                                0,   255, 0, 255, 255, 255, 255, 255};
    picture.addComponent<RawImage>().setTexture(corners, 2, 2);
    live(ui);
    t->engine.app().startBusyIndicator(0); // a disc and a ring that fills
    std::vector<uint8_t> first, later;
    int w = 0, h = 0;
    draw();
    ASSERT_TRUE(renderer->readPixels(first, w, h));
    renderer->render(); // the same moment again (the spinner turns with the clock)
    ASSERT_TRUE(renderer->readPixels(later, w, h));
    size_t differ = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differ += first[i] != later[i];
    EXPECT_EQ(differ, 0u) << "of " << first.size() << " channel values";
    EXPECT_GT(renderer->stats().uiQuads, 6);
}

TEST_F(SceneRender, BusyIndicatorSpinsOverEverything) {
    GameObject& ui = canvas("Canvas", 100);
    panel(ui, "Cover", {0, 0}, {1920, 1080}, {1, 1, 1, 1});
    live(ui);
    draw();
    EXPECT_TRUE(bwtest::near(at(640, 360), {255, 255, 255}));
    t->engine.app().startBusyIndicator(0);
    draw();
    Rgb centre = at(640, 360);
    EXPECT_LT(centre.r, 200) << "the spinner's backdrop darkens the middle: " << centre;
    t->engine.app().stopBusyIndicator();
    draw();
    EXPECT_TRUE(bwtest::near(at(640, 360), {255, 255, 255}));
}

// The UI is laid out on the reference canvas and scaled by height: a centred button keeps its relative
// place and its height share at any window size, and a bar stretched across the top stays across it.
TEST_F(SceneRender, UiKeepsItsPlaceAcrossWindowSizes) {
    GameObject& ui = canvas("Canvas");
    GameObject& button = panel(ui, "Button", {0, 0}, {300, 120}, {0, 0.8f, 0, 1});
    button.addComponent<Button>();
    GameObject& bar = panel(ui, "TopBar", {0, 490}, {0, 100}, {0, 0, 1, 1});
    auto* barRect = bar.getComponent<RectTransform>();
    barRect->anchorMin = {0, 1};
    barRect->anchorMax = {1, 1};
    live(ui);
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1280, 720}, Size{800, 800}, Size{2560, 1440}, Size{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        draw(s.w, s.h);
        float scale = float(s.h) / 1080;
        glm::vec2 centre = button.getComponent<RectTransform>()->screenCentre();
        EXPECT_NEAR(centre.x / float(s.w), 0.5f, 1e-4f);
        EXPECT_NEAR(centre.y / float(s.h), 0.5f, 1e-4f);
        EXPECT_TRUE(bwtest::near(at(centre + glm::vec2(140 * scale, 0)), {0, 204, 0}));
        EXPECT_TRUE(bwtest::near(at(centre + glm::vec2(160 * scale, 0)), kSkyRgb))
            << "the button is 300 wide";
        EXPECT_TRUE(bwtest::near(at(3, s.h - int(45 * scale)), {0, 0, 255})) << "the bar's left end";
        EXPECT_TRUE(bwtest::near(at(s.w - 3, s.h - int(45 * scale)), {0, 0, 255})) << "the bar's right end";
        EXPECT_TRUE(bwtest::near(at(s.w / 2, s.h - int(115 * scale)), kSkyRgb)) << "below the bar";
    }
}

namespace {

} // namespace

// The sun's shadow of a tall box falls on the ground away from the sun, drawn either way; the
// ground on the sun's side stays lit, and without shadows both are alike. Smoothing keeps that.
TEST_F(SceneRender, SunShadowsFallOnTheGroundAwayFromTheSun) {
    GameObject& ground = box("Ground", {0, 0, 8}, "grass", Mesh::Plane);
    ground.transform().setLocalScale({40, 1, 40});
    ground.getComponent<MeshRenderer>()->castShadows = false;
    GameObject& tower = box("Tower", {0, 2, 8}, "stone");
    tower.transform().setLocalScale({1, 4, 1});
    GameObject* cam = t->engine.world().findByPath("/Camera");
    ASSERT_TRUE(cam);
    cam->transform().setLocalPosition({0, 20, 8});
    cam->transform().setLocalEulerAngles({90, 0, 0}); // straight down
    // The default sun: towards +x, up and -z; the tower's middle falls on the ground past -x and +z.
    const glm::vec3 sun = glm::normalize(glm::vec3(0.35f, 0.77f, -0.53f));
    const glm::vec3 shade = glm::vec3(0, 2, 8) - sun * (2 / sun.y), lit(3, 0, 6);
    struct Case {
        const char *antiAliasing, *shadows;
        bool shaded;
    } cases[] = {{"off", "off", false},
                 {"off", "ground", true},
                 {"off", "soft", true},
                 {"off", "map", true},
                 {"fxaa", "map", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.antiAliasing) + ", " + c.shadows);
        ASSERT_TRUE(looks(c.antiAliasing, c.shadows));
        draw();
        draw(); // soft shadows are read from the layer the frame before drew
        int dark = brightness(at(project(t->engine.world(), shade, 1280, 720)));
        int bright = brightness(at(project(t->engine.world(), lit, 1280, 720)));
        if (c.shaded)
            EXPECT_LT(dark, bright - 60);
        else
            EXPECT_NEAR(dark, bright, 6);
    }
}

// Soft shadows lie where the hard ground shadows do, as dark, from the caster's foot on, but their
// edges go from shade to light over a few pixels where the hard ones go at once.
TEST_F(SceneRender, SoftShadowsStartAtTheCasterAndFadeAtTheirEdges) {
    GameObject& ground = box("Ground", {0, 0, 8}, "grass", Mesh::Plane);
    ground.transform().setLocalScale({40, 1, 40});
    ground.getComponent<MeshRenderer>()->castShadows = false;
    box("Tower", {0, 2, 8}, "stone").transform().setLocalScale({1, 4, 1});
    GameObject* cam = t->engine.world().findByPath("/Camera");
    ASSERT_TRUE(cam);
    cam->transform().setLocalPosition({0, 20, 8});
    cam->transform().setLocalEulerAngles({90, 0, 0});
    const glm::vec3 sun = glm::normalize(glm::vec3(0.35f, 0.77f, -0.53f));
    const glm::vec3 away = glm::normalize(glm::vec3(-sun.x, 0, -sun.z)), across(away.z, 0, -away.x);
    const glm::vec3 foot = glm::vec3(0, 0, 8) + away, middle = glm::vec3(0, 0, 8) + away * 2.5f;
    auto brightnessAt = [&](glm::vec3 p) { return brightness(at(project(t->engine.world(), p, 1280, 720))); };
    int hardFoot = 0;
    for (const char* shadows : {"ground", "soft"}) {
        SCOPED_TRACE(shadows);
        ASSERT_TRUE(looks("off", shadows));
        draw();
        draw();
        ASSERT_EQ(renderer->shadows(), std::string(shadows) == "soft" ? Shadows::Soft : Shadows::Ground);
        const int lit = brightnessAt({3, 0, 6}), dark = brightnessAt(middle), atFoot = brightnessAt(foot);
        ASSERT_LT(dark, lit - 60);
        if (hardFoot == 0) hardFoot = atFoot;
        EXPECT_NEAR(atFoot, hardFoot, 6) << "as dark at the caster's foot";
        EXPECT_NEAR(dark, brightnessAt(middle + across * 0.2f), 6) << "whole inside";
        // Across the shadow, a centimetre at a time, from light on one side to light on the other.
        std::set<std::pair<int, int>> between;
        for (float d = -1.5f; d <= 1.5f; d += 0.01f) {
            glm::vec2 px = project(t->engine.world(), middle + across * d, 1280, 720);
            int b = brightness(at(px));
            if (b > dark + (lit - dark) / 5 && b < lit - (lit - dark) / 5)
                between.insert({int(px.x), int(px.y)});
        }
        if (std::string(shadows) == "soft")
            EXPECT_GE(between.size(), 6u) << "each of the two edges fades over several pixels";
        else
            EXPECT_EQ(between.size(), 0u);
    }
}

// Smoothing puts in-between shades where a tilted dark box meets the sky; without it every pixel is
// one or the other. The flat parts keep their colours either way.
// A shown run's first frame is drawn unsmoothed (it comes sooner); the ones after it are smoothed.
// This context has no window buffer with depth, so those frames go through the renderer's own.
TEST_F(SceneRender, SmoothingShadesTheEdgesAndKeepsTheFlatParts) {
    box("Crate", {0, 0, 5}, "cannon").transform().setLocalEulerAngles({0, 0, 30});
    struct Case {
        const char* aa;
        bool present;
        std::vector<bool> smoothed; ///< frame by frame
    };
    for (const Case& c : {Case{"off", false, {false}}, Case{"fxaa", false, {true}},
                          Case{"fxaa", true, {false, true, true}}}) {
        ASSERT_TRUE(looks(c.aa, "off", c.present));
        for (size_t frame = 0; frame < c.smoothed.size(); ++frame) {
            SCOPED_TRACE(std::string(c.aa) + (c.present ? ", shown, frame " : ", frame ") + std::to_string(frame));
            draw();
            const int sky = brightness(at(40, 360)), crate = brightness(at(640, 360));
            ASSERT_GT(sky - crate, 150) << "a dark crate against a bright sky";
            int between = 0;
            for (int x = 200; x < 1080; ++x) {
                int b = brightness(at(x, 360));
                between += b > crate + (sky - crate) / 5 && b < sky - (sky - crate) / 5;
            }
            if (!c.smoothed[frame])
                EXPECT_EQ(between, 0);
            else
                EXPECT_GE(between, 2) << "each of the two edges the row crosses";
            EXPECT_EQ(sky, brightness(at(100, 360)));
            EXPECT_EQ(crate, brightness(at(625, 360)));
        }
    }
}

// A look the game does not know, or one the GPU cannot do, is said once and the default is used.
TEST_F(SceneRender, UnknownLooksAreSaidOnceAndTheDefaultsUsed) {
    ASSERT_TRUE(looks("fuzzy", "sideways"));
    draw();
    draw();
    EXPECT_EQ(bwtest::logCountStartingWith("The antiAliasing setting \"fuzzy\" is not off, fxaa, msaa2 or msaa4; "), 1);
    EXPECT_EQ(
        bwtest::logCountStartingWith("The shadows setting \"sideways\" is not off, ground, soft or map; "),
        1);
    EXPECT_NE(renderer->shadows(), Shadows::Off) << "the default is to have shadows";
    EXPECT_GT(brightness(at(640, 360)), 0) << "frames are still drawn";

    // Multisampling is taken where the GPU can do it, and said otherwise.
    ASSERT_TRUE(looks("msaa4", "off"));
    EXPECT_TRUE(renderer->antiAliasing() == AntiAliasing::Msaa4 ||
                bwtest::logCountStartingWith("The antiAliasing setting \"msaa4\" is more than") == 1);
}
