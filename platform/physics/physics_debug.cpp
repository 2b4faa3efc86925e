/*
 * Collects wireframe lines for the shapes in the physics world. debugLines() flushes, then has
 * Bullet draw each proxy into a collector that appends to the caller's list, which is not cleared
 * first.
 */
#include "physics/physics_impl.h"

namespace bw {
namespace {

/// Collects Bullet's wireframe lines instead of drawing them.
class LineCollector : public btIDebugDraw {
public:
    explicit LineCollector(std::vector<DebugLine>& out) : out_(out) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        out_.push_back({toGlm(from), toGlm(to), toGlm(color)});
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int, const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int mode) override { mode_ = mode; }
    int getDebugMode() const override { return mode_; }

private:
    std::vector<DebugLine>& out_;
    int mode_ = DBG_DrawWireframe;
};

} // namespace

void PhysicsWorld::debugLines(std::vector<DebugLine>& out) {
    impl_->flush();
    LineCollector collector(out);
    // The collector lives on this function's stack, so the earlier drawer must be put back before
    // returning, or the world would keep a dangling pointer.
    btIDebugDraw* before = impl_->world.getDebugDrawer();
    impl_->world.setDebugDrawer(&collector);
    for (auto& p : impl_->proxies) {
        // The first match decides the colour: a trigger is yellow even if it is also kinematic,
        // and green is left for static objects.
        btVector3 color = p->trigger     ? btVector3(1, 0.85f, 0.1f)
                          : p->dynamic   ? btVector3(1, 1, 1)
                          : p->kinematic ? btVector3(0.3f, 0.6f, 1)
                                         : btVector3(0.2f, 1, 0.3f);
        impl_->world.debugDrawObject(p->object->getWorldTransform(), p->shape.get(), color);
    }
    impl_->world.setDebugDrawer(before);
}

} // namespace bw
