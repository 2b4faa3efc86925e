#include "store/cached_store.h"

#include "app/log.h"

#include <sqlite3.h>

#include <climits>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <variant>

namespace bw {
namespace {
namespace fs = std::filesystem;

using Value = CachedStore::Value;

// Files SQLite keeps beside the database. They belong to it: a journal or WAL left next to a
// fresh database under the old name would be replayed into it.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

// Long enough to ride out a checkpoint of another connection, short enough not to freeze a frame.
constexpr int busyTimeoutMs = 250;

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Another connection holding the file is no reason to throw its contents away.
bool isTransient(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

struct OpenResult;

class SqliteStore final : public CachedStore {
public:
    static OpenResult tryOpen(const fs::path& file);

    ~SqliteStore() override {
        if (!dirty_.empty()) flush();
        for (sqlite3_stmt* s : {upsert_, begin_, commit_, rollback_})
            sqlite3_finalize(s);
        sqlite3_close_v2(db_);
    }

    void setInt(const std::string& key, int v) override { set(key, v); }
    void setString(const std::string& key, const std::string& v) override { set(key, v); }

    void flush() override {
        // A save rewrites every key of the record; only the ones that changed cost a disk write.
        if (dirty_.empty()) return;
        int rc = step(begin_);
        for (auto it = dirty_.begin(); rc == SQLITE_DONE && it != dirty_.end(); ++it) {
            const Value& v = values_.at(*it);
            rc = sqlite3_bind_text64(upsert_, 1, it->data(), it->size(), SQLITE_STATIC, SQLITE_UTF8);
            if (rc == SQLITE_OK) {
                if (auto* i = std::get_if<int>(&v)) {
                    rc = sqlite3_bind_int(upsert_, 2, *i);
                } else {
                    const auto& s = std::get<std::string>(v);
                    rc = sqlite3_bind_text64(upsert_, 2, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
                }
            }
            // A value that cannot be bound (too long) fails the save instead of storing a NULL.
            if (rc == SQLITE_OK) rc = step(upsert_);
            sqlite3_clear_bindings(upsert_);
        }
        if (rc == SQLITE_DONE) rc = step(commit_);
        if (rc == SQLITE_DONE) {
            dirty_.clear();
            return;
        }
        std::string reason = sqlite3_errmsg(db_);
        // A failed COMMIT can leave the transaction open; the next flush must start afresh.
        if (!sqlite3_get_autocommit(db_)) step(rollback_);
        Log::write("Progress store " + file_.string() + " could not be saved (" + reason +
                   "); the values are kept and the save is tried again with the next one");
    }

private:
    template <class T> void set(const std::string& key, T v) {
        auto [it, added] = values_.try_emplace(key, v);
        if (!added) {
            if (const T* old = std::get_if<T>(&it->second); old && *old == v) return;
            it->second = std::move(v);
        }
        dirty_.insert(key);
    }

    static int step(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }

    fs::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    std::set<std::string> dirty_;
};

struct OpenResult {
    std::unique_ptr<SqliteStore> store;
    int rc = SQLITE_OK;
    std::string reason;
};

OpenResult SqliteStore::tryOpen(const fs::path& file) {
    auto s = std::make_unique<SqliteStore>();
    s->file_ = file;
    OpenResult r;
    auto failed = [&](int rc) {
        r.rc = rc;
        r.reason = s->db_ ? sqlite3_errmsg(s->db_) : sqlite3_errstr(rc);
        return rc != SQLITE_OK;
    };
    int rc = sqlite3_open_v2(file.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (failed(rc)) return r;
    sqlite3_extended_result_codes(s->db_, 1);
    sqlite3_busy_timeout(s->db_, busyTimeoutMs);
    if (failed(sqlite3_exec(s->db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr))) return r;
    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return !failed(sqlite3_prepare_v3(s->db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr));
    };

    // Nothing is written to the file until all of it has been read, so a file that turns out to be
    // unreadable is kept aside exactly as it was found.
    sqlite3_stmt* probe = nullptr;
    if (!prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'progress'", &probe)) return r;
    rc = sqlite3_step(probe);
    bool known = rc == SQLITE_ROW || rc == SQLITE_DONE || !failed(rc);
    sqlite3_finalize(probe);
    if (!known) return r;
    if (rc == SQLITE_DONE) {
        const char* create = "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
        if (failed(sqlite3_exec(s->db_, create, nullptr, nullptr, nullptr))) return r;
    }

    sqlite3_stmt* select = nullptr;
    if (!prepare("SELECT key, value FROM progress", &select)) return r;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT) continue;
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        size_t(sqlite3_column_bytes(select, 0)));
        // Anything this store did not write (a real, a blob, an integer past 32 bits) reads as
        // missing, so the record falls back to its default instead of a truncated value.
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(select, 1);
            if (v >= INT_MIN && v <= INT_MAX) s->values_[key] = int(v);
            break;
        }
        case SQLITE_TEXT:
            s->values_[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                          size_t(sqlite3_column_bytes(select, 1)));
            break;
        default:
            break;
        }
    }
    bool readAll = rc == SQLITE_DONE || !failed(rc);
    sqlite3_finalize(select);
    if (!readAll) return r;

