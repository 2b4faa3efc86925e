#include "support.h"

#include "app/app.h"
#include "frontend/persistent.h"

#include <gtest/gtest.h>

using namespace bw;

// The first carrier of a run is kept across scene loads; every later one, another object or a
// second copy, removes itself at once. The two components keep flags of their own.
TEST(Persistent, OnlyTheFirstCarrierOfEachKindSurvives) {
    DontDestroyOnLoad::created = false;
    StayAwake::created = false;
    bwtest::TestEngine t;
    World& w = t.engine.world();
    GameObject& keys = w.spawn("Keys");
    keys.addComponent<DontDestroyOnLoad>();
    GameObject& awake = w.spawn("Awake");
    awake.addComponent<StayAwake>();
    EXPECT_EQ(keys.sceneId(), World::kPersistentScene);
    EXPECT_EQ(awake.sceneId(), World::kPersistentScene);
    EXPECT_EQ(t.engine.app().sleepTimeout(), App::kNeverSleep);

    ObjectId keysAgain = w.spawn("Keys").addComponent<DontDestroyOnLoad>().gameObject().id();
    ObjectId other = w.spawn("Other").addComponent<DontDestroyOnLoad>().gameObject().id();
    t.engine.app().setSleepTimeout(30); // say something dimmed the screen meanwhile
    ObjectId awakeAgain = w.spawn("Awake").addComponent<StayAwake>().gameObject().id();
    EXPECT_EQ(t.engine.app().sleepTimeout(), App::kNeverSleep) << "a copy that goes keeps the screen on too";
    t.frames(1);
    EXPECT_EQ(w.get(keysAgain), nullptr);
    EXPECT_EQ(w.get(other), nullptr);
    EXPECT_EQ(w.get(awakeAgain), nullptr);
    EXPECT_EQ(bwtest::logCount("Dont destroy : Keys"), 2);
    EXPECT_EQ(bwtest::logCount("Dont destroy : Other"), 1);

    // A new scene replaces the test scene; the first carriers stay.
    w.unloadScene(t.scene);
    t.frames(1);
    EXPECT_FALSE(keys.destroyed());
    EXPECT_TRUE(awake.activeInHierarchy());
}
