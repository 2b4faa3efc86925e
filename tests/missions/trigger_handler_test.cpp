/*
 * Drives the contact handler of a moving body through real physics contacts in loaded levels. A
 * test places the body inside a trigger for a few frames, withdraws it, and then looks at the
 * progress bar, the log and the touched object. What a contact does depends on the level and on
 * the object's tag or name: trees fall, mounds vanish, arrivals start the ending, enemies die and
 * breakables are replaced. Body settings such as prefab names have to be assigned before the touch
 * that uses them.
 */
#include "anim/animator.h"
#include "camera/camera_rig.h"
#include "core/mission_ai.h"
#include "core/progress_bar.h"
#include "gameplay.h"
#include "missions/battle.h"
#include "missions/scenery.h"
#include "missions/trigger_handler.h"
#include "physics/physics.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

// Loads a level and adds a test body parked at z -60, away from where the tests place their own
// objects. The body belongs to the world; the fixture only keeps a pointer to its handler.
struct Handler : bwtest::GamePlayAt {
    explicit Handler(int level) : GamePlayAt(level) {
        GameObject& o = world().create("Body");
        o.transform().setPosition({0, 0, -60});
        o.addComponent<BoxCollider>();
        auto& b = o.addComponent<Rigidbody>();
        // A kinematic body is not moved by gravity or impacts, so it stays exactly where touch()
        // puts it.
        b.isKinematic = true;
        body = &o.addComponent<CollistionDetector>();
        world().activate(o);
        t.frames(2);
    }
    /// A trigger box named `name`, tagged `tag`, at `at`, with `children` plain children.
    GameObject& thing(const std::string& name, const std::string& tag, glm::vec3 at, int children = 1) {
        // The object is activated only after its tag, trigger and children are in place. Passing
        // zero children builds the case in which a first child is missing.
        GameObject& o = world().create(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>().isTrigger = true;
        for (int i = 0; i < children; ++i)
            world().create("Part" + std::to_string(i), &o).transform().setLocalPosition({0, 1, 0});
        world().activate(o);
        return o;
    }
    /// Puts the body beside `o`'s middle (inside a trigger, clear of what stands there) for a few
    /// frames, then takes it away again.
    void touch(const GameObject& o) {
        // The body always comes in from the -X side, which is what the falling-parts check relies
        // on for its direction.
        body->transform().setPosition(o.transform().position() + glm::vec3(-0.9f, 0, 0));
        t.frames(4);
        // Moving away ends the contact, so a second touch of the same object would count as a new
        // entry.
        body->transform().setPosition({0, 0, -60});
        t.frames(4);
    }
    // The result is dereferenced without a check, so this works only in levels that contain a
    // progress bar.
    ProgressBar& bar() { return *world().findObjectOfType<ProgressBar>(); }
    CollistionDetector* body;
};

TEST(TriggerHandler, Level1CutsATreeOnceIntoFallingPartsAndTheComputerGroupStopsAtItsSeventh) {
    Handler g(1);
    auto& ai = g.on<CuttingTreeChar>("/Levels/Level 1/World/Playable/AiGroup");
    // Both flags matter: this one marks the body as belonging to the computer's group, while aI on
    // the group keeps it walking until it is stopped.
    g.body->ai = true;
    g.body->aiCahr = CompRef<CuttingTreeChar>(&ai);
    ai.aI = true;
    GameObject& first = g.object("/Levels/Level 1/World/Trees/TreeA1");
    // The position is copied before the cut, because the part starts to fall as soon as it is
    // touched.
    glm::vec3 crown = first.findDescendant("CrownTop")->transform().position();
    g.touch(first);
    g.touch(first); // no box any more: not counted again
    EXPECT_EQ(g.bar().currCount, 1);
    EXPECT_EQ(bwtest::logCount("Count : 1"), 1);
    EXPECT_EQ(bwtest::logCount("Collision by tage : Interact"), 1);
    EXPECT_EQ(first.getComponent<BoxCollider>(), nullptr);
    for (GameObject* part : first.children())
        EXPECT_NE(part->getComponent<Rigidbody>(), nullptr) << part->name();
    EXPECT_FALSE(first.findDescendant("CrownLow")->getComponent<AnimatObjects>()->blinking)
        << "a felled tree no longer blinks like one to cut";
    g.t.seconds(1);
    glm::vec3 fallen = first.findDescendant("CrownTop")->transform().position();
    EXPECT_LT(fallen.y, crown.y - 1) << "the parts fall";
    EXPECT_GT(fallen.x - crown.x, 1) << "away from the group, which cut it from its -X side";

    // Together with the first tree this makes six counted cuts, one short of the seventh that
    // stops the group.
    for (int i = 2; i <= 6; ++i)
        g.touch(g.object("/Levels/Level 1/World/Trees/TreeA" + std::to_string(i)));
    EXPECT_TRUE(ai.aI) << "the sixth tree leaves the group walking";
    g.touch(g.object("/Levels/Level 1/World/Trees/TreeA7"));
    EXPECT_FALSE(ai.aI);
    EXPECT_TRUE(ai.anim[0]->GetBool("idle"));
    // An eighth tree is still counted after the group has stopped, so stopping does not end the
    // counting.
    g.touch(g.object("/Levels/Level 1/World/Trees/TreeA8"));
    EXPECT_EQ(bwtest::logCount("Count : 8"), 1);
    EXPECT_EQ(g.bar().currCount, 8);
}

// A cut tree and a dug mound complete the task once 90 % of it is done, not before.
TEST(TriggerHandler, ItsReportsCompleteTheTaskFromNinetyPercentOn) {
    struct Case {
        int level;
        std::string under, at;
    } cases[] = {
        {1, "/Levels/Level 1/World/Trees/TreeP1", "/Levels/Level 1/World/Trees/TreeP2"},
        {4, "/Levels/Level 4/World/DigArea/Mound1", "/Levels/Level 4/World/DigArea/Mound2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        Handler g(c.level);
        g.body->dustParticles.name = "dust_puff";
        // The bar is set up so that the next report lands on the given share. The counts of 899
        // and 900 correspond to 89.9 % and 90 % of 1000, one report on either side of the
        // threshold.
        bwtest::shareAfterNext(g.bar(), 89.9);
        g.touch(g.object(c.under));
        EXPECT_EQ(g.bar().currCount, 899);
        EXPECT_FALSE(g.bar().calonce);
        bwtest::shareAfterNext(g.bar(), 90);
        // A second object is needed because the first is used up: a cut tree has lost its box and
        // a dug mound no longer exists.
        g.touch(g.object(c.at));
        EXPECT_EQ(g.bar().currCount, 900);
        EXPECT_TRUE(g.bar().calonce);
    }
}

TEST(TriggerHandler, Level1PlayersGroupCountsNoTreesOfItsOwn) {
    Handler g(1);
    // The body's ai flag is left unset here, so the cut reaches the progress bar but the group's
    // own count is not logged.
    g.touch(g.object("/Levels/Level 1/World/Trees/TreeP1"));
    EXPECT_EQ(g.bar().currCount, 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Count : "), 0);
}

TEST(TriggerHandler, Level4DigsObjectsAwayInDustAndCountsEachOnce) {
    Handler g(4);
    g.body->dustParticles.name = "dust_puff";
    GameObject& mound = g.object("/Levels/Level 4/World/DigArea/Mound1");
    // The plain reference dangles once the mound is destroyed. The ObjRef turns false instead, so
    // it can be tested after the touch.
    ObjRef gone(&mound);
    g.touch(mound);
    EXPECT_FALSE(gone) << "the dug object vanishes";
    EXPECT_EQ(g.bar().currCount, 1);
    ObjRef dust(g.world().findByPath("/DustPuff"));
    ASSERT_TRUE(dust);
    // Touching has already used up a few frames of the dust's life, so 2.8 s stays just below its
    // 3 s and the next step goes just beyond.
    g.t.seconds(2.8);
    EXPECT_TRUE(dust);
    g.t.seconds(0.3);
    EXPECT_FALSE(dust) << "the dust goes 3 s after it came";
}

TEST(TriggerHandler, AnInteractObjectOfAnotherLevelIsOnlyLogged) {
    Handler g(2);
    // The tag is the one that trees and mounds react to, but level 2 gives it no action, so only
    // the log line is expected.
    GameObject& o = g.thing("Crate", "Interact", {30, 0, 0});
    g.touch(o);
    EXPECT_EQ(bwtest::logCount("Collision by tage : Interact"), 1);
    EXPECT_EQ(g.bar().currCount, 0);
    EXPECT_TRUE(o.activeInHierarchy());
}

TEST(TriggerHandler, AnArrivalFlashesBrakesAndStartsTheDestinationsPlacing) {
    Handler g(5);
    GameObject& destination = g.object("/Levels/Level 5/World/Destination");
    destination.addComponent<BoxCollider>().isTrigger = true; // the cart's content gives it one
    GameObject& target = g.world().spawn("NewTarget");
    g.body->character = ObjRef(&g.body->gameObject());
    g.body->newCamTarget = ObjRef(&target);
    g.touch(destination);
    EXPECT_TRUE(g.object("/Canvas/FadeScreen").activeSelf());
    EXPECT_EQ(g.body->gameObject().getComponent<Rigidbody>()->drag, 200);
    EXPECT_FALSE(destination.childAt(0).activeSelf());
    auto* rig = g.world().findObjectOfType<FreeLookRig>();
    ASSERT_NE(rig, nullptr);
    EXPECT_NE(rig->target.get(), &target);
    // The camera and controls change some time after the contact. Checks at 1.2 s and 1.5 s
    // bracket that moment: the old target and the controls are still there at the first and gone
    // at the second.
    g.t.seconds(1.2);
    EXPECT_NE(rig->target.get(), &target);
    EXPECT_TRUE(g.object("/Canvas/DriveControls").activeSelf());
    g.t.seconds(0.3);
    EXPECT_EQ(rig->target.get(), &target);
    EXPECT_EQ(g.world().findObjectOfType<WallClipGuard>()->closestDistance, 15);
    EXPECT_FALSE(g.object("/Canvas/DriveControls").activeSelf());
    // The placing sequence needs further time of its own after the camera change before the level
    // counts as completed.
    g.t.seconds(2.1);
    EXPECT_TRUE(g.completed()) << "the placing sequence ends the level";
}

TEST(TriggerHandler, EnemiesDieAndBreakableObjectsBreakAndOneObjectMayBeBoth) {
    Handler g(3);
    g.body->breakPrefab.name = "fence_broken";
    // The Enemy is added to an object that is already active and its anim is not assigned here, so
    // the frame stepped before the touch lets the component start and find the animator.
    auto enemy = [&](const std::string& name, glm::vec3 at) -> Enemy& {
        GameObject& o = g.thing(name, "Enemy", at);
        o.addComponent<Animator>();
        return o.addComponent<Enemy>();
    };
    Enemy& raider = enemy("Raider", {-30, 0, 5});
    g.t.frames(1);
    g.touch(raider.gameObject());
    EXPECT_TRUE(raider.anim->GetBool("death"));
    EXPECT_TRUE(raider.gameObject().activeInHierarchy()) << "a killed enemy stays where it fell";

    // Enemies are recognised by tag and breakables by name, so this object qualifies for both
    // treatments in a single contact.
    Enemy& both = enemy("Break", {30, 0, 5});
    // The child is moved to x 31 while its parent stays at 30, so the position of the broken form
    // shows which of the two was used.
    both.gameObject().childAt(0).transform().setPosition({31, 0, 5});
    ObjRef gone(&both.gameObject());
    g.t.frames(1);
    g.touch(both.gameObject());
    EXPECT_FALSE(gone) << "replaced by its broken form";
    GameObject* broken = g.world().findByPath("/FenceBroken");
    ASSERT_NE(broken, nullptr);
    EXPECT_NEAR(broken->transform().position().x, 31, 1e-4) << "where its first child stood";
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: CollistionDetector"), 0)
        << "killed first, then broken";
}

TEST(TriggerHandler, AMissingPieceIsAContentErrorAndEndsThatContactsHandling) {
    Handler g(3);
    g.body->breakPrefab.name = "fence_broken";
    // The object has the breakable name but no children, and breaking needs the first child to
    // know where the replacement goes.
    GameObject& noChild = g.thing("Break", "Untagged", {30, 0, 5}, 0);
    g.touch(noChild);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: CollistionDetector"), 1);
    EXPECT_TRUE(noChild.activeInHierarchy()) << "nothing is broken without its first child";
    EXPECT_EQ(g.world().findByPath("/FenceBroken"), nullptr);

    // An enemy without its Enemy component: the "Break" test of the same contact does not run.
    GameObject& enemy = g.thing("Break", "Enemy", {-30, 0, 5});
    g.touch(enemy);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: CollistionDetector"), 2);
    // This object does have a child, so breaking it would have worked. That it is still there
    // shows that the error ended the handling before the name was tested.
    EXPECT_TRUE(enemy.activeInHierarchy());
}

} // namespace
} // namespace bw
