#pragma once
#include <cstdint>
#include <functional>

namespace bw {

/// Names a scene object for as long as it lives. A handle whose object is gone reads as empty,
/// because the slot's generation moves on when the object is freed.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0; ///< 0 never names a live object.

    explicit operator bool() const { return generation != 0; }
    bool operator==(const ObjectId&) const = default;
};

/// Names one component: its object and the component's serial number, unique in a run.
struct ComponentId {
    ObjectId object;
    uint64_t serial = 0;

    explicit operator bool() const { return serial != 0; }
    bool operator==(const ComponentId&) const = default;
};

} // namespace bw

template <> struct std::hash<bw::ObjectId> {
    size_t operator()(const bw::ObjectId& id) const noexcept {
        return std::hash<uint64_t>{}((uint64_t(id.generation) << 32) ^ id.index); // size_t may be 32 bits
    }
};
