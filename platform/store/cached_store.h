#pragma once
#include "store/store.h"

#include <map>
#include <string>
#include <variant>

namespace bw {

/// A store whose values are all held in memory; subclasses decide how writes reach disk.
class CachedStore : public Store {
public:
    using Value = std::variant<int, std::string>;

    int getInt(const std::string& key, int defaultValue) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        if (auto* i = std::get_if<int>(&it->second)) return *i;
        return defaultValue;
    }
    std::string getString(const std::string& key, const std::string& defaultValue) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
        return defaultValue;
    }
    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }

protected:
    std::map<std::string, Value> values_;
};

/// A store in memory that starts with `values` (a read-only look at a store another game has).
std::unique_ptr<Store> inMemoryCopy(std::map<std::string, CachedStore::Value> values);

} // namespace bw
