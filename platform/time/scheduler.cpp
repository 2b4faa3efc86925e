/*
 * Runs delayed calls and coroutine routines against game time, one pass per run(). Timed work sits
 * as entries in buckets by due time, with a heap giving the next bucket; waits for a frame or a
 * condition have lists of their own. An entry carries the epoch of its call list or the generation
 * of its routine's slot, so cancelling only makes entries stale: run() skips them and compact()
 * sweeps them out.
 */
#include "time/scheduler.h"

#include "clock/clock.h"
#include "scene/registry.h"
#include "scene/world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

namespace bw {
namespace {
// Due times are sums of frame times; a tolerance keeps a 1 s wait from slipping a frame.
constexpr double kDueTolerance = 1e-7;

/// A time as an unsigned integer that orders as the times do (negative times included).
uint64_t dueKey(double t) {
    // Raw bits of doubles ascend for positive values but descend for negative ones, so negatives
    // are inverted and the others get the top bit set. For example -1.0 gives 0x400F..., 0.0 gives
    // 0x8000... and 1.0 gives 0xBFF0..., which ascend.
    const uint64_t bits = std::bit_cast<uint64_t>(t);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}
double dueTime(uint64_t key) {
    return std::bit_cast<double>((key >> 63) ? key & ~(uint64_t(1) << 63) : ~key);
}
} // namespace

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<promise_type>) noexcept {
    Scheduler& s = *promise->scheduler;
    switch (kind) {
    case 0:
        s.wakeAt(promise->slot, seconds);
        break;
    case 1:
        s.wakeNextFrame(promise->slot);
        break;
    default:
        s.wakeWhen(promise->slot, std::move(condition));
        break;
    }
}

Scheduler::~Scheduler() {
    for (uint32_t i = 0; i < routines_.size(); ++i)
        if (routines_[i].handle) routines_[i].handle.destroy();
}

double Scheduler::clockTime() const {
    return clock_ ? clock_->time() : now_;
}

namespace {
// Narrow enough that a bucket rarely holds two due times, so it is rarely sorted.
constexpr double kBucketsPerSecond = 1024;
int64_t bucketNumber(double due) {
    // NaN is caught first because clamp would pass it on to the integer cast; its bucket lies
    // beyond the 9e18 limit, so run() does not reach it. Floor, unlike truncation, keeps negative
    // times in order; 1.5 s lands in bucket 1536.
    if (std::isnan(due)) return std::numeric_limits<int64_t>::max(); // never due, as before
    return int64_t(std::floor(std::clamp(due * kBucketsPerSecond, -9e18, 9e18)));
}
} // namespace

Scheduler::Bucket& Scheduler::bucketFor(int64_t number) {
    if (last_ && lastNumber_ == number) return *last_;
    auto [it, added] = buckets_.try_emplace(number);
    Bucket& b = it->second;
    if (added && !spare_.empty()) {
        b.entries = std::move(spare_.back());
        spare_.pop_back();
    }
    lastNumber_ = number;
    last_ = &b;
    return b;
}

void Scheduler::dropBucket(int64_t number) {
    auto it = buckets_.find(number);
    it->second.entries.clear();
    spare_.push_back(std::move(it->second.entries));
    buckets_.erase(it);
    if (lastNumber_ == number) last_ = nullptr;
}

bool Scheduler::live(const Entry& e) const {
    return e.list ? e.list->epoch == e.generation : routines_.live(e.slot, e.generation);
}

void Scheduler::compact() {
    std::vector<int64_t> empty;
    queued_ = 0;
    for (auto& [number, b] : buckets_) {
        std::erase_if(b.entries, [this](const Entry& e) {
            if (live(e)) return false;
            if (e.list) leaveList(*e.list);
            return true;
        });
        queued_ += b.entries.size();
        if (b.entries.empty()) empty.push_back(number);
    }
    for (int64_t number : empty)
        dropBucket(number);
    // The heap is rebuilt because run() looks up its numbers without checking, so none may name a
    // dropped bucket. Buckets with queued unset, taken out by a pass still running, stay out until
    // its revisit step.
    bucketOrder_.clear();
    for (auto& [number, b] : buckets_)
        if (b.queued) bucketOrder_.push_back(number);
    std::make_heap(bucketOrder_.begin(), bucketOrder_.end(), std::greater<>());
}

void Scheduler::push(double due, double interval, CallList* list, uint32_t slot, uint32_t generation) {
    // Calls cancelled long before they are due would otherwise pile up.
    if (queued_ > 4096 && queued_ > 4 * (pendingCalls_ + routines_.liveCount())) compact();
    const int64_t number = bucketNumber(due);
    Bucket& b = bucketFor(number);
    // Made in place, field by field: an entry put together elsewhere and copied in reads back
    // halves of words just written, which stalls.
    b.entries.push_back(Entry{dueKey(due), seq_++, interval, list, slot, generation});
    ++queued_;
    if (!b.queued) {
        b.queued = true;
        bucketOrder_.push_back(number);
        std::push_heap(bucketOrder_.begin(), bucketOrder_.end(), std::greater<>());
    }
}

