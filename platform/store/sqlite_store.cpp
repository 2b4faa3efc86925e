#include "store/cached_store.h"

#include "app/log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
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
#include <type_traits>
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

// Another connection holding the file is no reason to drop ours: the same one tries again.
bool isTransient(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
}

// The only answers that mean the file itself is bad. Every other error (a full disk, EIO, a
// companion file that cannot be opened) says nothing about what the file holds.
bool isDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Tries an open again after a short wait: one I/O fault at start-up must not cost a run its saves.
constexpr int openAttempts = 4;
constexpr int firstOpenWaitMs = 10;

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

// `file` as an SQLite URI that opens it as a file nobody changes: no locks, no -shm, no -wal.
std::string immutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        } else {
            uri += char(c);
        }
    }
    return uri + "?immutable=1";
}

// What the file holds, read without writing anything; false when it cannot be read.
bool readOnlyValues(const fs::path& file, std::map<std::string, Value>& values) {
    auto readWith = [&](const std::string& name, int flags) {
        sqlite3* db = nullptr;
        bool read = false;
        values.clear();
        if (sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | flags, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, busyTimeoutMs);
            read = readValues(db, values) == SQLITE_OK;
        }
        sqlite3_close_v2(db);
        if (!read) values.clear();
        return read;
    };
    if (readWith(file.string(), 0)) return true;
    // On a read-only disk a WAL database cannot make its shared-memory file; read as a file that
    // nothing changes, it still shows what was last checkpointed into it. Only while no log holds
    // newer commits: values older than the file's would be written back over them.
    std::error_code ec;
    fs::path wal = file.string() + "-wal";
    bool walEmpty = !pathExists(wal) || (fs::is_regular_file(wal, ec) && fs::file_size(wal, ec) == 0 && !ec);
    return pathExists(file) && walEmpty && readWith(immutableUri(file), SQLITE_OPEN_URI);
}

std::map<std::string, Value> readOnlyValues(const fs::path& file) {
    std::map<std::string, Value> values;
    readOnlyValues(file, values);
    return values;
}

// Why a connection could not be had: the code, SQLite's words, and whether they mean the file
// is damaged (so it is kept aside) rather than out of reach for now.
struct OpenFailure {
    int rc = SQLITE_OK;
    std::string reason;
    bool damaged = false;
    explicit operator bool() const { return rc != SQLITE_OK; }
};

bool moveAside(const fs::path& file, fs::path& aside, std::string& reason);

class SqliteStore final : public CachedStore {
public:
    explicit SqliteStore(fs::path file) : file_(std::move(file)) {}

    ~SqliteStore() override {
        if (!dirty_.empty()) flush();
        disconnect();
        if (lockFd_ >= 0) close(lockFd_); // lets the next game have the folder
    }

    /// Keeps the folder's lock for as long as this store is open.
    void holdLock(int fd) { lockFd_ = fd; }

    /// Opens a connection and, when `values` is given, reads the stored values into it. A file
    /// that turns out to be unreadable has not been written to.
    OpenFailure connect(std::map<std::string, Value>* values);

    /// The values this store starts with, when they were read some other way.
    void startWith(std::map<std::string, Value> values) { values_ = std::move(values); }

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
        OpenFailure failure;
        if (!db_) failure = connect(nullptr);
        if (!failure) failure = write();
        if (!failure) {
            if (failures_ > 0)
                Log::error("Progress store " + file_.string() + " saved after " + std::to_string(failures_) +
                           " failed tries");
            failures_ = 0;
            return;
        }
        if (failure.damaged && replaceDamaged(failure)) return;
        // A connection that met anything but another program's lock is dropped: the next try
        // starts from a fresh one, so a fault that has passed leaves nothing behind.
        if (!isTransient(failure.rc)) disconnect();
        double wait = firstRetrySeconds;
        for (int i = 0; i < failures_ && wait < longestRetrySeconds; ++i)
            wait *= 2;
        nextTry_ =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(std::min(wait, longestRetrySeconds)));
        // One line for a run of failures, not one per retry.
        if (failures_++ == 0)
            Log::error("Progress store " + file_.string() + " could not be saved (" + failure.reason +
                       "); the values are kept and the save is tried again until it succeeds");
    }

