/*
 * Feeds pointer and key events to a running engine and checks which UI objects hear of them and in
 * what order. UiFixture sets up a canvas and puts boxes on it, and a Recorder on each box adds its
 * events to the shared g_log. Input is queued and takes effect when a frame runs, so the tests
 * push events, run frames and then compare the log. The tests about what lies in front ask the
 * event system directly through hitTest instead.
 */
#include "support.h"

#include "app/log.h"
#include "input/input.h"
#include "ui/event_system.h"
#include "ui/key_shortcut.h"
#include "ui/ui.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace bw;

namespace {
// One list for all recorders, so it shows the order of events across objects and not just within
// one. It outlives a test; the fixture empties it on construction.
std::vector<std::string> g_log;

/// Records the pointer events it gets; can switch itself off on a drop.
struct Recorder : Component {
    // Prefixed to every entry, so "grip:up" and "item:up" can be told apart.
    std::string label;
    bool offOnDrop = false;
    void note(const char* e) { g_log.push_back(label + ":" + e); }
    void onPointerDown(const PointerEvent&) override { note("down"); }
    void onPointerUp(const PointerEvent&) override { note("up"); }
    void onPointerClick(const PointerEvent&) override { note("click"); }
    void onBeginDrag(const PointerEvent&) override { note("begin"); }
    // Deliberately records nothing: otherwise the number of moves in a drag would show up in the
    // expected lists.
    void onDrag(const PointerEvent&) override {}
    void onEndDrag(const PointerEvent&) override { note("end"); }
    void onDrop(const PointerEvent& e) override {
        note("drop");
        // The event carries a handle, which is looked up in the world. It is the dragged object
        // that is switched off, not the zone receiving the drop.
        if (offOnDrop) gameObject().world().get(e.dragged)->setActive(false);
    }
};

// Starts the engine with an active canvas and runs a frame before a test adds its boxes. The test
// engine is the first member, so it exists by the time the constructor's body asks it for the
// canvas.
struct UiFixture {
    bwtest::TestEngine t;
    GameObject* canvas;
    UiFixture() {
        bwtest::registerOnce<Recorder>("Recorder");
        g_log.clear();
        canvas = &t.canvas();
        t.engine.world().activate(*canvas);
        t.frames(1);
    }
    // Makes an active box of 200 by 200 under the canvas, whose name is also its recorder's label.
    // The position is relative to the canvas, so boxes at x -400 and 400 lie well apart. A caller
    // that wants to change the recorder passes rec to get hold of it. The closing frame lets the
    // new box settle before it is used.
    GameObject& box(const std::string& name, glm::vec2 at, Recorder** rec = nullptr) {
        GameObject& o = t.engine.world().create(name, canvas);
        o.addComponent<RectTransform>().size = {200, 200};
        o.addComponent<Image>();
        auto& r = o.addComponent<Recorder>();
        r.label = name;
        if (rec) *rec = &r;
        o.transform().setLocalPosition({at.x, at.y, 0});
        t.engine.world().activate(o);
        t.frames(1);
        return o;
    }
    glm::vec2 screen(GameObject& o) { return o.getComponent<RectTransform>()->screenCentre(); }
    // Presses, moves in ten equal steps and releases, with a frame after each event so that they
    // are handled one at a time. Going from x 100 to 600, the first step lands at 150 and the
    // tenth exactly on 600.
    void drag(glm::vec2 from, glm::vec2 to) {
        Input& in = t.engine.input();
        in.pushPointer({PointerAction::Down, from});
        t.frames(1);
        for (int i = 1; i <= 10; ++i) {
            in.pushPointer({PointerAction::Move, from + (to - from) * (i / 10.0f)});
            t.frames(1);
        }
        in.pushPointer({PointerAction::Up, to});
        t.frames(1);
    }
};
} // namespace

TEST(Events, ADragReleasedOverADropZoneGivesUpThenDropThenEnd) {
    UiFixture f;
    GameObject& zone = f.box("zone", {400, 0});
    GameObject& item = f.box("item", {-400, 0});
    // The dragged item's image must let the pointer through to the zone below it.
    item.getComponent<Image>()->raycastTarget = false;
    GameObject& grip = f.box("grip", {-400, 0});
    grip.setParent(&item, false);
    grip.transform().setLocalPosition({0, 0, 0});
    f.t.engine.events().hitTest(f.screen(item)); // no crash on nested rects
    // Setup is over; from here the log holds the drag alone.
    g_log.clear();
    glm::vec2 a = f.screen(item), b = f.screen(zone);
    // Drag from the grip (the hit object), whose handlers belong to the grip itself.
    f.drag(a, b);
    // The grip has a recorder of its own, so the item above it in the hierarchy hears nothing.
    // There is no click either, as the release is over another object.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"grip:down", "grip:begin", "grip:up", "zone:drop", "grip:end"}));
}

