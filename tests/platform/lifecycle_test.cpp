/*
 * Drives an engine frame by frame and checks when objects come alive, when they go, and what
 * loading a scene leaves behind. Probe components append "label:hook" strings to one shared list,
 * and the tests compare the whole list or the positions indexOf finds in it, where -1 means
 * absent. Since the list keeps growing, a test clears it before the step it wants to look at
 * alone. Much of what is expected turns on which work a call does at once and which it leaves to
 * the next frame.
 */
#include "support.h"

#include "app/log.h"
#include "content/content.h"
#include "scene_loading/scene_manager.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace bw;
using bwtest::events;

using bwtest::indexOf;

TEST(Lifecycle, SceneLoadCreatesEverythingBeforeAnythingStarts) {
    bwtest::ContentFolder c;
    c.write("scenes/A.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
        {"name": "B", "components": [{"type": "Probe", "label": "b"}],
         "children": [{"name": "C", "active": false, "components": [{"type": "Probe", "label": "c"}]}]}
    ]})");
    bwtest::registerTestTypes();
    Engine engine(c.options());
    events().clear();
    ASSERT_TRUE(engine.scenes().loadNow("A"));
    // Awake and enable come in pairs, object by object, so a:enable precedes b:awake. No start
    // appears yet, because that waits for the first frame.
    EXPECT_EQ(events(), (std::vector<std::string>{"a:awake", "a:enable", "b:awake", "b:enable"}));
    engine.frame(1.0 / 60);
    EXPECT_LT(indexOf("b:enable"), indexOf("a:start"));
    EXPECT_LT(indexOf("b:start"), indexOf("a:update"));
    EXPECT_EQ(indexOf("c:awake"), -1) << "an inactive object is not created yet";

    // Switched on later: creation at once, before-first-frame before its first per-frame call.
    events().clear();
    engine.world().findByPath("/B/C")->setActive(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"c:awake", "c:enable"}));
    engine.frame(1.0 / 60);
    // Entries 0 and 1 are c:awake and c:enable from the switch, as the list was not cleared in
    // between. Index 2 is therefore the first entry this frame adds.
    EXPECT_EQ(indexOf("c:start"), 2) << "its start is the first thing of the next frame";
    EXPECT_GT(indexOf("c:update"), indexOf("c:start"));

    // Off and on again: no second creation or start.
    events().clear();
    // C is not touched itself: it goes off and on through its parent, with no frame in between.
    engine.world().findByPath("/B")->setActive(false);
    engine.world().findByPath("/B")->setActive(true);
    engine.frame(1.0 / 60);
    EXPECT_EQ(indexOf("c:awake"), -1);
    EXPECT_EQ(indexOf("c:start"), -1);
    // Shows that C really was disabled along with B, so the two absences above are not due to
    // nothing having happened.
    EXPECT_GE(indexOf("c:disable"), 0);
    EXPECT_EQ(engine.world().validate(), "");
}

TEST(Lifecycle, ExecutionOrderPutsTheFewTypesThatNeedItFirst) {
    bwtest::TestEngine t;
    auto& reg = Registry::global();
    struct Late : bwtest::Probe {};
    bwtest::registerOnce<Late>("LateProbe", 10);
    // Created before "early", so creation order would favour it; the order value 10 given at
    // registration has to move it behind.
    GameObject& late = t.engine.world().create("late", nullptr, t.scene);
    // Adding through a registry entry gives no static type, and the downcast holds because Late
    // derives from Probe. The label is set before activation so that every hook records under it.
    static_cast<bwtest::Probe&>(late.addComponent(*reg.find("LateProbe"))).label = "late";
    t.engine.world().activate(late);
    t.probe("early");
    t.frames(1);
    EXPECT_LT(indexOf("early:update"), indexOf("late:update"));
}

