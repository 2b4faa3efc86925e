/*
 * Pours a particle stream onto one object and checks how the sand script reacts to the combination
 * of current level and object tag. A scene is built for a chosen level, tag and collider set,
 * simulated time lets grains fall, and the renderer, colliders and log are inspected. The level is
 * stored before the objects are activated, so it is already in force when the scripts start.
 */
#include "core/preferences.h"
#include "geometry/components.h"
#include "missions/sand_particles.h"
#include "particles/particle_system.h"
#include "physics/physics.h"
#include "support.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

/// Sand pouring straight down onto one object under it, in a given level.
struct SandScene {
    bwtest::TestEngine test;
    GameObject* target = nullptr;
    MeshRenderer* renderer = nullptr;

    SandScene(int level, const char* tag, bool meshCollider, bool boxCollider) {
        Preferences::Instance().setLevel(level);
        World& w = test.engine.world();
        GameObject& t = w.create("Crop", nullptr, test.scene);
        t.setTag(tag);
        // The renderer starts hidden and its material has a known name, so a reveal and a material
        // swap can be told apart afterwards.
        renderer = &t.addComponent<MeshRenderer>();
        renderer->material.name = "crop";
        renderer->setEnabled(false);
        if (meshCollider) t.addComponent<MeshCollider>();
        if (boxCollider) t.addComponent<BoxCollider>();
        w.activate(t);
        target = &t;
        GameObject& spout = w.create("Spout", nullptr, test.scene);
        spout.transform().setLocalPosition({0, 3, 0});
        // A quarter turn about X takes the spout's +Z axis to -Y, which aims the stream from
        // height 3 down at the target.
        spout.transform().setLocalEulerAngles({90, 0, 0});
        auto& ps = spout.addComponent<ParticleSystem>();
        ps.rate = 30;
        ps.spread = 2;
        ps.collide = true;
        spout.addComponent<SandParticles>().greenMat.name = "green";
        w.activate(spout);
    }
};

TEST(SandParticles, EachLevelChangesOnlyWhatItsTagAsksAndEveryHitIsLogged) {
    // The first three fields set up the scene and the last two give the expected result. A row
    // expecting neither reaction pairs a tag with a level that does not use it, so the object must
    // stay as it was.
    struct Case {
        int level;
        const char* tag;
        bool mesh, box;
        bool shown, green;
    };
    const Case cases[] = {
        {3, "HarvestP", true, false, true, false}, // revealed, stops colliding
        {6, "Seed", false, true, false, true},     // turns green, loses its box
        {6, "HarvestP", true, false, false, false}, {3, "Seed", false, true, false, false},
        {2, "HarvestP", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.tag);
        SandScene s(c.level, c.tag, c.mesh, c.box);
        s.test.seconds(1.5);
        EXPECT_EQ(s.renderer->enabled(), c.shown);
        EXPECT_EQ(s.renderer->material.name, c.green ? "green" : "crop");
        int hits = bwtest::logCount("Paticle coll with : Crop");
        if (c.shown || c.green) {
            // The collider the sand hits goes, so the object takes it only once the stream has
            // passed it: no further line after the reaction's frame.
            EXPECT_GE(hits, 1);
            int before = hits;
            s.test.seconds(1);
            EXPECT_EQ(bwtest::logCount("Paticle coll with : Crop"), before);
            // The two reactions remove the collider differently: the mesh collider stays attached
            // but disabled, while the box collider is gone from the object and its lookup returns
            // null.
            if (c.mesh) {
                EXPECT_FALSE(s.target->getComponent<MeshCollider>()->enabled());
            }
            if (c.box) {
                EXPECT_EQ(s.target->getComponent<BoxCollider>(), nullptr);
            }
        } else {
            EXPECT_GT(hits, 10) << "a stream of sand writes a line for every grain";
        }
    }
}

TEST(SandParticles, AHitObjectWithoutWhatItShouldHaveIsAContentErrorAndStaysAsItWas) {
    SandScene s(6, "Seed", true, false); // a seed with a mesh collider, no box
    s.test.seconds(0.5);
    // Several grains may land within the half second and report the same problem, so only a
    // minimum is checked.
    EXPECT_GE(bwtest::logCountStartingWith("Content error: SandParticles.BoxCollider on /Spout"), 1);
    // The missing box has to be noticed before the material is swapped, or the seed would be left
    // half changed.
    EXPECT_EQ(s.renderer->material.name, "crop");
}

} // namespace
} // namespace bw