private:
    template <class T> void set(const std::string& key, T v) {
        if (change(key, std::move(v))) dirty_.insert(key);
    }

    static int step(sqlite3_stmt* s) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }

    OpenFailure failed(int rc) const {
        OpenFailure f;
        f.rc = rc;
        f.reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        f.damaged = isDamage(rc);
        return f;
    }

    // Commits every pending write in one transaction.
    OpenFailure write() {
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
            return {};
        }
        OpenFailure f = failed(rc);
        // A failed COMMIT can leave the transaction open; the next flush must start afresh.
        if (!sqlite3_get_autocommit(db_)) step(rollback_);
        return f;
    }

    // Damage found after the store was opened: the damaged file goes aside and a fresh one takes
    // every value of this run. False when that cannot be done (the save is then retried).
    bool replaceDamaged(const OpenFailure& damage) {
        disconnect();
        fs::path aside;
        std::string why;
        if (!moveAside(file_, aside, why)) {
            Log::error("Progress store " + file_.string() + " is damaged (" + damage.reason +
                       ") and cannot be moved aside (" + why + ")");
            return false;
        }
        if (OpenFailure fresh = connect(nullptr)) {
            Log::error("Progress store " + file_.string() + " was damaged (" + damage.reason + "); kept it as " +
                       aside.string() + ", but a fresh one cannot be created (" + fresh.reason + ")");
            return false;
        }
        for (const auto& [key, value] : values_)
            dirty_.insert(key);
        OpenFailure f = write();
        Log::error("Progress store " + file_.string() + " was damaged (" + damage.reason + "); kept it as " +
                   aside.string() + " and started a fresh one" +
                   (f ? " (which could not be saved yet: " + f.reason + ")" : " holding this run's progress"));
        return !f;
    }

    void disconnect() {
        for (sqlite3_stmt** s : {&upsert_, &begin_, &commit_, &rollback_}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        sqlite3_close_v2(db_);
        db_ = nullptr;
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

OpenFailure SqliteStore::connect(std::map<std::string, Value>* values) {
    disconnect();
    auto give = [this](OpenFailure f) {
        disconnect();
        return f;
    };
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return give(failed(rc));
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // SQLite falls back to reading when the file cannot be opened for writing (EIO, EACCES); a
    // store that cannot save is no store, and the next try opens it afresh.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        OpenFailure f = failed(SQLITE_READONLY);
        f.reason = "the file opens for reading only";
        return give(f);
    }
    if (OpenFailure f = failed(sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)))
        return give(f);

    // Nothing is written to the file until all of it has been read and checked, so a file that
    // turns out to be damaged is kept aside exactly as it was found.
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'progress'", -1,
                            &probe, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return give(failed(rc));
    if (rc == SQLITE_ROW) {
        // Damage that reading the schema did not meet (a truncated file, a torn page) shows here.
        sqlite3_stmt* check = nullptr;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        std::string verdict = rc == SQLITE_ROW && sqlite3_column_type(check, 0) == SQLITE_TEXT
                                  ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0))
                                  : "";
        sqlite3_finalize(check);
        if (rc != SQLITE_ROW) return give(failed(rc));
        if (verdict != "ok") {
            OpenFailure f = failed(SQLITE_CORRUPT);
            f.reason = "integrity check: " + verdict;
            return give(f);
        }
    } else {
        // A new file goes to WAL before its table is made: made first, the table would cost a commit
        // through the rollback journal and the switch another, several syncs each.
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        const char* create = "CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";
        if (OpenFailure f = failed(sqlite3_exec(db_, create, nullptr, nullptr, nullptr))) return give(f);
    }

    // A table of that name with another shape is some other program's file, not a store to use.
    auto notOurs = [this](int rc) {
        OpenFailure f = failed(rc);
        if ((rc & 0xff) == SQLITE_ERROR) f.damaged = true;
        return f;
    };
    std::map<std::string, Value> read;
    if (OpenFailure f = notOurs(readValues(db_, read))) return give(f);
    auto prepare = [this](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr);
    };
    if (OpenFailure f = notOurs(prepare("INSERT INTO progress(key, value) VALUES(?1, ?2) "
                                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                        &upsert_)))
        return give(f);
    for (auto [sql, out] : {std::pair{"BEGIN IMMEDIATE", &begin_}, {"COMMIT", &commit_}, {"ROLLBACK", &rollback_}})
        if (OpenFailure f = failed(prepare(sql, out))) return give(f);

    // WAL with a full sync commits with one fsync of the log and still survives a kill or power
    // loss at any point. Where WAL cannot be had SQLite keeps its rollback journal, which is just
    // as safe, only slower; so a refusal here is no reason to give up the file.
    sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (values) *values = std::move(read);
    return {};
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