TEST(Destruction, HappensAtTheEndOfTheFrameAndEmptiesHandles) {
    bwtest::TestEngine t;
    bwtest::Probe* p;
    GameObject& parent = t.probe("parent", nullptr, &p);
    GameObject& child = t.probe("child", &parent);
    // Handles are needed here because the references and p dangle once the frame has freed their
    // targets, while a handle can still be asked whether its target exists.
    ObjRef parentRef(&parent), childRef(&child);
    CompRef<bwtest::Probe> probeRef(p);
    t.engine.world().destroy(parent);
    EXPECT_EQ(t.engine.world().findByPath("/parent/child"), &child) << "still found until the frame ends";
    EXPECT_TRUE(parentRef);
    t.frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(t.engine.world().findByPath("/parent"), nullptr);
    EXPECT_GE(indexOf("child:destroy"), 0);
    // An emptied handle throws on dereference and does not hand out a dangling reference.
    EXPECT_THROW((void)*parentRef, ContentError);

    // A new object reusing the slot does not revive the old handle.
    GameObject& again = t.engine.world().spawn("again");
    EXPECT_FALSE(parentRef);
    EXPECT_TRUE(ObjRef(&again));
    EXPECT_EQ(t.engine.world().validate(), "");
}

TEST(Destruction, AfterADelayInGameTime) {
    bwtest::TestEngine t;
    GameObject& o = t.probe("o");
    ObjRef ref(&o);
    // Game time adds up as 0.9 s, then 0 s during the 2 s pause, then 0.2 s. That makes 1.1 s,
    // which passes the delay of 1.0 s.
    t.engine.world().destroy(o, 1.0);
    t.seconds(0.9);
    EXPECT_TRUE(ref);
    t.engine.clock().setTimeScale(0);
    t.seconds(2);
    EXPECT_TRUE(ref) << "paused game time holds a delayed destruction";
    t.engine.clock().setTimeScale(1);
    t.seconds(0.2);
    EXPECT_FALSE(ref);
}

TEST(Destruction, RemovingOneComponentLeavesTheObject) {
    bwtest::TestEngine t;
    bwtest::Probe* p;
    GameObject& o = t.probe("o", nullptr, &p);
    t.engine.world().destroy(*p);
    EXPECT_EQ(o.getComponent<bwtest::Probe>(), nullptr) << "a removed component is no longer found";
    t.frames(1);
    EXPECT_TRUE(o.components().empty());
    // The component was destroyed before its first frame, so not a single update may be recorded.
    EXPECT_EQ(indexOf("o:update"), -1);
}

TEST(ContentErrors, AnEmptyReferenceIsLoggedOnceAndTheLoopGoesOn) {
    struct NeedsTarget : Component {
        // The test never sets it, so update() throws at the arrow and does not reach ++after. The
        // counter thus shows only calls that got through.
        ObjRef target;
        int after = 0;
        void update() override {
            target->setActive(false);
            ++after;
        }
        // The field's registered name is the one the expected log line shows after the type:
        // NeedsTarget.target.
        static void reflect(TypeBuilder<NeedsTarget>& t) { t.field("target", &NeedsTarget::target); }
    };
    bwtest::TestEngine t;
    bwtest::registerOnce<NeedsTarget>("NeedsTarget");
    GameObject& o = t.engine.world().create("Holder", nullptr, t.scene);
    auto& c = o.addComponent<NeedsTarget>();
    t.engine.world().activate(o);
    t.probe("other");
    t.frames(2);
    EXPECT_EQ(c.after, 0);
    // One line for each failing call, so two frames give two lines. The component is not switched
    // off after its first error.
    EXPECT_EQ(bwtest::logCount("Content error: NeedsTarget.target on /Holder: reference is empty"), 2);
    EXPECT_GE(indexOf("other:update"), 0) << "the other components still run";
}

