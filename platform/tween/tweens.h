#pragma once
#include "scene/handle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace bw {

class GameObject;
class Transform;
class World;

/// Easing curves (Penner's equations), pure functions of t in [0, 1].
enum class Ease : uint8_t { Linear, OutQuad, OutExpo, OutBounce };
inline float applyEase(Ease ease, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::OutQuad:
        return -t * (t - 2);
    case Ease::OutExpo:
        return 1 - std::pow(2.0f, -10 * t); // t = 1 is caught above: exactly 1
    case Ease::OutBounce:
        if (t < 1 / 2.75f) return 7.5625f * t * t;
        if (t < 2 / 2.75f) {
            t -= 1.5f / 2.75f;
            return 7.5625f * t * t + 0.75f;
        }
        if (t < 2.5f / 2.75f) {
            t -= 2.25f / 2.75f;
            return 7.5625f * t * t + 0.9375f;
        }
        t -= 2.625f / 2.75f;
        return 7.5625f * t * t + 0.984375f;
    }
    return t;
}

/// The property a tween animates.
enum class TweenProperty : uint8_t {
    Position,      ///< world position
    LocalPosition, ///< local position
    LocalX,
    LocalY,
    LocalZ,
    Rotation, ///< world rotation by Euler angles, each axis the shortest way
    Scale,    ///< local scale
    Fill,     ///< an Image's fill amount
    Anchored, ///< a RectTransform's anchored position
    MoveBy,   ///< relative move of the local position
};

class Tweens;

/// A tween's callbacks, kept apart so the per-frame walk over tweens stays compact.
struct TweenCallbacks {
    std::function<void()> onComplete, onUpdate;
};

/// What a frame of a running tween reads (internal to Tweens), one cache line: the per-frame walk
/// goes over these records one after another.
struct TweenData {
    /// The target's transform, looked up when the tween joined the walk and again whenever the
    /// world's lookup epoch moved on; null once the target or the component that started it is gone.
    Transform* transform = nullptr;
    double run = 0; ///< seconds since the tween started; negative while its delay runs
    double duration = 0;
    glm::vec3 from{0.0f}, to{0.0f};
    glm::vec3 delta{0.0f}; ///< to - from, taken when the tween starts
    TweenProperty property;
    Ease ease;
    bool realTime = false;
    /// Set when it has started, has a transform to write and no update callback: its frames before
    /// the last take the short way while its clock moves. Holds the bit of its clock (kGameClock or
    /// kRealClock), 0 when not.
    uint8_t fast = 0;
    static constexpr uint8_t kGameClock = 1, kRealClock = 2;
};
static_assert(sizeof(TweenData) <= 64, "keep a running tween's record within a cache line");

/// The rest of a tween (internal to Tweens), beside its record: for starting, ending and callbacks.
struct TweenExtra {
    uint64_t id = 0;
    ObjectId target;
    ComponentId owner; ///< empty when started outside a component
    bool started = false, hasOwner = false, hasOnUpdate = false;
    std::unique_ptr<TweenCallbacks> callbacks; ///< null when the tween has none
};

/// Configures a tween right after it was created (the returned value is meant to be used at once).
class Tween {
public:
    Tween& ease(Ease e);
    /// Seconds before the tween starts; its start value is read when it starts.
    Tween& delay(double seconds);
    /// Runs on unscaled real time, so it moves while the time scale is 0.
    Tween& realTime(bool on = true);
    /// Called once after the tween has written its target value.
    Tween& onComplete(std::function<void()> fn);
    /// Called after every update, the last one included.
    Tween& onUpdate(std::function<void()> fn);
    uint64_t id() const { return id_; }

private:
    friend class Tweens;
    Tween(Tweens& owner, size_t index, uint64_t id) : owner_(&owner), index_(index), id_(id) {}
    TweenData* data();
    TweenExtra* extra();
    Tweens* owner_;
    size_t index_;
    uint64_t id_;
};

/// The tweening facility. Tweens started by a component belong to it: if the component or the
/// target object goes, the tween ends quietly, without its callbacks.
class Tweens {
public:
    /// The tweens of the objects of `world`.
    explicit Tweens(World& world) : world_(world) {}

    /// Easing of tweens that name none (OutQuad unless the settings name another).
    Ease defaultEase = Ease::OutQuad;

    Tween move(GameObject& target, const glm::vec3& world, double duration);
    Tween localMove(GameObject& target, const glm::vec3& local, double duration);
    Tween localMoveX(GameObject& target, float x, double duration);
    Tween localMoveY(GameObject& target, float y, double duration);
    Tween localMoveZ(GameObject& target, float z, double duration);
    /// World rotation to these Euler angles (degrees), each axis the shortest way.
    Tween rotate(GameObject& target, const glm::vec3& eulerDegrees, double duration);
    Tween scale(GameObject& target, const glm::vec3& scale, double duration);
    Tween scale(GameObject& target, float uniform, double duration) {
        return scale(target, glm::vec3(uniform), duration);
    }
    /// Fill amount of the target's Image.
    Tween fill(GameObject& target, float amount, double duration);
    /// Anchored position of the target's RectTransform.
    Tween anchored(GameObject& target, const glm::vec2& position, double duration);
    /// Moves the local position by `delta` from where it is when the tween starts.
    Tween moveBy(GameObject& target, const glm::vec3& delta, double duration);

    /// Ends the tween with this id where it stands, without its callbacks (nothing when it has ended).
    void kill(uint64_t id);

    /// Advances every tween; tweens started during this call first move in the next one.
    void update(double gameSeconds, double realSeconds);
    size_t count() const { return live_.size() + added_.size(); }

private:
    World& world_;
    friend class Tween;
    using Data = TweenData;
    Tween add(GameObject& target, TweenProperty p, const glm::vec3& to, double duration);
    bool step(World& world, Data& d, TweenExtra& x, double dt); // false when finished or gone
    /// Looks live_[i]'s transform up again (null when its target or the component that started it
    /// is gone), and whether it takes the short way.
    void lookUp(World& world, size_t i);
    /// Looks the transforms of live_[from..] up again.
    void resolve(World& world, size_t from);

    // Records and their extras side by side: live_[i] goes with liveExtra_[i].
    std::vector<Data> live_, added_;
    std::vector<TweenExtra> liveExtra_, addedExtra_;
    uint64_t nextId_ = 1;
    /// The world lookup epoch the cached transforms of live_ were looked up in.
    uint64_t resolvedEpoch_ = 0;
};

} // namespace bw
