// Components built on a World of their own, without an engine: each reaches only what its world
// was given, so two worlds side by side never see each other's parts.
#include "support.h"

#include "app/app.h"
#include "monetisation/cross_promo.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/promo_feed.h"
#include "net/net.h"
#include "physics/physics.h"
#include "scene/world.h"
#include "service/service.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

using namespace bw;

TEST(BareWorld, AdvertComponentsAreMadeWithoutAnEngineAndUseTheirWorldsServer) {
    bwtest::registerTestTypes();
    App app(nlohmann::json::object());
    Services services;
    Net& net = services.add<Net>("http://promo.example", NetLimits{});
    World w;
    w.provide(&app);
    w.setServices(&services);

    // Made, not run: once alive the SDK asks the progress store about the first-start questions.
    GameObject& sdkObject = w.create("KolviSdk");
    sdkObject.setActive(false);
    w.activate(sdkObject);
    sdkObject.addComponent<KolviSdk>();
    EXPECT_EQ(KolviSdk::Instance(w), nullptr) << "an SDK that never came alive is not the world's";

    GameObject& panel = w.create("Panel");
    auto& promo = panel.addComponent<CrossPromo>();
    promo.crossPromoXMLUrlWeb = "https://elsewhere.example/feed.xml"; // what content names stays
    w.activate(panel);
    EXPECT_EQ(promo.crossPromoXMLUrlAndroid, net.promotionUrl(kInterstitialFeedPath));
    EXPECT_EQ(promo.crossPromoXMLUrlIOS, net.promotionUrl(kInterstitialFeedPath));
    EXPECT_EQ(promo.crossPromoXMLUrlWeb, "https://elsewhere.example/feed.xml");
}

TEST(BareWorld, CollidersJoinThePhysicsOfTheirOwnWorldOnly) {
    bwtest::registerTestTypes();
    Services physicsA, physicsB;
    PhysicsWorld& a = physicsA.add<PhysicsWorld>();
    PhysicsWorld& b = physicsB.add<PhysicsWorld>();
    World first, second, without;
    first.setServices(&physicsA);
    second.setServices(&physicsB);

    // The same first handle in every world: a collider must land in its own world's physics.
    auto box = [](World& w, float x) -> BoxCollider& {
        GameObject& o = w.create("Box");
        o.transform().setPosition({x, 0, 0});
        BoxCollider& c = o.addComponent<BoxCollider>();
        w.activate(o);
        return c;
    };
    BoxCollider& inFirst = box(first, 0);
    BoxCollider& inSecond = box(second, 10);
    BoxCollider& alone = box(without, 0);
    EXPECT_TRUE(inFirst.inWorld());
    EXPECT_TRUE(inSecond.inWorld());
    EXPECT_FALSE(alone.inWorld()) << "a world without physics has no colliders in it";

    const struct {
        PhysicsWorld* physics;
        float x;
        Collider* hits; ///< nullptr: nothing there
    } casts[] = {{&a, 0, &inFirst}, {&a, 10, nullptr}, {&b, 10, &inSecond}, {&b, 0, nullptr}};
    for (const auto& c : casts) {
        c.physics->syncTransforms();
        RaycastHit hit;
        bool found = c.physics->raycast({c.x, 10, 0}, {0, -1, 0}, hit);
        EXPECT_EQ(found ? hit.collider : nullptr, c.hits) << "cast at x " << c.x;
    }
    EXPECT_EQ(a.stats().colliders, 1u);
    EXPECT_EQ(b.stats().colliders, 1u);
}

TEST(BareWorld, ACanvasFitsItsOwnWorldsScreenAndHandlesStayInTheirWorld) {
    bwtest::registerTestTypes();
    Screen small;
    small.setSize(1280, 720);
    World shown, headless;
    shown.provide(&small);

    auto canvas = [](World& w) -> GameObject& {
        GameObject& o = w.create("Canvas");
        o.addComponent<RectTransform>();
        o.addComponent<Canvas>();
        w.activate(o);
        return o;
    };
    GameObject& a = canvas(shown);
    GameObject& b = canvas(headless);
    EXPECT_EQ(a.transform().position(), glm::vec3(640, 360, 0));
    EXPECT_FLOAT_EQ(a.transform().localScale().x, 720.0f / kReferenceHeight);
    EXPECT_EQ(b.transform().position(), glm::vec3(960, 540, 0)) << "no screen given: the headless one";

    // Both canvases carry the same handle; each reference names the one of the world it was given.
    ASSERT_EQ(a.id().index, b.id().index);
    ObjRef toA(&a), toB(&b);
    EXPECT_EQ(toA.get(), &a);
    EXPECT_EQ(toB.get(), &b);
    EXPECT_EQ(ObjRef(headless, a.id()).get(), &b);
    EXPECT_EQ(ObjRef().get(), nullptr);
}
