/*
 * Checks that the preferences record and the key-value store of the running engine agree, both in
 * memory and on disk. The fixture starts an engine on a named folder inside a temporary directory.
 * Tests then change values through the record's setters or directly in the store, and read them
 * back through the getters, the engine's store, or a second store opened on the same folder. One
 * table of keys and defaults drives the checks that look at the whole record. An engine has to be
 * running before the record is used, and replacing the engine changes which store the record
 * speaks for.
 */
#include "core/preferences.h"

#include "app/log.h"
#include "engine/engine.h"
#include "store/store.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace fs = std::filesystem;
using bw::Preferences;

namespace {

using Value = std::variant<int, std::string>;

// The record's keys in save order, with the defaults of a store that was never saved.
const std::pair<const char*, Value> defaults[] = {
    {"level", 1},        {"levelUnlock", 1},   {"score", 0},        {"rateUs", 1},
    {"control", 1},      {"swordSelected", 1}, {"sword1Unlock", 0}, {"sword2Unlock", 0},
    {"Once", 0},         {"Splash", 0},        {"sound", 1},        {"music", 1},
    {"finalLevelWon", 0}, {"pattern1", "mat"}, {"pattern2", "mat"},  {"pattern3", "mat"}, {"pattern4", "mat"},
};

// The kind held by `like` picks the typed getter, so the result compares directly with a table
// value. The fallbacks INT_MIN and "<missing>" occur in no expectation, so an absent key fails the
// comparison instead of passing as a default such as 0.
Value stored(const bw::Store& s, const std::string& key, const Value& like) {
    if (std::holds_alternative<int>(like)) return s.getInt(key, INT_MIN);
    return s.getString(key, "<missing>");
}

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This worktree's engine has no content to load; its complaints are not what is tested.
        bw::Log::setEnabled(false);
        startEngine("a");
    }
    void TearDown() override {
        // The engine goes while logging is still off, so its shutdown is quiet too. The log switch
        // is static and outlives the fixture, so it must be turned on again for later tests.
        engine_.reset();
        bw::Log::setEnabled(true);
    }

    void startEngine(const std::string& storeName) {
        // The old engine is destroyed before the next is built, so two never live at once. An
        // earlier name reopens the same folder with what was saved there, which lets a test
        // imitate a restart.
        engine_.reset();
        bw::EngineOptions o;
        o.storeDir = (dir_.path() / storeName).string();
        engine_.emplace(o);
    }
    // The reference belongs to the current engine; fetch it again after startEngine.
    bw::Store& store() { return engine_->store(); }
    // What another run of the game would read: the file, not this engine's memory.
    std::unique_ptr<bw::Store> onDisk(const std::string& storeName = "a") {
        return bw::Store::open((dir_.path() / storeName).string());
    }

    // Declared before the engine so that it is destroyed after it: the folder outlasts whatever
    // has a store open in it.
    bwtest::TempDir dir_;
    std::optional<bw::Engine> engine_;
};

TEST_F(PreferencesTest, EmptyStoreReadsDefaults) {
    Preferences& p = Preferences::Instance();
    EXPECT_EQ(p.Level(), 1);
    EXPECT_EQ(p.LevelUnlock(), 1);
    EXPECT_EQ(p.Score(), 0);
    EXPECT_EQ(p.RateUs(), 1);
    EXPECT_EQ(p.Control(), 1);
    EXPECT_EQ(p.SwordSelected(), 1);
    EXPECT_EQ(p.Sword1Unlock(), 0);
    EXPECT_EQ(p.Sword2Unlock(), 0);
    EXPECT_EQ(p.ShowOnce(), 0);
    EXPECT_EQ(p.Splash(), 0);
    EXPECT_EQ(p.Pattern1(), "mat");
    EXPECT_EQ(p.Pattern2(), "mat");
    EXPECT_EQ(p.Pattern3(), "mat");
    EXPECT_EQ(p.Pattern4(), "mat");
    // Reading saves nothing.
    EXPECT_FALSE(store().hasKey("level"));
}

