#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace bw {

class Scheduler;

/// Waits in a timed routine: `co_await WaitSeconds{1.5};` (game time).
struct WaitSeconds {
    double seconds;
};
/// `co_await NextFrame{};` resumes in the next frame.
struct NextFrame {};
/// `co_await WaitUntil{[&] { return done; }};` resumes in the first frame the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
};

/// A timed routine: a coroutine of one component, started with Component::startRoutine.
/// It runs at once up to its first wait and ends with its owner.
class Routine {
public:
    struct promise_type {
        Scheduler* scheduler = nullptr;
        uint32_t slot = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            promise_type* promise;
            int kind;
            double seconds;
            std::function<bool()> condition;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type>) noexcept;
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(WaitSeconds w) { return {this, 0, w.seconds, {}}; }
        Awaiter await_transform(NextFrame) { return {this, 1, 0, {}}; }
        Awaiter await_transform(WaitUntil w) { return {this, 2, 0, std::move(w.condition)}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

} // namespace bw
