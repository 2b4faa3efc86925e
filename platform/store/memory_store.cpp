#include "store/cached_store.h"

namespace bw {
namespace {
/// Values for the run only: tests, and runs that were given no store folder.
class MemoryStore final : public CachedStore {
public:
    MemoryStore() = default;
    explicit MemoryStore(std::map<std::string, Value> values) { values_ = std::move(values); }
    void setInt(const std::string& key, int v) override { values_[key] = v; }
    void setString(const std::string& key, const std::string& v) override { values_[key] = v; }
    void flush() override {}
};
} // namespace

std::unique_ptr<Store> Store::inMemory() {
    return std::make_unique<MemoryStore>();
}

std::unique_ptr<Store> inMemoryCopy(std::map<std::string, CachedStore::Value> values) {
    return std::make_unique<MemoryStore>(std::move(values));
}

} // namespace bw