void Scheduler::pushWait(double due, uint32_t slot) {
    push(due, -1, nullptr, slot, routines_.generation(slot));
}

// ---- delayed calls ------------------------------------------------------------------------------

const OpInfo* Scheduler::resolve(ComponentId target, std::string_view op) const {
    Component* c = world_.get(target);
    return c ? c->type().op(op) : nullptr;
}

// An operation that cannot be resolved is still queued, by name, and raises its error when the
// call falls due.
void Scheduler::invoke(ComponentId target, std::string_view op, double due, double interval) {
    const OpInfo* resolved = resolve(target, op);
    CallList* list;
    if (resolved) {
        list = &callLists_[CallKey{target.serial, resolved}];
    } else {
        list = &unresolvedLists_[NameKey{target.serial, std::string(op)}];
        list->unresolved = op;
    }
    list->target = target;
    list->op = resolved;
    // Counted before push(), which may compact: dropping a stale entry of this list with pending
    // at zero could erase the list that the new entry is about to point to.
    ++list->pending;
    ++list->queued;
    ++pendingCalls_;
    push(due, interval, list, kNone, list->epoch);
}

const Scheduler::CallList* Scheduler::findList(ComponentId target, std::string_view op) const {
    // Calls filed under a resolved operation are no longer found once their component is gone, so
    // they then read as not pending; they leave the queue when due.
    if (const OpInfo* resolved = resolve(target, op)) {
        auto it = callLists_.find(CallKey{target.serial, resolved});
        return it == callLists_.end() ? nullptr : &it->second;
    }
    auto it = unresolvedLists_.find(NameKey{target.serial, std::string(op)});
    return it == unresolvedLists_.end() ? nullptr : &it->second;
}

void Scheduler::leaveList(CallList& list) {
    // pending counts calls still to fire, while queued also counts cancelled entries, which point
    // here too; the list may go only when both are zero. Callers must not touch it afterwards.
    if (--list.queued > 0 || list.pending > 0) return;
    if (list.op)
        callLists_.erase(CallKey{list.target.serial, list.op});
    else
        unresolvedLists_.erase(NameKey{list.target.serial, std::move(list.unresolved)});
}

void Scheduler::cancel(ComponentId target, std::string_view op) {
    auto* list = const_cast<CallList*>(findList(target, op)); // one of this scheduler's own lists
    if (!list || list->pending == 0) return;
    // With three calls queued at epoch 0, pending drops to 0 and queued stays 3; a call invoked
    // afterwards carries epoch 1 and is live.
    pendingCalls_ -= list->pending;
    list->pending = 0;
    ++list->epoch; // every call queued so far is stale; the entries leave as the queue reaches them
}

bool Scheduler::isPending(ComponentId target, std::string_view op) const {
    const CallList* list = findList(target, op);
    return list && list->pending > 0;
}

void Scheduler::fireCall(const Entry& e) {
    CallList& list = *e.list;
    Component* c = world_.get(list.target);
    // The repeat is timed from the due time, not from now, so lateness does not add up: due 2.0
    // with interval 0.5 gives 2.5 even if the pass runs at 2.1. It is pushed before the operation
    // runs, so the operation can cancel it.
    if (c && e.interval > 0) {
        ++list.queued;
        push(dueTime(e.due) + e.interval, e.interval, &list, kNone, e.generation);
    } else {
        --list.pending;
        --pendingCalls_;
    }
    // Copied out first, since leaveList may erase the list.
    const OpInfo* op = list.op;
    std::string name = op ? std::string() : list.unresolved;
    leaveList(list); // with its owner gone, its calls go too
    if (!c) return;
    world_.dispatch(c, op ? std::string_view(op->name) : std::string_view(name), [&] {
        if (!op) throw ContentError("no operation named \"" + name + "\"", name);
        op->call(*c, OpArg{});
    });
}

void Scheduler::invokeAfter(ComponentId target, std::string_view op, double delay, double interval) {
    invoke(target, op, clockTime() + delay, interval);
}

// ---- routines -----------------------------------------------------------------------------------

void Scheduler::startRoutine(ComponentId owner, Routine&& routine) {
    start(owner, std::move(routine), clockTime());
}

void Scheduler::start(ComponentId owner, Routine&& routine, double now) {
    Routine::Handle h = routine.release();
    if (!h) return;
    const uint32_t slot = routines_.acquire();
    routines_[slot] = RoutineSlot{h, owner};
    h.promise().scheduler = this;
    h.promise().slot = slot;
    now_ = now;
    resume(slot);
}

void Scheduler::wakeAt(uint32_t slot, double seconds) {
    // A wait counts from now_, not from when the last one was due: at 2.0, a wait of 1.5 s is due
    // at 3.5.
    pushWait(now_ + seconds, slot);
}

