// --autoplay all: the bot plays the whole game as a child would, from the splash through the
// first-start gate, the main menu, the level selection and the loading screen, every level in turn
// through the level-complete panel's Next button, to the end of the credits.
#include "app/autoplay.h"
#include "core/level_manager.h"
#include "core/progress_bar.h"
#include "engine/engine.h"
#include "frontend/credits.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"

#include <chrono>
#include <cstdio>

namespace bw {
namespace {

constexpr int kLevels = 10;
/// Game time the front end may take from one screen to the next (the splash and loading bar need
/// seconds, not minutes).
constexpr double kScreenLimit = 60;

bool inScene(Engine& engine, const char* name) {
    return engine.scenes().activeSceneName() == name;
}

/// From the splash to the gameplay scene at level 1.
void intoTheFirstLevel(Bot& bot) {
    Engine& engine = bot.engine();
    bot.doing("waiting for the splash to open the main menu");
    bot.waitUntil([&] { return inScene(engine, "MainMenu"); });
    // A fresh store asks for age and gender first.
    bot.doing("answering the age and gender gate");
    GameObject& boy = bot.object("/Canvas/AgeGate/AgeWindow/Card/Boy");
    GameObject& play = bot.object("/Canvas/MainMenu/btnPlay");
    bot.waitUntil([&] { return bot.reachable(boy) || bot.reachable(play); });
    if (!bot.reachable(play)) {
        bot.click(boy);
        bot.click(bot.object("/Canvas/AgeGate/AgeWindow/Card/btnNext"));
    }
    bot.doing("opening the level selection");
    bot.click(play);
    bot.doing("choosing level 1");
    bot.click(bot.object("/Canvas/LevelPanel/Strip/Level1"));
}

/// Waits for the loading screen to let the gameplay scene in, at `level`.
void arriveAt(Bot& bot, int level) {
    Engine& engine = bot.engine();
    bot.doing("waiting for the loading screen to open level " + std::to_string(level));
    bot.waitUntil([&] {
        if (!inScene(engine, "GamePlay")) return false;
        auto* levels = engine.world().findObjectOfType<LevelManager>();
        return levels && levels->curLevel == level;
    });
}

/// After the last level: waits for the credits' closing screen.
void watchTheCredits(Bot& bot) {
    bot.doing("watching the credits");
    auto* credits = bot.world().findObjectOfType<Credits>();
    if (!credits) bot.giveUp("the credits did not start");
    bot.waitUntil([&] {
        GameObject* final = credits->finalScreen.get();
        GameObject* fade = credits->fadInFadOutScreen.get();
        return final && final->activeInHierarchy() && !(fade && fade->activeInHierarchy());
    });
}

std::string seconds1(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

} // namespace

int playWholeGame(Engine& engine, std::function<void()> runFrame) {
    auto wallStart = std::chrono::steady_clock::now();
    double gameStart = engine.clock().time();
    auto line = [](const std::string& what, const std::string& how) {
        std::printf("autoplay %s: %s\n", what.c_str(), how.c_str());
        std::fflush(stdout);
    };
    engine.scenes().loadNow("Splash"); // the first scene of the game
    std::string why;
    if (!runBot(
            engine, runFrame, kScreenLimit,
            [](Bot& bot) {
                intoTheFirstLevel(bot);
                arriveAt(bot, 1);
            },
            why)) {
        line("front end", "NOT completed: " + why);
        return 1;
    }
    int completed = 0;
    for (int level = 1; level <= kLevels; ++level) {
        std::string report;
        bool done = playLoadedLevel(engine, level, runFrame, report);
        line("level " + std::to_string(level), report);
        if (!done) break;
        ++completed;
        bool next = runBot(
            engine, runFrame, kScreenLimit,
            [&](Bot& bot) {
                if (level == kLevels) return watchTheCredits(bot);
                bot.doing("pressing Next on the level-complete panel");
                bot.click(bot.object("/Canvas/pnLevelComplete/Card/btnNext"));
                arriveAt(bot, level + 1);
            },
            why);
        if (!next) {
            line(level == kLevels ? "credits" : "level " + std::to_string(level + 1), "NOT reached: " + why);
            break;
        }
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("autoplay all: %d of %d levels completed, %s s game time, %s s wall time\n", completed,
                kLevels, seconds1(engine.clock().time() - gameStart).c_str(), seconds1(wall).c_str());
    std::fflush(stdout);
    bool whole = completed == kLevels && engine.store().getInt("levelUnlock", 0) >= kLevels;
    return whole ? 0 : 1;
}

} // namespace bw
