/*
 * Plays the battle of level 9 and checks its timing, its animations and its log lines. Level9
 * loads the level and stands in for the player by calling Counter once per drop. The tests then
 * move the game on by seconds or frames and read the soldiers, enemies and cameras that Counter
 * refers to. Times noted in the first test run from the fourth drop.
 */
#include "gameplay.h"
#include "missions/battle.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

constexpr const char* kWorld = "/Levels/Level 9/World";

// The world owns the counter, soldiers and enemies; the fixture only points at them, so nothing
// here may be used after the level is gone.
struct Level9 : bwtest::GamePlayAt {
    Level9() : GamePlayAt(9) {
        // What the four accepted drops show on the battlefield.
        for (int u = 1; u <= 4; ++u)
            object(std::string(kWorld) + "/Army/Unit" + std::to_string(u)).setActive(true);
        t.frames(1);
        counter = world().findObjectOfType<Counter>();
        // The drag panel comes with the drag-and-drop content; a stand-in takes its place here.
        counter->level9Controls = ObjRef(&world().spawn("DragPanel"));
    }
    // Counting() runs through dispatch, as a call made to the component from within the game.
    void drop() {
        dispatch(*counter, [&] { counter->Counting(); });
    }
    SoldierController& soldier(int i) {
        return *counter->soldiers[size_t(i)]->getComponent<SoldierController>();
    }
    Enemy& enemy(int i) { return *counter->enemies[size_t(i)]->getComponent<Enemy>(); }
    Counter* counter;
};

TEST(Battle, TheFourthDropStartsTheBattleAndTheFirstSoldierAtEaseWinsIt) {
    Level9 g;
    g.object(std::string(kWorld) + "/Stop").setActive(false); // nothing stops the soldiers early
    g.drop();
    // The first line shows the count before the drop is added, the second the count after it.
    EXPECT_EQ(bwtest::logCount("Count: 0"), 1);
    EXPECT_EQ(bwtest::logCount("Count is: 1"), 1);
    g.drop();
    g.drop();
    g.drop();
    EXPECT_EQ(bwtest::logCount("Count is: 4"), 1);
    EXPECT_TRUE(g.counter->gameObject().world().findByPath("/Canvas/FadeScreen")->activeSelf());

    // Each change is caught between two checks: still not there at 1.4 s, there at 1.6 s. The
    // later pairs work the same way.
    g.t.seconds(1.4);
    EXPECT_FALSE(g.soldier(0).move);
    EXPECT_FALSE(g.counter->secondCam->activeSelf());
    g.t.seconds(0.2); // 1.6 s
    EXPECT_TRUE(g.counter->secondCam->activeSelf());
    EXPECT_FALSE(g.counter->camera->activeSelf());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(g.soldier(i).move && g.soldier(i).anim->GetBool("run")) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(g.enemy(i).move && g.enemy(i).anim->GetBool("walk")) << i;

    g.t.seconds(7.8); // 9.4 s: 8 s after they set off the enemies still walk
    EXPECT_TRUE(g.enemy(0).move);
    g.t.seconds(0.2); // 9.6 s: the enemies' own call to fight
    EXPECT_FALSE(g.enemy(0).move);
    EXPECT_TRUE(g.enemy(0).anim->GetBool("sward"));
    EXPECT_TRUE(g.soldier(0).move);
    g.t.seconds(2); // 11.6 s
    EXPECT_FALSE(g.soldier(0).move);
    EXPECT_TRUE(g.soldier(0).anim->GetBool("sward"));
    EXPECT_FALSE(g.soldier(0).anim->GetBool("run"));

    g.t.seconds(9.8); // 21.4 s
    EXPECT_FALSE(g.completed());
    // It falls just before the win is due, so a battle started anew would miss the check at 21.6
    // s.
    g.drop(); // a fifth drop only counts
    EXPECT_EQ(bwtest::logCount("Count is: 5"), 1);
    g.t.seconds(0.2); // 21.6 s
    EXPECT_TRUE(g.completed());
    EXPECT_TRUE(g.soldier(3).anim->GetBool("idle"));
    EXPECT_FALSE(g.soldier(3).anim->GetBool("sward"));

    auto* mover = g.world().findObjectOfType<MoveFarward>();
    ASSERT_NE(mover, nullptr);
    // The mover is still going 4.8 s after the win was seen and stands still 0.2 s later, at 26.6
    // s.
    g.t.seconds(4.8); // 26.4 s
    EXPECT_GT(mover->moveSpeed, 0);
    g.t.seconds(0.2);
    EXPECT_EQ(mover->moveSpeed, 0);
    EXPECT_EQ(bwtest::logCount("Level Complete Fun"), 1)
        << "every soldier at ease calls; only the first counts";
}

TEST(Battle, OutsideMissionNineADropOnlyWritesTheCount) {
    Level9 g;
    // The level changes after the scene was built for level 9, so this passes only if the stored
    // level is looked at when the drop comes.
    g.t.engine.store().setInt("level", 6);
    g.drop();
    EXPECT_EQ(bwtest::logCount("Count: 0"), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Count is: "), 0);
    EXPECT_EQ(g.counter->count, 0);
}

TEST(Battle, AKilledEnemyStopsAndStaysDownUntilToldOtherwise) {
    Level9 g;
    Enemy& e = g.enemy(1);
    // It has to be walking first, or standing still afterwards would prove nothing.
    g.dispatch(e, [&] { e.Walking(); });
    g.t.seconds(0.5);
    g.dispatch(e, [&] { e.Killed(); });
    glm::vec3 at = e.transform().position();
    g.t.seconds(1);
    // Compared exactly: not even a small drift is allowed in that second.
    EXPECT_EQ(e.transform().position(), at);
    EXPECT_TRUE(e.anim->GetBool("death"));
    EXPECT_FALSE(e.anim->GetBool("walk") || e.anim->GetBool("sward"));
    g.dispatch(e, [&] { e.Walking(); }); // nothing guards the dead: told to walk, it walks
    g.t.seconds(0.5);
    EXPECT_NE(e.transform().position(), at);
}

TEST(Battle, ABattleWithoutSoldiersOrEnemiesIsAContentErrorAndTheRestRunsOn) {
    bwtest::GamePlayAt g(9);
    GameObject& o = g.world().create("EmptyBattle");
    auto& counter = o.addComponent<Counter>();
    GameObject& panel = g.world().create("Panel");
    panel.setActive(false);
    counter.level9Controls = ObjRef(&panel);
    // Both objects are wired up before they are activated, so Counter starts with its panel set
    // and both lists empty.
    g.world().activate(panel);
    g.world().activate(o);
    g.t.frames(1);
    // One line for each list: reporting the soldiers must not keep the enemies from being
    // reported.
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Counter.soldiers"), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Counter.enemies"), 1);
    EXPECT_TRUE(panel.activeSelf()) << "the drag panel still shows";
}

TEST(Battle, SoldiersAndEnemiesOfOtherMissionsWaitToBeCalled) {
    Level9 g;
    // No drop is made, so a second passes without anyone being called.
    g.t.seconds(1);
    EXPECT_FALSE(g.soldier(0).move);
    EXPECT_FALSE(g.enemy(0).move);
}

} // namespace
} // namespace bw
