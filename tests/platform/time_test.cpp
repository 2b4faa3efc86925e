/*
 * Tests delayed calls, coroutine routines, the game clock and the log's trace, mostly by stepping
 * a whole test engine in 1/60 s frames and reading what it leaves behind. Probes add
 * "label:operation" entries to an event list reached through events(), while counters such as hits
 * and step show how far a component has got. One test calls the scheduler's run directly with its
 * own times, and the clock test uses a bare Clock. The trace tests change switches shared through
 * Log, so they set them back before they end.
 */
#include "support.h"

#include "app/log.h"
#include "clock/clock.h"
#include "time/routine.h"
#include "time/scheduler.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace bw;
using bwtest::events;

namespace {
// Keeps the recorded order, which the ordering tests rely on. The text is searched for anywhere in
// an event, so ":Hit" would also pick out "p:HitWith".
std::vector<std::string> only(const std::string& suffix) {
    std::vector<std::string> out;
    for (auto& e : events())
        if (e.size() >= suffix.size() && e.find(suffix) != std::string::npos) out.push_back(e);
    return out;
}
} // namespace

TEST(DelayedCalls, RunInDueOrderAndNoneReplacesAnother) {
    bwtest::TestEngine t;
    bwtest::Probe *a, *b;
    t.probe("a", nullptr, &a);
    t.probe("b", nullptr, &b);
    // b is scheduled first but due later, so the expected order can come only from the due times.
    b->invoke("Hit", 0.2);
    a->invoke("Hit", 0.1);
    a->invoke("Hit", 0.1); // the same call again: both run
    t.seconds(0.5);
    EXPECT_EQ(only(":Hit"), (std::vector<std::string>{"a:Hit", "a:Hit", "b:Hit"}));
    EXPECT_EQ(a->hits, 2);
}

TEST(DelayedCalls, RepeatUntilCancelledByName) {
    bwtest::TestEngine t;
    bwtest::Probe* p;
    t.probe("p", nullptr, &p);
    p->invokeRepeating("Hit", 0, 0.25);
    t.frames(1);
    EXPECT_EQ(p->hits, 1) << "a first delay of 0 runs in the next pass";
    t.seconds(1.0);
    // One hit came in the first frame, and four more follow at quarter-second spacing within the
    // next second.
    EXPECT_EQ(p->hits, 5);
    EXPECT_TRUE(t.engine.scheduler().isPending(p->id(), "Hit"));
    p->cancelInvoke("Hit");
    t.seconds(1.0);
    EXPECT_EQ(p->hits, 5);
    EXPECT_FALSE(t.engine.scheduler().isPending(p->id(), "Hit"));
}

TEST(DelayedCalls, OneAddedWhileOthersRunWaitsForTheNextPass) {
    struct Chain : bwtest::Probe {
        void Again() {
            note("Again");
            invoke("Again", 0); // due at once, but not in this pass
        }
        // Delayed calls find their operation by name, so the method has to be registered under the
        // string that invoke is given.
        static void reflect(TypeBuilder<Chain>& t) { t.op("Again", &Chain::Again); }
    };
    bwtest::TestEngine t;
    bwtest::registerOnce<Chain>("Chain");
    GameObject& o = t.engine.world().create("c", nullptr, t.scene);
    auto& c = o.addComponent<Chain>();
    c.label = "c";
    t.engine.world().activate(o);
    c.invoke("Again", 0);
    t.frames(3);
    EXPECT_EQ(only(":Again").size(), 3u) << "one call per frame, not an endless pass";
}

TEST(DelayedCalls, EndWithTheirObjectAndStopWhilePaused) {
    bwtest::TestEngine t;
    bwtest::Probe *p, *q;
    GameObject& o = t.probe("p", nullptr, &p);
    t.probe("q", nullptr, &q);
    p->invoke("Hit", 0.5);
    q->invoke("Hit", 0.5);
    // No time has passed yet, so p's object goes well before its call is due and q's call still
    // has its full 0.5 s to wait.
    t.engine.world().destroy(o);
    t.engine.clock().setTimeScale(0);
    t.seconds(2);
    EXPECT_EQ(q->hits, 0) << "game time stands still at time scale 0";
    t.engine.clock().setTimeScale(1);
    // The two paused seconds count for nothing: q needs 0.5 s from here, and 0.6 s covers it.
    t.seconds(0.6);
    EXPECT_EQ(q->hits, 1);
    EXPECT_EQ(only("p:Hit").size(), 0u);
}

TEST(DelayedCalls, AnUnknownOperationIsAContentError) {
    bwtest::TestEngine t;
    bwtest::Probe* p;
    t.probe("p", nullptr, &p);
    // Scheduling an unregistered name throws nothing; the mistake shows up as one log line with
    // the type, operation and object path.
    p->invoke("NoSuchThing", 0.1);
    t.seconds(0.2);
    EXPECT_EQ(bwtest::logCount("Content error: Probe.NoSuchThing on /p: no operation named \"NoSuchThing\""),
              1);
}

