#pragma once
#include "scene/component_calls.h"
#include "scene/handle.h"
#include "scene/slot_pool.h"
#include "time/routine.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw {

class Clock;
class World;
struct OpInfo;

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
    /// Adding never replaces a pending call: every call added runs. The operation is looked up
    /// now; a name that names none is a content error when the call comes due.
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

    size_t pendingCalls() const { return calls_.liveCount(); }
    size_t liveRoutines() const { return routines_.liveCount(); }

    // What components reach through their world.
    void invokeAfter(ComponentId target, std::string_view op, double delay, double interval) override;
    void cancelInvoke(ComponentId target, std::string_view op) override { cancel(target, op); }
    void startRoutine(ComponentId owner, Routine&& routine) override;

    // Used by the routine awaiters.
    void wakeAt(uint32_t slot, double due);
    void wakeNextFrame(uint32_t slot);
    void wakeWhen(uint32_t slot, std::function<bool()> condition);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    /// A due time in the queue: a delayed call's or a routine's slot, as it was when queued. A
    /// slot freed since (a cancelled call, an ended routine) makes it stale; it is skipped.
    struct Entry {
        uint64_t due; ///< the due time, as bits that order like the times (see dueKey)
        uint64_t seq;
        uint32_t slot; ///< with kRoutineBit set for a routine's wait
        uint32_t generation;
    };
    static constexpr uint32_t kRoutineBit = 0x80000000u;
    /// The queue: due times in buckets of 1/1024 s, each bucket's entries in the order they were
    /// added. Buckets are taken earliest first; a bucket is sorted by due time (stably, so equal
    /// times keep their order) only when it is not in order already.
    struct Bucket {
        std::vector<Entry> entries;
        bool queued = false; ///< its number is in bucketOrder_
    };
    /// A pending delayed call, listed with the others of its owner and operation.
    struct Call {
        ComponentId target;
        const OpInfo* op = nullptr; ///< nullptr: the name named no operation when it was scheduled
        std::string unresolved;     ///< that name, kept for its content error and for cancel
        double interval = -1;
        uint32_t prev = kNone, next = kNone;
    };
    /// Pending calls are listed by owner and operation, so cancel and isPending never scan.
    struct CallKey {
        uint64_t serial;
        const OpInfo* op;
        bool operator==(const CallKey&) const = default;
    };
    struct CallKeyHash {
        size_t operator()(const CallKey& k) const noexcept {
            return std::hash<uint64_t>()(k.serial) ^ (std::hash<const void*>()(k.op) << 1);
        }
    };
    struct RoutineSlot {
        Routine::Handle handle;
        ComponentId owner;
    };
    struct Poll {
        uint32_t slot, generation;
        std::function<bool()> condition;
    };

    void push(double due, uint32_t slot, uint32_t generation, bool routine);
    const OpInfo* resolve(ComponentId target, std::string_view op) const;
    /// The first pending call of that owner and name, or kNone.
    uint32_t firstCall(ComponentId target, std::string_view op) const;
    void dropCall(uint32_t slot);
    void fireCall(uint32_t slot, double due);
    void resume(uint32_t slot);
    void finish(uint32_t slot);
    double clockTime() const;

    Bucket& bucketFor(int64_t number);
    void dropBucket(int64_t number);
    /// True while the call or routine an entry was queued for still waits for it.
    bool live(const Entry& e) const;
    /// Drops the entries of cancelled calls and ended routines (when they outnumber the live ones).
    void compact();

    World& world_;
    const Clock* clock_;
    std::unordered_map<int64_t, Bucket> buckets_;
    std::vector<int64_t> bucketOrder_; ///< a min-heap of the numbers of queued buckets
    int64_t lastNumber_ = 0;           ///< the bucket added to last, kept for runs of close times
    Bucket* last_ = nullptr;
    std::vector<std::vector<Entry>> spare_; ///< emptied buckets' storage, for the next ones
    std::vector<Entry> firing_;
    size_t queued_ = 0; ///< entries in all buckets, stale ones included
    uint64_t seq_ = 1;
    double now_ = 0;
    SlotPool<Call> calls_;
    std::unordered_map<CallKey, uint32_t, CallKeyHash> callLists_; ///< the newest call of each list
    SlotPool<RoutineSlot> routines_;
    std::vector<std::pair<uint32_t, uint32_t>> nextFrame_;
    std::vector<std::pair<uint32_t, uint32_t>> frameSpare_; ///< last pass's list, kept for its memory
    std::vector<Poll> polls_;
};

} // namespace bw
