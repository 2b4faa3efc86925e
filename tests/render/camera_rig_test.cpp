#include "support.h"

#include "camera/camera_rig.h"
#include "physics/physics.h"
#include "render/components.h"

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
