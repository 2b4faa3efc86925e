#pragma once
#include <cstdint>
#include <limits>
#include <vector>

namespace bw {

/// Values in numbered slots that are reused, each with a generation that moves on whenever its
/// slot is freed, so that an (index, generation) pair names one value for as long as it lives and
/// nothing after. Generation 0 never names a live slot: handles use it for "empty". The scene
/// objects and the timed routines are kept in one of these each.
template <class T, class Generation = uint32_t> class SlotPool {
public:
    /// Takes a free slot (the one freed last) or a new one; its value is as release() left it.
    uint32_t acquire() {
        uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = uint32_t(slots_.size());
            slots_.emplace_back();
            live_.push_back(0);
        }
        slots_[index].live = true;
        live_[index] = slots_[index].generation;
        return index;
    }
    /// Frees a live slot: its generation moves on (past 0, which names nothing), so every
    /// (index, generation) taken while it was live stops naming it.
    void release(uint32_t index) {
        Slot& s = slots_[index];
        s.generation = s.generation == std::numeric_limits<Generation>::max() ? Generation(1)
                                                                              : Generation(s.generation + 1);
        s.live = false;
        live_[index] = 0;
        free_.push_back(index);
    }

    T& operator[](uint32_t index) { return slots_[index].value; }
    const T& operator[](uint32_t index) const { return slots_[index].value; }
    /// The generation the slot has while live (or will have when next taken).
    Generation generation(uint32_t index) const { return slots_[index].generation; }
    /// True when (index, generation) names a live slot. A live slot's generation is never 0.
    bool live(uint32_t index, Generation generation) const {
        if (index >= slots_.size()) return false;
        const Slot& s = slots_[index];
        return s.live && s.generation == generation;
    }
    /// Each slot's generation while live, 0 while free: a compact array for walks that check many
    /// handles in a row.
    const Generation* liveGenerations() const { return live_.data(); }

    /// Slots ever made (live or free).
    size_t size() const { return slots_.size(); }
    size_t liveCount() const { return slots_.size() - free_.size(); }

private:
    // The value and its generation side by side: a lookup by handle reads one place.
    struct Slot {
        T value{};
        Generation generation = 1;
        bool live = false;
    };
    std::vector<Slot> slots_;
    std::vector<Generation> live_; ///< a copy of each slot's generation while live, 0 while free
    std::vector<uint32_t> free_;
};

} // namespace bw
