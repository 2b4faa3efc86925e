/*
 * Throws an exception from each place where the engine calls into game code, and checks that the
 * engine logs it and keeps running. One component carries the name of a point and a kind of
 * exception. Its hooks throw when their own name matches, while timers, routines, tweens and bound
 * clicks reach the same throw by other ways. Every pairing of point and kind gets a new engine, in
 * which a second, harmless probe shows that the frames ran on.
 */
#include "support.h"

#include "physics/physics.h"
#include "scene/content_error.h"
#include "time/routine.h"
#include "tween/tweens.h"
#include "ui/event_system.h"
#include "ui/ui.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace bw;

namespace {

// Three cases for the engine's handlers: its own ContentError, an exception from the
// std::exception family, and a thrown value outside it.
enum class Kind { Content, Std, Other };

/// Throws one kind of exception from one dispatch point, named by `point`.
class Thrower : public Component {
public:
    std::string point;
    Kind kind = Kind::Content;

    void awake() override { at("awake"); }
    void onEnable() override { at("onEnable"); }
    // The points below have no hook of their own, so start() arms them and the throw comes later.
    // The 0.05 s of the invoke and of the completing tween must run out within the eight frames
    // the test drives.
    void start() override {
        at("start");
        if (point == "invoke") invoke("Boom", 0.05);
        if (point == "routine") startRoutine(afterAFrame());
        if (point == "routine condition") startRoutine(untilItThrows());
        if (point == "tween onUpdate")
            gameObject().world().service<Tweens>().localMoveX(gameObject(), 1, 0.1).onUpdate([this] { boom(); });
        if (point == "tween onComplete")
            gameObject().world().service<Tweens>().localMoveX(gameObject(), 1, 0.05).onComplete([this] { boom(); });
    }
    void fixedUpdate() override { at("fixedUpdate"); }
    void update() override { at("update"); }
    void lateUpdate() override { at("lateUpdate"); }
    void onDisable() override { at("onDisable"); }
    void onDestroy() override { at("onDestroy"); }
    void onPointerClick(const PointerEvent&) override { at("onPointerClick"); }
    void onTriggerEnter(Collider&) override { at("onTriggerEnter"); }
    void Boom() { boom(); }

    void at(const char* where) {
        if (point == where) boom();
    }
    void boom() {
        switch (kind) {
        case Kind::Content:
            throw ContentError("boom");
        case Kind::Std:
            // What game code meets most: a content value of the wrong JSON type.
            (void)nlohmann::json(5).get<std::string>();
            // Not reached: a JSON number does not convert to a string, so get() throws.
            break;
        case Kind::Other:
            // An int is no std::exception, so a handler for that type does not take it.
            throw 7;
        }
    }
    Routine afterAFrame() {
        co_await NextFrame{};
        boom();
    }
    // Here the condition throws and not the routine's body, and its return is not reached for any
    // Kind.
    Routine untilItThrows() {
        co_await WaitUntil{[this] {
            boom();
            return true;
        }};
    }
    // The button's Binding names the method by a string, so Boom has to be registered under that
    // name.
    static void reflect(TypeBuilder<Thrower>& t) { t.op("Boom", &Thrower::Boom); }
};

} // namespace

TEST(Faults, AnyExceptionFromAnyDispatchPointIsContainedAndLoggedOnce) {
    bwtest::registerOnce<Thrower>("Thrower");
    const std::vector<std::string> points = {"awake",          "onEnable",         "start",
                                             "fixedUpdate",    "update",           "lateUpdate",
                                             "invoke",         "routine",          "routine condition",
                                             "tween onUpdate", "tween onComplete", "onPointerClick",
                                             "button binding", "onTriggerEnter",   "onDisable",
                                             "onDestroy"};
    for (Kind kind : {Kind::Content, Kind::Std, Kind::Other}) {
        for (const std::string& point : points) {
            SCOPED_TRACE(point + " / kind " + std::to_string(int(kind)));
            bwtest::TestEngine t;
            World& w = t.engine.world();
            bwtest::Probe* witness;
            t.probe("witness", nullptr, &witness);
            GameObject& o = w.create("t", nullptr, t.scene);
            auto& thrower = o.addComponent<Thrower>();
            // Both fields are set before activate(), which runs awake at once; set later, that
            // point would never match. "button binding" becomes "Boom", a name no hook passes to
            // at(), so the only throw comes from the click's call.
            thrower.point = point == "button binding" ? "Boom" : point;
            thrower.kind = kind;
            w.activate(o);

            auto updates = [] {
                return std::count(bwtest::events().begin(), bwtest::events().end(), "witness:update");
            };
            ASSERT_NO_THROW(t.frames(4));
            if (point == "onPointerClick") t.engine.events().send(o, EvPointerClick);
            if (point == "button binding") {
                GameObject& b = w.create("button", nullptr, t.scene);
                b.addComponent<Button>().onClick.push_back(Binding{ObjRef(&o), "Thrower", "Boom", {}});
                w.activate(b);
                t.engine.events().send(b, EvPointerClick);
            }
            if (point == "onTriggerEnter") {
                // A trigger dropped over the thrower's kinematic box: the contact of the next step.
                o.addComponent<BoxCollider>();
                o.addComponent<Rigidbody>().isKinematic = true;
                GameObject& zone = w.create("zone", nullptr, t.scene);
                zone.addComponent<BoxCollider>().isTrigger = true;
                w.activate(zone);
            }
            if (point == "onDisable") o.setActive(false);
            // Destruction waits for the end of a frame, so onDestroy is raised by the frames run
            // below.
            if (point == "onDestroy") w.destroy(o);
            ASSERT_NO_THROW(t.frames(4));
            // Four frames before the trigger and four after it make 8. A throw that cut a frame
            // short ahead of the witness would lower the count.
            EXPECT_EQ(updates(), 8) << "the rest of every frame ran";
            EXPECT_EQ(w.validate(), "");
            // The current component has to be reset on the throwing path too, not just after a
            // normal return.
            EXPECT_EQ(w.currentComponent(), nullptr);

            // Where a call repeats (the per-frame ones), a content error is logged each time as
            // always, and a fault only the first time.
            const std::string op = point == "invoke" || point == "button binding" ? "Boom" : point;
            if (kind == Kind::Content) {
                // At least one, since update throws in frame after frame while awake throws once.
                EXPECT_GE(bwtest::logCount("Content error: Thrower on /t: boom"), 1);
                EXPECT_EQ(bwtest::logCountStartingWith("Fault:"), 0);
            } else {
                // The two counts together mean that the sole fault names the right operation. For
                // the point "update" it starts with "Fault: Thrower.update on /t: ", however many
                // frames threw.
                EXPECT_EQ(bwtest::logCountStartingWith("Fault:"), 1);
                EXPECT_EQ(bwtest::logCountStartingWith("Fault: Thrower." + op + " on /t: "), 1);
            }
        }
    }
}