namespace {

// Why the folder cannot hold a store (made if missing), or empty when it can.
std::string unusableFolder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return ec.message();
    if (!fs::is_directory(dir, ec)) return "not a folder";
    if (access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

// Opens the store's connection and reads it, trying again after short waits while the failure
// is not damage: a passing fault at start-up must not decide the whole run.
OpenFailure connectWithRetries(SqliteStore& s, std::map<std::string, Value>& values) {
    OpenFailure f;
    for (int attempt = 0, waitMs = firstOpenWaitMs; attempt < openAttempts; ++attempt, waitMs *= 3) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        f = s.connect(&values);
        if (!f || f.damaged) break;
    }
    return f;
}

// The folder's lock, taken for this game, or why it cannot be.
struct FolderLock {
    enum Outcome { Taken, FolderUnusable, NoLockFile, InUse } outcome = Taken;
    std::string why;
    int fd = -1;
};

// One game per folder: a second copy of the game would work from its own values and roll the
// first one's progress back with its next save. The kernel drops the lock when a game ends,
// however it ends.
FolderLock lockFolder(const fs::path& dir) {
    FolderLock l;
    if (std::string why = unusableFolder(dir); !why.empty()) return {FolderLock::FolderUnusable, why};
    fs::path lockFile = dir / Store::lockName;
    l.fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (l.fd < 0) return {FolderLock::NoLockFile, std::strerror(errno)};
    if (flock(l.fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(l.fd);
        return {FolderLock::InUse, "in use by another game"};
    }
    // Any other refusal is a file system without locks: go on without one.
    return l;
}

// Stands in for a store this game could not have at start (another game had the folder, or the
// folder or its file could not be used): the run keeps its progress in memory, and every save
// tries the folder again. Once it can be had, what it holds by then is read first, and this run's
// changes go over it without taking anything back: where the stored value has moved since this
// run read it, the higher number stays (a level won elsewhere stays won) and a stored text stays.
class StandInStore final : public CachedStore {
public:
    StandInStore(fs::path dir, std::map<std::string, Value> values, bool changesUnsaved)
        : dir_(std::move(dir)), read_(values), changesUnsaved_(changesUnsaved) {
        values_ = std::move(values);
    }

    int getInt(const std::string& key, int defaultValue) const override {
        return real_ ? real_->getInt(key, defaultValue) : CachedStore::getInt(key, defaultValue);
    }
    std::string getString(const std::string& key, const std::string& defaultValue) const override {
        return real_ ? real_->getString(key, defaultValue) : CachedStore::getString(key, defaultValue);
    }
    bool hasKey(const std::string& key) const override {
        return real_ ? real_->hasKey(key) : CachedStore::hasKey(key);
    }
    void setInt(const std::string& key, int v) override { set(key, v); }
    void setString(const std::string& key, const std::string& v) override { set(key, v); }
    void flush() override {
        if (real_)
            real_->flush();
        else
            pickUp();
    }
    bool unsaved() const override { return real_ ? real_->unsaved() : changesUnsaved_ && !changed_.empty(); }
    void retryUnsaved() override {
        if (real_) real_->retryUnsaved();
    }
    double writeSeconds() const override { return real_ ? real_->writeSeconds() : 0; }
    bool saveBeforeExit(double seconds) override {
        if (!real_) pickUp();
        return real_ ? real_->saveBeforeExit(seconds) : !unsaved();
    }

private:
    template <class T> void set(const std::string& key, T v) {
        if (real_)
            setOn(*real_, key, v);
        else if (change(key, std::move(v)))
            changed_.insert(key);
    }
    template <class T> static void setOn(Store& s, const std::string& key, const T& v) {
        if constexpr (std::is_same_v<T, int>)
            s.setInt(key, v);
        else
            s.setString(key, v);
    }

    // This run's value of a key it changed, laid over what the folder holds now.
    Value merged(const std::string& key, const std::map<std::string, Value>& stored) const {
        const Value& ours = values_.at(key);
        auto now = stored.find(key);
        if (now == stored.end()) return ours;
        auto then = read_.find(key);
        if (then != read_.end() && then->second == now->second) return ours; // nobody else moved it
        const int* a = std::get_if<int>(&ours);
        const int* b = std::get_if<int>(&now->second);
        if (a && b) return std::max(*a, *b);
        return now->second;
    }

    // Takes the folder's store when it can be had, with this run's changes merged into it.
    void pickUp() {
        if (changed_.empty()) return; // nothing of this run to save yet
        FolderLock lock = lockFolder(dir_);
        if (lock.outcome != FolderLock::Taken) return;
        auto s = std::make_unique<SqliteStore>(dir_ / Store::fileName);
        s->holdLock(lock.fd);
        std::map<std::string, Value> stored;
        // One try, no waits: a save must not hold up a frame, and the next save tries again.
        if (s->connect(&stored)) return;
        std::map<std::string, Value> ours;
        for (const std::string& key : changed_)
            ours[key] = merged(key, stored);
        s->startWith(std::move(stored));
        for (const auto& kept : ours)
            std::visit([&s, &kept](const auto& v) { setOn(*s, kept.first, v); }, kept.second);
        s->flush();
        real_ = std::move(s);
        Log::error("Progress store " + (dir_ / Store::fileName).string() +
                   " can be used now; it holds this run's progress from here on");
    }

    fs::path dir_;
    std::map<std::string, Value> read_; // what the folder held when this run read it
    std::set<std::string> changed_;     // keys this run has changed since
    bool changesUnsaved_;
    std::unique_ptr<SqliteStore> real_;
};

} // namespace

std::unique_ptr<Store> Store::open(const std::string& dir) {
    const std::string notSaved = "; this run's progress is not saved";
    fs::path file = fs::path(dir) / fileName;
    auto standIn = [&](std::map<std::string, Value> values, bool changesUnsaved) {
        return std::make_unique<StandInStore>(dir, std::move(values), changesUnsaved);
    };

    FolderLock lock = lockFolder(dir);
    switch (lock.outcome) {
    case FolderLock::FolderUnusable:
        Log::error("Progress store folder " + dir + " cannot be used (" + lock.why + "); this run's progress is "
                   "kept in memory, and each save tries the folder again");
        // What a read-only folder still holds is shown; nothing is written.
        return standIn(readOnlyValues(file), true);
    case FolderLock::NoLockFile:
        // Without the lock there is no telling whether another game has the folder: this one
        // behaves as if one had.
        Log::error("Progress store " + dir + ": the lock file " + (fs::path(dir) / lockName).string() +
                   " cannot be opened (" + lock.why + "); this game shows the stored progress and keeps its own "
                   "in memory until a save can have the folder");
        return standIn(readOnlyValues(file), false);
    case FolderLock::InUse:
        Log::error("the progress store " + dir + " is in use by another game; this one shows its "
                   "progress and keeps its own in memory until a save finds the folder free");
        return standIn(readOnlyValues(file), false);
    case FolderLock::Taken:
        break;
    }

    auto s = std::make_unique<SqliteStore>(file);
    s->holdLock(lock.fd);
    std::string where = "Progress store " + file.string();
    std::map<std::string, Value> values;
    OpenFailure first = connectWithRetries(*s, values);
    if (!first) {
        s->startWith(std::move(values));
        return s;
    }
    if (!first.damaged) {
        // Out of reach for now (a full disk, an I/O error, a companion file it cannot open): the
        // file is left as it is. When what it holds can still be read, the run starts from that
        // and its saves are tried again with fresh connections; when not, saving would write
        // over progress this run never saw, so nothing is written until it can be read.
        if (!pathExists(file) || readOnlyValues(file, values)) {
            Log::error(where + " cannot be opened for saving (" + first.reason +
                       "); it is left as it is, and saves are tried again");
            s->startWith(std::move(values));
            return s;
        }
        Log::error(where + " cannot be opened (" + first.reason + "); it is left as it is, and this run's "
                   "progress is kept in memory until a save can read it");
        s.reset(); // gives the folder's lock back for the saves that try again
        return standIn({}, true);
    }
    fs::path aside;
    std::string why;
    if (!moveAside(file, aside, why)) {
        Log::error(where + " cannot be read (" + first.reason + ") nor moved aside (" + why + ")" + notSaved);
        return unsavableCopy({});
    }
    values.clear();
    if (OpenFailure fresh = connectWithRetries(*s, values)) {
        Log::error(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
                   ", but a fresh one cannot be created (" + fresh.reason + ")" + notSaved);
        return unsavableCopy({});
    }
    Log::error(where + " cannot be read (" + first.reason + "); kept it as " + aside.string() +
               " and started a fresh one");
    return s;
}

} // namespace bw
