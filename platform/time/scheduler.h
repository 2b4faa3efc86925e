#pragma once
#include "scene/handle.h"
#include "scene/world.h"
#include "time/routine.h"

#include <string>
#include <string_view>
#include <vector>

namespace bw {

class Clock;

/// Delayed calls of operations by name and timed routines, both on game time. Everything due in a
/// frame runs in the order of due times; what is added while a pass runs waits for a later pass.
class Scheduler : public ComponentCalls {
public:
    /// Components' calls are timed on `clock` (without one, on the time of the last run).
    explicit Scheduler(World& world, const Clock* clock = nullptr) : world_(world), clock_(clock) {}
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls `op` of the component at `due` (game time), then every `interval` seconds if positive.
    /// Adding never replaces a pending call: every call added runs.
    void invoke(ComponentId target, std::string_view op, double due, double interval = -1);
    /// Drops every pending call of that component with that name.
    void cancel(ComponentId target, std::string_view op);
    /// True while a call of that name is pending for the component.
    bool isPending(ComponentId target, std::string_view op) const;

    /// Takes over a routine owned by `owner` and runs it up to its first wait.
    void start(ComponentId owner, Routine&& routine, double now);

    /// Runs what is due at game time `now`: routines waiting a frame, routines whose condition holds,
    /// then calls and timed waits in due-time order.
    void run(double now);

    size_t pendingCalls() const;

    // What components reach through their world.
    void invokeAfter(ComponentId target, std::string_view op, double delay, double interval) override;
    void cancelInvoke(ComponentId target, std::string_view op) override { cancel(target, op); }
    void startRoutine(ComponentId owner, Routine&& routine) override;
    size_t liveRoutines() const { return routines_.size() - freeRoutines_.size(); }

    // Used by the routine awaiters.
    void wakeAt(uint32_t slot, double due);
    void wakeNextFrame(uint32_t slot);
    void wakeWhen(uint32_t slot, std::function<bool()> condition);

private:
    struct Entry {
        double due;
        uint64_t seq;
        ComponentId target;  // calls
        std::string op;      // calls
        double interval;     // calls; <= 0 for single
        uint32_t slot;       // routines
        uint32_t generation; // routines; 0 for a call
        bool cancelled = false;
    };
    struct Later {
        bool operator()(const Entry& a, const Entry& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };
    struct RoutineSlot {
        Routine::Handle handle;
        ComponentId owner;
        uint32_t generation = 1;
        double now = 0;
    };
    struct Poll {
        uint32_t slot, generation;
        std::function<bool()> condition;
    };

    void push(Entry e);
    void resume(uint32_t slot);
    void finish(uint32_t slot);
    void fire(Entry& e);

    double clockTime() const;

    World& world_;
    const Clock* clock_;
    std::vector<Entry> heap_;
    uint64_t seq_ = 1;
    double now_ = 0;
    std::vector<RoutineSlot> routines_;
    std::vector<uint32_t> freeRoutines_;
    std::vector<std::pair<uint32_t, uint32_t>> nextFrame_;
    std::vector<Poll> polls_;
};

} // namespace bw
