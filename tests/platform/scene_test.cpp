/*
 * Checks rotation and transform arithmetic, lookup by tag and type, building from templates, the
 * rules for outgoing links and the reuse of pool slots. The tests share no state, as each that
 * needs an engine, App or pool makes its own. Positions are compared within a tolerance. Rotations
 * are compared by the absolute dot product of their quaternions, because q and -q are the same
 * rotation.
 */
#include "support.h"

#include "app/app.h"
#include "content/content.h"
#include "scene/slot_pool.h"
#include "scene/transform.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace bw;

namespace {
// The limit applies to the length of the difference, not to each axis, and a distance of exactly
// tol already counts as too far.
bool near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-4f) {
    return glm::length(a - b) < tol;
}
} // namespace

TEST(Transform, EulerAnglesRoundTripInZXYOrder) {
    const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {350, 90, 10}, {45, 0, 200}};
    for (const glm::vec3& e : cases) {
        glm::quat q = quatFromEuler(e);
        // The angles themselves are not compared, since different triples can describe one
        // rotation, such as 350 and -10 degrees. Going back to a quaternion removes that
        // ambiguity.
        glm::quat back = quatFromEuler(eulerFromQuat(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
    // +90 about Y takes forward (+Z) to right (+X): clockwise seen from above.
    EXPECT_TRUE(near(quatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0}));
    // Roll first, then pitch, then yaw.
    glm::quat expected = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)) *
                         glm::angleAxis(glm::radians(20.0f), glm::vec3(1, 0, 0)) *
                         glm::angleAxis(glm::radians(10.0f), glm::vec3(0, 0, 1));
    // A quaternion product applies its right-hand factor first, so the 10 degrees about Z act
    // before the 20 about X and the 30 about Y.
    EXPECT_NEAR(std::abs(glm::dot(quatFromEuler({20, 30, 10}), expected)), 1.0f, 1e-6f);
}