void Scheduler::wakeNextFrame(uint32_t slot) {
    nextFrame_.push_back({slot, routines_.generation(slot)});
}

void Scheduler::wakeWhen(uint32_t slot, std::function<bool()> condition) {
    polls_.push_back({slot, routines_.generation(slot), std::move(condition)});
}

void Scheduler::finish(uint32_t slot) {
    RoutineSlot& r = routines_[slot];
    // final_suspend keeps a finished coroutine's frame alive until it is destroyed here; clearing
    // the handle stops the scheduler's destructor from destroying it twice.
    if (r.handle) r.handle.destroy();
    r = {};
    routines_.release(slot);
}

void Scheduler::resume(uint32_t slot) {
    Component* owner = world_.get(routines_[slot].owner);
    if (!owner) return finish(slot); // the routine ends with its owner
    Routine::Handle h = routines_[slot].handle;
    h.resume();
    if (h.promise().error) {
        std::exception_ptr error = h.promise().error;
        h.promise().error = nullptr;
        world_.dispatch(owner, "routine", [&] { std::rethrow_exception(error); });
        return finish(slot);
    }
    if (h.done()) finish(slot);
}

// ---- the pass -----------------------------------------------------------------------------------

void Scheduler::run(double now) {
    now_ = now;
    // Routines that waited one frame.
    // The two lists trade places, so a pass of many waiting routines allocates nothing.
    std::vector<std::pair<uint32_t, uint32_t>> frame = std::move(frameSpare_);
    frame.clear();
    // Taken out before resuming, so that a routine which waits for another frame lands in the
    // emptied list and not in the one being walked.
    frame.swap(nextFrame_);
    for (auto [slot, gen] : frame)
        if (routines_.live(slot, gen)) resume(slot);
    frameSpare_ = std::move(frame);

    // Routines waiting for a condition.
    std::vector<Poll> polls;
    polls.swap(polls_);
    for (auto& p : polls) {
        if (!routines_.live(p.slot, p.generation)) continue;
        Component* owner = world_.get(routines_[p.slot].owner);
        if (!owner) {
            finish(p.slot);
            continue;
        }
        bool ready = false;
        world_.dispatch(owner, "routine condition", [&] { ready = p.condition(); });
        if (ready)
            resume(p.slot);
        else
            polls_.push_back(std::move(p));
    }

    // Calls and timed waits, in due order; entries added during this pass wait for the next one.
    const uint64_t marker = seq_;
    // The last bucket spans about 1 ms and can hold later entries, so due times are checked as
    // well: at now 2.0 an entry due at 2.0005 shares bucket 2048 but stays.
    const uint64_t until = dueKey(now + kDueTolerance);
    const int64_t lastBucket = bucketNumber(now + kDueTolerance);
    std::vector<int64_t> revisit; // buckets left with entries that are not due in this pass
    std::vector<Entry> firing;
    firing.swap(firing_);
    while (!bucketOrder_.empty() && bucketOrder_.front() <= lastBucket) {
        std::pop_heap(bucketOrder_.begin(), bucketOrder_.end(), std::greater<>());
        const int64_t number = bucketOrder_.back();
        bucketOrder_.pop_back();
        Bucket& b = buckets_.find(number)->second;
        // Unset before anything fires, so that a push into this bucket puts it back in the heap.
        b.queued = false;
        auto byDue = [](const Entry& x, const Entry& y) { return x.due < y.due; };
        if (!std::is_sorted(b.entries.begin(), b.entries.end(), byDue))
            std::stable_sort(b.entries.begin(), b.entries.end(), byDue);
        // Due ones out, the rest stay in their order.
        firing.clear();
        size_t kept = 0;
        for (const Entry& e : b.entries) {
            if (e.due <= until && e.seq < marker)
                firing.push_back(e);
            else
                b.entries[kept++] = e;
        }
        b.entries.resize(kept);
        // The firing entries are copies and already off the count, so the calls below may push,
        // and even compact, without disturbing this batch.
        queued_ -= firing.size();
        if (kept == 0)
            dropBucket(number);
        else
            revisit.push_back(number);
        for (const Entry& e : firing) {
            if (!live(e)) { // cancelled, or its routine ended
                if (e.list) leaveList(*e.list);
                continue;
            }
            if (e.list)
                fireCall(e);
            else
                resume(e.slot);
        }
    }
    // Kept buckets go back only after the loop, which would otherwise pick the same one again
    // without end. One may be gone through compact(), or queued again by a push and listed twice,
    // hence both checks.
    for (int64_t number : revisit) {
        auto it = buckets_.find(number);
        if (it == buckets_.end() || it->second.queued) continue;
        it->second.queued = true;
        bucketOrder_.push_back(number);
        std::push_heap(bucketOrder_.begin(), bucketOrder_.end(), std::greater<>());
    }
    firing.clear();
    firing.swap(firing_);
}

} // namespace bw
