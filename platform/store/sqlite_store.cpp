#include "store/cached_store.h"

#include "app/log.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace bw {
namespace {
namespace fs = std::filesystem;

using Value = CachedStore::Value;

// Files SQLite keeps beside the database. They belong to it: a journal or WAL left next to a
// fresh database under the old name would be replayed into it.
constexpr const char* companionSuffixes[] = {"-wal", "-shm", "-journal"};

// Long enough to ride out a checkpoint of another connection, short enough not to freeze a frame:
// a save that still finds the database busy is kept and tried again on a later frame.
constexpr int busyTimeoutMs = 20;
// Retries of a failed save: the first after 0.1 s, each wait twice the last, never above 2 s.
constexpr double firstRetrySeconds = 0.1, longestRetrySeconds = 2.0;

using SteadyClock = std::chrono::steady_clock;

bool pathExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Another connection holding the file is no reason to throw its contents away.
bool isTransient(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

// Reads the progress table into `out`; SQLITE_OK when all of it was read.
int readValues(sqlite3* db, std::map<std::string, Value>& out) {
    sqlite3_stmt* select = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM progress", -1, &select, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        if (sqlite3_column_type(select, 0) != SQLITE_TEXT) continue;
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                        size_t(sqlite3_column_bytes(select, 0)));
        // Anything this store did not write (a real, a blob, an integer past 32 bits) reads as
        // missing, so the record falls back to its default instead of a truncated value.
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(select, 1);
            if (v >= INT_MIN && v <= INT_MAX) out[key] = int(v);
            break;
        }
        case SQLITE_TEXT:
            out[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                                   size_t(sqlite3_column_bytes(select, 1)));
            break;
        default:
            break;
        }
    }
    sqlite3_finalize(select);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// What another game's store holds, read without writing anything (empty when it cannot be read).
std::map<std::string, Value> readOnlyValues(const fs::path& file) {
    std::map<std::string, Value> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, busyTimeoutMs);
        if (readValues(db, values) != SQLITE_OK) values.clear();
    }
    sqlite3_close_v2(db);
    return values;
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
        if (lockFd_ >= 0) close(lockFd_); // lets the next game have the folder
    }

    /// Keeps the folder's lock for as long as this store is open.
    void holdLock(int fd) { lockFd_ = fd; }

    bool unsaved() const override { return !dirty_.empty(); }

    void retryUnsaved() override {
        if (!dirty_.empty() && SteadyClock::now() >= nextTry_) flush();
    }

    bool saveBeforeExit(double seconds) override {
        auto until = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(seconds));
        while (!dirty_.empty()) {
            flush();
            if (dirty_.empty()) break;
            auto now = SteadyClock::now();
            if (now >= until) return false;
            std::this_thread::sleep_until(std::min(nextTry_, until));
        }
        return true;
    }

    void setInt(const std::string& key, int v) override { set(key, v); }
    void setString(const std::string& key, const std::string& v) override { set(key, v); }

    double writeSeconds() const override { return writeSeconds_; }

    void flush() override {
        // A save rewrites every key of the record; only the ones that changed cost a disk write.
        if (dirty_.empty()) return;
        struct Timed {
            double& total;
            SteadyClock::time_point began = SteadyClock::now();
            ~Timed() { total += std::chrono::duration<double>(SteadyClock::now() - began).count(); }
        } timed{writeSeconds_};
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
            if (failures_ > 0)
                Log::write("Progress store " + file_.string() + " saved after " + std::to_string(failures_) +
                           " failed tries");
            failures_ = 0;
            return;
        }
        std::string reason = sqlite3_errmsg(db_);
        // A failed COMMIT can leave the transaction open; the next flush must start afresh.
        if (!sqlite3_get_autocommit(db_)) step(rollback_);
        double wait = firstRetrySeconds;
        for (int i = 0; i < failures_ && wait < longestRetrySeconds; ++i)
            wait *= 2;
        nextTry_ =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(std::min(wait, longestRetrySeconds)));
        // One line for a run of failures, not one per retry.
        if (failures_++ == 0)
            Log::write("Progress store " + file_.string() + " could not be saved (" + reason +
                       "); the values are kept and the save is tried again until it succeeds");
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
    int failures_ = 0; // failed saves in a row
    SteadyClock::time_point nextTry_{};
    int lockFd_ = -1;
    double writeSeconds_ = 0;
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
        // A new file goes to WAL before its table is made: made first, the table would cost a commit
        // through the rollback journal and the switch another, several syncs each.
        sqlite3_exec(s->db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        const char* create = "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
        if (failed(sqlite3_exec(s->db_, create, nullptr, nullptr, nullptr))) return r;
    }

    if (failed(readValues(s->db_, s->values_))) return r;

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

    // One game per folder: a second copy of the game would work from its own values and roll the
    // first one's progress back with its next save. The kernel drops the lock when a game ends,
    // however it ends.
    fs::path lockFile = fs::path(dir) / lockName;
    int lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0 && flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(lockFd);
        if (err == EWOULDBLOCK) {
            std::fprintf(stderr,
                         "bulwark: the progress store %s is in use by another game; this one shows its "
                         "progress but keeps its own for this run only\n",
                         dir.c_str());
            return inMemoryCopy(readOnlyValues(file));
        }
        lockFd = -1; // a file system without locks: go on as before
    }
    auto locked = [lockFd](std::unique_ptr<SqliteStore> s) -> std::unique_ptr<Store> {
        s->holdLock(lockFd);
        return s;
    };
    auto unlocked = [lockFd](std::unique_ptr<Store> s) {
        if (lockFd >= 0) close(lockFd);
        return s;
    };

    OpenResult first = SqliteStore::tryOpen(file);
    if (first.store) return locked(std::move(first.store));

    std::string where = "Progress store " + file.string();
    if (isTransient(first.rc)) {
        Log::write(where + " is in use (" + first.reason + ")" + memoryOnly);
        return unlocked(inMemory());
    }
    if (!pathExists(file)) {
        Log::write(where + " cannot be created (" + first.reason + ")" + memoryOnly);
        return unlocked(inMemory());
    }
    fs::path aside;
    std::string why;
    if (!moveAside(file, aside, why)) {
        Log::write(where + " cannot be read (" + first.reason + ") nor moved aside (" + why + ")" +
                   memoryOnly);
        return unlocked(inMemory());
    }
    OpenResult fresh = SqliteStore::tryOpen(file);
    if (!fresh.store) {
        Log::write(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
                   ", but a fresh one cannot be created (" + fresh.reason + ")" + memoryOnly);
        return unlocked(inMemory());
    }
    Log::write(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
               " and started a fresh one");
    return locked(std::move(fresh.store));
}

} // namespace bw
