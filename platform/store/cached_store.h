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
    /// Puts `v` under `key`; false when the key already held that very value.
    template <class T> bool change(const std::string& key, T v) {
        auto [it, added] = values_.try_emplace(key, v);
        if (added) return true;
        if (const T* old = std::get_if<T>(&it->second); old && *old == v) return false;
        it->second = std::move(v);
        return true;
    }

    std::map<std::string, Value> values_;
};

/// A store in memory for a folder or file that cannot be used: it starts with `values` and counts
/// every change as unsaved, so a run that changed progress ends as a failure.
std::unique_ptr<Store> unsavableCopy(std::map<std::string, CachedStore::Value> values);

} // namespace bw