TEST(DelayedCalls, ManyPendingFireInDueOrderAndCancelOnlyTheirOwnName) {
    bwtest::TestEngine t;
    Scheduler& s = t.engine.scheduler();
    std::vector<bwtest::Probe*> probes(40);
    for (size_t i = 0; i < probes.size(); ++i)
        t.probe("p" + std::to_string(i), nullptr, &probes[i]);
    // Due times close together and far apart, out of order, some equal: the order is by due time,
    // then by the order they were added.
    std::vector<std::pair<double, std::string>> expected;
    uint32_t seed = 12345;
    // Unsigned multiplication wraps at 32 bits, so the fixed seed gives the same 2000 calls on
    // every run. Due times run from 1.0 to just under 3.0, and the extra 0.00001 for seeds
    // divisible by 7 makes some differ by far less than one pass.
    for (int n = 0; n < 2000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        double due = 1.0 + double(seed % 4096) / 2048.0 + (seed % 7 == 0 ? 1e-5 : 0.0);
        bwtest::Probe* p = probes[(seed >> 16) % probes.size()];
        s.invoke(p->id(), "Hit", due);
        expected.push_back({due, p->label + ":Hit"});
    }
    // Another name and an unknown one on p0; cancelling p0's "Hit" leaves both, and the others'.
    s.invoke(probes[0]->id(), "HitWith", 1.5);
    s.invoke(probes[0]->id(), "Nope", 1.5);
    s.invoke(probes[0]->id(), "Nope2", 1.5);
    s.cancel(probes[0]->id(), "Hit");
    s.cancel(probes[0]->id(), "Nope2");
    std::erase_if(expected, [](auto& e) { return e.second == "p0:Hit"; });
    // The sort must be stable: a plain one could swap calls with equal due times and make the
    // expectation itself wrong.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // A due time that is not a number never comes; it troubles none of the others.
    s.invoke(probes[1]->id(), "HitWith", std::nan(""));
    s.cancel(probes[1]->id(), "HitWith");
    // The two extra calls are p0's HitWith and Nope; the one with the NaN due time has been
    // cancelled and no longer counts.
    EXPECT_EQ(s.pendingCalls(), expected.size() + 2);
    EXPECT_FALSE(s.isPending(probes[0]->id(), "Hit"));
    EXPECT_TRUE(s.isPending(probes[0]->id(), "HitWith"));
    EXPECT_TRUE(s.isPending(probes[0]->id(), "Nope"));
    EXPECT_FALSE(s.isPending(probes[0]->id(), "Nope2"));

    events().clear();
    // Some 16 calls fall due in each 1/60 s pass between 1.0 and 3.0, so the order within a pass
    // is tested as well as the order between passes. Going on to nearly 4.0 leaves no call
    // waiting.
    for (double now = 1.0; now < 4.0; now += 1.0 / 60)
        s.run(now);
    std::vector<std::string> order;
    // The ending is compared here, not just any match, so a HitWith event cannot slip into the
    // order.
    for (auto& e : events())
        if (e.ends_with(":Hit")) order.push_back(e);
    std::vector<std::string> want;
    for (auto& e : expected)
        want.push_back(e.second);
    EXPECT_EQ(order, want);
    EXPECT_EQ(bwtest::logCount("Content error: Probe.Nope on /p0: no operation named \"Nope\""), 1);
    // The cancelled call logs nothing although its name is unknown too, so the name is looked up
    // when the call falls due, not when it is scheduled.
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: Probe.Nope2"), 0);
    EXPECT_EQ(s.pendingCalls(), 0u);
}

namespace {
struct Walker : bwtest::Probe {
    int step = 0;
    bool flag = false;
    // step tells which wait the routine has reached: 1 during the one-second wait, 2 until the
    // next frame, 3 until flag is set, and 4 once it has finished.
    Routine walk() {
        step = 1;
        co_await WaitSeconds{1.0};
        step = 2;
        co_await NextFrame{};
        step = 3;
        // The condition reads flag through this, so the routine must not outlive its Walker.
        co_await WaitUntil{[this] { return flag; }};
        step = 4;
    }
};
/// An object whose Walker has just started its routine.
GameObject& walking(bwtest::TestEngine& t) {
    bwtest::registerOnce<Walker>("Walker");
    GameObject& o = t.engine.world().create("w", nullptr, t.scene);
    auto& w = o.addComponent<Walker>();
    t.engine.world().activate(o);
    w.startRoutine(w.walk());
    return o;
}
} // namespace

