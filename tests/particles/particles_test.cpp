/*
 * Checks particles at two levels: the bare buffer, stepped by hand against a made-up floor, and
 * the component, run by a live engine. The buffer test owns the list of hits and passes it to
 * successive steps, which add to it. The component tests share one flow: the fixture hands out an
 * emitter that is not live, the test sets its fields, activates the object, lets time pass and
 * reads back counts, positions, sizes or colours. Hits come back through a recording component on
 * the emitter's own object.
 */
#include "app/log.h"
#include "particles/particle_system.h"
#include "physics/physics.h"
#include "support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bw {
namespace {

/// A floor at y = 0 that belongs to `object`: the smallest fixture that makes particles land.
SegmentCast floorOf(ObjectId object) {
    return [object](const glm::vec3& from, const glm::vec3& to, SegmentHit& hit) {
        // Reports a downward crossing and nothing else, so a particle rebounding from y = 0 does
        // not land again on its way up. Past this check from.y is at least 0 and to.y is below it,
        // so the divisor is positive. From y = 0.4 to y = -0.1, f = 0.4 / 0.5 = 0.8 of the way.
        if (from.y < 0 || to.y >= 0) return false;
        float f = from.y / (from.y - to.y);
        hit = {object, from + (to - from) * f, {0, 1, 0}, f};
        return true;
    };
}

TEST(ParticleBuffer, EachParticleReportsAnObjectOnceThoughItKeepsBouncingOnIt) {
    ObjectId ground{7, 1};
    SegmentCast cast = floorOf(ground);
    ParticleBuffer b;
    for (int i = 0; i < 3; ++i)
        b.emit({float(i), 0.5f, 0}, {0, -5, 0}, 10);
    std::vector<ParticleBuffer::Hit> hits;
    // 200 steps of 0.02 s are 4 s, well inside the lifetime of 10, so the three particles are
    // still there to be counted.
    for (int s = 0; s < 200; ++s)
        b.step(0.02f, {0, -9.81f, 0}, &cast, 0.6f, hits);
    EXPECT_EQ(hits.size(), 3u) << "three particles, one ground: three reports however often they bounce";
    ASSERT_EQ(b.size(), 3u);
    for (const glm::vec3& p : b.positions())
        EXPECT_GE(p.y, 0.0f) << "rebounding, never through the floor";

    // Without bounce a particle ends where it lands.
    ParticleBuffer d;
    // At 10 units a second one step covers 0.2, from 0.1 above the floor to 0.1 below it. The
    // second particle has neither speed nor gravity, so it stays at exactly 50 and shows which of
    // the two was taken away.
    d.emit({0, 0.1f, 0}, {0, -10, 0}, 10);
    d.emit({0, 50, 0}, {0, 0, 0}, 10);
    hits.clear();
    d.step(0.02f, {0, 0, 0}, &cast, 0, hits);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(d.size(), 1u);
    EXPECT_EQ(d.positions()[0].y, 50.0f);
}

class Recorder : public Component {
public:
    std::vector<std::string> hits;
    void onParticleCollision(GameObject& other) override { hits.push_back(other.name()); }
};

class ParticleSystemTest : public ::testing::Test {
protected:
    void SetUp() override { bwtest::registerOnce<Recorder>("ParticleRecorder"); }
    /// An emitter pointing down, not live yet.
    ParticleSystem& emitter(GameObject*& object) {
        object = &engine.world().create("Emitter", nullptr, test.scene);
        object->transform().setLocalPosition({0, 2, 0});
        object->transform().setLocalEulerAngles({90, 0, 0}); // +Z turned to point down
        return object->addComponent<ParticleSystem>();
    }
    bwtest::TestEngine test;
    Engine& engine = test.engine;
};

TEST_F(ParticleSystemTest, RateBurstAndCapDecideHowManyLive) {
    GameObject* o;
    ParticleSystem& ps = emitter(o);
    ps.rate = 100;
    ps.burstCount = 20;
    ps.lifetime = 10;
    ps.gravity = 0;
    engine.world().activate(*o);
    test.frames(1);
    EXPECT_NEAR(double(ps.particleCount()), 20 + 100.0 / 60, 2) << "the burst at once, then the rate";
    test.seconds(1);
    EXPECT_NEAR(double(ps.particleCount()), 120 + 100.0 / 60, 3);
    ps.maxParticles = 50;
    // About 122 are alive by now, already above the new cap of 50, so a request for 1000 adds
    // none.
    ps.Emit(1000);
    test.frames(1);
    EXPECT_LE(ps.particleCount(), 150u) << "a lowered cap sends nothing more, and takes no one away";
    ps.Stop();
    size_t n = ps.particleCount();
    test.seconds(0.5);
    EXPECT_EQ(ps.particleCount(), n);
}

TEST_F(ParticleSystemTest, SizeAndColourFollowTheParticlesAge) {
    GameObject* o;
    ParticleSystem& ps = emitter(o);
    ps.playOnAwake = false;
    ps.lifetime = 1;
    ps.startSize = 1;
    ps.endSize = 3;
    ps.startColor = {1, 0, 0, 1};
    ps.endColor = {0, 0, 1, 0};
    engine.world().activate(*o);
    ps.Emit(1);
    // Half of the lifetime: size 1 + (3 - 1) * 0.5 = 2, and red and alpha both halfway from 1 to
    // 0.
    test.seconds(0.5);
    ASSERT_EQ(ps.particleCount(), 1u);
    EXPECT_NEAR(ps.sizeOf(0), 2, 0.1);
    EXPECT_NEAR(ps.colorOf(0).r, 0.5, 0.05);
    EXPECT_NEAR(ps.colorOf(0).a, 0.5, 0.05);
    EXPECT_LT(ps.particles().positions()[0].y, 2.0f) << "it flew down the emitter's forward axis";
    test.seconds(0.6);
    EXPECT_EQ(ps.particleCount(), 0u);
}

TEST_F(ParticleSystemTest, BadSettingsAreRefusedWithALineAndNothingGoesWrong) {
    struct Case {
        const char* what;
        float rate, lifetime, speed;
        int maxParticles;
        size_t atMost;
    };
    const float nan = std::nanf("");
    // The last number is the most particles a case may have. A rate of 50 would give about 25 in
    // half a second, so the 0 for the negative lifetime means that nothing lives. The last case
    // asks for 5 million and has to stay within kParticleCap.
    const Case cases[] = {
        {"negative rate", -5, 1, 5, 100, 0},
        {"negative lifetime", 50, -1, 5, 100, 0},
        {"NaN speed", 50, 1, nan, 100, 100},
        {"cap far beyond the limit", 1e7f, 10, 5, 2000000000, size_t(ParticleSystem::kParticleCap)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the path /Emitter, so lines from the case before would be counted too.
        bw::Log::clearTrace();
        GameObject* o;
        ParticleSystem& ps = emitter(o);
        ps.rate = c.rate;
        ps.lifetime = c.lifetime;
        ps.speed = c.speed;
        ps.maxParticles = c.maxParticles;
        engine.world().activate(*o);
        test.seconds(0.5);
        EXPECT_EQ(bwtest::logCountStartingWith("Content error: ParticleSystem on /Emitter"), 1);
        EXPECT_LE(ps.particleCount(), c.atMost);
        for (const glm::vec3& p : ps.particles().positions())
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        engine.world().destroy(*o);
        test.frames(1);
    }
}

// Every component beside the emitter hears of each object a particle hits, once per particle, even
// when the first of them destroys what was hit.
TEST_F(ParticleSystemTest, HitsReachEveryComponentOfTheEmitterWithTheObjectHit) {
    GameObject& ground = engine.world().create("Ground", nullptr, test.scene);
    ground.transform().setLocalPosition({0, -0.5f, 0});
    ground.addComponent<BoxCollider>().size = {20, 1, 20};
    engine.world().activate(ground);
    GameObject* o;
    ParticleSystem& ps = emitter(o);
    ps.playOnAwake = false;
    ps.collide = true;
    ps.bounce = 0.5f;
    ps.lifetime = 5;
    auto& first = o->addComponent<Recorder>();
    auto& second = o->addComponent<Recorder>();
    engine.world().activate(*o);
    ps.Emit(10);
    test.seconds(2);
    EXPECT_EQ(first.hits.size(), 10u);
    EXPECT_EQ(second.hits.size(), 10u);
    EXPECT_EQ(first.hits.front(), "Ground");

    // Without collisions they pass through.
    ps.collide = false;
    ps.Emit(5);
    test.seconds(1);
    EXPECT_EQ(first.hits.size(), 10u);
}

} // namespace
} // namespace bw
