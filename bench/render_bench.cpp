// Rendering: the CPU time to gather and submit one frame of a busy scene (3,000 boxes in six
// materials, or 3,000 boxes, cylinders and spheres, and a screen of UI; or a crowd of small figures),
// and the draw calls it takes.
// Needs an OpenGL ES 3.0 context (surfaceless EGL, or a display such as xvfb-run's); without one the
// benchmarks say so. On a software rasteriser (llvmpipe) the submit time is mostly the driver's vertex
// work, which runs on the calling thread.
#include "app/registration.h"
#include "engine/engine.h"
#include "geometry/components.h"
#include "render/renderer.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/ui.h"
#include "window/offscreen_context.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace bw;

namespace {

struct BusyScene {
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Engine> engine;
    std::string why;

    bool mixed = false;       ///< cylinders and spheres among the boxes
    float crowdDistance = 0; ///< when set: a crowd of small figures this far away instead, without UI

    bool open() {
        context = OffscreenContext::create(why);
        if (!context) return false;
        renderer = Renderer::create({}, why);
        if (!renderer) return false;
        registerAllTypes();
        engine = std::make_unique<Engine>();
        engine->setRenderer(renderer.get());
        engine->screen().setSize(1280, 720);
        build();
        return true;
    }
    ~BusyScene() {
        engine.reset();
        renderer.reset();
        context.reset();
    }

    void build() {
        World& w = engine->world();
        int scene = w.createScene("Bench", true);
        GameObject& cam = w.create("Camera", nullptr, scene);
        cam.addComponent<Camera>();
        cam.transform().setLocalPosition({0, 25, -40});
        cam.transform().setLocalEulerAngles({30, 0, 0});
        w.activate(cam);
        if (crowdDistance > 0) {
            cam.transform().setLocalPosition({0, 1, -crowdDistance});
            cam.transform().setLocalEulerAngles({0, 0, 0});
            buildCrowd(w, scene);
        } else {
            buildPieces(w, scene);
        }
        engine->frame(1.0 / 60); // labels rasterised, canvases laid out
        renderer->finish();
    }

    void part(World& w, GameObject& figure, Mesh mesh, const char* material, glm::vec3 at, glm::vec3 size) {
        GameObject& o = w.create("Part", &figure);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = mesh;
        r.material.name = material;
        o.transform().setLocalPosition(at);
        o.transform().setLocalScale(size);
    }

    void buildCrowd(World& w, int scene) {
        for (int i = 0; i < 100; ++i) {
            GameObject& figure = w.create("Figure", nullptr, scene);
            figure.transform().setLocalPosition({float(i % 10) - 4.5f, 0, float(i / 10) * 0.8f});
            const char* cloth = i % 2 ? "redCloth" : "wood";
            part(w, figure, Mesh::Sphere, "sand", {0, 1.6f, 0}, glm::vec3(0.3f));
            part(w, figure, Mesh::Capsule, cloth, {0, 1.1f, 0}, {0.5f, 0.6f, 0.4f});
            for (float side : {-1.0f, 1.0f}) {
                part(w, figure, Mesh::Capsule, cloth, {0.3f * side, 1.1f, 0}, {0.15f, 0.5f, 0.15f});
                part(w, figure, Mesh::Capsule, "stone", {0.12f * side, 0.4f, 0}, {0.18f, 0.6f, 0.18f});
            }
            w.activate(figure);
        }
    }