// One setter call must write the whole record, and the test never flushes, so the setter itself
// has to reach the file. Here level is expected as 3 and the other keys at their defaults, for
// example score as 0.
TEST_F(PreferencesTest, FirstSetSavesEveryKey) {
    Preferences::Instance().setLevel(3);
    auto disk = onDisk();
    for (const auto& [key, value] : defaults) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(disk->hasKey(key));
        EXPECT_EQ(stored(*disk, key, value), std::string(key) == "level" ? Value(3) : value);
    }
}

// Each setter writes its own key (and only that one changes); its getter reads it back.
TEST_F(PreferencesTest, EachPropertyHasItsOwnKey) {
    struct Case {
        const char* key;
        Value value;
        std::function<void(Preferences&)> set;
        std::function<Value(const Preferences&)> get;
    };
    // A value should differ from its key's default, as 7 does from 1 for level, or a setter that
    // does nothing would pass. Level numbers must also stay within the game's range, since the
    // record corrects others on reading.
    const Case cases[] = {
        {"level", 7, [](Preferences& p) { p.setLevel(7); }, [](const Preferences& p) { return p.Level(); }},
        {"levelUnlock", 8, [](Preferences& p) { p.setLevelUnlock(8); },
         [](const Preferences& p) { return p.LevelUnlock(); }},
        {"score", 42, [](Preferences& p) { p.setScore(42); }, [](const Preferences& p) { return p.Score(); }},
        {"rateUs", 0, [](Preferences& p) { p.setRateUs(0); },
         [](const Preferences& p) { return p.RateUs(); }},
        {"control", 2, [](Preferences& p) { p.setControl(2); },
         [](const Preferences& p) { return p.Control(); }},
        {"swordSelected", 3, [](Preferences& p) { p.setSwordSelected(3); },
         [](const Preferences& p) { return p.SwordSelected(); }},
        {"sword1Unlock", 1, [](Preferences& p) { p.setSword1Unlock(1); },
         [](const Preferences& p) { return p.Sword1Unlock(); }},
        {"sword2Unlock", -1, [](Preferences& p) { p.setSword2Unlock(-1); },
         [](const Preferences& p) { return p.Sword2Unlock(); }},
        {"Once", 5, [](Preferences& p) { p.setShowOnce(5); },
         [](const Preferences& p) { return p.ShowOnce(); }},
        {"Splash", 1, [](Preferences& p) { p.setSplash(1); },
         [](const Preferences& p) { return p.Splash(); }},
        {"sound", 0, [](Preferences& p) { p.setSound(0); }, [](const Preferences& p) { return p.Sound(); }},
        {"music", 0, [](Preferences& p) { p.setMusic(0); }, [](const Preferences& p) { return p.Music(); }},
        {"finalLevelWon", 1, [](Preferences& p) { p.setFinalLevelWon(1); },
         [](const Preferences& p) { return p.FinalLevelWon(); }},
        {"pattern1", "p1", [](Preferences& p) { p.setPattern1("p1"); },
         [](const Preferences& p) { return p.Pattern1(); }},
        {"pattern2", "p2", [](Preferences& p) { p.setPattern2("p2"); },
         [](const Preferences& p) { return p.Pattern2(); }},
        {"pattern3", "p3", [](Preferences& p) { p.setPattern3("p3"); },
         [](const Preferences& p) { return p.Pattern3(); }},
        {"pattern4", "", [](Preferences& p) { p.setPattern4(""); },
         [](const Preferences& p) { return p.Pattern4(); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh folder per case (case0, case1 and so on) keeps one case's change out of the next
        // one's comparison with the defaults.
        startEngine("case" + std::to_string(n++));
        c.set(Preferences::Instance());
        EXPECT_EQ(c.get(Preferences::Instance()), c.value);
        for (const auto& [key, value] : defaults)
            EXPECT_EQ(stored(store(), key, value), std::string(key) == c.key ? c.value : value) << key;
    }
}

TEST_F(PreferencesTest, CarriedValueSurvivesSetsOfOthers) {
    // These two values bypass the record. Since a setter saves every key, a record that had not
    // picked them up would write 0 and "mat" over them.
    store().setInt("score", 42);
    store().setString("pattern3", "stripes");
    store().flush();
    for (int level = 1; level <= 10; ++level) {
        Preferences::Instance().setLevel(level);
        Preferences::Instance().setLevelUnlock(level);
        // Reads back its own last save each round, so ten rounds from 0 give 10; one lost write
        // would leave less.
        Preferences::Instance().setSplash(Preferences::Instance().Splash() + 1);
    }
    auto disk = onDisk();
    EXPECT_EQ(disk->getInt("score", 0), 42);
    EXPECT_EQ(disk->getString("pattern3", ""), "stripes");
    EXPECT_EQ(disk->getInt("Splash", 0), 10);
    EXPECT_EQ(Preferences::Instance().Score(), 42);
}

TEST_F(PreferencesTest, RecordShowsWhatWasWrittenToTheStoreDirectly) {
    // Taken while level still reads 1 and score 0. If its setter saved those remembered values,
    // the 6 and 9 written below would be lost.
    Preferences& held = Preferences::Instance();
    store().setInt("level", 6);
    store().setInt("score", 9);
    store().flush();
    EXPECT_EQ(Preferences::Instance().Level(), 6);
    // A record held across the direct write does not put its old values back.
    held.setLevelUnlock(4);
    EXPECT_EQ(store().getInt("level", 0), 6);
    EXPECT_EQ(store().getInt("score", 0), 9);
    EXPECT_EQ(store().getInt("levelUnlock", 0), 4);
}

TEST_F(PreferencesTest, EachEngineBringsItsOwnStore) {
    Preferences::Instance().setLevel(4);
    startEngine("b");
    EXPECT_EQ(Preferences::Instance().Level(), 1);
    Preferences::Instance().setLevel(9);
    // Back on the first folder the level must be 4, neither the 9 set under "b" nor the default 1.
    startEngine("a");
    EXPECT_EQ(Preferences::Instance().Level(), 4);
    EXPECT_EQ(onDisk("b")->getInt("level", 0), 9);
}

TEST_F(PreferencesTest, WrongKindInTheStoreReadsAsTheDefault) {
    store().setString("level", "three");
    store().setInt("pattern1", 3);
    EXPECT_EQ(Preferences::Instance().Level(), 1);
    EXPECT_EQ(Preferences::Instance().Pattern1(), "mat");
}

// A level outside the game (an older or damaged store) reads as the nearest one and is stored so.
TEST_F(PreferencesTest, LevelsOutsideTheGameAreBroughtIntoRange) {
    store().setInt("level", 14);
    store().setInt("levelUnlock", -3);
    EXPECT_EQ(Preferences::Instance().Level(), Preferences::kLevels);
    EXPECT_EQ(Preferences::Instance().LevelUnlock(), 1);
    // Opened after the getters on purpose: no setter has run, so the corrected numbers can only
    // have come from reading. 14 becomes the last level and -3 becomes 1.
    auto disk = onDisk();
    EXPECT_EQ(disk->getInt("level", 0), Preferences::kLevels);
    EXPECT_EQ(disk->getInt("levelUnlock", 0), 1);
}

// A switch the store holds as anything but 0 or 1 reads as on, says so once, and is saved as on;
// the other switch and the rest of the record are left as they were.
TEST_F(PreferencesTest, SwitchOutsideZeroOrOneReadsAsOnWithOneLine) {
    for (int bad : {2, -1, 255}) {
        SCOPED_TRACE(bad);
        startEngine("bad" + std::to_string(bad));
        store().setInt("sound", bad);
        store().setInt("music", 0);
        store().setInt("levelUnlock", 4);
        // Capture starts after the engine is up and spans just the two reads, so the newline count
        // covers nothing else. The first read reports and corrects the value, the second must be
        // silent. The line is expected even though SetUp turned the log off.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Preferences::Instance().Sound(), 1);
        EXPECT_EQ(Preferences::Instance().Sound(), 1);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("sound " + std::to_string(bad)), std::string::npos) << err;
        EXPECT_EQ(Preferences::Instance().Music(), 0);
        EXPECT_EQ(Preferences::Instance().LevelUnlock(), 4);
        // The fallback -7 is neither 1 nor one of the bad values, so a missing key cannot pass as
        // corrected.
        EXPECT_EQ(onDisk("bad" + std::to_string(bad))->getInt("sound", -7), 1);
    }
}

} // namespace
