/*
 * Runs a Box2D world that mirrors the scene's 2D bodies and colliders. Each fixed step, sync
 * builds, rebuilds, moves or removes Box2D objects until they match the active components, Box2D
 * steps, and writeBack copies the poses and velocities of dynamic bodies to the components.
 * Contacts that begin during the step are only noted in begun, and afterFixedStep hands them to
 * both sides. The maps are keyed by component serials and hold ids instead of component pointers,
 * so a component that has gone is noticed when it is looked up.
 */
#include "physics/physics2d.h"

#include "scene/object.h"
#include "scene/world.h"

#include <box2d/box2d.h>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace bw {
namespace {

constexpr float kDegrees = 57.29577951f;

// Turns the rotation about Z into the radians Box2D works in: 90 degrees becomes about 1.571.
float angleOf(const Transform& t) {
    return t.eulerAngles().z / kDegrees;
}

b2BodyType b2TypeOf(BodyType2D t) {
    switch (t) {
    case BodyType2D::Static:
        return b2_staticBody;
    case BodyType2D::Kinematic:
        return b2_kinematicBody;
    case BodyType2D::Dynamic:
        break;
    }
    // Dynamic arrives here through its break, as would a value outside the enum.
    return b2_dynamicBody;
}

/// The body a collider belongs to: the nearest active Rigidbody2D on its object or above it.
Rigidbody2D* bodyAbove(GameObject& o) {
    // A switched-off body is passed over and the climb goes on, so its colliders join an active
    // body further up or, with none, stand alone.
    for (GameObject* p = &o; p; p = p->parent())
        if (auto* rb = p->getComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

} // namespace

struct Physics2D::Impl : b2ContactListener {
    explicit Impl(World& w) : world(w), b2(b2Vec2(0, -9.81f)) { b2.SetContactListener(this); }

    struct Body {
        b2Body* body = nullptr;
        ComponentId owner; ///< its Rigidbody2D, or the collider that stands alone
        BodyType2D type = BodyType2D::Static;
        glm::vec2 written{0.0f}; ///< where the last step left it, to notice moves made by others
        float writtenAngle = 0;
        bool seen = false;
    };
    struct Shape {
        b2Fixture* fixture = nullptr;
        ComponentId collider;
        uint64_t body = 0;       ///< key of its body
        glm::vec4 measure{0.0f}; ///< what the shape was built from, to rebuild it when that changes
        bool seen = false;
    };

    World& world;
    b2World b2;
    std::unordered_map<uint64_t, Body> bodies;  ///< by the owner's serial
    std::unordered_map<uint64_t, Shape> shapes; ///< by the collider's serial (a fixture's user data)
    std::vector<std::pair<ComponentId, ComponentId>> begun;

    // Box2D calls this from inside Step, while its world is locked against creating or destroying
    // bodies and fixtures. Running handlers here would also show them a half-finished step, so
    // only the two collider ids are kept.
    void BeginContact(b2Contact* contact) override {
        auto id = [this](b2Fixture* f) {
            auto it = shapes.find(uint64_t(f->GetUserData().pointer));
            return it == shapes.end() ? ComponentId{} : it->second.collider;
        };
        begun.push_back({id(contact->GetFixtureA()), id(contact->GetFixtureB())});
    }

    Body& bodyFor(uint64_t key, ComponentId owner, GameObject& object, const Rigidbody2D* rb) {
        Body& b = bodies[key];
        b.seen = true;
        BodyType2D type = rb ? rb->bodyType : BodyType2D::Static;
        // A body whose type still matches is kept; the definition below is filled in only when one
        // is built.
        if (b.body && b.type == type) return b;
        if (b.body) b2.DestroyBody(b.body);
        // Destroying a body frees its fixtures as well. Clearing the pointers keeps syncCollider
        // from destroying them a second time and makes it build new ones on the new body.
        for (auto& [k, s] : shapes)
            if (s.body == key) s.fixture = nullptr; // gone with the old body
        b2BodyDef def;
        def.type = b2TypeOf(type);
        glm::vec3 p = object.transform().position();
        def.position.Set(p.x, p.y);
        def.angle = angleOf(object.transform());
        if (rb) {
            def.gravityScale = rb->gravityScale;
            def.linearDamping = rb->linearDamping;
            def.fixedRotation = rb->fixedRotation;
            def.linearVelocity.Set(rb->velocity.x, rb->velocity.y);
            // Continuous collision keeps fast dynamic bodies from passing through other dynamic
            // bodies within one step.
            def.bullet = type == BodyType2D::Dynamic;
        }
        b.body = b2.CreateBody(&def);
        b.owner = owner;
        b.type = type;
        b.written = {p.x, p.y};
        b.writtenAngle = def.angle;
        return b;
    }

    void syncCollider(Collider2D& c, float radius, glm::vec2 box) {
        GameObject& o = c.gameObject();
        Rigidbody2D* rb = bodyAbove(o);
        GameObject& owner = rb ? rb->gameObject() : o;
        // A collider under a Rigidbody2D shares that body's key, so several colliders land on one
        // body. A collider alone uses its own serial and gets a static body placed at its own
        // object.
        uint64_t key = rb ? rb->id().serial : c.id().serial;
        Body& b = bodyFor(key, rb ? rb->id() : c.id(), owner, rb);

        // The shape in the body's space: the collider's object may sit below the body's.
        glm::vec3 scale = o.transform().lossyScale();
        glm::vec3 centreWorld = o.transform().localToWorld() * glm::vec4(c.offset, 0, 1);
        glm::vec3 centre = owner.transform().worldToLocal() * glm::vec4(centreWorld, 1);
        // A w of -1 marks a circle, with its radius in z; for a box, z and w are the full width
        // and height. A circle takes the larger scale: radius 0.5 under a scale of 2 by 3 becomes
        // 1.5.
        glm::vec4 measure =
            radius > 0
                ? glm::vec4(centre.x, centre.y, radius * std::max(std::abs(scale.x), std::abs(scale.y)), -1)
                : glm::vec4(centre.x, centre.y, box.x * std::abs(scale.x), box.y * std::abs(scale.y));
        Shape& s = shapes[c.id().serial];
        s.seen = true;
        // Keeping an unchanged fixture also keeps its contacts; a new one would make Box2D report
        // touching pairs as begun again.
        if (s.fixture && s.body == key && s.measure == measure) return;
        // The old fixture may sit on a different body than b, so it is removed through the body it
        // was built on. The count comes first because indexing a missing key would insert an empty
        // entry.
        if (s.fixture && bodies.count(s.body) && bodies[s.body].body)
            bodies[s.body].body->DestroyFixture(s.fixture);
        s.fixture = nullptr;
        b2FixtureDef def;
        b2CircleShape circle;
        b2PolygonShape polygon;
        if (measure.w < 0) {
            circle.m_p.Set(measure.x, measure.y);
            circle.m_radius = std::max(measure.z, 0.001f);
            def.shape = &circle;
        } else {
            // SetAsBox takes half extents, so a width of 3 is passed as 1.5. The lower bound keeps
            // a zero size from giving a degenerate polygon.
            polygon.SetAsBox(std::max(measure.z * 0.5f, 0.001f), std::max(measure.w * 0.5f, 0.001f),
                             b2Vec2(measure.x, measure.y), 0);
            def.shape = &polygon;
        }
        def.density = 1;
        def.friction = 0.4f;
        def.isSensor = c.isTrigger;
        def.userData.pointer = uintptr_t(c.id().serial);
        s.collider = c.id();
        s.fixture = b.body->CreateFixture(&def);
        s.body = key;
        s.measure = measure;
        if (rb && rb->bodyType == BodyType2D::Dynamic) {
            // The body's mass is its Rigidbody2D's, however many shapes it has.
            b2MassData m;
            b.body->GetMassData(&m);
            // CreateFixture recomputes the mass from all the body's shapes at density 1, so this
            // correction has to follow each creation. Inertia is scaled by the same factor: if the
            // shapes give mass 4 and the component asks for 2, both are halved.
            float scaleMass = m.mass > 0 ? std::max(rb->mass, 0.0001f) / m.mass : 1;
            m.I *= scaleMass;
            m.mass = std::max(rb->mass, 0.0001f);
            b.body->SetMassData(&m);
        }
    }

    // Callers pass one member pointer and leave the other null; a missing radius becomes 0, which
    // syncCollider takes as a box. Skipped colliders stay unseen, and the sweep in sync then
    // removes them.
    template <class T> void syncAll(float T::*radius, glm::vec2 T::*box) {
        for (Component* c : world.componentsOfType(Registry::global().of<T>())) {
            if (!c->isActiveAndEnabled() || c->gameObject().destroyed()) continue;
            auto* t = static_cast<T*>(c);
            syncCollider(*t, radius ? t->*radius : 0.0f, box ? t->*box : glm::vec2(0.0f));
        }
    }

    void sync() {
        for (auto& [k, b] : bodies)
            b.seen = false;
        for (auto& [k, s] : shapes)
            s.seen = false;
        // This pass also gives a body to each active Rigidbody2D that has no collider.
        for (Component* c : world.componentsOfType(Registry::global().of<Rigidbody2D>())) {
            if (!c->isActiveAndEnabled() || c->gameObject().destroyed()) continue;
            bodyFor(c->id().serial, c->id(), c->gameObject(), static_cast<Rigidbody2D*>(c));
        }
        syncAll<BoxCollider2D>(nullptr, &BoxCollider2D::size);
        syncAll<CircleCollider2D>(&CircleCollider2D::radius, nullptr);
        // What went away (destroyed, switched off, moved under another body) leaves the 2D world.
        for (auto it = shapes.begin(); it != shapes.end();) {
            Shape& s = it->second;
            if (s.seen) {
                ++it;
                continue;
            }
            auto b = bodies.find(s.body);
            // Shapes are swept before bodies: a fixture on a body that is about to go is left for
            // DestroyBody, which frees it along with the body.
            if (s.fixture && b != bodies.end() && b->second.seen) b->second.body->DestroyFixture(s.fixture);
            it = shapes.erase(it);
        }
        for (auto it = bodies.begin(); it != bodies.end();) {
            if (it->second.seen) {
                ++it;
                continue;
            }
            b2.DestroyBody(it->second.body);
            it = bodies.erase(it);
        }
        // Bodies follow objects that something else moved.
        for (auto& [k, b] : bodies) {
            Component* owner = world.get(b.owner);
            if (!owner) continue;
            const Transform& t = owner->gameObject().transform();
            glm::vec3 p = t.position();
            float a = angleOf(t);
            // Static and kinematic bodies take their transform's pose each step. A dynamic one
            // does so only when the transform differs from what writeBack left: if the step left
            // it at (3, 1) and a script put it at (5, 1), it is moved there and woken.
            if (b.type != BodyType2D::Dynamic || glm::vec2(p.x, p.y) != b.written || a != b.writtenAngle) {
                b.body->SetTransform(b2Vec2(p.x, p.y), a);
                b.body->SetAwake(true);
                b.written = {p.x, p.y};
                b.writtenAngle = a;
            }
        }
    }

    void writeBack() {
        for (auto& [k, b] : bodies) {
            if (b.type != BodyType2D::Dynamic) continue;
            Component* owner = world.get(b.owner);
            if (!owner) continue;
            Transform& t = owner->gameObject().transform();
            b2Vec2 p = b.body->GetPosition();
            float a = b.body->GetAngle();
            glm::vec3 was = t.position();
            // The 2D world has no depth, so the object keeps its own z.
            t.setPosition({p.x, p.y, was.z});
            if (a != b.writtenAngle) {
                glm::vec3 e = t.eulerAngles();
                t.setEulerAngles({e.x, e.y, a * kDegrees});
            }
            // Read back what was written, so rounding in the transform is not taken for a move.
            glm::vec3 now = t.position();
            b.written = {now.x, now.y};
            b.writtenAngle = angleOf(t);
            // bodyFor starts a rebuilt body with this velocity, so a change of type carries the
            // speed over.
            if (auto* rb = dynamic_cast<Rigidbody2D*>(owner)) {
                b2Vec2 v = b.body->GetLinearVelocity();
                rb->velocity = {v.x, v.y};
            }
        }
    }

    void deliver(ComponentId self, ComponentId other) {
        Component* c = world.get(self);
        if (!c) return;
        GameObject& o = c->gameObject();
        // Index loop: a handler may add components; every call checks that both sides still stand.
        for (size_t i = 0; i < o.components().size(); ++i) {
            Component* receiver = o.components()[i].get();
            // Looked up again for each receiver, since an earlier handler may have destroyed the
            // other side. The cast holds because begun takes its ids from the colliders stored in
            // shapes.
            auto* otherCollider = static_cast<Collider*>(world.get(other));
            if (!otherCollider || !o.activeInHierarchy()) return;
            if (!receiver->isActiveAndEnabled()) continue;
            world.dispatch(receiver, "onCollisionEnter2D",
                           [&] { receiver->onCollisionEnter2D(*otherCollider); });
        }
    }
};

Physics2D::Physics2D(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics2D::~Physics2D() = default;

void Physics2D::setGravity(const glm::vec2& g) {
    impl_->b2.SetGravity(b2Vec2(g.x, g.y));
}

size_t Physics2D::bodyCount() const {
    return size_t(impl_->b2.GetBodyCount());
}

void Physics2D::fixedStep(double seconds) {
    impl_->sync();
    if (impl_->bodies.empty()) return;
    // Box2D takes 8 velocity and 3 position iterations here; sync must come before so that it
    // steps current poses, and writeBack after.
    impl_->b2.Step(float(seconds), 8, 3);
    impl_->writeBack();
}

void Physics2D::afterFixedStep() {
    std::vector<std::pair<ComponentId, ComponentId>> begun;
    // Swapping empties the shared list before handlers run, so whatever they cause to be noted
    // waits for the next delivery and cannot disturb this loop.
    begun.swap(impl_->begun);
    for (auto& [a, b] : begun) {
        impl_->deliver(a, b);
        impl_->deliver(b, a);
    }
}

void Rigidbody2D::reflect(TypeBuilder<Rigidbody2D>& t) {
    t.field("bodyType", &Rigidbody2D::bodyType)
        .field("mass", &Rigidbody2D::mass)
        .field("gravityScale", &Rigidbody2D::gravityScale)
        .field("linearDamping", &Rigidbody2D::linearDamping)
        .field("fixedRotation", &Rigidbody2D::fixedRotation)
        .field("velocity", &Rigidbody2D::velocity);
}

// isTrigger is a member of the Collider base, so it is named through that class.
void BoxCollider2D::reflect(TypeBuilder<BoxCollider2D>& t) {
    t.field("offset", &BoxCollider2D::offset)
        .field("size", &BoxCollider2D::size)
        .field("isTrigger", &Collider::isTrigger);
}

void CircleCollider2D::reflect(TypeBuilder<CircleCollider2D>& t) {
    t.field("offset", &CircleCollider2D::offset)
        .field("radius", &CircleCollider2D::radius)
        .field("isTrigger", &Collider::isTrigger);
}

// Registers the enum's names with their numbers as well, since Rigidbody2D exposes a field of that
// type.
void registerPhysics2DTypes(Registry& r) {
    r.addEnum<BodyType2D>("BodyType2D", {{"Static", 0}, {"Kinematic", 1}, {"Dynamic", 2}});
    r.add<Rigidbody2D>("Rigidbody2D");
    r.add<BoxCollider2D>("BoxCollider2D");
    r.add<CircleCollider2D>("CircleCollider2D");
}

} // namespace bw