    void buildPieces(World& w, int scene) {
        const char* materials[] = {"stone", "wood", "leaf", "grass", "dirt", "sand"};
        const Mesh meshes[] = {Mesh::Box, mixed ? Mesh::Cylinder : Mesh::Box,
                               mixed ? Mesh::Sphere : Mesh::Box};
        for (int i = 0; i < 3000; ++i) {
            GameObject& o = w.create("Piece", nullptr, scene);
            auto& r = o.addComponent<MeshRenderer>();
            r.mesh = meshes[i % 3];
            r.material.name = materials[(i / 3) % 6];
            o.transform().setLocalPosition({float(i % 60) - 30, 0.5f, float(i / 60)});
            o.transform().setLocalEulerAngles({0, float(i * 7 % 360), 0});
            w.activate(o);
        }
        GameObject& canvas = w.create("Canvas", nullptr, scene);
        canvas.addComponent<RectTransform>();
        canvas.addComponent<Canvas>();
        for (int i = 0; i < 40; ++i) {
            GameObject& p = w.create("Panel", &canvas);
            p.addComponent<RectTransform>().size = {180, 90};
            auto& img = p.addComponent<Image>();
            img.color = {1, 1, 1, 0.9f};
            img.cornerRadius = 20;
            p.transform().setLocalPosition({float(i % 8) * 220 - 770, float(i / 8) * 120 - 240, 0});
            GameObject& l = w.create("Label", &p);
            l.addComponent<RectTransform>().size = {180, 90};
            auto& text = l.addComponent<Text>();
            text.text = "Level " + std::to_string(i + 1);
            text.color = {0.2f, 0.15f, 0.1f, 1};
        }
        w.activate(canvas);
    }
};

/// Times the submit of each frame only; the GPU finishes it outside the timing, so that frames do
/// not queue up behind it.
void timeSubmits(benchmark::State& state, Renderer& r) {
    for (auto _ : state) {
        r.render();
        state.PauseTiming();
        r.finish();
        state.ResumeTiming();
    }
}

void report(benchmark::State& state, const Renderer& r) {
    state.counters["draw_calls"] = r.stats().drawCalls;
    state.counters["instances"] = r.stats().meshInstances;
    state.counters["ui_quads"] = r.stats().uiQuads;
}

// What the main thread spends on a frame: gathering, instancing, UI geometry and GL calls.
void BM_RenderSubmit(benchmark::State& state) {
    BusyScene s;
    s.mixed = state.range(0) != 0;
    if (!s.open()) return state.SkipWithError(("no OpenGL ES 3.0 context: " + s.why).c_str());
    timeSubmits(state, *s.renderer);
    report(state, *s.renderer);
}
BENCHMARK(BM_RenderSubmit)->ArgName("mixed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole frame until its pixels exist (on llvmpipe this is mostly the software rasteriser).
void BM_RenderFinished(benchmark::State& state) {
    BusyScene s;
    if (!s.open()) return state.SkipWithError(("no OpenGL ES 3.0 context: " + s.why).c_str());
    for (auto _ : state) {
        s.renderer->render();
        s.renderer->finish();
    }
    report(state, *s.renderer);
}
BENCHMARK(BM_RenderFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

// A battlefield's crowd: 100 figures of a head, a body and four limbs (spheres and capsules) at
// `distance` metres before the camera. Near, every round mesh is drawn in full; at a battle camera's
// distance they are a few pixels across and drawn coarse, which is what the driver's vertex work
// (the submit's bulk on llvmpipe) saves there.
void BM_RenderCrowd(benchmark::State& state) {
    BusyScene s;
    s.crowdDistance = float(state.range(0));
    if (!s.open()) return state.SkipWithError(("no OpenGL ES 3.0 context: " + s.why).c_str());
    timeSubmits(state, *s.renderer);
    report(state, *s.renderer);
    state.counters["coarse"] = s.renderer->stats().meshCoarse;
}
BENCHMARK(BM_RenderCrowd)->ArgName("distance")->Arg(4)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Every mission's world as the game shows it (the gameplay scene with its panels, 1 s in), so the
// busiest one can be found: the CPU time to submit a frame, and its draw calls. This is not what a
// frame costs (the GPU's part is left out, and the frame stands still): bench/render.sh times the
// game's real frames to the GPU's finish.
void BM_RenderMissionSubmitOnly(benchmark::State& state) {
    std::string why;
    auto context = OffscreenContext::create(why);
    if (!context) return state.SkipWithError(("no OpenGL ES 3.0 context: " + why).c_str());
    auto renderer = Renderer::create({}, why);
    if (!renderer) return state.SkipWithError(why.c_str());
    registerAllTypes();
    {
        Engine engine;
        engine.setRenderer(renderer.get());
        engine.screen().setSize(1280, 720);
        engine.store().setInt("level", int(state.range(0)));
        engine.scenes().loadNow("GamePlay");
        for (int i = 0; i < 70; ++i)
            engine.frame(1.0 / 60);
        renderer->finish();
        timeSubmits(state, *renderer);
        report(state, *renderer);
        state.counters["objects"] = double(engine.world().objectCount());
        state.SetLabel("CPU submit only, not the frame's cost");
    }
    renderer.reset();
}
BENCHMARK(BM_RenderMissionSubmitOnly)->ArgName("level")->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

} // namespace
