// Physics step: bodies falling through trigger volumes onto the ground, through our layer (components,
// transforms written back, begin-contact calls to both sides) beside the same scene built in raw
// Bullet with the same world settings and the same pair bookkeeping. The ratio of the two is what the
// layer costs. Each run of 100 steps starts from a fresh scene (built outside the timing), so both
// measure the same fall: trigger entries early, a pile on the ground later.
#include "app/registration.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace bw;

namespace {

constexpr int kStepsPerRun = 100;
constexpr float kStep = 0.02f;

/// Where body i of n starts: a square grid of columns, a few layers high.
btVector3 startOf(int i, int n) {
    int side = int(std::ceil(std::sqrt(n / 4.0)));
    int layer = i / (side * side), cell = i % (side * side);
    return btVector3(float(cell % side) * 1.5f, 6.0f + float(layer) * 1.5f, float(cell / side) * 1.5f);
}
int sideOf(int n) {
    return int(std::ceil(std::sqrt(n / 4.0)));
}

// ---- our layer ------------------------------------------------------------------------------------

/// Begin-contact calls, both sides counted: the two scenes must report the same.
int64_t g_entries = 0;

struct Tally : Component {
    void onTriggerEnter(Collider&) override { ++g_entries; }
};

struct OurScene {
    std::unique_ptr<Engine> engine;
    int scene = -1;
    int bodies;
    explicit OurScene(int n) : bodies(n) {
        registerAllTypes();
        if (!Registry::global().find("BenchTally")) Registry::global().add<Tally>("BenchTally");
        engine = std::make_unique<Engine>();
    }
    void build() {
        World& w = engine->world();
        if (scene >= 0) w.unloadScene(scene);
        scene = w.createScene("Bench", true);
        float extent = float(sideOf(bodies)) * 1.5f;
        GameObject& ground = w.create("Ground", nullptr, scene);
        ground.transform().setLocalPosition({extent / 2, -0.5f, extent / 2});
        ground.addComponent<BoxCollider>().size = {extent + 4, 1, extent + 4};
        w.activate(ground);
        // One trigger slab per column row, half-way down: every body falls through one.
        for (int row = 0; row < sideOf(bodies); ++row) {
            GameObject& zone = w.create("Zone", nullptr, scene);
            zone.transform().setLocalPosition({extent / 2, 3, float(row) * 1.5f});
            auto& c = zone.addComponent<BoxCollider>();
            c.size = {extent + 2, 0.5f, 1.4f};
            c.isTrigger = true;
            zone.addComponent<Tally>();
            w.activate(zone);
        }
        for (int i = 0; i < bodies; ++i) {
            GameObject& o = w.create("Body", nullptr, scene);
            btVector3 p = startOf(i, bodies);
            o.transform().setLocalPosition({p.x(), p.y(), p.z()});
            o.addComponent<SphereCollider>().radius = 0.5f;
            o.addComponent<Rigidbody>();
            o.addComponent<Tally>();
            w.activate(o);
        }
        engine->service<PhysicsWorld>().syncTransforms(); // the bodies are built before the timing
    }
    void step() { engine->service<PhysicsWorld>().step(kStep); }
};

// ---- raw Bullet -----------------------------------------------------------------------------------

struct RawScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape groundShape{btVector3(1, 1, 1)};
    btBoxShape zoneShape{btVector3(1, 1, 1)};
    btSphereShape sphere{0.5f};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<int> tallies;
    std::vector<std::pair<const void*, const void*>> overlaps, now, begun;
    int bodies;

    explicit RawScene(int n) : bodies(n) {}
    void build() {
        if (world)
            for (auto& o : objects)
                world->removeCollisionObject(o.get());
        objects.clear();
        overlaps.clear();
        world.reset();
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(btVector3(0, -9.81f, 0));
        world->setForceUpdateAllAabbs(false);
        float extent = float(sideOf(bodies)) * 1.5f;
        groundShape = btBoxShape(btVector3((extent + 4) / 2, 0.5f, (extent + 4) / 2));
        zoneShape = btBoxShape(btVector3((extent + 2) / 2, 0.25f, 0.7f));
        auto fixed = [&](btCollisionShape* shape, const btVector3& at, bool trigger) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(shape);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                 (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
            world->addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
            objects.push_back(std::move(o));
        };
        fixed(&groundShape, btVector3(extent / 2, -0.5f, extent / 2), false);
        for (int row = 0; row < sideOf(bodies); ++row)
            fixed(&zoneShape, btVector3(extent / 2, 3, float(row) * 1.5f), true);
        btVector3 inertia;
        sphere.calculateLocalInertia(1, inertia);
        for (int i = 0; i < bodies; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &sphere, inertia);
            info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), startOf(i, bodies));
            info.m_friction = 0.6f;
            auto b = std::make_unique<btRigidBody>(info);
            b->setDamping(0, 1 - std::pow(1 + 0.05 * kStep, -1 / kStep));
            world->addRigidBody(b.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
            objects.push_back(std::move(b));
        }
        tallies.assign(objects.size(), 0);
        for (size_t i = 0; i < objects.size(); ++i)
            objects[i]->setUserIndex(int(i));
    }
    void step() {
        world->stepSimulation(kStep, 0);
        // The same bookkeeping as ours: overlapping trigger pairs, sorted, and the ones new this step.
        now.clear();
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!((a->getCollisionFlags() | b->getCollisionFlags()) &
                  btCollisionObject::CF_NO_CONTACT_RESPONSE))
                continue;
            for (int k = 0; k < m->getNumContacts(); ++k)
                if (m->getContactPoint(k).getDistance() <= 0) {
                    now.push_back(a < b ? std::make_pair<const void*, const void*>(a, b)
                                        : std::make_pair<const void*, const void*>(b, a));
                    break;
                }
        }
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());
        begun.clear();
        std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                            std::back_inserter(begun));
        overlaps.swap(now);
        for (auto& [a, b] : begun) {
            ++tallies[size_t(static_cast<const btCollisionObject*>(a)->getUserIndex())];
            ++tallies[size_t(static_cast<const btCollisionObject*>(b)->getUserIndex())];
            g_entries += 2;
        }
    }
};

