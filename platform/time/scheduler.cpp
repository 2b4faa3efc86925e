#include "time/scheduler.h"

#include "engine/engine.h"
#include "scene/world.h"

#include <algorithm>

namespace bw {
namespace {
// Due times are sums of frame times; a tolerance keeps a 1 s wait from slipping a frame.
constexpr double kDueTolerance = 1e-7;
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
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
}

void Scheduler::push(Entry e) {
    e.seq = seq_++;
    heap_.push_back(std::move(e));
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::invoke(ComponentId target, std::string_view op, double due, double interval) {
    push(Entry{due, 0, target, std::string(op), interval, 0, 0});
}

void Scheduler::cancel(ComponentId target, std::string_view op) {
    for (auto& e : heap_)
        if (e.generation == 0 && e.target == target && e.op == op) e.cancelled = true;
}

bool Scheduler::isPending(ComponentId target, std::string_view op) const {
    for (auto& e : heap_)
        if (e.generation == 0 && !e.cancelled && e.target == target && e.op == op) return true;
    return false;
}

size_t Scheduler::pendingCalls() const {
    size_t n = 0;
    for (auto& e : heap_)
        n += (e.generation == 0 && !e.cancelled);
    return n;
}

void Scheduler::start(ComponentId owner, Routine&& routine, double now) {
    Routine::Handle h = routine.release();
    if (!h) return;
    uint32_t slot;
    if (!freeRoutines_.empty()) {
        slot = freeRoutines_.back();
        freeRoutines_.pop_back();
    } else {
        slot = uint32_t(routines_.size());
        routines_.emplace_back();
    }
    RoutineSlot& r = routines_[slot];
    r.handle = h;
    r.owner = owner;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    now_ = now;
    resume(slot);
}

void Scheduler::wakeAt(uint32_t slot, double seconds) {
    Entry e{now_ + seconds, 0, {}, {}, -1, slot, routines_[slot].generation};
    push(std::move(e));
}

void Scheduler::wakeNextFrame(uint32_t slot) {
    nextFrame_.push_back({slot, routines_[slot].generation});
}

void Scheduler::wakeWhen(uint32_t slot, std::function<bool()> condition) {
    polls_.push_back({slot, routines_[slot].generation, std::move(condition)});
}

void Scheduler::finish(uint32_t slot) {
    RoutineSlot& r = routines_[slot];
    if (r.handle) r.handle.destroy();
    r.handle = {};
    ++r.generation;
    freeRoutines_.push_back(slot);
}

void Scheduler::resume(uint32_t slot) {
    RoutineSlot& r = routines_[slot];
    Component* owner = world_.get(r.owner);
    if (!owner) return finish(slot); // the routine ends with its owner
    Routine::Handle h = r.handle;
    h.resume();
    if (h.promise().error) {
        std::exception_ptr error = h.promise().error;
        h.promise().error = nullptr;
        world_.dispatch(owner, "routine", [&] { std::rethrow_exception(error); });
        return finish(slot);
    }
    if (h.done()) finish(slot);
}

void Scheduler::fire(Entry& e) {
    if (e.generation != 0) {
        if (routines_[e.slot].generation == e.generation) resume(e.slot);
        return;
    }
    Component* c = world_.get(e.target);
    if (!c) return; // the owner is gone: its calls go with it
    if (e.interval > 0) {
        Entry again = e;
        again.due = e.due + e.interval;
        push(std::move(again));
    }
    const OpInfo* op = c->type().op(e.op);
    world_.dispatch(c, e.op, [&] {
        if (!op) throw ContentError("no operation named \"" + e.op + "\"", e.op);
        op->call(*c, OpArg{});
    });
}

void Scheduler::run(double now) {
    now_ = now;
    // Routines that waited one frame.
    std::vector<std::pair<uint32_t, uint32_t>> frame;
    frame.swap(nextFrame_);
    for (auto [slot, gen] : frame)
        if (routines_[slot].generation == gen) resume(slot);

    // Routines waiting for a condition.
    std::vector<Poll> polls;
    polls.swap(polls_);
    for (auto& p : polls) {
        if (routines_[p.slot].generation != p.generation) continue;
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
    std::vector<Entry> deferred;
    while (!heap_.empty() && heap_.front().due <= now + kDueTolerance) {
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        Entry e = std::move(heap_.back());
        heap_.pop_back();
        if (e.cancelled) continue;
        if (e.seq >= marker) {
            deferred.push_back(std::move(e));
            continue;
        }
        fire(e);
    }
    for (auto& e : deferred) {
        heap_.push_back(std::move(e));
        std::push_heap(heap_.begin(), heap_.end(), Later{});
    }
}

} // namespace bw
