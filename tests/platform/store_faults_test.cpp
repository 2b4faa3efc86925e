// The progress store against a failing disk: I/O errors at any call, a full disk, folders and
// files it cannot use, damage found before and after opening. Whatever happens, stored progress
// is never lost or set aside for a fault of the disk, and a run that could not save says so.
#include "app/game_process.h"
#include "app/log.h"
#include "iofaults/faulty_vfs.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace faults = bwtest::iofaults;

namespace {

// Files set aside as damaged in `dir`.
int keptAside(const fs::path& dir) {
    int n = 0;
    for (auto& e : fs::directory_iterator(dir))
        n += e.path().filename().string().starts_with("progress.db.corrupt-");
    return n;
}

// A store that already holds a child's progress: level 3 reached.
void seed(const fs::path& dir) {
    auto s = bw::Store::open(dir.string());
    s->setInt("level", 3);
    s->setInt("levelUnlock", 3);
    s->flush();
}

int storedUnlock(const fs::path& dir) {
    return bw::Store::open(dir.string())->getInt("levelUnlock", 0);
}

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override {
        faults::install();
        bw::Log::setEnabled(false);
        bw::Log::clearTrace();
    }
    void TearDown() override {
        faults::disarm();
        bw::Log::setEnabled(true);
    }
    bwtest::TempDir root_;
};

// The table of faults: EIO and a full disk, at each of the first 40 calls of a run that opens the
// store, saves progress and ends; once (the next try works) and from then on. No run sets the
// store aside or loses the stored level; a run whose save did not get through reports it.
TEST_F(StoreFaults, AnIoFaultAtAnyCallLosesNothingAndSetsNothingAside) {
    // One run: open, three saves (a level chosen, a level won, a text), the end of the run.
    int counted = 0; // calls of the last run before its close
    auto play = [&counted](const fs::path& dir) {
        auto s = bw::Store::open(dir.string());
        s->setInt("level", 4);
        s->flush();
        s->setInt("levelUnlock", 4);
        s->flush();
        s->setString("pattern1", "stripes");
        s->flush();
        bool saved = s->saveBeforeExit(0.05);
        counted = faults::calls();
        faults::disarm(); // the store's own close must not write on a disk that works again
        return saved;
    };
    fs::path dir = root_.path() / "store";
    seed(dir);
    faults::arm(0, faults::Error::Eio, false);
    ASSERT_TRUE(play(dir));
    const int callsOfARun = counted;
    ASSERT_GT(callsOfARun, 10);
    RecordProperty("callsOfARun", callsOfARun);

    for (faults::Error error : {faults::Error::Eio, faults::Error::Enospc})
        for (bool sticky : {false, true})
            for (int n = 1; n <= std::max(40, callsOfARun); ++n) {
                SCOPED_TRACE(testing::Message() << (error == faults::Error::Eio ? "EIO" : "ENOSPC") << " at call "
                                                << n << (sticky ? " and after" : " once"));
                fs::remove_all(dir);
                seed(dir);
                testing::internal::CaptureStderr();
                faults::arm(n, error, sticky);
                bool saved = play(dir);
                bool hit = faults::failures() > 0;
                std::string err = testing::internal::GetCapturedStderr();
                EXPECT_EQ(hit, n <= callsOfARun);
                EXPECT_EQ(keptAside(dir), 0) << err;
                int unlock = storedUnlock(dir);
                EXPECT_GE(unlock, 3) << "the stored progress is gone: " << err;
                if (saved) {
                    EXPECT_EQ(unlock, 4) << "reported saved, but it is not";
                }
                if (!sticky) {
                    EXPECT_TRUE(saved) << "a single fault is ridden out: " << err;
                }
                if (!saved) {
                    EXPECT_NE(err.find("bulwark: Progress store"), std::string::npos) << "a failure is said";
                }
            }
}

