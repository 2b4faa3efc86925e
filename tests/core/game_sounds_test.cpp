#include "support.h"

#include "app/current.h"
#include "audio/audio.h"
#include "core/celebration.h"
#include "core/game_manager.h"
#include "core/game_sounds.h"
#include "missions/cannon.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace bw;

namespace {

struct GamePlay {
    bwtest::TempDir store;
    bwtest::TestEngine t{[this] {
        EngineOptions o = bwtest::testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    explicit GamePlay(int level, int sound = 1, int music = 1) {
        Store& s = t.engine.store();
        s.setInt("level", level);
        s.setInt("sound", sound);
        s.setInt("music", music);
        s.flush();
        // What a scene before may leave behind: the global pause, and the switches the other way.
        AudioListener::setPause(true);
        audio().setChannelOn(Audio::Channel::Sound, !sound);
        audio().setChannelOn(Audio::Channel::Music, !music);
        t.engine.scenes().loadNow("GamePlay");
        t.frames(1);
    }
    static Audio& audio() { return Current<Audio>::get(); }
    GameManager& gm() { return *t.engine.world().findObjectOfType<GameManager>(); }
    /// The clips started since `from` (an index into the audio's requests), in order.
    static std::vector<std::string> clipsSince(size_t from) {
        std::vector<std::string> out;
        const auto& played = audio().played();
        for (size_t i = from; i < played.size(); ++i)
            out.push_back(played[i].clip);
        return out;
    }
    static bool has(const std::vector<std::string>& clips, const std::string& clip) {
        return std::find(clips.begin(), clips.end(), clip) != clips.end();
    }
};

// Play is heard from its first frame: the pause a scene before left is lifted, the level's music
// starts on the music channel, and the stored switches, not what the last scene had, set the
// channels. Every resume lifts the pause again.
TEST(GameSounds, PlayStartsWithItsMusicAndTheStoredSwitches) {
    struct Case {
        int sound, music;
    };
    for (Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}}) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", music " << c.music);
        GamePlay g(3, c.sound, c.music);
        EXPECT_FALSE(AudioListener::pause());
        EXPECT_EQ(g.audio().channelOn(Audio::Channel::Sound), c.sound == 1);
        EXPECT_EQ(g.audio().channelOn(Audio::Channel::Music), c.music == 1);
        const auto& played = g.audio().played();
        auto tune = std::find_if(played.begin(), played.end(),
                                 [](const Audio::Played& p) { return p.clip == "playTune"; });
        ASSERT_NE(tune, played.end());
        EXPECT_EQ(tune->channel, Audio::Channel::Music);

        g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().btn_pause(); });
        AudioListener::setPause(true); // held while the game stood still
        g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().btn_resume(); });
        EXPECT_FALSE(AudioListener::pause());
    }
}

// The ends of an attempt have their jingles, each once, and only the one whose panel shows.
TEST(GameSounds, AWonLevelPlaysItsJingleAndALostOneItsOwn) {
    {
        GamePlay g(2);
        size_t before = g.audio().played().size();
        g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().LevelComplete(); });
        g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().GameOver(); });
        g.t.seconds(0.5);
        auto clips = GamePlay::clipsSince(before);
        EXPECT_EQ(std::count(clips.begin(), clips.end(), "fanfare"), 1);
        EXPECT_FALSE(GamePlay::has(clips, "gameOver"));
    }
    {
        GamePlay g(2);
        size_t before = g.audio().played().size();
        g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().GameOver(); });
        g.t.seconds(0.5);
        auto clips = GamePlay::clipsSince(before);
        EXPECT_TRUE(GamePlay::has(clips, "gameOver"));
        EXPECT_FALSE(GamePlay::has(clips, "fanfare"));
    }
}

// Each press of the fire button is heard, and a second press a moment later is heard again.
TEST(GameSounds, EveryCannonShotIsHeard) {
    GamePlay g(10);
    Canon* cannon = g.t.engine.world().findObjectOfType<Canon>();
    ASSERT_NE(cannon, nullptr);
    size_t before = g.audio().played().size();
    g.t.engine.world().dispatch(cannon, [&] { cannon->Firing(); });
    g.t.seconds(0.5);
    g.t.engine.world().dispatch(cannon, [&] { cannon->Firing(); });
    auto clips = GamePlay::clipsSince(before);
    EXPECT_EQ(std::count(clips.begin(), clips.end(), "cannonShot"), 2);
}

// A clip the content does not have is named in one content error when the scene starts and stays
// silent; the other clips play. The same clip asked for twice in a moment is one sound.
TEST(GameSounds, AMissingClipIsAContentErrorNamingItAndTheRestPlays) {
    bwtest::TestEngine t;
    GameObject& o = t.engine.world().create("Sounds", nullptr, t.scene);
    auto& sounds = o.addComponent<GameSounds>();
    for (AudioClipRef GameSounds::*f :
         {&GameSounds::chop, &GameSounds::treeFall, &GameSounds::dig, &GameSounds::dropHome, &GameSounds::place,
          &GameSounds::build, &GameSounds::march, &GameSounds::battle, &GameSounds::cannonFire, &GameSounds::hit,
          &GameSounds::blast, &GameSounds::levelComplete, &GameSounds::gameOver})
        (sounds.*f).name = "hit";
    sounds.dig.name = "shovel";
    t.engine.world().activate(o);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: GameSounds"), 1);
    EXPECT_EQ(bwtest::logCount("Content error: GameSounds.dig on /Sounds: no sound clip \"shovel\""), 1);

    size_t before = GamePlay::audio().played().size();
    playSound(o, &GameSounds::dig);
    playSound(o, &GameSounds::hit);
    playSound(o, &GameSounds::hit);
    t.seconds(0.3);
    playSound(o, &GameSounds::hit);
    EXPECT_EQ(GamePlay::clipsSince(before), (std::vector<std::string>{"hit", "hit"}));
}

// The won level's card waits for the stars and confetti, then comes in to its own size.
TEST(GameSounds, TheCelebrationComesBeforeTheLevelCompleteCard) {
    GamePlay g(6);
    g.t.engine.world().dispatch(&g.gm(), [&] { g.gm().LevelComplete(); });
    g.t.frames(1);
    GameObject& card = *g.gm().pnLevelComplete->getComponent<Celebration>()->card;
    glm::vec3 scale = card.transform().localScale();
    EXPECT_TRUE(g.gm().pnLevelComplete->activeSelf());
    EXPECT_FALSE(card.activeSelf());
    size_t pieces = 0;
    for (GameObject* c : g.gm().pnLevelComplete->children())
        pieces += c->name() == "Confetti";
    EXPECT_GT(pieces, 10u);
    g.t.seconds(1.0);
    EXPECT_FALSE(card.activeSelf());
    g.t.seconds(1.2);
    EXPECT_TRUE(card.activeSelf());
    EXPECT_EQ(card.transform().localScale(), scale);
    g.t.seconds(3);
    pieces = 0;
    for (GameObject* c : g.gm().pnLevelComplete->children())
        pieces += c->name() == "Confetti" && !c->destroyed();
    EXPECT_EQ(pieces, 0u) << "the confetti is cleared away once it has fallen";
}

} // namespace
