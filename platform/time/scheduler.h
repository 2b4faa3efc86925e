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

    size_t pendingCalls() const { return pendingCalls_; }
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
    struct CallList;
    /// A due time in the queue: a delayed call's (its list says whose and what) or a routine's wait
    /// (its slot as it was when queued). A cancelled call (its list's epoch moved on) and an ended
    /// routine (its slot freed) are stale: they are skipped. Kept small, so a pass over many calls
    /// reads little memory.
    struct Entry {
        uint64_t due; ///< the due time, as bits that order like the times (see dueKey)
        uint64_t seq;
        double interval;
        CallList* list;      ///< a call's list (nullptr for a routine's wait)
        uint32_t slot;       ///< a routine's slot
        uint32_t generation; ///< a routine's slot generation, or the epoch of a call's list
    };
    /// The queue: due times in buckets of 1/1024 s, each bucket's entries in the order they were
    /// added. Buckets are taken earliest first; a bucket is sorted by due time (stably, so equal
    /// times keep their order) only when it is not in order already.
    struct Bucket {
        std::vector<Entry> entries;
        bool queued = false; ///< its number is in bucketOrder_
    };
    /// The pending calls of one component and operation (or unknown name): counted, not listed.
    /// Cancelling moves the epoch on, which makes every call queued before stale at once.
    struct CallList {
        ComponentId target;
        const OpInfo* op = nullptr; ///< nullptr: `unresolved` named no operation when it was scheduled
        std::string unresolved;
        uint32_t pending = 0; ///< calls still to run
        uint32_t queued = 0;  ///< queue entries that point here, stale ones included
        uint32_t epoch = 0;
    };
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
    struct NameKey {
        uint64_t serial;
        std::string name;
        bool operator==(const NameKey&) const = default;
    };
    struct NameKeyHash {
        size_t operator()(const NameKey& k) const noexcept {
            return std::hash<uint64_t>()(k.serial) ^ (std::hash<std::string>()(k.name) << 1);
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

    void push(double due, double interval, CallList* list, uint32_t slot, uint32_t generation);
    void pushWait(double due, uint32_t slot);
    const OpInfo* resolve(ComponentId target, std::string_view op) const;
    const CallList* findList(ComponentId target, std::string_view op) const;
    /// An entry of the list left the queue: a list with nothing left goes.
    void leaveList(CallList& list);
    void fireCall(const Entry& e);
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
    size_t pendingCalls_ = 0;
    std::unordered_map<CallKey, CallList, CallKeyHash> callLists_;
    std::unordered_map<NameKey, CallList, NameKeyHash> unresolvedLists_; ///< names that named no operation
    SlotPool<RoutineSlot> routines_;
    std::vector<std::pair<uint32_t, uint32_t>> nextFrame_;
    std::vector<std::pair<uint32_t, uint32_t>> frameSpare_; ///< last pass's list, kept for its memory
    std::vector<Poll> polls_;
};

} // namespace bw