TEST(Scenes, BackgroundLoadReportsProgressAndWaitsForActivation) {
    std::string objs;
    // Makes O0 to O49, with a comma before each entry but the first to keep the JSON valid.
    for (int i = 0; i < 50; ++i)
        objs += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
    bwtest::ContentFolder c;
    c.write("scenes/Big.json", R"({"objects": [)" + objs + "]}");
    c.write("scenes/Small.json", R"({"objects": [{"name": "S"}]})");
    bwtest::registerTestTypes();
    Engine engine(c.options());
    engine.scenes().loadNow("Small");
    // Fifty objects at ten per frame take five frames, so the eight frames below include three in
    // which the load is complete but held back.
    engine.scenes().objectsPerFrame = 10;
    auto op = engine.scenes().loadAsync("Big");
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        engine.frame(1.0 / 60);
        seen.push_back(op->progress());
    }
    // Building fills the range up to 0.9, so ten objects of fifty give 0.9 * 10 / 50 = 0.18. The
    // last tenth belongs to activation, which is why progress then rests at 0.9.
    EXPECT_FLOAT_EQ(seen[0], 0.9f * 10 / 50);
    EXPECT_FLOAT_EQ(seen.back(), 0.9f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(engine.scenes().activeSceneName(), "Small") << "held back until activation is allowed";
    EXPECT_EQ(engine.world().findByPath("/O1"), nullptr) << "a staged scene's objects are not found";
    // The flag was off until now, which held the scene back. The next frame swaps the scenes and
    // frees what belonged to Small.
    op->allowSceneActivation = true;
    engine.frame(1.0 / 60);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(engine.scenes().activeSceneName(), "Big");
    EXPECT_NE(engine.world().findByPath("/O49"), nullptr);
    EXPECT_EQ(engine.world().findByPath("/S"), nullptr);
}

TEST(Scenes, PersistentObjectsSurviveALoad) {
    bwtest::ContentFolder c;
    c.write("scenes/A.json", R"({"objects": [{"name": "Keep"}, {"name": "Go"}]})");
    bwtest::registerTestTypes();
    Engine engine(c.options());
    engine.scenes().loadNow("A");
    // Loading A again now frees Go but not this object, and then builds a second Keep from the
    // same scene file.
    engine.world().dontDestroyOnLoad(*engine.world().findByPath("/Keep"));
    engine.scenes().load("A");
    engine.frame(1.0 / 60);
    int keeps = 0;
    engine.world().forEachObject([&](GameObject& o) {
        keeps += o.name() == "Keep";
        // Returning true goes on to the next object; stopping at the first match would miss the
        // second copy.
        return true;
    });
    EXPECT_EQ(keeps, 2) << "the kept one and the scene's new copy";
    EXPECT_EQ(engine.world().validate(), "");
}

TEST(Scenes, ABackgroundLoadReplacedByANewerOneEndsAsCancelled) {
    bwtest::ContentFolder c;
    c.write("scenes/A.json", R"({"objects": [{"name": "InA"}]})");
    c.write("scenes/B.json", R"({"objects": [{"name": "InB"}]})");
    bwtest::registerTestTypes();
    Engine engine(c.options());
    engine.scenes().loadNow("A");
    auto first = engine.scenes().loadAsync("B");
    engine.frame(1.0 / 60);
    // The new request ends the first one at once, before a frame runs, although both name the same
    // scene.
    auto second = engine.scenes().loadAsync("B");
    // isDone() is true for a cancelled load as well, so code that waits on it has to ask
    // cancelled() before it counts on the scene.
    EXPECT_TRUE(first->isDone()) << "one waiting on it is not left waiting for ever";
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(second->isDone());

    // A plain load replaces the scenes, and the background load in flight with them.
    engine.scenes().load("A");
    engine.frame(1.0 / 60);
    EXPECT_TRUE(second->cancelled());
    EXPECT_EQ(engine.scenes().activeSceneName(), "A");
    EXPECT_EQ(engine.world().findByPath("/InB"), nullptr);
    EXPECT_EQ(engine.world().validate(), "");

    // A missing scene fails within the call, and the caller still gets an operation to ask. Failed
    // and cancelled are separate outcomes.
    auto missing = engine.scenes().loadAsync("Nowhere");
    EXPECT_TRUE(missing->failed());
    EXPECT_FALSE(missing->cancelled());
}

