#pragma once
// The state behind PhysicsWorld, shared by the files of this folder.
#include "physics/physics.h"

#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace bw {

class Transform;

/// A pose in the world, with the scale that shapes are built at.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    bool finite() const;
};
/// The world pose of a transform, walking its parents once.
Pose worldPose(const Transform& t);

/// Every component a finite number.
inline bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
/// Whether `v` is all finite numbers; when it is not, `c` reports "`what` that is not a finite number
/// was ignored" as a content error, and the caller changes nothing.
bool finiteOrIgnored(Component& c, const glm::vec3& v, const char* what);

inline btVector3 toBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion toBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

/// One Bullet object in the world: a rigid body with its colliders, or one collider on its own.
struct PhysicsProxy {
    enum Kind {
        Static,   ///< a collider without a body: follows its transform when moved
        Body,     ///< a rigid body (dynamic or kinematic) and the colliders it moves
        Follower, ///< follows its transform each step: a trigger volume of a body with solid colliders, the
                  ///< character mover
    };
    Kind kind = Static;
    size_t index = 0; ///< in PhysicsImpl::proxies_
    // Declared so that the object goes first, then the shapes it uses. A static triangle mesh's shape
    // is shared with every other collider of the same model at the same scale (see triangleMesh).
    std::vector<std::shared_ptr<btCollisionShape>> childShapes;
    std::shared_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;
    Rigidbody* body = nullptr;            ///< Body: the body; Follower: the body it belongs to
    std::vector<uint32_t> parts;          ///< collider registrations, in compound child order
    std::vector<PhysicsProxy*> followers; ///< Body: its trigger volumes' own proxies
    Transform* transform = nullptr;       ///< the transform it follows or is written back to
    glm::vec3 center{0.0f};               ///< single-collider proxies: the shape's offset in object space
    bool trigger = false;
    bool kinematic = false; ///< follows its transform each step (kinematic bodies, attached triggers)
    bool dynamic = false;
    int layer = 0;
    Pose pose;             ///< the pose last taken from or written to the transform
    /// The transforms from its own up to the root, each with its change count when the pose was
    /// last taken: while none has changed, the pose is still `pose`.
    std::vector<std::pair<const Transform*, uint32_t>> seen;
    btTransform lastWorld; ///< the Bullet pose before the step (for sweeps of fast movers)
    struct Applied {
        float mass = -1, drag = -1, angularDrag = -1;
        bool useGravity = true;
        unsigned freeze = 0;
    } applied;
};

/// One collider that is in the world (or waiting to be placed).
struct ColliderReg {
    Collider3D* collider = nullptr;
    PhysicsProxy* proxy = nullptr;
    int part = 0;
    bool leftOut = false; ///< bad content: stays out until switched off and on again
};

struct PhysicsImpl {
    PhysicsImpl();
    ~PhysicsImpl();
    /// Bullet lays out pools for 4096 contact manifolds and as many collision algorithms up front
    /// (some 4 MB, every page of it written); the busiest level keeps far fewer pairs touching, and
    /// one past the pool is allocated on its own.
    static btDefaultCollisionConstructionInfo poolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }

    btDefaultCollisionConfiguration config{poolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<std::unique_ptr<PhysicsProxy>> proxies;
    std::unordered_map<uint32_t, ColliderReg> regs;
    uint32_t nextReg = 1;
    std::vector<uint32_t> dirtyColliders;
    std::vector<Rigidbody*> dirtyBodies;
    std::vector<uint64_t> overlaps; ///< trigger pairs overlapping after the last step, sorted
    std::vector<uint64_t> begun;    ///< pairs that began in the last step, not told yet
    size_t lastContactCalls = 0;
    uint64_t steps = 0;
    double stepSeconds = 0;
    std::vector<std::pair<int, std::function<void(Rigidbody&, btRigidBody*)>>> watchers;
    int nextWatcher = 1;
    void tellWatchers(Rigidbody& b, btRigidBody* now);
    bool flushing = false;

    void addCollider(Collider3D& c);
    void removeCollider(Collider3D& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    /// Builds what was switched on or changed since the last flush.
    void flush();
    /// Syncs, steps and notes the pairs that began; deliver() tells them.
    void step(float dt);
    void syncIn();
    void writeBack();
    void collectOverlaps(std::vector<uint64_t>& pairs);
    /// Pairs that a fast mover passed through within the step (neither pose overlaps).
    void collectPassed(std::vector<uint64_t>& pairs);
    void deliver(const std::vector<uint64_t>& begun);

    static PhysicsProxy* proxyOfBody(const Rigidbody& b) { return b.proxy_; }
    const PhysicsProxy* proxyOfCollider(const Collider3D& c) const {
        auto it = regs.find(c.reg_);
        return it == regs.end() ? nullptr : it->second.proxy;
    }
    PhysicsProxy* proxyOf(const btCollisionObject* o) const {
        return static_cast<PhysicsProxy*>(o->getUserPointer());
    }
    /// The collider registration behind a Bullet object's child `part` (-1 or out of range: the first).
    const ColliderReg* regOf(const btCollisionObject* o, int part) const;

private:
    void place(uint32_t reg);
    /// Calls `fn` for every registered collider on `root` and below.
    void forCollidersBelow(GameObject& root, const std::function<void(ColliderReg&, uint32_t)>& fn);
    /// A proxy for one collider (logged and left out when its content is bad).
    PhysicsProxy* buildSingle(uint32_t reg, PhysicsProxy::Kind kind, Rigidbody* body);
    void rebuildBody(Rigidbody& b);
    /// The colliders a body moves, solid ones and triggers apart (their own proxies are dropped).
    void gatherBodyColliders(Rigidbody& b, std::vector<uint32_t>& solid, std::vector<uint32_t>& triggers);
    /// Builds the shapes of a body's colliders, placed relative to its pose; false when none is usable.
    bool addBodyShapes(PhysicsProxy& p, const std::vector<uint32_t>& parts);
    /// The Bullet body of a proxy whose shape is built, put into the world.
    void makeBodyObject(PhysicsProxy& p, const Rigidbody& b);
    void destroyProxy(PhysicsProxy* p);
    PhysicsProxy* newProxy(PhysicsProxy::Kind kind);
    void insert(PhysicsProxy& p, int group, int mask);
    bool buildShape(const ShapeDesc& d, const glm::vec3& scale, bool forBody,
                    std::shared_ptr<btCollisionShape>& out, std::string& error);
    /// The triangle shape of `mesh` at `scale`, built once: its tree of triangles costs far more to
    /// build than anything else a collider needs, and scenery repeats the same rock or bump many times.
    std::shared_ptr<btCollisionShape> triangleMesh(Mesh mesh, const glm::vec3& scale);
    std::map<std::tuple<Mesh, float, float, float>, std::shared_ptr<btCollisionShape>> triangleMeshes_;
    void applyBodyParams(PhysicsProxy& p, bool force);
    void leaveOut(Component& c, const std::string& why);
};

} // namespace bw