template <class Scene> void runSteps(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    int step = 0;
    g_entries = 0;
    for (auto _ : state) {
        if (step++ % kStepsPerRun == 0) {
            state.PauseTiming();
            scene.build();
            state.ResumeTiming();
        }
        scene.step();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.counters["bodies"] = double(state.range(0));
    state.counters["entriesPerRun"] =
        double(g_entries) * kStepsPerRun / double(std::max<int64_t>(state.iterations(), 1));
}

void BM_PhysicsStepOurs(benchmark::State& state) {
    runSteps<OurScene>(state);
}
void BM_PhysicsStepRawBullet(benchmark::State& state) {
    runSteps<RawScene>(state);
}

} // namespace

BENCHMARK(BM_PhysicsStepOurs)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepRawBullet)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

namespace {

// The heaviest headless frame of a level's first 25 s (logic and physics, no drawing), with the
// share of all its frames' time that the physics steps took. Each iteration plays the level anew.
void BM_LevelHeaviestFrame(benchmark::State& state) {
    registerAllTypes();
    double heaviest = 0, total = 0, physics = 0;
    int frames = 0;
    for (auto _ : state) {
        Engine engine;
        engine.store().setInt("level", int(state.range(0)));
        engine.scenes().loadNow("GamePlay");
        const PhysicsWorld& world = engine.service<PhysicsWorld>();
        double before = world.stats().stepSeconds;
        for (int i = 0; i < 25 * 60; ++i) {
            auto began = std::chrono::steady_clock::now();
            engine.frame(1.0 / 60);
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            heaviest = std::max(heaviest, took);
            total += took;
            ++frames;
        }
        physics += world.stats().stepSeconds - before;
    }
    state.counters["heaviestFrameUs"] = heaviest * 1e6;
    state.counters["meanFrameUs"] = frames ? total / frames * 1e6 : 0;
    state.counters["physicsShare"] = total > 0 ? physics / total : 0;
}
BENCHMARK(BM_LevelHeaviestFrame)
    ->ArgName("level")
    ->Arg(1)
    ->Arg(9)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A trigger slab dropped into a pile of boxes: every box begins a contact in the same step, and
// both sides are told. Each iteration drops it in and lifts it out again (two steps).
void BM_ContactBurst(benchmark::State& state) {
    registerAllTypes();
    if (!Registry::global().find("BenchTally")) Registry::global().add<Tally>("BenchTally");
    Engine engine;
    World& w = engine.world();
    int scene = w.createScene("Burst", true);
    const int side = int(std::sqrt(double(state.range(0))));
    for (int i = 0; i < side * side; ++i) {
        GameObject& o = w.create("Box", nullptr, scene);
        o.transform().setLocalPosition({float(i % side) * 0.5f, 0, float(i / side) * 0.5f});
        o.addComponent<BoxCollider>().size = glm::vec3(0.3f);
        o.addComponent<Tally>();
        w.activate(o);
    }
    GameObject& slab = w.create("Slab", nullptr, scene);
    auto& c = slab.addComponent<BoxCollider>();
    c.size = {float(side), 1, float(side)};
    c.isTrigger = true;
    slab.addComponent<Rigidbody>().isKinematic = true;
    slab.addComponent<Tally>();
    w.activate(slab);
    PhysicsWorld& physics = engine.service<PhysicsWorld>();
    glm::vec3 in(float(side) * 0.25f, 0, float(side) * 0.25f), out = in + glm::vec3(0, 50, 0);
    slab.transform().setLocalPosition(out);
    physics.step(kStep);
    g_entries = 0;
    for (auto _ : state) {
        slab.transform().setLocalPosition(in);
        physics.step(kStep);
        slab.transform().setLocalPosition(out);
        physics.step(kStep);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
    state.counters["callsPerDrop"] = double(g_entries) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ContactBurst)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