TEST(Scenes, LoadNowSaysWhenTheSceneIsMissingOrItsBuildHadProblems) {
    bwtest::ContentFolder c;
    c.write("scenes/Good.json", R"({"objects": [{"name": "G"}]})");
    c.write("scenes/Odd.json", R"({"objects": [{"name": "O", "components": [{"type": "NoSuchType"}]}]})");
    bwtest::registerTestTypes();
    Engine engine(c.options());
    EXPECT_TRUE(engine.scenes().loadNow("Good"));
    EXPECT_FALSE(engine.scenes().loadNow("Nowhere"));
    EXPECT_EQ(engine.scenes().activeSceneName(), "Good") << "nothing changes";
    // False has two meanings, and the active scene tells them apart. For a missing scene the old
    // one stays, while a scene with an unknown component type becomes active with its object
    // built.
    EXPECT_FALSE(engine.scenes().loadNow("Odd"));
    EXPECT_EQ(engine.scenes().activeSceneName(), "Odd") << "loaded, with what could be built";
    EXPECT_NE(engine.world().findByPath("/O"), nullptr);
}

namespace {
// On its destruction, notes which probe the scene still offers and adds a root to its own scene.
struct LastWords : Component {
    // Static, so the notes outlive the components that write them. It also carries over between
    // uses, so the test clears it first.
    static inline std::vector<std::string> seen;
    void onDestroy() override {
        auto* p = gameObject().world().findObjectOfType<bwtest::Probe>();
        seen.push_back(p ? p->label : "none");
        World& w = gameObject().world();
        // Only one root adds another, and the added one carries no LastWords, so it neither adds
        // more roots nor writes a note.
        if (gameObject().name() == "first") {
            // The dying object's scene id puts the new root into the scene that is being unloaded.
            GameObject& late = w.create("late", nullptr, gameObject().sceneId());
            late.addComponent<bwtest::Probe>().label = "late";
            w.activate(late);
        }
    }
};
} // namespace

// Unloading a scene frees its roots in order; each onDestroy still finds what is left and not what
// went before it, and a root added while the scene goes goes with it.
TEST(Lifecycle, UnloadingASceneFreesRootsInOrderAndWhatTheyAdd) {
    bwtest::registerOnce<LastWords>("LastWords");
    bwtest::TestEngine t;
    World& w = t.engine.world();
    LastWords::seen.clear();
    for (const char* name : {"first", "second", "third"}) {
        GameObject& o = w.create(name, nullptr, t.scene);
        o.addComponent<bwtest::Probe>().label = name;
        // Added after the Probe, whose onDestroy runs first; that is why first:destroy stands
        // ahead of late:awake in the expected list.
        o.addComponent<LastWords>();
        w.spawn("child", &o).addComponent<bwtest::Probe>().label = std::string(name) + "-child";
        w.activate(o);
    }
    t.frames(1);
    // Drops what creation and the first frame recorded. The unload then finishes within its call,
    // as no frame runs before the checks.
    events().clear();
    w.unloadScene(t.scene);
    // Each root finds the next one's probe: first finds second, second finds third, and third
    // finds late, which was added behind it. first does not find first-child, although that one's
    // onDestroy is still to come.
    EXPECT_EQ(LastWords::seen, (std::vector<std::string>{"second", "third", "late"}));
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "first:disable", "first-child:disable", "first:destroy", "late:awake",
                            "late:enable", "first-child:destroy", "second:disable", "second-child:disable",
                            "second:destroy", "second-child:destroy", "third:disable", "third-child:disable",
                            "third:destroy", "third-child:destroy", "late:disable", "late:destroy"}));
    EXPECT_EQ(w.findObjectOfType<bwtest::Probe>(), nullptr);
    EXPECT_EQ(w.findByPath("/late"), nullptr);
    EXPECT_EQ(w.validate(), "");
}
