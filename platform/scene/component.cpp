#include "scene/component.h"

#include "scene/object.h"
#include "scene/world.h"

#include <memory>
#include <vector>

namespace bw {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kInBlocks = false; // the address checker watches every component on its own
#else
constexpr bool kInBlocks = true;
#endif

/// Storage for components by size class (16-byte steps up to kLargest), handed out from blocks one
/// after another; a freed cell is the next one taken of its class. The blocks live until the
/// process ends, so a component destroyed late in shut-down still has its memory.
class ComponentBlocks {
public:
    static constexpr std::size_t kStep = 16, kLargest = 1024, kBlockBytes = 64 * 1024;

    static ComponentBlocks& get() {
        static ComponentBlocks* blocks = new ComponentBlocks(); // never freed, see above
        return *blocks;
    }
    void* take(std::size_t size) {
        Class& c = classes_[(size - 1) / kStep];
        if (c.free) {
            Cell* cell = c.free;
            c.free = cell->next;
            return cell;
        }
        const std::size_t cellBytes = ((size - 1) / kStep + 1) * kStep;
        if (std::size_t(c.end - c.next) < cellBytes) {
            blocks_.push_back(std::make_unique<char[]>(kBlockBytes));
            c.next = blocks_.back().get();
            c.end = c.next + kBlockBytes;
        }
        void* p = c.next;
        c.next += cellBytes;
        return p;
    }
    void give(void* p, std::size_t size) noexcept {
        Class& c = classes_[(size - 1) / kStep];
        c.free = new (p) Cell{c.free};
    }

private:
    struct Cell {
        Cell* next;
    };
    struct Class {
        Cell* free = nullptr;
        char* next = nullptr; ///< the unused rest of the class's newest block
        char* end = nullptr;
    };
    Class classes_[kLargest / kStep];
    std::vector<std::unique_ptr<char[]>> blocks_;
};

bool inBlocks(std::size_t size) {
    return kInBlocks && size > 0 && size <= ComponentBlocks::kLargest;
}

} // namespace

void* Component::operator new(std::size_t size) {
    return inBlocks(size) ? ComponentBlocks::get().take(size) : ::operator new(size);
}

void Component::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (inBlocks(size))
        ComponentBlocks::get().give(p, size);
    else
        ::operator delete(p, size);
}

ComponentId Component::id() const {
    return ComponentId{object_->id(), serial_};
}

void Component::setEnabled(bool on) {
    if (run_.enabled == on) return;
    run_.enabled = on;
    World& w = object_->world();
    w.onActivationChanged();
    if (!object_->activeInHierarchy() || run_.removed) return;
    if (on) {
        if (!awoken_) {
            awoken_ = true;
            w.dispatch(this, "awake", [this] { awake(); });
        }
        w.dispatch(this, "onEnable", [this] { onEnable(); });
        w.queueStart(*this);
    } else {
        w.dispatch(this, "onDisable", [this] { onDisable(); });
    }
}

void Component::invoke(std::string_view op, double delay) {
    object_->world().calls().invokeAfter(id(), op, delay, -1);
}

void Component::invokeRepeating(std::string_view op, double delay, double interval) {
    object_->world().calls().invokeAfter(id(), op, delay, interval);
}

void Component::cancelInvoke(std::string_view op) {
    object_->world().calls().cancelInvoke(id(), op);
}

void Component::startRoutine(Routine&& routine) {
    object_->world().calls().startRoutine(id(), std::move(routine));
}

} // namespace bw