TEST(Transform, WorldPoseThroughParentsAndDetachKeepsIt) {
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& parent = w.spawn("parent");
    parent.transform().setLocalPosition({10, 0, 0});
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalScale({2, 2, 2});
    GameObject& child = w.spawn("child", &parent);
    child.transform().setLocalPosition({0, 0, 1});
    // Scale, rotation, then position: (0, 0, 1) doubled is (0, 0, 2), the yaw of 90 degrees turns
    // it into (2, 0, 0), and the parent's (10, 0, 0) brings it to (12, 0, 0).
    EXPECT_TRUE(near(child.transform().position(), {12, 0, 0}));
    EXPECT_TRUE(near(child.transform().forward(), {1, 0, 0}));
    // The world position has to be taken back through the parent: less (10, 0, 0) it is (-10, 5,
    // 0), turned back (0, 5, -10), and halved (0, 2.5, -5) as the local position.
    child.transform().setPosition({0, 5, 0});
    EXPECT_TRUE(near(child.transform().position(), {0, 5, 0}));

    glm::vec3 pos = child.transform().position();
    glm::quat rot = child.transform().rotation();
    // With true the world pose is kept. The parent's factor of 2 then has to move into the child's
    // own scale, which was 1.
    child.setParent(nullptr, true);
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(near(child.transform().position(), pos));
    EXPECT_NEAR(std::abs(glm::dot(child.transform().rotation(), rot)), 1.0f, 1e-5f);
    EXPECT_TRUE(near(child.transform().localScale(), {2, 2, 2}));
    EXPECT_EQ(w.validate(), "");

    // A zero quaternion as the world rotation leaves no rotation relative to the parent.
    GameObject& kid = w.spawn("kid", &parent);
    kid.transform().setRotation(glm::quat(0, 0, 0, 0));
    // glm's constructor takes w first, so (1, 0, 0, 0) is the identity.
    EXPECT_NEAR(std::abs(glm::dot(kid.transform().localRotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-6f);
    EXPECT_THROW(parent.setParent(&kid), std::logic_error) << "a cycle is caught, not built";
}

TEST(Scene, TagsTemplatesAndTheActiveComponentOfAType) {
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& a = t.probe("a");
    GameObject& b = t.probe("b");
    a.setTag("Interact");
    b.setTag("Interact");
    EXPECT_EQ(w.findWithTag("Interact"), &a);
    EXPECT_EQ(w.countActiveWithTag("Interact"), 2u);
    // The object keeps its tag but drops out of the lookups, so the next match is b.
    a.setActive(false);
    EXPECT_EQ(w.findWithTag("Interact"), &b) << "only active objects count";
    EXPECT_EQ(w.findObjectOfType<bwtest::Probe>(), b.getComponent<bwtest::Probe>());

    // An unknown template name gives null and no exception, as the last check shows, so the result
    // has to be tested before use.
    GameObject* copy = t.engine.content().instantiate(t.engine.world(), "ui_button", {3, 4, 5}, quatFromEuler({0, 45, 0}));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->live());
    EXPECT_TRUE(near(copy->transform().position(), {3, 4, 5}));
    EXPECT_EQ(copy->childCount(), 1u);
    EXPECT_EQ(copy->child(0)->name(), "Label");
    EXPECT_EQ(t.engine.content().instantiate(t.engine.world(), "no_such_template", {}, {}), nullptr);
}

TEST(App, LinksFromOutsideOpenOnlyWhenSafe) {
    App app;
    // Among these cases a store link passes when a dotted id is its sole parameter, and comes back
    // as an https page. One more parameter gets it refused.
    struct Case {
        const char* url;
        const char* opens; // "" = refused
    } cases[] = {
        {"https://example.org/game", "https://example.org/game"},
        {"market://details?id=com.maker.game",
         "https://play.google.com/store/apps/details?id=com.maker.game"},
        {"market://details?id=com.maker.game&x=1", ""},
        {"market://details?id=nodots", ""},
        {"http://example.org/", ""},
        {"intent://scan/#Intent;scheme=zxing;end", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,hi", ""},
        {"https://example.org/a b", ""},
        {"https://example.org/\n", ""},
        {"--help", ""},
        {"https:///nohost", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.checkUrl(c.url), c.opens) << c.url;
    EXPECT_FALSE(app.openUrl("javascript:alert(1)"));
    EXPECT_TRUE(app.openedUrls().empty());
    EXPECT_TRUE(app.openUrl("https://example.org/"));
    // Only the accepted link is recorded; the refused one above left the list empty.
    EXPECT_EQ(app.openedUrls().size(), 1u);
}

TEST(SlotPool, AGenerationThatWrapsNeverNamesALiveSlotAsZero) {
    // A small generation type wraps quickly; the objects' and routines' pools use the same code.
    SlotPool<int, uint8_t> pool;
    const uint32_t first = pool.acquire();
    // 600 rounds on one slot are more than twice the 256 values of a uint8_t, so the generation
    // has to repeat, and 0 must be passed over each time.
    for (int i = 0; i < 600; ++i) {
        const uint8_t old = pool.generation(first);
        pool.release(first);
        EXPECT_FALSE(pool.live(first, old)) << "a freed slot's old name reads as gone";
        // The pool's one slot is free again, so it comes straight back. The checks that follow use
        // first as its index.
        ASSERT_EQ(pool.acquire(), first);
        EXPECT_NE(pool.generation(first), 0);
        EXPECT_TRUE(pool.live(first, pool.generation(first)));
    }
    // The slot is live at this point, so the answer rests on the generation alone: 0 never
    // matches.
    EXPECT_FALSE(pool.live(first, 0));
    EXPECT_FALSE(pool.live(7, 1)) << "a slot never made";
    // 601 acquires less 600 releases.
    EXPECT_EQ(pool.liveCount(), 1u);
}
