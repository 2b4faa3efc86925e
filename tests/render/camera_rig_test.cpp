#include "support.h"

#include "camera/camera_rig.h"
#include "geometry/components.h"
#include "physics/physics.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace bw;

namespace {

struct RigFixture {
    bwtest::TestEngine t;
    GameObject* target;
    GameObject* rig;
    GameObject* camera;
    FreeLookRig* look;
    WallClipGuard* guard;

    RigFixture() {
        World& w = t.engine.world();
        target = &w.create("Cart", nullptr, t.scene);
        target->addComponent<MeshRenderer>();
        target->addComponent<BoxCollider>(); // its own body never pulls the camera in
        target->transform().setLocalPosition({10, 0, 5});
        w.activate(*target);
        rig = &w.create("Rig", nullptr, t.scene);
        look = &rig->addComponent<FreeLookRig>();
        guard = &rig->addComponent<WallClipGuard>();
        GameObject& arm = w.create("Arm", rig);
        camera = &w.create("Camera", &arm);
        camera->addComponent<Camera>();
        look->target = ObjRef(target);
        look->lookAngle = 90; // looking along +X
        look->tiltAngle = 0;
        look->distance = 8;
        look->height = 2;
        w.activate(*rig);
    }
    GameObject& wall(glm::vec3 at, glm::vec3 size, int layer = 0) {
        GameObject& o = t.engine.world().create("Wall", nullptr, t.scene);
        o.setLayer(layer);
        o.addComponent<MeshRenderer>();
        o.addComponent<BoxCollider>();
        o.transform().setLocalPosition(at);
        o.transform().setLocalScale(size);
        t.engine.world().activate(o);
        return o;
    }
    glm::vec3 cameraAt() const { return camera->transform().position(); }
};

void expectNear(glm::vec3 a, glm::vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST(CameraRig, SitsBehindTheTargetAtItsLookAngleAndEasesAfterIt) {
    RigFixture f;
    f.t.frames(1);
    expectNear(f.cameraAt(), {2, 2, 5}); // pivot (10, 2, 5), 8 back along -X
    expectNear(f.camera->transform().forward(), {1, 0, 0});

    f.look->tiltAngle = 30;
    f.t.frames(600); // the angle eases in too
    glm::vec3 dir = f.camera->transform().forward();
    EXPECT_NEAR(dir.y, -0.5f, 1e-3f) << "tilted down";
    EXPECT_NEAR(glm::distance(f.cameraAt(), glm::vec3(10, 2, 5)), 8, 1e-3f);

    f.target->transform().setLocalPosition({10, 0, 25});
    f.t.frames(1);
    float z = f.rig->transform().position().z;
    EXPECT_GT(z, 5.5f);
    EXPECT_LT(z, 24.0f) << "one frame closes only part of the gap";
    f.t.seconds(3);
    EXPECT_NEAR(f.rig->transform().position().z, 25, 1e-2f);
}

TEST(CameraRig, WallClipGuardKeepsTheCameraInFrontOfWallsButNoCloserThanItsLimit) {
    struct Case {
        float closest;
        float expectX;
    };
    // A wall from x = 5.5 to 6.5 between the pivot (x = 10) and the wanted camera place (x = 2).
    for (Case c : {Case{0.5f, 6.5f + 0.3f}, Case{5.0f, 5.0f}}) {
        SCOPED_TRACE(c.closest);
        RigFixture f;
        f.wall({6, 2, 5}, {1, 6, 6});
        f.guard->closestDistance = c.closest;
        f.t.frames(1);
        expectNear(f.cameraAt(), {c.expectX, 2, 5});
    }
    RigFixture open;
    open.wall({6, 2, 20}, {1, 6, 6});   // off to the side
    open.wall({6, 2, 5}, {1, 6, 6}, 4); // on a layer the guard does not look at
    open.wall({10, 0, 5}, {40, 6, 40}); // a mound the pivot is inside
    open.guard->layerMask = ~(1 << 4);
    open.t.frames(1);
    expectNear(open.cameraAt(), {2, 2, 5});
}

TEST(CameraRig, ChasingRigSwingsRoundBehindItsTurningTargetWhateverTheLookAngle) {
    RigFixture f;
    f.look->chase = true;
    f.look->lookAngle = 180; // a chasing rig ignores it: forward must always drive away from the viewer
    f.t.frames(1);
    expectNear(f.cameraAt(), {10, 2, -3}); // behind the target's heading (+Z)

    f.target->transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    f.t.frames(1);
    glm::vec3 early = f.cameraAt();
    EXPECT_LT(early.x, 9.9f) << "the swing has begun";
    EXPECT_LT(early.z, 0.0f) << "but is eased, not a jump";
    f.t.seconds(4);
    expectNear(f.cameraAt(), {2, 2, 5}, 0.05f); // now behind it along -X
    expectNear(f.camera->transform().forward(), {1, 0, 0}, 0.01f);
}

TEST(CameraRig, ChasingRigSettlesBehindATurnThatEndedWithoutSwingingPast) {
    // A cart turning at 60 degrees a second for a second and a half, then driving straight.
    RigFixture f;
    f.look->chase = true;
    f.t.frames(1);
    auto yawOfView = [&] {
        glm::vec3 d = f.camera->transform().forward();
        return glm::degrees(std::atan2(d.x, d.z));
    };
    float heading = 0, worstLag = 0;
    for (int i = 0; i < 90; ++i) {
        heading += 1;
        f.target->transform().setLocalRotation(glm::angleAxis(glm::radians(heading), glm::vec3(0, 1, 0)));
        f.t.frames(1);
        worstLag = std::max(worstLag, heading - yawOfView());
    }
    EXPECT_LT(worstLag, 15) << "the view trails far behind the turn";
    for (int i = 0; i < 30; ++i) {
        f.t.frames(1);
        EXPECT_LE(yawOfView(), heading + 0.01f) << "swung past the heading";
    }
    EXPECT_NEAR(yawOfView(), heading, 1.0f) << "not settled half a second after the turn";
}

TEST(CameraRig, ChasingRigLooksOverAWallBehindTheTargetAndStaysAboveTheGround) {
    {
        RigFixture f;
        f.look->chase = true;
        f.guard->closestDistance = 3;
        f.target->transform().setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
        f.wall({7, 1.5f, 5}, {0.5f, 3, 10}); // 3 high, 3 behind the target: a level camera would sit in it
        f.wall({0, -0.5f, 5}, {60, 1, 60});  // the ground
        f.t.seconds(2);
        glm::vec3 at = f.cameraAt();
        RaycastHit hit;
        glm::vec3 toTarget = f.target->transform().position() + glm::vec3(0, 1, 0) - at;
        CastQuery q;
        q.maxDistance = glm::length(toTarget) - 0.6f;
        EXPECT_FALSE(f.t.engine.service<PhysicsWorld>().raycast(at, glm::normalize(toTarget), hit, q))
            << "the wall hides the target from " << at.x << ", " << at.y << ", " << at.z;
        EXPECT_GE(at.y, 1.0f);
    }
    // A steep bank behind: the camera is lifted out of it rather than left inside.
    RigFixture bank;
    bank.look->chase = true;
    bank.guard->closestDistance = 8;
    bank.look->tiltAngle = -10; // looking up: the wanted place is below the ground
    bank.wall({10, -0.5f, 5}, {60, 1, 60});
    bank.t.frames(1);
    EXPECT_GE(bank.cameraAt().y, 1.0f - 1e-3f);
}

TEST(CameraRig, ATargetThatIsGoneIsReportedOnceAndTheCameraStays) {
    RigFixture f;
    f.t.frames(1);
    glm::vec3 before = f.cameraAt();
    f.t.engine.world().destroy(*f.target);
    f.t.frames(5);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error"), 1);
    expectNear(f.cameraAt(), before);
}