TEST(Events, ReleasedOverEmptySpaceThereIsNoDrop) {
    UiFixture f;
    f.box("zone", {400, 0});
    GameObject& item = f.box("item", {-400, 0});
    g_log.clear();
    // The box reaches 100 from its centre, so 400 away vertically the pointer is over neither the
    // item nor the zone.
    f.drag(f.screen(item), f.screen(item) + glm::vec2(0, 400));
    EXPECT_EQ(g_log, (std::vector<std::string>{"item:down", "item:begin", "item:up", "item:end"}));
}

TEST(Events, NothingReachesAnObjectSwitchedOffByTheDrop) {
    UiFixture f;
    Recorder* zoneRec;
    GameObject& zone = f.box("zone", {400, 0}, &zoneRec);
    zoneRec->offOnDrop = true;
    GameObject& item = f.box("item", {-400, 0});
    item.getComponent<Image>()->raycastTarget = false; // as a dragged item makes itself
    GameObject& grip = f.box("grip", {-400, 0});
    grip.setParent(&item, false);
    grip.transform().setLocalPosition({0, 0, 0});
    // The grip must not take the press in this test: the item itself has to be the dragged object,
    // as that is what the drop switches off.
    grip.getComponent<Image>()->raycastTarget = false;
    item.getComponent<Image>()->raycastTarget = true;
    glm::vec2 a = f.screen(item), b = f.screen(zone);
    Input& in = f.t.engine.input();
    g_log.clear();
    in.pushPointer({PointerAction::Down, a});
    f.t.frames(1);
    // Changed between press and release: the item had to be hit to start the drag, but must not be
    // hit when the pointer arrives at the zone.
    item.getComponent<Image>()->raycastTarget = false;
    in.pushPointer({PointerAction::Move, b});
    f.t.frames(1);
    in.pushPointer({PointerAction::Up, b});
    f.t.frames(1);
    // "item:up" is still there because it is sent before the drop.
    EXPECT_EQ(g_log, (std::vector<std::string>{"item:down", "item:begin", "item:up", "zone:drop"}))
        << "the drop switched the item off, so its end of drag is not delivered";
}

TEST(Events, AClickIsAPressAndReleaseOnTheSameObject) {
    UiFixture f;
    GameObject& a = f.box("a", {-300, 0});
    GameObject& b = f.box("b", {300, 0});
    Input& in = f.t.engine.input();
    // Press and release arrive within one frame, and both must be handled in turn for the click to
    // count.
    in.pushPointer({PointerAction::Down, f.screen(a)});
    in.pushPointer({PointerAction::Up, f.screen(a)});
    f.t.frames(1);
    in.pushPointer({PointerAction::Down, f.screen(a)});
    in.pushPointer({PointerAction::Up, f.screen(b)});
    f.t.frames(1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "a:click"), 1) << "only the press and release on a";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "b:click"), 0);
    // Covers an object that did react a moment ago: the same press and release at the same place
    // must now give no entry at all.
    a.setActive(false);
    g_log.clear();
    in.pushPointer({PointerAction::Down, f.screen(a)});
    in.pushPointer({PointerAction::Up, f.screen(a)});
    f.t.frames(1);
    EXPECT_TRUE(g_log.empty()) << "a switched-off object gets nothing";
}

TEST(Events, FrontMostCanvasWins) {
    UiFixture f;
    GameObject& low = f.box("low", {0, 0});
    GameObject& top = f.t.canvas("Top", 5);
    f.t.engine.world().activate(top);
    f.t.frames(1);
    GameObject& high = f.t.engine.world().create("high", &top);
    high.addComponent<RectTransform>().size = {200, 200};
    high.addComponent<Image>();
    f.t.engine.world().activate(high);
    f.t.frames(1);
    EXPECT_EQ(f.t.engine.events().hitTest(f.screen(low)), &high);
    // Switches off the canvas component, not its object. The box on it stays active, yet can no
    // longer be hit.
    top.getComponent<Canvas>()->setEnabled(false);
    EXPECT_EQ(f.t.engine.events().hitTest(f.screen(low)), &low);
}

