#pragma once
#include <memory>
#include <string>

namespace bw {

/// The persistent key-value store of integers and texts behind the progress record.
/// Writes are buffered until flush(), which commits them in one synchronous transaction, so a
/// kill at any moment leaves either the old or the new values.
class Store {
public:
    virtual ~Store() = default;

    /// Opens (or creates) the store in `dir`. A file that cannot be opened or read is moved aside
    /// under a new name and replaced by a fresh store, with one log line. Never fails.
    static std::unique_ptr<Store> open(const std::string& dir);
    /// A store that lives in memory only (tests, runs without a store folder).
    static std::unique_ptr<Store> inMemory();

    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    virtual std::string getString(const std::string& key, const std::string& defaultValue) const = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// Commits every write since the last flush to disk before returning.
    virtual void flush() = 0;
};

} // namespace bw
