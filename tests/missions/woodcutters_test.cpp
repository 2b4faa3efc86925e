/*
 * Checks how a group of tree cutters moves, turns and animates, whether steered by buttons or by
 * the computer. A small group is assembled in a bare engine, button operations are invoked by
 * name, and travel, heading and animator flags are read after simulated time. The wiring must be
 * finished before the group is activated, since starting it already changes the controls, the
 * progress display and the workers' rotations.
 */
#include "anim/animator.h"
#include "clock/clock.h"
#include "missions/woodcutters.h"
#include "support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bw {
namespace {

// A group of two workers with their animators, its controls and progress display.
struct Group {
    explicit Group(bool ai) {
        World& w = test.engine.world();
        GameObject& root = w.create("Group", nullptr, test.scene);
        for (const char* name : {"Worker1", "Worker2"}) {
            GameObject& worker = w.create(name, &root);
            workers.push_back(&worker.addComponent<Animator>());
            // The workers start 45 degrees off, so the identity rotation found later proves that
            // starting the group straightened them.
            worker.transform().setLocalEulerAngles({0, 45, 0});
        }
        controls = &w.create("Controls", nullptr, test.scene);
        progress = &w.create("Progress", nullptr, test.scene);
        controls->setActive(false);
        progress->setActive(false);
        cutter = &root.addComponent<CuttingTreeChar>();
        cutter->speed = 2;
        // At 90 degrees a second, one second of turning gives a quarter turn, the heading used in
        // the expectations.
        cutter->trunSpeed = 90;
        cutter->aI = ai;
        cutter->controls = controls;
        cutter->progress = progress;
        // Animators and characters are filled in the same order, so equal indices refer to the
        // same worker.
        for (Animator* a : workers) {
            cutter->anim.push_back(CompRef<Animator>(a));
            cutter->character.push_back(ObjRef(&a->gameObject()));
        }
        w.activate(*controls);
        w.activate(*progress);
        w.activate(root);
        test.frames(1);
        // The start is recorded after the first frame, so a computer-driven group's movement in
        // that frame is left out of moved().
        start = root.transform().position();
    }
    // Operations are looked up by name through the type's table. A failed assertion here leaves
    // only this helper, and the calling test carries on.
    void press(const std::string& op) {
        const OpInfo* info = cutter->type().op(op);
        ASSERT_NE(info, nullptr) << op;
        info->call(*cutter, {});
    }
    float moved() const { return glm::length(cutter->transform().position() - start); }
    /// The group's heading in degrees, -180 to 180, positive to the right.
    float heading() const { return std::remainder(cutter->transform().eulerAngles().y, 360.0f); }
    bool walking() const { return workers[0]->GetBool("walk") && workers[1]->GetBool("walk"); }

    bwtest::TestEngine test;
    CuttingTreeChar* cutter;
    std::vector<Animator*> workers;
    GameObject *controls, *progress;
    glm::vec3 start;
};

TEST(Woodcutters, StartingSwitchesOnControlsAndProgressAndKeepsTheModelsFacingTheGroupsWay) {
    Group g(false);
    EXPECT_TRUE(g.controls->activeSelf());
    EXPECT_TRUE(g.progress->activeSelf());
    for (Animator* a : g.workers)
        EXPECT_EQ(a->transform().localRotation(), glm::quat(1, 0, 0, 0));
}

TEST(Woodcutters, ButtonsSteerThePlayersGroup) {
    // The operations run one after another before any time passes. Releasing left while right is
    // still held ends the walk animation although the group keeps turning right; with forward
    // held, a release leaves it walking.
    struct Case {
        std::vector<std::string> ops;
        bool moves;
        float heading; // after one second
        bool walk;
    } cases[] = {
        {{"OnPointerDown"}, true, 0, true},
        {{"OnPointerDown", "LeftPointerDown"}, true, -90, true},     // a circle to the left
        {{"LeftPointerDown", "RightPointerDown"}, false, -90, true}, // left wins
        {{"RightPointerDown", "LeftPointerDown", "LeftPointerUp"}, false, 90, false},
        {{"OnPointerDown", "RightPointerDown", "RightPointerUp"}, true, 0, true}, // forward keeps walking
        {{"OnPointerDown", "OnPointerUp"}, false, 0, false},
    };
    for (const Case& c : cases) {
        Group g(false);
        std::string name;
        for (const std::string& op : c.ops) {
            g.press(op);
            name += op + " ";
        }
        g.test.seconds(1);
        // Distance is measured in a straight line. Driving a quarter circle at speed 2 has a
        // radius of about 1.27 and ends about 1.8 from the start, well above 0.5.
        EXPECT_EQ(g.moved() > 0.5f, c.moves) << name;
        EXPECT_NEAR(g.heading(), c.heading, 2.0f) << name;
        EXPECT_EQ(g.walking(), c.walk) << name;
    }
}

TEST(Woodcutters, AComputerDrivenGroupIgnoresTheButtonsUntilItIsStopped) {
    Group g(true);
    g.press("OnPointerDown");
    g.press("LeftPointerDown");
    g.press("LeftPointerUp");
    g.test.seconds(1);
    // One second at speed 2 gives 2. If the forward press had been accepted the distance would be
    // 4, as in the paused-game test.
    EXPECT_NEAR(g.moved(), 2.0f, 0.1f) << "straight ahead at its own speed only";
    EXPECT_NEAR(g.heading(), 0, 0.01f);
    EXPECT_FALSE(g.workers[0]->GetBool("walk"));

    g.press("StopAi");
    EXPECT_TRUE(g.workers[0]->GetBool("idle"));
    glm::vec3 stopped = g.cutter->transform().position();
    g.test.seconds(0.5);
    // The forward button was pressed earlier and never released. Standing still here shows that
    // the ignored press was not remembered.
    EXPECT_EQ(g.cutter->transform().position(), stopped);
    g.press("RightPointerDown");
    g.test.seconds(1);
    EXPECT_NEAR(g.heading(), 90, 2.0f) << "after StopAi the buttons steer it";
}

TEST(Woodcutters, StopAiOnAPlayersGroupChangesNothing) {
    Group g(false);
    g.press("StopAi");
    EXPECT_FALSE(g.workers[0]->GetBool("idle"));
    EXPECT_FALSE(g.cutter->aI);
}

TEST(Woodcutters, APausedGameNeitherMovesNorTurnsTheGroups) {
    Group g(true);
    g.cutter->aI = true;
    // The flag is set directly because a computer-driven group ignores the forward button.
    g.cutter->move = true;
    Time::setTimeScale(0);
    g.test.seconds(1);
    EXPECT_EQ(g.moved(), 0.0f);
    Time::setTimeScale(1);
    g.test.seconds(1);
    // The computer's own movement and the forward flag each add speed 2, so one second covers 4.
    EXPECT_NEAR(g.moved(), 4.0f, 0.1f) << "computer-driven with the forward flag: twice the speed";
}

} // namespace
} // namespace bw
