#include "support.h"

#include "app/log.h"
#include "physics/physics.h"
#include "time/clock.h"
#include "tween/tweens.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace bw;

namespace {

/// Writes "me<-other" for every trigger contact it is told of.
class ContactLog : public Component {
public:
    static std::vector<std::string>& lines() {
        static std::vector<std::string> l;
        return l;
    }
    std::function<void(Collider&)> react;
    void onTriggerEnter(Collider& other) override {
        lines().push_back(gameObject().name() + "<-" + other.gameObject().name());
        if (react) react(other);
    }
};

struct Physics3D : ::testing::Test {
    Physics3D() {
        bwtest::registerOnce<ContactLog>("ContactLog");
        ContactLog::lines().clear();
    }
    bwtest::TestEngine t;
    World& world = t.engine.world();
    PhysicsWorld& physics = t.engine.physics();

    /// A live object at `pos` with a box collider of `size` (and a contact log).
    GameObject& box(const std::string& name, glm::vec3 pos, glm::vec3 size = glm::vec3(1),
                    bool trigger = false, GameObject* parent = nullptr) {
        GameObject& o = world.create(name, parent, t.scene);
        o.transform().setLocalPosition(pos);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        o.addComponent<ContactLog>();
        return o;
    }
    Rigidbody& body(GameObject& o, bool kinematic = false) {
        auto& b = o.addComponent<Rigidbody>();
        b.isKinematic = kinematic;
        return b;
    }
    void live(GameObject& o) { world.activate(o); }
    /// Runs frames until `n` fixed steps have passed (at 1/60 s a frame, steps fall every 1.2 frames).
    void steps(int n) { t.seconds(n * Clock::kFixedStep); }
};

TEST_F(Physics3D, KinematicBodyMovedByATweenEntersATriggerInTheStepItOverlaps) {
    GameObject& zone = box("Zone", {5, 0, 0}, glm::vec3(1), true);
    GameObject& mover = box("Mover", {0, 0, 0});
    body(mover, true);
    live(zone);
    live(mover);
    // 5 units in 1 s, linear: the boxes (each 1 wide) start to overlap once the mover passes x = 4.
    t.engine.tweens().localMoveX(mover, 5, 1.0).ease(Ease::Linear);
    double enteredAt = -1;
    mover.getComponent<ContactLog>()->react = [&](Collider&) { enteredAt = t.engine.clock().time(); };
    t.seconds(1.2);
    ASSERT_GE(enteredAt, 0) << "no contact";
    // The first step whose start pose overlaps: the tween reaches 4 at 0.8 s, the step after that
    // one reports (the tween moves in step 6 of the frame, after the frame's steps).
    EXPECT_NEAR(enteredAt, 0.8, 0.05);
    EXPECT_EQ(ContactLog::lines(), (std::vector<std::string>{"Zone<-Mover", "Mover<-Zone"}))
        << "both sides told once, each with the other's collider, while the overlap lasts; the side "
           "switched on first is told first";
}

} // namespace
