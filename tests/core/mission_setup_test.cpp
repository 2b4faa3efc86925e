#include "support.h"

#include "app/log.h"
#include "audio/audio.h"
#include "camera/camera_rig.h"
#include "clock/clock.h"
#include "core/game_manager.h"
#include "core/level_manager.h"
#include "core/mission_ai.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "tween/tweens.h"
#include "ui/ui.h"

#include <gtest/gtest.h>
#include <optional>

using namespace bw;

namespace {

/// The gameplay scene of one level, loaded and not yet started.
struct Level {
    bwtest::TempDir store;
    bwtest::TestEngine t{[this] {
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    GameObject* rig = nullptr;
    GameObject* card = nullptr;
    float cardRest = 0;          // where the content puts the card, before the briefing moves it
    float angle0 = 0, near0 = 0; // the rig's values in the content
    GameObject* target0 = nullptr;
    explicit Level(int level) {
        t.engine.store().setInt("level", level);
        t.engine.store().flush();
        t.engine.scenes().loadNow("GamePlay");
        rig = t.engine.world().findByPath("/FreeRegCam");
        card = t.engine.world().findByPath("/Canvas/MissionPanel/Card");
        cardRest = card->transform().localPosition().y;
        angle0 = look().lookAngle;
        near0 = guard().closestDistance;
        target0 = look().target.get();
    }
    ~Level() { Log::setEnabled(true); }
    FreeLookRig& look() { return *rig->getComponentInChildren<FreeLookRig>(true); }
    WallClipGuard& guard() { return *rig->getComponentInChildren<WallClipGuard>(true); }
    MissionAI& mission(int level) {
        auto* lm = t.engine.world().findObjectOfType<LevelManager>();
        return *lm->Levels[size_t(level - 1)]->getComponentInChildren<MissionAI>(true);
    }
    bool active(const char* path) { return t.engine.world().findByPath(path)->activeInHierarchy(); }
    float cardY() { return card->transform().localPosition().y; }
};

struct MissionCase {
    int level;
    bool drive, rig, arrows;    // end states of the drive controls, the rig and its first child
    bool target;                // the rig follows the mission's camera target (else it is untouched)
    std::optional<float> angle; // look angle; none: untouched
    std::optional<float> near;  // closest distance; none: untouched
    const char* text;           // task text on the card; nullptr: no briefing
};

const MissionCase kMissions[] = {
    {1, false, false, false, true, 180, 5, nullptr},
    {2, true, true, true, true, 0, 5, "Remove the trees from ground"},
    {3, true, true, true, true, -90, 5, "Take construction material to the construction area"},
    {4, true, true, false, true, 180, 6, "Digg out area for wall construction"},
    {5, true, true, true, true, -90, 10, "Take walls to the construction area"},
    {6, false, false, false, false, 0, 7, "Drag wall parts on the wall"},
    {7, true, true, false, true, -90, 5, "Follow arrows and place watch tower"},
    {8, true, true, true, true, -90, 8, "Take the gate parts to the construction area"},
    {9, false, true, false, true, 0, 4, "Drag army to the battle for war"},
    {10, false, false, false, false, std::nullopt, std::nullopt, "Shoot your enemies"},
};

double outBounce(double t) {
    return applyEase(Ease::OutBounce, float(t));
}

} // namespace

// Each level switches on its own root only, and its mission sets up controls, camera rig and task
// text; the rig's values are checked also where the rig is off (missions 1 and 6), where nothing
// on screen shows them.
TEST(MissionSetup, EachMissionSetsUpItsControlsCameraAndTask) {
    for (const MissionCase& m : kMissions) {
        SCOPED_TRACE("level " + std::to_string(m.level));
        Level l(m.level);
        GameObject* camTarget = l.mission(m.level).camTarget.get();
        l.t.frames(1);
        auto* lm = l.t.engine.world().findObjectOfType<LevelManager>();
        ASSERT_NE(lm, nullptr);
        for (int i = 1; i <= 10; ++i)
            EXPECT_EQ(lm->Levels[size_t(i - 1)]->activeSelf(), i == m.level) << "level root " << i;
        EXPECT_EQ(bwtest::logCount("level " + std::to_string(m.level)), 1);

        EXPECT_EQ(l.active("/Canvas/DriveControls"), m.drive);
        EXPECT_EQ(l.rig->activeSelf(), m.rig);
        EXPECT_EQ(l.rig->childAt(0).activeSelf(), m.arrows);
        if (m.target) {
            ASSERT_NE(camTarget, nullptr);
            EXPECT_EQ(l.look().target.get(), camTarget);
        } else {
            EXPECT_EQ(l.look().target.get(), l.target0);
        }
        EXPECT_EQ(l.look().lookAngle, m.angle.value_or(l.angle0));
        EXPECT_EQ(l.guard().closestDistance, m.near.value_or(l.near0));

        auto* story = l.t.engine.world().findByPath("/Canvas/MissionPanel/Card/Story")->getComponent<Text>();
        EXPECT_EQ(story->text, m.text ? m.text : "");
        EXPECT_EQ(l.active("/Canvas/MissionPanel"), m.text != nullptr);
    }
}

// The card drops to 297 over 1 s with a bounce, in game time, stays 3 s after the show, then
// bounces up to 1102 and the panel goes, 4 s after the show.
TEST(MissionSetup, TheBriefingDropsBouncesStaysThreeSecondsAndLifts) {
    for (const MissionCase& m : kMissions) {
        if (!m.text) continue;
        SCOPED_TRACE("level " + std::to_string(m.level));
        Level l(m.level);
        // The drop starts in the first frame's start pass and moves 1/60 s in that same frame.
        l.t.frames(30);
        EXPECT_NEAR(l.cardY(), l.cardRest + (297 - l.cardRest) * outBounce(0.5), 0.5) << "half-way down";
        l.t.frames(30);
        EXPECT_EQ(l.cardY(), 297.0f);
        l.t.frames(119); // 2.98 s
        EXPECT_EQ(l.cardY(), 297.0f) << "still shown just before 3 s";
        l.t.frames(31); // 3.5 s: the lift is half-way through its own curve
        EXPECT_NEAR(l.cardY(), 297 + (1102 - 297) * outBounce(30.0 / 60), 0.5);
        EXPECT_TRUE(l.active("/Canvas/MissionPanel"));
        l.t.frames(31);
        EXPECT_EQ(l.cardY(), 1102.0f);
        EXPECT_FALSE(l.active("/Canvas/MissionPanel"));
    }
}

// A missions list shorter than ten is a content error of the missions it lacks: the set-up before
// the text still happens, the card is not shown, and the level plays on.
TEST(MissionSetup, AMissionWithoutItsTaskTextIsAContentError) {
    Level l(7);
    l.mission(7).missions.resize(5);
    l.t.frames(1);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: MissionAI.missions"), 1);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: MissionAI.missions on /Levels/Level 7"), 1)
        << "names the component, the field and the object";
    EXPECT_EQ(l.look().lookAngle, -90);
    EXPECT_EQ(l.guard().closestDistance, 5);
    EXPECT_FALSE(l.active("/Canvas/MissionPanel"));
    l.t.frames(10);
    EXPECT_TRUE(l.active("/Levels/Level 7"));
}

// The start of every attempt: the please-wait cover for exactly 1 s, game time running, the global
// audio pause lifted, whatever the scene before left.
TEST(MissionSetup, AnAttemptStartsBehindTheCoverWithTimeAndSoundRunning) {
    Level l(3);
    Time::setTimeScale(0);
    AudioListener::setPause(true);
    l.t.frames(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
    l.t.frames(55); // 0.93 s
    EXPECT_TRUE(l.active("/Canvas/PleaseWait"));
    l.t.frames(6); // 1.03 s
    EXPECT_FALSE(l.active("/Canvas/PleaseWait"));
}
