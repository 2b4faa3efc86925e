#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace bw {

/// The persistent key-value store of integers and texts behind the progress record.
/// Writes are buffered until flush(), which commits them in one synchronous transaction, so a
/// kill at any moment leaves either the old or the new values.
class Store {
public:
    /// The database file's name inside the store folder.
    static constexpr std::string_view fileName = "progress.db";

    /// Closing commits writes that were not flushed yet.
    virtual ~Store() = default;

    /// The advisory lock file beside the database: one game at a time uses a store folder.
    static constexpr std::string_view lockName = "progress.lock";

    /// Opens (or creates) the store in `dir`, creating the folder. Never fails; what went wrong is
    /// said on stderr:
    /// - a file SQLite finds damaged (not a database, corrupt, failing its check) is moved aside
    ///   under a new name and replaced by a fresh store;
    /// - any other error (a full disk, EIO, a companion file it cannot open) leaves the file as it
    ///   is: the run starts from what it can read and saves are tried again with fresh connections;
    /// - a folder that cannot be used, or a file that cannot even be read, gives a store in memory
    ///   whose every change counts as unsaved, so the run ends as a failure unless a later save
    ///   (or the end of the run) finds the store usable after all.
    /// While another game has the folder (it holds the lock, or the lock file cannot be opened),
    /// this one gets a copy of the stored values that lives in memory: it never writes over the
    /// other's progress. Each save of such a store tries the folder again; the first that can have
    /// it reads what it holds by then and lays this run's changes over that, keeping the higher
    /// number where both the folder and this run changed a value.
    static std::unique_ptr<Store> open(const std::string& dir);
    /// A store that lives in memory only (tests, runs without a store folder).
    static std::unique_ptr<Store> inMemory();

    /// The integer under `key`, or `defaultValue` when the key is missing or holds a text.
    virtual int getInt(const std::string& key, int defaultValue) const = 0;
    /// The text under `key`, or `defaultValue` when the key is missing or holds an integer.
    virtual std::string getString(const std::string& key, const std::string& defaultValue) const = 0;
    /// Whether the key holds a value of either kind.
    virtual bool hasKey(const std::string& key) const = 0;
    /// Sets the value at once for every reader; it reaches the disk with the next flush().
    virtual void setInt(const std::string& key, int value) = 0;
    /// Sets the value at once for every reader; it reaches the disk with the next flush().
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// Commits every write since the last flush to disk before returning. A failure is logged and
    /// the writes stay pending for the next flush; the values in memory are kept either way.
    virtual void flush() = 0;

    /// Whether some writes have not reached the disk yet (a save failed, for example because
    /// another program held the database locked).
    virtual bool unsaved() const { return false; }
    /// Called once a frame: a save that failed is tried again, at growing intervals of real time
    /// (from 0.1 s up to 2 s), so a locked database never holds up a frame for long.
    virtual void retryUnsaved() {}
    /// Real seconds spent writing to disk since the store was opened, so a benchmark can tell the
    /// disk's share of a frame from the game's.
    virtual double writeSeconds() const { return 0; }
    /// For the end of a run: keeps trying to save for up to `seconds`; false when writes are still
    /// unsaved after that.
    virtual bool saveBeforeExit(double seconds) {
        (void)seconds;
        return !unsaved();
    }
};

} // namespace bw
