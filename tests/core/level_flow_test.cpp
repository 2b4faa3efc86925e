#include "support.h"

#include "app/log.h"
#include "clock/clock.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "core/preferences.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace bw;

namespace {
struct GamePlay {
    bwtest::TempDir store; // before the engine, so it goes after the engine has closed the store
    bwtest::TestEngine t{[this] {
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    GameManager* gm = nullptr;
    GamePlay(int level) {
        t.engine.store().setInt("level", level);
        t.engine.store().flush();
        t.engine.scenes().loadNow("GamePlay");
        t.frames(1);
        gm = t.engine.world().findObjectOfType<GameManager>();
    }
    GameObject& bar() { return *gm->progressBar; }
    /// Calls an operation the way a button does, so its content errors are logged, not thrown.
    void press(void (GameManager::*op)()) {
        t.engine.world().dispatch(gm, [&] { (gm->*op)(); });
    }
};
} // namespace

// The progress bar is switched on by the task bar of levels with a task count; here the test shows it.
TEST(LevelFlow, PauseRemembersTheProgressBarForEveryLaterResume) {
    GamePlay g(2);
    ASSERT_NE(g.gm, nullptr);
    g.bar().setActive(true);
    g.press(&GameManager::btn_pause);
    EXPECT_FALSE(g.bar().activeSelf());
    EXPECT_TRUE(g.gm->isProgress);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    g.press(&GameManager::btn_resume);
    EXPECT_TRUE(g.bar().activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Hidden by something else, then paused and resumed: the flag stays set, so the bar comes back.
    g.bar().setActive(false);
    g.press(&GameManager::btn_pause);
    g.press(&GameManager::btn_resume);
    EXPECT_TRUE(g.bar().activeSelf());
}

TEST(LevelFlow, ABlinkingCoverShownBeforeAPauseStaysUntilItsFiveSecondsOfGameTime) {
    GamePlay g(3);
    g.press(&GameManager::BlinkingScreen);
    g.t.seconds(2);
    g.press(&GameManager::btn_pause);
    g.t.seconds(10);
    EXPECT_TRUE(g.gm->fadinOutScreen->activeSelf());
    g.press(&GameManager::btn_resume);
    g.t.seconds(2.9);
    EXPECT_TRUE(g.gm->fadinOutScreen->activeSelf());
    g.t.seconds(0.2);
    EXPECT_FALSE(g.gm->fadinOutScreen->activeSelf());
}

TEST(LevelFlow, TheLogGoesOffBeforeTheFirstFrameAndStaysOff) {
    GamePlay g(1);
    EXPECT_FALSE(Log::enabled());
    EXPECT_EQ(bwtest::logCount("level 1"), 1) << "the trace still has the line the log did not write";
    g.t.engine.scenes().loadNow("MainMenu");
    g.t.frames(2);
    EXPECT_FALSE(Log::enabled());
    Log::setEnabled(true);
}

// A store written by an older or damaged game may hold any level: the player still gets a playable
// one, the nearest in range, and the store is mended so the next start is clean.
TEST(LevelFlow, AStoredLevelOutOfRangeIsReadAsTheNearestLevel) {
    struct Case {
        int level, unlock, playLevel, keptUnlock;
    } cases[] = {
        {0, 0, 1, 1}, {-5, 3, 1, 3}, {11, 11, 10, 10}, {999999, -2147483647 - 1, 10, 1}, {4, 999999, 4, 10},
    };
    for (const Case& c : cases) {
        bwtest::TempDir store;
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        bwtest::TestEngine t(o);
        t.engine.store().setInt("level", c.level);
        t.engine.store().setInt("levelUnlock", c.unlock);
        t.engine.store().flush();
        testing::internal::CaptureStderr();
        t.engine.scenes().loadNow("GamePlay");
        t.frames(2);
        std::string err = testing::internal::GetCapturedStderr();
        auto* lm = t.engine.world().findObjectOfType<LevelManager>();
        ASSERT_NE(lm, nullptr);
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(lm->Levels[size_t(i - 1)]->activeSelf(), i == c.playLevel) << c.level << ": root " << i;
        EXPECT_EQ(t.engine.store().getInt("level", 0), c.playLevel);
        EXPECT_EQ(t.engine.store().getInt("levelUnlock", 0), c.keptUnlock);
        // One line says what was read instead, however often the record is read.
        size_t first = err.find("the store holds levels outside 1 to 10");
        EXPECT_NE(first, std::string::npos) << err;
        EXPECT_EQ(err.find("the store holds levels", first + 1), std::string::npos) << err;
        Log::setEnabled(true);
    }
}

namespace {
int unlockOnDisk(const std::filesystem::path& dir) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2((dir / Store::fileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = 'levelUnlock'", -1, &q, nullptr);
        if (q && sqlite3_step(q) == SQLITE_ROW) value = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return value;
}
} // namespace

// Another program holds the progress database locked for 3 s while a level is completed: the
// unlock waits in memory, frames go on, and it reaches the disk once the lock is gone.
TEST(LevelFlow, AnUnlockMadeWhileTheStoreIsLockedIsSavedAfterwards) {
    GamePlay g(3);
    g.t.engine.store().setInt("levelUnlock", 3);
    g.t.engine.store().flush();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((g.store.path() / Store::fileName).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    g.press(&GameManager::LevelComplete);
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        g.t.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_TRUE(g.gm->pnLevelComplete->activeSelf());
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 4);
    EXPECT_EQ(unlockOnDisk(g.store.path()), 3) << "the lock kept it out so far";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    for (int i = 0; i < 200 && g.t.engine.store().unsaved(); ++i) {
        g.t.frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    EXPECT_EQ(unlockOnDisk(g.store.path()), 4);
    EXPECT_TRUE(g.t.engine.saveBeforeExit());
}