TEST(Routines, EachWaitResumesWhenItShould) {
    bwtest::TestEngine t;
    GameObject& o = walking(t);
    auto& w = *o.getComponent<Walker>();
    EXPECT_EQ(w.step, 1) << "runs at once up to its first wait";
    int frames = 0;
    // The limit of 200 frames makes a wait that never ends fail the test instead of hanging it.
    while (w.step == 1 && frames < 200) {
        t.frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 60) << "one second of 1/60 s frames";
    EXPECT_EQ(w.step, 2);
    t.frames(1);
    EXPECT_EQ(w.step, 3);
    // With flag still false, further frames must not move the routine on.
    t.frames(5);
    EXPECT_EQ(w.step, 3);
    w.flag = true;
    t.frames(1);
    EXPECT_EQ(w.step, 4);
    EXPECT_EQ(t.engine.scheduler().liveRoutines(), 0u);
}

TEST(Routines, EndWithTheirOwnerMidWait) {
    bwtest::TestEngine t;
    GameObject& o = walking(t);
    // Halfway through the one-second wait, so the routine is suspended when its owner goes.
    t.seconds(0.5);
    t.engine.world().destroy(o);
    t.seconds(2);
    EXPECT_EQ(t.engine.scheduler().liveRoutines(), 0u) << "the routine's frame is freed, not resumed";
}

TEST(Routines, WaitsHoldWhilePaused) {
    bwtest::TestEngine t;
    GameObject& o = walking(t);
    auto& w = *o.getComponent<Walker>();
    t.engine.clock().setTimeScale(0);
    t.seconds(3);
    EXPECT_EQ(w.step, 1);
    t.engine.clock().setTimeScale(1);
    t.seconds(0.9);
    EXPECT_EQ(w.step, 1);
    // Now 1.1 s of unpaused time have passed, beyond the 1.0 s wait. Step 2 lasts a single frame,
    // so the check accepts later steps too.
    t.seconds(0.2);
    EXPECT_GE(w.step, 2);
}

TEST(Clock, GameTimeIsRealTimeScaledAndFramesAreCapped) {
    Clock c;
    EXPECT_EQ(c.advance(0.1), 5) << "0.1 s of game time holds five 0.02 s physics steps";
    c.setTimeScale(0.5f);
    c.advance(1.0); // a stall: capped at a third of a second
    // The 1.0 s stall counts as a third of a second of real time and, at scale 0.5, a sixth of
    // game time. The totals become about 0.433 real and 0.267 game, including the first 0.1 s.
    EXPECT_NEAR(c.unscaledDeltaTime(), Clock::kMaxFrame, 1e-12);
    EXPECT_NEAR(c.deltaTime(), Clock::kMaxFrame * 0.5, 1e-12);
    EXPECT_NEAR(c.realTime(), 0.1 + Clock::kMaxFrame, 1e-12);
    EXPECT_NEAR(c.time(), 0.1 + Clock::kMaxFrame * 0.5, 1e-12);
    c.setTimeScale(0);
    EXPECT_EQ(c.advance(0.1), 0) << "no physics while paused";
    EXPECT_EQ(c.deltaTime(), 0);
    // A negative scale is held at 0, so game time cannot run backwards.
    c.setTimeScale(-2);
    EXPECT_EQ(c.timeScale(), 0.0f);
}

TEST(Trace, SeesWhatTheSwitchedOffLogSwallowsWithItsGameTime) {
    bwtest::TestEngine t;
    bwtest::TempDir dir;
    std::string file = (dir.path() / "trace.txt").string();
    ASSERT_TRUE(Log::openTraceFile(file));
    t.seconds(0.5);
    Log::setEnabled(false);
    Log::write("quiet line");
    // The switch is shared by the whole process; left off, it would silence the log for the tests
    // that follow.
    Log::setEnabled(true);
    Log::openTraceFile("");
    const TraceLine& last = Log::trace().back();
    EXPECT_EQ(last.text, "quiet line");
    EXPECT_FALSE(last.logWasOn);
    EXPECT_NEAR(last.gameTime, 0.5, 1e-6);
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    // A trace line holds the game time to four decimals, whether the log was on, and the text.
    // Being the first line in the file, it also shows that the half second before it logged
    // nothing.
    EXPECT_EQ(line, "0.5000 off quiet line");
}

// A game played in real time keeps no lines in memory, but its trace file still gets every one.
TEST(Trace, LinesNotKeptStillReachTheTraceFile) {
    bwtest::TestEngine t;
    bwtest::TempDir dir;
    std::string file = (dir.path() / "trace.txt").string();
    ASSERT_TRUE(Log::openTraceFile(file));
    Log::write("kept");
    Log::setKeepTrace(false);
    EXPECT_TRUE(Log::trace().empty()) << "what was kept is let go";
    Log::write("only in the file");
    EXPECT_TRUE(Log::trace().empty());
    Log::setKeepTrace(true);
    Log::write("kept again");
    Log::openTraceFile("");
    // Only the newest line is there: turning keeping back on does not bring back lines written
    // before or meanwhile.
    ASSERT_EQ(Log::trace().size(), 1u);
    EXPECT_EQ(Log::trace().back().text, "kept again");
    std::ifstream in(file);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("on only in the file"), std::string::npos);
}