// One failed read-write open makes SQLite fall back to reading; that connection is not kept, so
// the very first save works.
TEST_F(StoreFaults, AFailedFirstOpenIsNotKeptForTheRun) {
    fs::path dir = root_.path();
    seed(dir);
    faults::arm(1, faults::Error::Eio, false);
    auto s = bw::Store::open(dir.string());
    EXPECT_EQ(faults::failures(), 1);
    EXPECT_EQ(s->getInt("levelUnlock", 0), 3);
    s->setInt("levelUnlock", 4);
    s->flush();
    EXPECT_FALSE(s->unsaved());
    s.reset();
    EXPECT_EQ(storedUnlock(dir), 4);
}

// Damage SQLite does not report when the file opens (a file cut short) is found by the check at
// open; damage met by a save (the table's page gone) sets the file aside then, and a fresh store
// takes every value of the run.
TEST_F(StoreFaults, DamageIsKeptAsideWhenFoundAtOpenOrOnSave) {
    fs::path dir = root_.path() / "cut";
    {
        auto s = bw::Store::open(dir.string());
        for (int i = 0; i < 400; ++i)
            s->setString("key" + std::to_string(i), std::string(40, 'x'));
        s->flush();
    }
    fs::resize_file(dir / bw::Store::fileName, 5000);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bw::Store::open(dir.string())->hasKey("key1"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(keptAside(dir), 1) << err;
    EXPECT_NE(err.find("started a fresh one"), std::string::npos) << err;

    dir = root_.path() / "later";
    seed(dir);
    auto s = bw::Store::open(dir.string());
    {
        // Another program damages the file under the running game: the table's root page now
        // points past the end of the file.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((dir / bw::Store::fileName).c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               "PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage = 999 WHERE "
                               "name = 'progress'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(other);
        // A new schema cookie, so the game's connection reads the damaged schema at its next save.
        sqlite3_stmt* version = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA schema_version", -1, &version, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
        std::string bump = "PRAGMA schema_version = " + std::to_string(sqlite3_column_int(version, 0) + 1);
        sqlite3_finalize(version);
        ASSERT_EQ(sqlite3_exec(other, bump.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    testing::internal::CaptureStderr();
    s->setInt("levelUnlock", 5);
    s->flush();
    err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s->unsaved()) << err;
    EXPECT_EQ(keptAside(dir), 1) << err;
    EXPECT_NE(err.find("was damaged"), std::string::npos) << err;
    s.reset();
    auto fresh = bw::Store::open(dir.string());
    EXPECT_EQ(fresh->getInt("levelUnlock", 0), 5);
    EXPECT_EQ(fresh->getInt("level", 0), 3) << "the run's other values are in the fresh store too";
}

// A folder that cannot hold a store: a line naming it on stderr, and every change counts as
// unsaved, so the run ends as a failure. Nothing in it is touched.
TEST_F(StoreFaults, AFolderOrFileThatCannotBeUsedIsAFailure) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make; // returns the store folder
        bool showsStored = false; // the stored progress can still be read
    };
    std::vector<Case> cases = {
        {"a file where the folder should be",
         [](const fs::path& d) {
             std::ofstream(d / "file") << "x";
             return d / "file";
         }},
        {"a folder under a file",
         [](const fs::path& d) {
             std::ofstream(d / "file") << "x";
             return d / "file" / "store";
         }},
        {"a symlink loop",
         [](const fs::path& d) {
             fs::create_symlink(d / "b", d / "a");
             fs::create_symlink(d / "a", d / "b");
             return d / "a";
         }},
        {"a folder where the database should be",
         [](const fs::path& d) {
             fs::create_directories(d / "s" / bw::Store::fileName);
             return d / "s";
         }},
        {"a folder where its log should be",
         [](const fs::path& d) {
             seed(d / "s");
             fs::create_directory(d / "s" / "progress.db-wal");
             return d / "s";
         }},
    };
    if (geteuid() != 0) {
        cases.push_back({"a folder the user cannot write", [](const fs::path& d) {
                             seed(d / "s");
                             fs::permissions(d / "s", fs::perms::owner_read | fs::perms::owner_exec);
                             return d / "s";
                         },
                         true});
    } else {
        std::printf("[ skipped  ] a folder the user cannot write: root writes to any folder\n");
    }
    // A read-only disk: a small tmpfs holding a store, mounted again read-only.
    std::vector<fs::path> mounts;
    if (geteuid() == 0) {
        cases.push_back({"a read-only disk", [&mounts](const fs::path& d) {
                             fs::create_directory(d / "ro");
                             if (mount("tmpfs", (d / "ro").c_str(), "tmpfs", 0, "size=256k") != 0) return d / "ro";
                             mounts.push_back(d / "ro");
                             seed(d / "ro" / "s");
                             mount(nullptr, (d / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr);
                             return d / "ro" / "s";
                         },
                         true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bwtest::TempDir d;
        fs::path dir = c.make(d.path());
        testing::internal::CaptureStderr();
        auto s = bw::Store::open(dir.string());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("bulwark: Progress store"), std::string::npos) << err;
        EXPECT_NE(err.find(dir.string()), std::string::npos) << err;
        if (c.showsStored) {
            EXPECT_EQ(s->getInt("levelUnlock", 0), 3);
        }
        EXPECT_FALSE(s->unsaved());
        s->setInt("levelUnlock", 7);
        s->flush();
        EXPECT_TRUE(s->unsaved()) << "a change that cannot be kept";
        EXPECT_FALSE(s->saveBeforeExit(0));
        s.reset();
        std::error_code ec;
        if (fs::is_directory(dir, ec)) {
            fs::permissions(dir, fs::perms::owner_all, ec);
            EXPECT_EQ(keptAside(dir), 0);
        }
        for (const fs::path& m : mounts)
            umount2(m.c_str(), MNT_DETACH);
        mounts.clear();
    }
}

// Without its lock file (a folder of that name) the game cannot tell whether another one has the
// folder: it shows the stored progress and writes nothing.
TEST_F(StoreFaults, ALockFileThatCannotBeOpenedCountsAsInUse) {
    fs::path dir = root_.path();
    seed(dir);
    fs::remove(dir / bw::Store::lockName);
    fs::create_directory(dir / bw::Store::lockName);
    testing::internal::CaptureStderr();
    auto s = bw::Store::open(dir.string());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("lock file"), std::string::npos) << err;
    EXPECT_EQ(s->getInt("levelUnlock", 0), 3);
    s->setInt("levelUnlock", 1);
    s->flush();
    s.reset();
    fs::remove(dir / bw::Store::lockName);
    EXPECT_EQ(storedUnlock(dir), 3) << "nothing was written";
}

// A real full disk (a small tmpfs): the game plays on, sets nothing aside, keeps what was stored,
// and ends with 1 and a line; once there is room again, saving works.
TEST(StoreFullDisk, AFullDiskFailsTheRunAndKeepsTheStore) {
    bwtest::TempDir root;
    fs::path disk = root.path() / "disk";
    fs::create_directory(disk);
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root (and the right to mount); not tested here";
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    fs::path store = disk / "store";
    std::string script = (root.path() / "s.scn").string();
    std::ofstream(script) << "set-pref levelUnlock 3\nframes 1\n";
    const std::vector<std::string> args = {"--headless", "--store", store.string(), "--scenario", script};
    ASSERT_EQ(bwtest::runGame(args).rc, 0);

    // Fill every byte that is left.
    {
        std::ofstream fill(disk / "filler", std::ios::binary);
        std::string block(4096, 'f');
        while (fill.write(block.data(), std::streamsize(block.size())) && fill.flush()) {}
    }
    std::ofstream(script) << "set-pref levelUnlock 4\nframes 10\nexpect pref levelUnlock 4\n";
    std::string settings = (root.path() / "s.json").string();
    std::ofstream(settings) << R"({"saveAtExitSeconds": 0.3})";
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--settings", settings});
    bwtest::GameRun run = bwtest::runGame(full);
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("1 passed, 0 failed"), std::string::npos) << "the game played on: " << run.out;
    EXPECT_NE(run.err.find("progress could not be saved"), std::string::npos) << run.err;
    EXPECT_EQ(keptAside(store), 0);
    // A first start on the full disk: no store can be made, and the run says so.
    std::vector<std::string> fresh = full;
    fresh[2] = (disk / "fresh").string();
    run = bwtest::runGame(fresh);
    EXPECT_EQ(run.rc, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("progress could not be saved"), std::string::npos) << run.err;

    fs::remove(disk / "filler");
    std::ofstream(script) << "expect pref levelUnlock 3\nset-pref levelUnlock 5\nframes 1\n";
    run = bwtest::runGame(args);
    EXPECT_EQ(run.rc, 0) << run.out << run.err;
    EXPECT_EQ(storedUnlock(store), 5);
}

// The environment that preloads the fault library into the game, failing every counted call from
// the `at`th on. A sanitized game allows the preload ahead of its runtime.
std::vector<std::string> faultyDiskEnvironment(const std::string& at, const std::string& error) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + BULWARK_FAULTY_VFS, "BULWARK_FAULT_AT=" + at, "BULWARK_FAULT_ERROR=" + error,
            "BULWARK_FAULT_STICKY=1",
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0"};
}

