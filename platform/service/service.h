#pragma once
#include "clock/clock.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace bw {

/// The times of the frame that is starting, as the clock has just advanced them.
struct FrameTimes {
    double time = 0;              ///< game time, seconds
    double deltaTime = 0;         ///< game time of this frame
    double realTime = 0;          ///< real time since start-up
    double unscaledDeltaTime = 0; ///< real time of this frame (capped like every frame)
};

/// A part of the running game that the engine steps at fixed places of its frame: the physics
/// worlds, the downloads, the ad network. Every hook is optional. A service reaches the rest of the
/// game through what it was given when it was made, never through the engine.
class Service {
public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    virtual ~Service() = default;

    /// Step 0, before anything of the frame runs: poll outside work (finished downloads, ad events).
    virtual void beginFrame(const FrameTimes&) {}
    /// Step 3, once per fixed step, after the components' fixed calls: advance a simulation.
    virtual void fixedStep(double /*seconds*/) {}
    /// Step 3, after every service has taken that fixed step: deliver its contacts.
    virtual void afterFixedStep() {}
    /// Step 9, after destruction, before a pending scene load.
    virtual void endFrame() {}

    /// True while outside work is in flight: headless frames then wait on it (see wait).
    virtual bool busy() const { return false; }
    /// Waits up to `seconds` of real time for that work to move (a download's bytes).
    virtual void wait(double /*seconds*/) {}
};

/// The services of one engine, in the order they were added: stepped in that order, destroyed in
/// the reverse one, found by type.
class Services {
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services() { clear(); }

    /// Makes a service of type S from `args` and adds it last. One service of a type.
    template <class S, class... A> S& add(A&&... args) {
        static_assert(std::is_base_of_v<Service, S>);
        if (find<S>())
            throw std::logic_error(std::string("a service of this type exists: ") + typeid(S).name());
        auto made = std::make_unique<S>(std::forward<A>(args)...);
        S& s = *made;
        list_.push_back({typeid(S), std::move(made)});
        return s;
    }
    /// The service of exactly type S, or nullptr.
    template <class S> S* find() const {
        for (auto& e : list_)
            if (e.type == typeid(S)) return static_cast<S*>(e.service.get());
        return nullptr;
    }
    /// The service of type S; it must exist.
    template <class S> S& get() const {
        if (S* s = find<S>()) return *s;
        throw std::logic_error(std::string("no service of this type: ") + typeid(S).name());
    }
    size_t size() const { return list_.size(); }

    void beginFrame(const FrameTimes& t) {
        for (auto& e : list_)
            e.service->beginFrame(t);
    }
    void fixedStep(double seconds) {
        for (auto& e : list_) {
            const double t = threadCpuSeconds();
            e.service->fixedStep(seconds);
            e.seconds += threadCpuSeconds() - t;
        }
        for (auto& e : list_) {
            const double t = threadCpuSeconds();
            e.service->afterFixedStep();
            e.seconds += threadCpuSeconds() - t;
        }
    }
    /// Processor seconds (of this thread) the service of type S spent in fixed steps, its contacts
    /// included, since the last resetSeconds(), for benchmarks.
    template <class S> double secondsOf() const {
        for (auto& e : list_)
            if (e.type == typeid(S)) return e.seconds;
        return 0;
    }
    void resetSeconds() {
        for (auto& e : list_)
            e.seconds = 0;
    }
    void endFrame() {
        for (auto& e : list_)
            e.service->endFrame();
    }
    bool busy() const {
        for (auto& e : list_)
            if (e.service->busy()) return true;
        return false;
    }
    /// Waits up to `seconds` of real time in all while any service is busy.
    void wait(double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        for (auto& e : list_) {
            double left = std::chrono::duration<double>(until - Clock::now()).count();
            if (left <= 0) return;
            if (e.service->busy()) e.service->wait(left);
        }
    }
    /// Destroys every service, last added first.
    void clear() {
        while (!list_.empty())
            list_.pop_back();
    }

private:
    struct Entry {
        std::type_index type;
        std::unique_ptr<Service> service;
        double seconds = 0;
    };
    std::vector<Entry> list_;
};

} // namespace bw
