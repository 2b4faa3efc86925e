#include "store/cached_store.h"

namespace bw {
namespace {
/// Values for the run only: tests, and runs that were given no store folder.
class MemoryStore final : public CachedStore {
public:
    MemoryStore() = default;
    /// `changesUnsaved`: the values belong on a disk this store cannot reach, so a change is
    /// progress that will not be kept.
    MemoryStore(std::map<std::string, Value> values, bool changesUnsaved) : changesUnsaved_(changesUnsaved) {
        values_ = std::move(values);
    }
    void setInt(const std::string& key, int v) override { set(key, v); }
    void setString(const std::string& key, const std::string& v) override { set(key, v); }
    void flush() override {}
    bool unsaved() const override { return changed_; }

private:
    template <class T> void set(const std::string& key, T v) {
        if (change(key, std::move(v)) && changesUnsaved_) changed_ = true;
    }

    bool changesUnsaved_ = false;
    bool changed_ = false;
};
} // namespace

std::unique_ptr<Store> Store::inMemory() {
    return std::make_unique<MemoryStore>();
}

std::unique_ptr<Store> unsavableCopy(std::map<std::string, CachedStore::Value> values) {
    return std::make_unique<MemoryStore>(std::move(values), true);
}

} // namespace bw
