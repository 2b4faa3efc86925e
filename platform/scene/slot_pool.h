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
            index = uint32_t(values_.size());
            values_.emplace_back();
            generation_.push_back(1);
            live_.push_back(0);
        }
        live_[index] = generation_[index];
        return index;
    }
    /// Frees a live slot: its generation moves on (past 0, which names nothing), so every
    /// (index, generation) taken while it was live stops naming it.
    void release(uint32_t index) {
        Generation& g = generation_[index];
        g = g == std::numeric_limits<Generation>::max() ? Generation(1) : Generation(g + 1);
        live_[index] = 0;
        free_.push_back(index);
    }

    T& operator[](uint32_t index) { return values_[index]; }
    const T& operator[](uint32_t index) const { return values_[index]; }
    /// The generation the slot has while live (or will have when next taken).
    Generation generation(uint32_t index) const { return generation_[index]; }
    /// True when (index, generation) names a live slot.
    bool live(uint32_t index, Generation generation) const {
        return index < live_.size() && generation != 0 && live_[index] == generation;
    }
    /// Each slot's generation while live, 0 while free: a compact array for walks that check many
    /// handles in a row.
    const Generation* liveGenerations() const { return live_.data(); }

    /// Slots ever made (live or free).
    size_t size() const { return values_.size(); }
    size_t liveCount() const { return values_.size() - free_.size(); }

private:
    std::vector<T> values_;
    std::vector<Generation> generation_;
    std::vector<Generation> live_;
    std::vector<uint32_t> free_;
};

} // namespace bw