// The game itself with a disk that fails from a given call on (the fault library preloaded): the
// run plays, ends with 1 and says why; the stored progress is still there afterwards.
TEST(StoreFaultsInTheGame, ARunThatCannotSaveEndsWithOne) {
    bwtest::TempDir root;
    fs::path store = root.path() / "store";
    std::string script = (root.path() / "s.scn").string();
    std::ofstream(script) << "set-pref levelUnlock 3\nframes 1\n";
    const std::vector<std::string> args = {"--headless", "--store", store.string(), "--scenario", script};
    ASSERT_EQ(bwtest::runGame(args).rc, 0);
    std::string settings = (root.path() / "s.json").string();
    std::ofstream(settings) << R"({"saveAtExitSeconds": 0.3})";
    std::ofstream(script) << "set-pref levelUnlock 4\nframes 10\nexpect pref levelUnlock 4\n";
    for (const char* at : {"1", "12"})
        for (const char* error : {"EIO", "ENOSPC"}) {
            SCOPED_TRACE(testing::Message() << error << " from call " << at);
            std::vector<std::string> faulty = args;
            faulty.insert(faulty.end(), {"--settings", settings});
            bwtest::GameRun run = bwtest::runGame(faulty, faultyDiskEnvironment(at, error));
            EXPECT_EQ(run.rc, 1) << run.out << run.err;
            EXPECT_NE(run.err.find("progress could not be saved"), std::string::npos) << run.err;
            EXPECT_EQ(keptAside(store), 0);
            EXPECT_EQ(storedUnlock(store), 3);
        }
}

} // namespace

namespace {

// The game given a store folder it cannot use: it plays, says so on stderr, and fails the run
// only when the run changed progress.
TEST(StoreFaultsInTheGame, AnUnusableFolderFailsARunThatChangedProgress) {
    bwtest::TempDir root;
    std::string file = (root.path() / "a file").string();
    std::ofstream(file) << "x";
    std::string script = (root.path() / "s.scn").string();
    for (const auto& [lines, rc] : {std::pair{"set-pref levelUnlock 4\nexpect pref levelUnlock 4\n", 1},
                                    std::pair{"frames 1\n", 0}}) {
        SCOPED_TRACE(lines);
        std::ofstream(script) << lines;
        bwtest::GameRun run = bwtest::runGame({"--headless", "--store", file, "--scenario", script});
        EXPECT_EQ(run.rc, rc) << run.out << run.err;
        EXPECT_NE(run.out.find(" passed, 0 failed"), std::string::npos) << "the game played: " << run.out;
        EXPECT_NE(run.err.find("bulwark: Progress store folder " + file + " cannot be used"), std::string::npos)
            << run.err;
    }
}

} // namespace
