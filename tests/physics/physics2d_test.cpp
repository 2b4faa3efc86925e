/*
 * Runs 2D bodies in a test engine and checks where they end up and which contacts their objects
 * are told of. The fixture's two builders make live objects: body gives a circle with a rigid
 * body, box a collider without one. Both add a recorder, which notes the other side's name when a
 * contact begins. Tests place these objects, let frames or seconds pass and then read transforms,
 * recorded names and the number of bodies in the world.
 */
#include "engine/engine.h"
#include "missions/cannon.h"
#include "physics/physics2d.h"
#include "support.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

/// Counts the 2D contacts its object is told of, by the other side's name.
struct Toucher : Component {
    std::vector<std::string> touched;
    void onCollisionEnter2D(Collider& other) override { touched.push_back(other.gameObject().name()); }
};

class Physics2DTest : public ::testing::Test {
protected:
    Physics2DTest() { bwtest::registerOnce<Toucher>("Toucher2D"); }
    GameObject& body(const std::string& name, glm::vec2 at, BodyType2D type, float radius = 0.5f) {
        GameObject& o = engine.world().create(name, nullptr, test.scene);
        // The depth of 3 lies outside the 2D simulation; a test reads it back to see that writing
        // the pose leaves it alone.
        o.transform().setLocalPosition({at.x, at.y, 3});
        auto& rb = o.addComponent<Rigidbody2D>();
        rb.bodyType = type;
        o.addComponent<CircleCollider2D>().radius = radius;
        o.addComponent<Toucher>();
        engine.world().activate(o);
        return o;
    }
    GameObject& box(const std::string& name, glm::vec2 at, glm::vec2 size) {
        GameObject& o = engine.world().create(name, nullptr, test.scene);
        o.transform().setLocalPosition({at.x, at.y, 0});
        o.addComponent<BoxCollider2D>().size = size;
        o.addComponent<Toucher>();
        engine.world().activate(o);
        return o;
    }
    Physics2D& physics() { return engine.service<Physics2D>(); }

    bwtest::TestEngine test;
    Engine& engine = test.engine;
};

TEST_F(Physics2DTest, AFallingBodyLandsOnTheGroundAndBothSidesAreToldOnce) {
    GameObject& ground = box("Ground", {0, 0}, {10, 1});
    GameObject& ball = body("Ball", {0, 3}, BodyType2D::Dynamic);
    test.seconds(2);
    // It rests on the ground's top (0.5) by its radius, and keeps the depth it had.
    EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);
    EXPECT_FLOAT_EQ(ball.transform().position().z, 3);
    EXPECT_EQ(ball.getComponent<Toucher>()->touched, std::vector<std::string>{"Ground"});
    EXPECT_EQ(ground.getComponent<Toucher>()->touched, std::vector<std::string>{"Ball"});
}

TEST_F(Physics2DTest, ABodyMovedByItsObjectGoesWhereItWentAndAGoneOneLeavesTheWorld) {
    box("Wall", {5, 0}, {1, 4});
    GameObject& walker = body("Walker", {0, 0}, BodyType2D::Dynamic);
    walker.getComponent<Rigidbody2D>()->gravityScale = 0;
    test.frames(2);
    // The wall counts too, although it has no Rigidbody2D.
    EXPECT_EQ(physics().bodyCount(), 2u);
    // Moved from outside (as a mover does): the body follows and meets the wall.
    walker.transform().setLocalPosition({4.2f, 0, 3});
    // The circle now reaches to 4.2 + 0.5 = 4.7, past the wall's near face at 5 - 0.5 = 4.5, so
    // the two overlap.
    test.frames(3);
    EXPECT_EQ(walker.getComponent<Toucher>()->touched, std::vector<std::string>{"Wall"});
    engine.world().destroy(walker);
    test.frames(2);
    EXPECT_EQ(physics().bodyCount(), 1u);
}

TEST_F(Physics2DTest, TheCatcherTakesEnemiesOnlyAndShowsOneMarkerEach) {
    GameObject& camp = box("Camp", {0, 0}, {2, 2});
    auto& catcher = camp.addComponent<CollisonTwoD>();
    std::vector<GameObject*> markers;
    for (int i = 0; i < 3; ++i) {
        GameObject& m = engine.world().create("Marker" + std::to_string(i), &camp, test.scene);
        // Hidden from the start, so a marker that is active later was shown by the catcher.
        m.setActive(false);
        engine.world().activate(m);
        catcher.positions.push_back(ObjRef(&m));
        markers.push_back(&m);
    }
    // Side by side onto the camp: a friend, and two enemies where there are three markers.
    GameObject& friendly = body("Friend", {-0.7f, 3}, BodyType2D::Dynamic, 0.3f);
    // With a radius of 0.3 and 0.7 between centres there is a gap of 0.1, so the three fall
    // without touching one another.
    body("Enemy", {0, 3}, BodyType2D::Dynamic, 0.3f);
    body("Enemy", {0.7f, 3}, BodyType2D::Dynamic, 0.3f);
    test.seconds(3);
    EXPECT_EQ(catcher.count, 2);
    EXPECT_TRUE(markers[0]->activeSelf() && markers[1]->activeSelf()) << "the markers in their order";
    EXPECT_FALSE(markers[2]->activeSelf());
    EXPECT_FALSE(friendly.destroyed());
    // No reference to the enemies was kept, since they are to be destroyed; they are looked for by
    // name instead.
    int enemies = 0;
    engine.world().forEachObject([&](GameObject& o) {
        enemies += o.name() == "Enemy";
        return true;
    });
    EXPECT_EQ(enemies, 0) << "caught bodies are destroyed";
}

} // namespace
} // namespace bw