// Within one sorting order the later object in the hierarchy is in front; a nested canvas brings
// its own order; a canvas group that lets the pointer through, a graphic that takes no hits and a
// switched-off parent all leave the point to what is behind.
TEST(Events, WhatThePointerHitsAtOnePoint) {
    UiFixture f;
    World& w = f.t.engine.world();
    // First in the hierarchy: a holder with a nested canvas of a higher order, switched off for now.
    GameObject& holder = w.create("holder", f.canvas);
    holder.addComponent<RectTransform>().size = {10, 10};
    GameObject& inner = w.create("inner", &holder);
    // The nested canvas and its image sit on the same object, under a holder that comes before
    // both boxes in the hierarchy.
    inner.addComponent<Canvas>().sortingOrder = 7;
    inner.addComponent<RectTransform>().size = {200, 200};
    inner.addComponent<Image>();
    w.activate(holder);
    holder.setActive(false);
    GameObject& first = f.box("first", {0, 0});
    GameObject& second = f.box("second", {0, 0});
    glm::vec2 at = f.screen(first);
    EventSystem& events = f.t.engine.events();
    EXPECT_EQ(events.hitTest(at), &second) << "drawn later, so in front";

    auto& group = second.addComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_EQ(events.hitTest(at), &first) << "a group that lets the pointer through";
    // Put back before the next case, so that each one has a single reason for the hit to pass
    // through.
    group.blocksRaycasts = true;
    second.getComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(events.hitTest(at), &first) << "a graphic that takes no hits";
    second.getComponent<Image>()->raycastTarget = true;

    // By hierarchy order the holder would lose to both boxes, so only the sorting order of 7 can
    // bring its child to the front.
    holder.setActive(true);
    EXPECT_EQ(events.hitTest(at), &inner) << "its own canvas's order puts it in front of the later box";
}

TEST(Events, AHeldKeyLetsGoOfAButtonThatStopsTakingInput) {
    UiFixture f;
    GameObject& o = f.box("Gas", {0, 0});
    auto& button = o.addComponent<Button>();
    auto& shortcut = o.addComponent<KeyShortcut>();
    shortcut.key = "space";
    shortcut.hold = true;
    Input& in = f.t.engine.input();
    in.pressKey(Key::Space);
    f.t.frames(2);
    // The key is still down here, so the button has to be let go without a key release to prompt
    // it.
    button.interactable = false;
    f.t.frames(1);
    in.releaseKey(Key::Space);
    f.t.frames(1);
    // A single "up" although the key is released later as well: the real release must not be
    // delivered as a second one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Gas:down", "Gas:up"}));
    EXPECT_FALSE(button.pressed());
}

TEST(Events, AMisspeltShortcutKeyIsReportedWhicheverFieldHoldsIt) {
    UiFixture f;
    GameObject& o = f.box("Gas", {0, 0});
    auto& shortcut = o.addComponent<KeyShortcut>();
    shortcut.key = "spcae";
    shortcut.alternateKey = "uup";
    // Cleared after the component is set up and before the frame, so the counts below show that
    // the frame reports each field once.
    Log::clearTrace();
    f.t.frames(1);
    EXPECT_EQ(bwtest::logCount("Content error: KeyShortcut.key on /Canvas/Gas: unknown key \"spcae\""), 1);
    EXPECT_EQ(bwtest::logCount("Content error: KeyShortcut.alternateKey on /Canvas/Gas: unknown key \"uup\""),
              1);
}

TEST(Events, ACancelledPressLetsGoWithoutAClickOrADrop) {
    UiFixture f;
    GameObject& zone = f.box("zone", {400, 0});
    GameObject& item = f.box("item", {-400, 0});
    item.getComponent<Image>()->raycastTarget = false;
    Input& in = f.t.engine.input();
    // A press that is cancelled: up, but no click.
    in.pushPointer({PointerAction::Down, f.screen(zone)});
    // Same object and same place: with Up instead of Cancel this would have been a click.
    in.pushPointer({PointerAction::Cancel, f.screen(zone)});
    f.t.frames(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"zone:down", "zone:up"}));
    // A drag that is cancelled over a drop zone: its end, but no drop.
    g_log.clear();
    item.getComponent<Image>()->raycastTarget = true;
    in.pushPointer({PointerAction::Down, f.screen(item)});
    in.pushPointer({PointerAction::Move, f.screen(zone)});
    f.t.frames(1);
    // With the item's image out of the way the pointer is over the zone, so the missing drop below
    // is due to the cancel and not to a blocked hit.
    item.getComponent<Image>()->raycastTarget = false;
    in.pushPointer({PointerAction::Cancel, f.screen(zone)});
    f.t.frames(1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"item:down", "item:begin", "item:up", "item:end"}));
}
