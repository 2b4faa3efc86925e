// The mission worlds and models are data, but the mechanics find their pieces by name, tag and
// component; these tests hold the content to that contract.
#include "anim/animator.h"
#include "content/content.h"
#include "geometry/components.h"
#include "missions/carts.h"
#include "support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bw {
namespace {

// Passes the origin and, since glm's quaternion constructor takes w first, the identity rotation,
// so the positions the tests read come from the template's own layout. A null result is handed on,
// and the caller must check it where that matters.
GameObject* spawnTemplate(Engine& e, const std::string& name) {
    return e.content().instantiate(e.world(), name, glm::vec3(0), glm::quat(1, 0, 0, 0));
}

// One row of the table: an object and at most one component on it. An object that needs several
// components takes several rows, as HorseCart does with CarController, HourseCart and Rigidbody.
struct Expect {
    std::string path;      // below the world's root
    // Looked up in the registry by name while the test runs, so a misspelt type shows as a failed
    // assertion and not as a build error. With nullptr only the object's existence is checked.
    const char* component; // registered type the object must carry, or nullptr
};

struct WorldCase {
    const char* world;
    std::vector<Expect> objects;
};

// Counts from 1, as the content names do: numbered("Path/WP", 7) gives Path/WP1 to Path/WP7, all
// with the same component. The rows set a minimum, so an extra Path/WP8 in the world would go
// unnoticed.
std::vector<Expect> numbered(const std::string& stem, int n, const char* component = nullptr) {
    std::vector<Expect> v;
    for (int i = 1; i <= n; ++i)
        v.push_back({stem + std::to_string(i), component});
    return v;
}

// Strings the lists together in order and keeps repeats. Taking a list of lists lets a world mix
// the shared cart rows, numbered() runs and rows written in place.
std::vector<Expect> join(std::vector<std::vector<Expect>> parts) {
    std::vector<Expect> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The contract itself, one entry per world. A piece that is renamed, moved under another parent or
// given another component in the content has to change here too, and the shared lists below change
// it for several worlds at once.
std::vector<WorldCase> worldCases() {
    std::vector<Expect> horseCart = {{"HorseCart", "CarController"},  {"HorseCart", "HourseCart"},
                                     {"HorseCart", "Rigidbody"},      {"HorseCart/CamTarget", nullptr},
                                     {"HorseCart/Horse", "Animator"}, {"HorseCart/WheelFL", "ClipPlayer"}};
    std::vector<Expect> bullCart = {{"BullCart", "CarController"},    {"BullCart", "BullCart"},
                                    {"BullCart", "Rigidbody"},        {"BullCart/CamTarget", nullptr},
                                    {"BullCart/Bulls", "Animator"},   {"BullCart/WheelL", "ClipPlayer"},
                                    {"BullCart/WheelR", "ClipPlayer"}};
    // Shared by the worlds with a place to arrive at. TargetMarker is a child of the world's root,
    // apart from the Marker under Destination.
    std::vector<Expect> arrival = {
        {"Destination", "BoxCollider"}, {"Destination/Marker", nullptr}, {"TargetMarker", nullptr}};
    // The braces nest three deep where rows are written in place: the list of lists for join(),
    // then one list, then one row. Dropping a level changes what the compiler builds from it.
    return {
        {"level1_world", join({{{"Battle/Stop", nullptr},
                                {"Camera1", "Camera"},
                                {"Camera2", "Camera"},
                                {"Playable", nullptr},
                                {"Playable/PlayerGroup/CamTarget", nullptr},
                                {"Playable/PlayerGroup/PlayCamera", "Camera"},
                                {"Playable/PlayerGroup/Woodcutter1", "Animator"},
                                {"Playable/PlayerGroup/Woodcutter2", "Animator"},
                                {"Playable/AiGroup/Woodcutter1", "Animator"},
                                {"Playable/AiGroup/Woodcutter2", "Animator"}},
                               numbered("Battle/Soldier", 2, "Animator"),
                               numbered("Battle/Enemy", 2, "Animator"),
                               numbered("Trees/TreeA", 8),
                               numbered("Trees/TreeP", 8)})},
        {"level2_world", join({horseCart, arrival, numbered("HorseCart/Log", 3)})},
        {"level3_world", join({bullCart,
                               arrival,
                               {{"BullCart/SandLoad", nullptr},
                                {"BullCart/SandSpout", nullptr},
                                {"AiBullCart", "AiBulCart"},
                                {"AiBullCart", "FollowWayPoints"},
                                {"AiBullCart/Model/Bulls", "Animator"},
                                {"AiBullCart/Model/WheelL", "ClipPlayer"},
                                {"Path", nullptr}},
                               numbered("Path/WP", 7),
                               numbered("Crops/HarvestP", 6, "MeshRenderer")})},
        {"level4_world",
         join({bullCart, numbered("BullCart/Worker", 2, "Animator"), numbered("DigArea/Mound", 10)})},
        {"level5_world", join({bullCart,
                               arrival,
                               numbered("BullCart/WallPiece", 3),
                               numbered("Destination/Place", 3),
                               {{"Destination/CamPoint", nullptr}}})},
        {"level6_world", join({numbered("WallSet1/Piece", 4),
                               numbered("WallSet2/Piece", 4),
                               numbered("WallSet3/Piece", 4),
                               numbered("Workers/Worker", 3, "Animator"),
                               numbered("Seeds/Seed", 6, "MeshRenderer"),
                               {{"Camera", "Camera"}}})},
        {"level7_world", join({bullCart,
                               arrival,
                               numbered("Arrows/Arrow", 5),
                               {{"BullCart/WatchTower", nullptr},
                                {"Destination/Place1", nullptr},
                                {"Destination/CamPoint", nullptr}}})},
        {"level8_world", join({horseCart,
                               arrival,
                               numbered("GateWalk/GateGroup/Worker", 3, "Animator"),
                               numbered("GateSite/Place", 3),
                               {{"GateWalk/GateGroup/Worker1/GatePart1", nullptr},
                                {"GateWalk/GateGroup/Worker2/GatePart2", nullptr},
                                {"GateWalk/GateGroup/Worker3/GateBeam", nullptr},
                                {"GateSite/OldGate", nullptr}}})},
        {"level9_world", join({numbered("Army/Unit", 4),
                               numbered("Army/Unit1/Soldier", 2, "Animator"),
                               numbered("Army/Unit4/Soldier", 2, "Animator"),
                               numbered("Slots/Slot", 4),
                               numbered("Enemies/Enemy", 4, "Animator"),
                               {{"Stop", nullptr}, {"Camera", "Camera"}, {"SecondCam", "Camera"}}})},
        {"level10_world", join({{{"Cannon/Swivel/Body/Barrel/Muzzle", nullptr}, {"Camera", "Camera"}},
                                numbered("Enemies/Enemy", 6, "Animator")})},
    };
}

// GoogleTest makes a new fixture for each TEST_F, so no test sees another's objects. Within one
// test, whatever is spawned stays in the world until it is destroyed.
class WorldsTest : public ::testing::Test {
protected:
    bwtest::TestEngine test;
    // Bound to a member of test, so test has to be declared first: members are initialised in the
    // order of their declaration.
    Engine& engine = test.engine;
};

TEST_F(WorldsTest, EveryWorldHoldsWhatItsMissionFindsByName) {
    // Taken by value because the Bounds row is added to the case below.
    for (WorldCase c : worldCases()) {
        GameObject* root = spawnTemplate(engine, c.world);
        // ASSERT leaves the whole test, so the worlds after a missing one are not looked at. A
        // missing component is only an EXPECT, and the remaining rows are still checked.
        ASSERT_NE(root, nullptr) << c.world;
        c.objects.push_back({"Bounds", "WorldBounds"}); // every level is fenced
        for (const Expect& e : c.objects) {
            // Built from the root's actual name, which need not equal the template's. Earlier
            // worlds are still present, so the root's name is what leads the search to this one.
            GameObject* o = engine.world().findByPath("/" + root->name() + "/" + e.path);
            ASSERT_NE(o, nullptr) << c.world << ": " << e.path;
            if (e.component) {
                const TypeInfo* type = Registry::global().find(e.component);
                ASSERT_NE(type, nullptr) << e.component;
                EXPECT_NE(o->getComponent(*type), nullptr)
                    << c.world << ": " << e.path << " has no " << e.component;
            }
        }
    }
}

// activeSelf() reads an object's own switch, so these checks are about each piece itself and not
// about a parent that is off.
TEST_F(WorldsTest, SwitchedOffAndHiddenPiecesStartThatWay) {
    GameObject* w1 = spawnTemplate(engine, "level1_world");
    EXPECT_FALSE(w1->findDescendant("Playable")->activeSelf());
    EXPECT_FALSE(w1->findDescendant("Camera2")->activeSelf());

    GameObject* w3 = spawnTemplate(engine, "level3_world");
    for (GameObject* crop : w3->findDescendant("Crops")->children()) {
        EXPECT_EQ(crop->tag(), "HarvestP");
        // Crops are hidden through their renderer, unlike the wall pieces and army units, which
        // are switched off as whole objects.
        EXPECT_FALSE(crop->getComponent<MeshRenderer>()->enabled())
            << crop->name() << " shows before the sand hits";
    }

    GameObject* w6 = spawnTemplate(engine, "level6_world");
    for (const char* set : {"WallSet1", "WallSet2", "WallSet3"}) {
        GameObject* s = w6->findDescendant(set);
        // Without the count, an empty set would pass the loop below. It also rules out a fifth
        // piece, which the name table would let through.
        ASSERT_EQ(s->childCount(), 4u);
        for (GameObject* piece : s->children())
            EXPECT_FALSE(piece->activeSelf()) << set << "/" << piece->name();
    }
    for (GameObject* seed : w6->findDescendant("Seeds")->children())
        EXPECT_EQ(seed->tag(), "Seed");

    GameObject* w9 = spawnTemplate(engine, "level9_world");
    for (GameObject* unit : w9->findDescendant("Army")->children())
        EXPECT_FALSE(unit->activeSelf());
    EXPECT_FALSE(w9->findDescendant("SecondCam")->activeSelf());
}

TEST_F(WorldsTest, TreesFallApartAndTheComputerGroupWalksIntoEightOfThem) {
    GameObject* w = spawnTemplate(engine, "level1_world");
    GameObject* trees = w->findDescendant("Trees");
    // World position, to match the trees' world positions below; local ones would depend on each
    // parent.
    float aiX = w->findDescendant("AiGroup")->transform().position().x;
    int onAiPath = 0;
    for (GameObject* t : trees->children()) {
        EXPECT_EQ(t->tag(), "Interact");
        EXPECT_GE(t->childCount(), 4u);
        for (GameObject* part : t->children()) {
            EXPECT_NE(part->getComponent<MeshRenderer>(), nullptr) << t->name() << "/" << part->name();
            EXPECT_EQ(part->childCount(), 0u) << "a falling part carries nothing of its own";
        }
        // Adds 1 when the tree is less than 1.5 units to either side of the group along x; z plays
        // no part. With the group at x = 10, a tree at 11.4 counts and one at 12 does not.
        onAiPath += std::abs(t->transform().position().x - aiX) < 1.5f;
    }
    // Exactly eight: a tree moved into or out of the strip fails the test, even though the name
    // table still finds it.
    EXPECT_EQ(onAiPath, 8);
}

TEST_F(WorldsTest, CannonTargetsCarryTheirArrowFirstAndStandInRange) {
    GameObject* w = spawnTemplate(engine, "level10_world");
    glm::vec3 muzzle = w->findDescendant("Muzzle")->transform().position();
    glm::vec3 aim = w->findDescendant("Muzzle")->transform().forward();
    // For a unit vector this allows about 25 degrees off the z axis. It is what makes the plain z
    // difference below a fair measure of range.
    EXPECT_GT(aim.z, 0.9f);
    for (GameObject* enemy : w->findDescendant("Enemies")->children()) {
        EXPECT_EQ(enemy->tag(), "Interact");
        // Guards child(0), which needs at least one child.
        ASSERT_GT(enemy->childCount(), 0u);
        // The arrow's place in the child list counts, not just its presence; a child put in front
        // of it breaks this.
        EXPECT_EQ(enemy->child(0)->name(), "Arrow");
        // Distance along z only; height and sideways offset are ignored. With the muzzle at z = 2,
        // targets may stand from z = 22 to z = 43.
        float ahead = enemy->transform().position().z - muzzle.z;
        EXPECT_GE(ahead, 20.0f);
        EXPECT_LE(ahead, 41.0f);
    }
}

TEST_F(WorldsTest, TheGateGroupStopsInFrontOfTheGate) {
    // The walk tweens the group's local X to this coordinate; the world is laid out around it.
    GameObject* w = spawnTemplate(engine, "level8_world");
    GameObject* group = w->findDescendant("GateGroup");
    glm::vec3 gate = w->findDescendant("GateSite")->transform().position();
    // Read before the group is moved, as the walked distance is measured from here.
    glm::vec3 start = group->transform().position();
    glm::vec3 p = group->transform().localPosition();
    // Only x changes, as in the walk. The number is in the parent's space, so how far it reaches
    // in the world depends on the transforms above the group.
    group->transform().setLocalPosition({-13718.15f, p.y, p.z});
    glm::vec3 end = group->transform().position();
    EXPECT_NEAR(end.x, gate.x, 0.5f);
    // The group must end on the lower z side of the gate, between 2 and 8 units away: for a gate
    // at z = 30, between 22 and 28.
    EXPECT_GT(gate.z - end.z, 2.0f);
    EXPECT_LT(gate.z - end.z, 8.0f);
    EXPECT_GT(glm::length(end - start), 5.0f) << "the group is seen walking";
    // lossyScale() takes in the scales of all the parents, so they must cancel out for the worker
    // to keep its normal height.
    EXPECT_NEAR(group->findDescendant("Worker1")->transform().lossyScale().y, 1, 1e-3f);
}

TEST_F(WorldsTest, EveryModelMovesItsLimbsWhenWalking) {
    struct Model {
        const char* tmpl;
        const char* animated; // the object with the animator, below the template root ("" = root)
        std::vector<const char*> limbs;
    };
    const std::vector<const char*> human = {"ArmL", "ArmR", "LegL", "LegR"};
    const std::vector<const char*> beast = {"LegFL", "LegFR", "LegBL", "LegBR"};
    const Model models[] = {
        {"woodcutter", "", human},      {"soldier", "", human},        {"enemy", "", human},
        {"enemy_target", "", human},    {"worker", "", human},         {"digger", "", human},
        {"horse_cart", "Horse", beast}, {"bull_cart", "Bulls", beast}, {"ai_bull_cart", "Bulls", beast},
    };
    for (const Model& m : models) {
        GameObject* root = spawnTemplate(engine, m.tmpl);
        ASSERT_NE(root, nullptr) << m.tmpl;
        // A cart's own logic sets "walk" by its speed; this looks at the model alone.
        if (auto* cart = root->getComponent<HourseCart>()) cart->setEnabled(false);
        // An empty string's first character is the terminating zero, which selects the root
        // itself. Otherwise the name is searched for at any depth, so Bulls may sit below another
        // object.
        GameObject* holder = *m.animated ? root->findDescendant(m.animated) : root;
        auto* anim = holder->getComponent<Animator>();
        ASSERT_NE(anim, nullptr) << m.tmpl;
        std::vector<GameObject*> limbs;
        std::vector<glm::quat> rest;
        // A std::function, because the lambda has to call itself by name. It fills limbs and rest
        // in step, so one index serves both.
        std::function<void(GameObject*)> gather = [&](GameObject* o) {
            for (GameObject* c : o->children()) {
                for (const char* n : m.limbs)
                    if (c->name() == n) limbs.push_back(c), rest.push_back(c->transform().localRotation());
                gather(c);
            }
        };
        gather(holder);
        // At least, because a holder with two animals has each leg name twice: eight legs for four
        // names.
        EXPECT_GE(limbs.size(), m.limbs.size()) << m.tmpl;
        // The rest poses are recorded before this; gathering them later would compare the walk
        // with itself.
        anim->SetBool("walk", true);
        test.seconds(0.3);
        for (size_t i = 0; i < limbs.size(); ++i) {
            // Each limb found must have left its rest pose, by however little. A single still leg
            // fails the model.
            EXPECT_NE(limbs[i]->transform().localRotation(), rest[i]) << m.tmpl << ": " << limbs[i]->path();
        }
        // Clears the model away and runs a frame before the next one is spawned.
        engine.world().destroy(*root);
        test.frames(1);
    }
}

} // namespace
} // namespace bw
