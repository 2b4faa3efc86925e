// The bot's drivers for the hauling missions: levels 2, 3, 4, 5, 7 and 8. A finger holds the
// accelerate (or, to back out, the brake) button, and the arrow keys work the steering buttons. The
// bot reads where the cart is, where its goal is and, with the physics layer's sphere casts, what
// stands in the way; it steers for the first clear heading nearest the goal.
#include "app/autoplay.h"
#include "input/input.h"
#include "physics/physics.h"
#include "render/scene_pass.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/ui.h"
#include "vehicle/car_controller.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>

namespace bw {
namespace {

constexpr const char* kForward = "/Canvas/DriveControls/btnForward";
constexpr const char* kBrake = "/Canvas/DriveControls/btnBrake";

constexpr float kRad = 180 / std::numbers::pi_v<float>;
/// Steering is held while the cart faces further than this from the way it should go (degrees).
constexpr float kSteerAt = 5;
/// Headings tried, in order, as offsets from the goal's bearing (degrees).
constexpr float kOffsets[] = {0, 12, -12, 25, -25, 40, -40, 60, -60, 85, -85, 120, -120};

float wrap(float degrees) {
    return std::remainder(degrees, 360.0f);
}

float bearing(const glm::vec3& from, const glm::vec3& to) {
    return std::atan2(to.x - from.x, to.z - from.z) * kRad;
}

bool within(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

/// Whether a player looking at the screen sees the cart now: its body is inside the view and no solid
/// thing stands between the eye and it.
bool inSight(World& world, const GameObject& cart) {
    const Camera* camera = activeCamera(world);
    if (!camera) return false;
    float w = float(Screen::of(world).width()), h = float(Screen::of(world).height());
    View v = makeView(camera, w > 0 && h > 0 ? w / h : 16.0f / 9.0f);
    glm::vec3 body = cart.transform().position() + cart.transform().up() * 1.3f;
    glm::vec4 clip = v.projection * v.view * glm::vec4(body, 1);
    if (clip.w <= 0 || std::abs(clip.x) > clip.w || std::abs(clip.y) > clip.w) return false;
    PhysicsWorld* physics = world.findService<PhysicsWorld>();
    if (!physics) return true;
    glm::vec3 to = body - v.position;
    float d = glm::length(to);
    if (d < 0.01f) return false;
    CastQuery q;
    q.maxDistance = d;
    q.accept = [&cart](const Collider& c) { return !within(&c.gameObject(), &cart); };
    RaycastHit hit;
    return !physics->raycast(v.position, to / d, hit, q);
}

/// What a child driving the cart would have suffered: how often the cart was put back on its
/// wheels, and in how many of the frames it was driven it could not be seen.
class SightWatch {
public:
    SightWatch(Bot& bot, CarController& car) : bot_(bot), car_(car), start_(car.recoveries()) {
        bot.everyFrame([this] {
            if (!car_.canControl || !car_.gameObject().activeInHierarchy()) return;
            ++frames_;
            if (!inSight(bot_.world(), car_.gameObject())) ++unseen_;
        });
    }
    ~SightWatch() {
        bot_.everyFrame({});
        char line[160];
        std::snprintf(line, sizeof line,
                      "cart put back %d times, hidden or off screen in %.1f %% of %d driving frames",
                      car_.recoveries() - start_, frames_ ? 100.0 * unseen_ / frames_ : 0.0, frames_);
        bot_.note(line);
    }
    SightWatch(const SightWatch&) = delete;
    SightWatch& operator=(const SightWatch&) = delete;

private:
    Bot& bot_;
    CarController& car_;
    int start_, frames_ = 0, unseen_ = 0;
};

class Driver {
public:
    Driver(Bot& bot, CarController& car) : bot_(bot), car_(car), cart_(car.gameObject()) {}

    /// Drives at whatever `goal` names until `done` holds (checked every few frames).
    void drive(const std::function<GameObject*()>& goal, const std::function<bool()>& done) {
        GameObject& forward = bot_.object(kForward);
        bot_.waitUntil([&] { return bot_.reachable(forward); });
        while (!done()) {
            GameObject* g = car_.canControl && cart_.activeInHierarchy() ? goal() : nullptr;
            if (!g) {
                let_go();
                bot_.frames(5);
                continue;
            }
            bot_.doing("driving " + cart_.name() + " to " + g->path());
            step(*g);
            bot_.frames(5);
        }
        let_go();
    }

private:
    void hold(GameObject* button) {
        if (held_ == button) return;
        if (held_) bot_.release(*held_);
        held_ = button;
        if (button) bot_.press(*button);
    }
    void steer(int key) {
        if (key_ == key) return;
        if (key_) bot_.input().keyUp(key_);
        key_ = key;
        if (key) bot_.input().keyDown(key);
    }
    void let_go() {
        hold(nullptr);
        steer(0);
    }

    /// Is the way along `heading` (degrees) clear for `distance`, the goal's own colliders aside?
    bool clear(float heading, float distance, const GameObject& goal) {
        PhysicsWorld* physics = cart_.world().findService<PhysicsWorld>();
        if (!physics) return true;
        glm::vec3 dir(std::sin(heading / kRad), 0, std::cos(heading / kRad));
        CastQuery q;
        q.maxDistance = distance;
        const GameObject* self = &cart_;
        const GameObject* target = &goal;
        q.accept = [self, target](const Collider& c) {
            return !within(&c.gameObject(), self) && !within(&c.gameObject(), target);
        };
        RaycastHit hit;
        glm::vec3 from = cart_.transform().position() + glm::vec3(0, 1.7f, 0);
        return !physics->sphereCast(from, 1.3f, dir, hit, q);
    }

    void step(GameObject& goal) {
        Transform& t = cart_.transform();
        glm::vec3 at = t.position(), to = goal.transform().position();
        float distance = glm::length(glm::vec2(to.x - at.x, to.z - at.z));
        float toGoal = bearing(at, to);
        float look = std::clamp(distance, 4.0f, 11.0f);
        float want = toGoal;
        for (float offset : kOffsets)
            if (clear(toGoal + offset, look, goal)) {
                want = toGoal + offset;
                break;
            }
        glm::vec3 f = t.forward();
        float err = wrap(want - std::atan2(f.x, f.z) * kRad);

        if (backing_ > 0) {
            // Backing out of a jam: the wheels turned the other way swing the nose round.
            backing_ -= 5.0 / 60;
            hold(&bot_.object(kBrake));
            steer(err > 0 ? Key::Left : Key::Right);
            return;
        }
        // A goal inside the turning circle cannot be reached going forward: back out first.
        if (std::abs(err) > 70 && distance < 9 && car_.currentSpeed < 12) {
            backing_ = 1.2;
            stuck_ = 0;
        }
        steer(err > kSteerAt ? Key::Right : err < -kSteerAt ? Key::Left : 0);
        // Slow for a sharp turn close to the goal, so that the cart does not circle round it.
        float pace = std::abs(err) > 25 && distance < 15 ? 7.0f : std::clamp(distance * 1.5f, 8.0f, 30.0f);
        float speed = car_.currentSpeed;
        if (speed > pace + 3 && speed > 4) {
            hold(&bot_.object(kBrake));
            stuck_ = 0;
            return;
        }
        hold(speed < pace ? &bot_.object(kForward) : nullptr);
        if (!held_) return;
        // Pressing on without getting anywhere: something the casts did not see holds the cart.
        stuck_ = car_.currentSpeed < 1.5f ? stuck_ + 5.0 / 60 : 0;
        if (stuck_ > 2) {
            stuck_ = 0;
            backing_ = 1.5;
        }
    }

    Bot& bot_;
    CarController& car_;
    GameObject& cart_;
    GameObject* held_ = nullptr;
    int key_ = 0;
    double stuck_ = 0, backing_ = 0;
};

/// The player's cart of the level being played.
CarController& playersCart(Bot& bot) {
    bot.doing("looking for the player's cart");
    CarController* car = nullptr;
    bot.waitUntil([&] { return (car = bot.world().findObjectOfType<CarController>()) != nullptr; });
    return *car;
}

/// The object named "Destination" in the cart's world (its level), while it is there.
GameObject* destinationOf(const GameObject& cart) {
    const GameObject* world = cart.parent();
    return world ? world->findDescendant("Destination") : nullptr;
}

/// Drives to the destination, then waits for the level to end (the computer's cart, a placing
/// sequence or the walking group may still have work to do).
void haul(Bot& bot) {
    CarController& car = playersCart(bot);
    GameObject& cart = car.gameObject();
    SightWatch watch(bot, car);
    Driver driver(bot, car);
    driver.drive([&] { return destinationOf(cart); }, [&] { return bot.levelComplete() || !car.canControl; });
    bot.doing("waiting for the level to end after the arrival");
    bot.waitUntil([&] { return bot.levelComplete(); });
}

/// Visits the objects active in the hierarchy in hierarchy order, without walking into switched-off
/// trees (the level worlds not being played).
void forEachActive(const World& world, const std::function<void(GameObject&)>& fn) {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        fn(o);
        for (GameObject* c : o.children())
            walk(*c);
    };
    world.forEachRoot(walk);
}

/// Level 4: drives over every mound still tagged "Interact", nearest first.
void dig(Bot& bot) {
    CarController& car = playersCart(bot);
    GameObject& cart = car.gameObject();
    auto nearestMound = [&]() -> GameObject* {
        GameObject* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        glm::vec3 at = cart.transform().position();
        forEachActive(bot.world(), [&](GameObject& o) {
            if (o.tag() == "Interact" && !o.destroyed()) {
                float d = glm::distance(o.transform().position(), at);
                if (d < bestDistance) bestDistance = d, best = &o;
            }
        });
        return best;
    };
    SightWatch watch(bot, car);
    Driver driver(bot, car);
    driver.drive(nearestMound, [&] { return bot.levelComplete() || !nearestMound(); });
    bot.doing("waiting for the dug level to end");
    bot.waitUntil([&] { return bot.levelComplete(); });
}

const BotLevel level2(2, "horse cart to the sawmill", haul);
const BotLevel level3(3, "bull cart with sand, beside the computer's cart", haul);
const BotLevel level4(4, "bull cart digging out the mounds", dig);
const BotLevel level5(5, "bull cart with the walls", haul);
const BotLevel level7(7, "bull cart with the watch tower, following the arrows", haul);
const BotLevel level8(8, "horse cart with the gate parts", haul);

} // namespace
} // namespace bw
