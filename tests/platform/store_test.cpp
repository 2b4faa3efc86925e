#include "app/log.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = root_.path();
        file_ = dir_ / bw::Store::fileName;
        bw::Log::setEnabled(false);
        bw::Log::clearTrace();
    }
    void TearDown() override { bw::Log::setEnabled(true); }

    std::unique_ptr<bw::Store> open() { return bw::Store::open(dir_.string()); }

    static void writeFile(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string readFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void sql(const fs::path& db, const char* statements) {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(h, statements, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    // The files moved aside so far, without SQLite's companion files.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir_)) {
            std::string name = e.path().filename().string();
            if (name.rfind("progress.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }

    bwtest::TempDir root_;
    fs::path dir_;
    fs::path file_;
};

TEST_F(StoreTest, NewFolderIsCreatedAndReadsDefaults) {
    dir_ /= "a/b";
    file_ = dir_ / bw::Store::fileName;
    auto s = open();
    EXPECT_TRUE(fs::exists(dir_ / bw::Store::fileName));
    EXPECT_FALSE(s->hasKey("level"));
    EXPECT_EQ(s->getInt("level", 1), 1);
    EXPECT_EQ(s->getString("pattern1", "mat"), "mat");
    EXPECT_TRUE(bw::Log::trace().empty());
}

TEST_F(StoreTest, ValuesSurviveCloseAndReopen) {
    // Texts that would break SQL built by hand, and the extremes of the integer range.
    const std::string tricky = "it's'); DROP TABLE progress; --";
    const std::string withNul("a\0b", 3);
    {
        auto s = open();
        s->setInt("max", INT_MAX);
        s->setInt("min", INT_MIN);
        s->setInt("changesKind", 5);
        s->setString("tricky", tricky);
        s->setString("nul", withNul);
        s->setString("empty", "");
        s->setString("utf8", "Größe 城墙");
        s->setString(tricky, "key too");
        s->flush();
        s->setString("changesKind", "now a text");
        s->setInt("max", INT_MAX); // unchanged: must not disturb the pending write above
        s->flush();
    }
    auto s = open();
    EXPECT_EQ(s->getInt("max", 0), INT_MAX);
    EXPECT_EQ(s->getInt("min", 0), INT_MIN);
    EXPECT_EQ(s->getString("tricky", ""), tricky);
    EXPECT_EQ(s->getString("nul", ""), withNul);
    EXPECT_TRUE(s->hasKey("empty"));
    EXPECT_EQ(s->getString("empty", "default"), "");
    EXPECT_EQ(s->getString("utf8", ""), "Größe 城墙");
    EXPECT_EQ(s->getString(tricky, ""), "key too");
    // A key read as the other kind yields the default.
    EXPECT_EQ(s->getString("changesKind", ""), "now a text");
    EXPECT_EQ(s->getInt("changesKind", -1), -1);
    EXPECT_EQ(s->getString("max", "none"), "none");
    EXPECT_TRUE(bw::Log::trace().empty());
}

TEST_F(StoreTest, WritesNotFlushedAreCommittedOnClose) {
    open()->setInt("level", 4);
    EXPECT_EQ(open()->getInt("level", 1), 4);
}

TEST_F(StoreTest, ValuesThisStoreNeverWritesReadAsMissing) {
    open();
    sql(file_, "INSERT INTO progress VALUES('big', 4294967296), ('real', 1.5), ('blob', x'00'), "
               "('null', NULL), (x'6b6579', 'blob key'), ('ok', 3)");
    auto s = open();
    for (const char* key : {"big", "real", "blob", "null", "key"}) {
        EXPECT_FALSE(s->hasKey(key)) << key;
        EXPECT_EQ(s->getInt(key, -1), -1) << key;
    }
    EXPECT_EQ(s->getInt("ok", 0), 3);
    EXPECT_TRUE(bw::Log::trace().empty());
}

// Each way a file can be unusable: it is kept aside unchanged, the store starts empty, and one log
// line says where the old file went.
TEST_F(StoreTest, UnreadableFileIsKeptAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        const char* companion = nullptr; // a file of SQLite's that must move with the store
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const fs::path& f) { writeFile(f, std::string(5000, '\x5a') + "not a database"); }},
        {"a damaged page of the table",
         [](const fs::path& f) {
             {
                 auto s = bw::Store::open(f.parent_path().string());
                 for (int i = 0; i < 20; ++i)
                     s->setInt("key" + std::to_string(i), i);
                 s->flush();
             }
             // Page 1 holds the schema; the table's first page follows it.
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekp(4096);
             std::string junk(4096, '\xa5');
             io.write(junk.data(), std::streamsize(junk.size()));
         }},
        {"a database with another table of that name",
         [](const fs::path& f) {
             sql(f, "CREATE TABLE progress(a INTEGER, b INTEGER); INSERT INTO progress VALUES(1, 2);");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        bw::Log::clearTrace();
        c.spoil(file_);
        std::string before = fs::is_regular_file(file_) ? readFile(file_) : "";
        {
            auto s = open();
            EXPECT_FALSE(s->hasKey("key3"));
            EXPECT_EQ(s->getInt("level", 1), 1);
            s->setInt("level", 2);
            s->flush();
        }
        auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE((fs::is_regular_file(aside[0]) ? readFile(aside[0]) : "") == before)
            << "contents changed";
        if (c.companion) {
            EXPECT_EQ(readFile(aside[0].string() + "-journal"), c.companion);
            EXPECT_FALSE(fs::exists(file_.string() + "-journal"));
        }
        ASSERT_EQ(bw::Log::trace().size(), 1u);
        EXPECT_NE(bw::Log::trace()[0].text.find("kept it as " + aside[0].string()), std::string::npos)
            << bw::Log::trace()[0].text;
        // The fresh store is a working one.
        EXPECT_EQ(open()->getInt("level", 1), 2);
        EXPECT_EQ(bw::Log::trace().size(), 1u);
    }
}

TEST_F(StoreTest, OlderKeptAsideFilesAreNeverOverwritten) {
    // Three bad files within the same second get three names.
    for (const char* bytes : {"first bad file", "second bad file", "third bad file"}) {
        writeFile(file_, std::string(2000, '#') + bytes);
        open();
    }
    std::vector<std::string> contents;
    for (auto& p : keptAside())
        contents.push_back(readFile(p).substr(2000));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first bad file", "second bad file", "third bad file"}));
    EXPECT_EQ(bw::Log::trace().size(), 3u);
}

TEST_F(StoreTest, FailedFlushIsLoggedAndRetriedWithTheNextOne) {
    auto s = open();
    s->setInt("level", 1);
    s->flush();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->setInt("level", 5);
    s->setString("pattern1", "stripes");
    s->flush();
    ASSERT_EQ(bw::Log::trace().size(), 1u);
    EXPECT_NE(bw::Log::trace()[0].text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(s->getInt("level", 1), 5);
    EXPECT_EQ(bw::Store::open(dir_.string())->getInt("level", 0), 1);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    s->flush();
    EXPECT_EQ(bwtest::logCount("Progress store " + file_.string() + " saved after 1 failed tries"), 1);
    auto reopened = bw::Store::open(dir_.string());
    EXPECT_EQ(reopened->getInt("level", 0), 5);
    EXPECT_EQ(reopened->getString("pattern1", ""), "stripes");
}

TEST_F(StoreTest, FolderThatCannotBeCreatedKeepsValuesForTheRun) {
    writeFile(dir_ / "file", "x");
    dir_ /= "file/store";
    auto s = open();
    s->setInt("level", 3);
    s->flush();
    EXPECT_EQ(s->getInt("level", 1), 3);
    EXPECT_EQ(bw::Log::trace().size(), 1u);
}

// A child saves generation after generation of a fourteen-key record and reports each one once
// flush() returned; it is killed without warning. The reopened store must hold one whole record,
// at least as new as the last reported save.
TEST_F(StoreTest, KilledProcessLeavesTheLastSavedRecord) {
    struct Case {
        int reportsBeforeKill;
        bool keepSaving; // false: the child spins right after its last save
    };
    const Case cases[] = {{1, false}, {1, true}, {7, true}, {40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reportsBeforeKill << (c.keepSaving ? " saving" : " spinning"));
        fs::remove_all(dir_);
        {
            auto s = open();
            for (int k = 0; k < 14; ++k)
                s->setInt("k" + std::to_string(k), 0);
            s->flush();
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto s = bw::Store::open(dir_.string());
            for (int gen = 1;; ++gen) {
                if (!c.keepSaving && gen > c.reportsBeforeKill) {
                    for (;;)
                        pause();
                }
                for (int k = 0; k < 14; ++k)
                    s->setInt("k" + std::to_string(k), gen);
                s->flush();
                if (write(fds[1], &gen, sizeof gen) != sizeof gen) _exit(1);
            }
        }
        close(fds[1]);
        int last = 0;
        for (int i = 0; i < c.reportsBeforeKill; ++i)
            ASSERT_EQ(read(fds[0], &last, sizeof last), ssize_t(sizeof last));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        auto s = open();
        int gen = s->getInt("k0", -1);
        EXPECT_GE(gen, last);
        if (!c.keepSaving) {
            EXPECT_EQ(gen, last);
        }
        for (int k = 1; k < 14; ++k)
            EXPECT_EQ(s->getInt("k" + std::to_string(k), -1), gen) << "k" << k;
        EXPECT_TRUE(bw::Log::trace().empty());
    }
}

} // namespace

namespace {

// Two games on one folder: the second one sees the first one's progress but never writes over it,
// and once the first has closed the folder is free again.
TEST_F(StoreTest, ASecondGameOnTheSameFolderNeverWritesOverTheFirst) {
    auto first = open();
    first->setInt("level", 5);
    first->setInt("levelUnlock", 5);
    first->flush();

    testing::internal::CaptureStderr();
    auto second = open();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is in use by another game"), std::string::npos) << err;
    EXPECT_EQ(second->getInt("levelUnlock", 0), 5) << "the second game shows the stored progress";
    second->setInt("levelUnlock", 2);
    second->flush();
    EXPECT_FALSE(second->unsaved()) << "its progress lives in memory; nothing is waiting for the disk";
    second.reset();

    first->setInt("level", 6);
    first->flush();
    first.reset();
    testing::internal::CaptureStderr();
    auto later = open();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the folder is free once the first has closed";
    EXPECT_EQ(later->getInt("levelUnlock", 0), 5);
    EXPECT_EQ(later->getInt("level", 0), 6);
}

// A save that meets a locked database is not given up: it is tried again on later frames, at
// growing intervals, and a run that ends with it still unsaved says so.
TEST_F(StoreTest, ASaveThatMeetsALockIsRetriedUntilWritten) {
    auto s = open();
    s->setInt("level", 1);
    s->flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    s->setInt("level", 4);
    s->flush();
    EXPECT_TRUE(s->unsaved());
    // Every frame asks again; while the lock is held the save stays pending.
    for (int i = 0; i < 30; ++i) {
        s->retryUnsaved();
        usleep(10000);
    }
    EXPECT_TRUE(s->unsaved());
    EXPECT_FALSE(s->saveBeforeExit(0.2)) << "still locked: the end of the run reports it";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(s->saveBeforeExit(3));
    EXPECT_FALSE(s->unsaved());
    EXPECT_EQ(bwtest::logCountStartingWith("Progress store " + file_.string() + " could not be saved"), 1)
        << "one line for the whole run of failures";
    s.reset();
    EXPECT_EQ(open()->getInt("level", 0), 4);
}

} // namespace

namespace {

std::string withStderr(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// A game that found the folder taken keeps its progress in memory; once the other game has gone,
// its next save takes the folder, reading it first: what the other game saved in the meantime is
// kept, a number both games changed keeps the higher value, and what only this game changed is
// written as it is.
TEST_F(StoreTest, AFolderFreedLaterIsTakenAtTheNextSaveWithoutLosingWhatItHolds) {
    auto first = open();
    first->setInt("level", 5);
    first->setInt("levelUnlock", 5);
    first->setInt("Splash", 1);
    first->flush();

    std::unique_ptr<bw::Store> second;
    withStderr([&] { second = open(); });
    second->setInt("level", 3);       // chosen here only
    second->setInt("levelUnlock", 6); // won here ...
    second->setInt("Splash", 0);      // ... and a number lowered here
    second->flush();
    EXPECT_EQ(second->getInt("level", 0), 3);

    first->setInt("levelUnlock", 8); // ... while the other game got further
    first->setInt("Splash", 2);
    first->setInt("score", 42);
    first->flush();
    first.reset();

    std::string err = withStderr([&] {
        second->setString("pattern1", "stripes");
        second->flush();
    });
    EXPECT_NE(err.find("can be used now"), std::string::npos) << err;
    EXPECT_FALSE(second->unsaved());
    const std::pair<const char*, int> kept[] = {{"level", 3}, {"levelUnlock", 8}, {"Splash", 2}, {"score", 42}};
    for (const auto& [key, value] : kept)
        EXPECT_EQ(second->getInt(key, -1), value) << key << ", as this game reads it";
    second->setInt("level", 4); // from now on saves go straight to the folder
    second->flush();

    second.reset();
    EXPECT_EQ(withStderr([&] { first = open(); }), "") << "the folder is free again";
    for (const auto& [key, value] : kept)
        EXPECT_EQ(first->getInt(key, -1), std::string(key) == "level" ? 4 : value) << key << ", on disk";
    EXPECT_EQ(first->getString("pattern1", ""), "stripes");
}

// A folder that cannot be used at start is tried again by later saves, and at the end of the run.
TEST_F(StoreTest, AFolderUsableLaterIsTakenAtTheNextSaveOrAtTheEnd) {
    writeFile(dir_ / "file", "x");
    dir_ /= "file/store";
    for (bool atExit : {false, true}) {
        SCOPED_TRACE(atExit ? "at the end of the run" : "at a save");
        fs::remove_all(root_.path() / "file");
        writeFile(root_.path() / "file", "x");
        std::unique_ptr<bw::Store> s;
        withStderr([&] { s = open(); });
        s->setInt("level", 3);
        s->flush();
        EXPECT_TRUE(s->unsaved()) << "the folder is still out of reach";
        fs::remove(root_.path() / "file");
        if (atExit) {
            withStderr([&] { EXPECT_TRUE(s->saveBeforeExit(1)); });
        } else {
            withStderr([&] {
                s->setInt("levelUnlock", 2);
                s->flush();
            });
            EXPECT_FALSE(s->unsaved());
        }
        s.reset();
        auto disk = open();
        EXPECT_EQ(disk->getInt("level", 0), 3);
        EXPECT_EQ(disk->getInt("levelUnlock", 0), atExit ? 0 : 2);
        disk.reset();
        fs::remove_all(root_.path() / "file");
    }
}

} // namespace