    // A table of that name with another shape fails here rather than at the first save.
    if (!prepare("INSERT INTO progress(key, value) VALUES(?1, ?2) "
                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                 &s->upsert_) ||
        !prepare("BEGIN IMMEDIATE", &s->begin_) || !prepare("COMMIT", &s->commit_) ||
        !prepare("ROLLBACK", &s->rollback_))
        return r;

    // WAL with a full sync commits with one fsync of the log and still survives a kill or power
    // loss at any point. Where WAL cannot be had SQLite keeps its rollback journal, which is just
    // as safe, only slower; so a refusal here is no reason to give up the file.
    sqlite3_exec(s->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    r.store = std::move(s);
    return r;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Moves the file and its companions to the first unused "<name>.corrupt-<time>[-n]". Companions
// go first: if we stop half-way, a fresh database never meets a stale journal.
bool moveAside(const fs::path& file, fs::path& aside, std::string& reason) {
    std::string base = file.string() + ".corrupt-" + timestamp();
    auto taken = [](const std::string& name) {
        if (pathExists(name)) return true;
        for (const char* suffix : companionSuffixes)
            if (pathExists(name + suffix)) return true;
        return false;
    };
    std::string name = base;
    for (int n = 2; taken(name); ++n)
        name = base + "-" + std::to_string(n);
    aside = name;
    std::error_code ec;
    for (const char* suffix : companionSuffixes) {
        fs::path companion = file.string() + suffix;
        if (!pathExists(companion)) continue;
        fs::rename(companion, name + suffix, ec);
        if (ec && !fs::remove(companion, ec)) {
            reason = companion.string() + ": " + ec.message();
            return false;
        }
    }
    fs::rename(file, aside, ec);
    if (ec) reason = ec.message();
    return !ec;
}

} // namespace

std::unique_ptr<Store> Store::open(const std::string& dir) {
    const std::string memoryOnly = "; progress is kept for this run only";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Log::write("Progress store folder " + dir + " cannot be created (" + ec.message() + ")" + memoryOnly);
        return inMemory();
    }
    fs::path file = fs::path(dir) / fileName;
    OpenResult first = SqliteStore::tryOpen(file);
    if (first.store) return std::move(first.store);

    std::string where = "Progress store " + file.string();
    if (isTransient(first.rc)) {
        Log::write(where + " is in use (" + first.reason + ")" + memoryOnly);
        return inMemory();
    }
    if (!pathExists(file)) {
        Log::write(where + " cannot be created (" + first.reason + ")" + memoryOnly);
        return inMemory();
    }
    fs::path aside;
    std::string why;
    if (!moveAside(file, aside, why)) {
        Log::write(where + " cannot be read (" + first.reason + ") nor moved aside (" + why + ")" +
                   memoryOnly);
        return inMemory();
    }
    OpenResult fresh = SqliteStore::tryOpen(file);
    if (!fresh.store) {
        Log::write(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
                   ", but a fresh one cannot be created (" + fresh.reason + ")" + memoryOnly);
        return inMemory();
    }
    Log::write(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
               " and started a fresh one");
    return std::move(fresh.store);
}

} // namespace bw
