#include "store/store.h"

#include <map>
#include <variant>

namespace bw {
namespace {
class MemoryStore final : public Store {
public:
    int getInt(const std::string& key, int d) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return d;
        if (auto* i = std::get_if<int>(&it->second)) return *i;
        return d;
    }
    std::string getString(const std::string& key, const std::string& d) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return d;
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
        return d;
    }
    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }
    void setInt(const std::string& key, int v) override { values_[key] = v; }
    void setString(const std::string& key, const std::string& v) override { values_[key] = v; }
    void flush() override {}

private:
    std::map<std::string, std::variant<int, std::string>> values_;
};
} // namespace

std::unique_ptr<Store> Store::inMemory() { return std::make_unique<MemoryStore>(); }

} // namespace bw
