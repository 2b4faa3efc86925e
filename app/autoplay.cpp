/*
 * Plays game levels through simulated player input and reports whether they completed. BotLevel
 * objects fill a table of level players before main(); runAutoplay looks a level up there, and
 * playLevel stores its number, loads the gameplay scene and hands the player to a Bot. Waits and
 * input gestures advance the game through Bot::frame(), which also checks the time limit and game
 * over. Giving up throws BotStopped from any depth of a player, and playOn or runBot turns it into
 * a false result with a reason.
 */
#include "app/autoplay.h"

#include "content/content.h"
#include "core/game_manager.h"
#include "core/progress_bar.h"
#include "engine/engine.h"
#include "scene/object.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/event_system.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

namespace bw {

namespace {

/// Ends a level's play: out of time, a missing object, or a player that gives up.
struct BotStopped {
    std::string why;
};

struct LevelEntry {
    std::string what;
    BotLevel::Play play;
    // Seconds of game time, not wall time; it covers the wait for the level's end as well as the
    // play itself.
    double limit;
};

/// The levels the bot knows, filled by the BotLevel objects of the bot_*.cpp files before main().
std::map<int, LevelEntry>& knownLevels() {
    // A function-local static is built on first use, so registrations from other source files can
    // run in any order before main().
    static std::map<int, LevelEntry> levels;
    return levels;
}

constexpr int kLevels = 10;

std::string seconds1(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", s);
    return buf;
}

// A null `o` gives false, so a hit test that finds nothing never counts as reaching a button.
bool isAncestorOrSelf(const GameObject& ancestor, const GameObject* o) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

} // namespace

// Angles are measured from +z towards +x and height is ignored. The remainder takes the short way
// round: facing 170 degrees with the target at -170, the difference of -340 becomes a turn of 20.
float turnTowards(const Transform& from, const glm::vec3& to) {
    glm::vec3 f = from.forward(), d = to - from.position();
    float want = std::atan2(d.x, d.z), have = std::atan2(f.x, f.z);
    return std::remainder(want - have, 2 * std::numbers::pi_v<float>) * 180 / std::numbers::pi_v<float>;
}

// On equal distances the object visited first wins, because the comparison is strict.
GameObject* nearestObject(World& world, const glm::vec3& from,
                          const std::function<bool(const GameObject&)>& wanted) {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    world.forEachObject([&](GameObject& o) {
        if (wanted(o)) {
            float d = glm::length(o.transform().position() - from);
            if (d < bestDistance) bestDistance = d, best = &o;
        }
        return true;
    });
    return best;
}

BotLevel::BotLevel(int level, const char* what, Play play, double gameTimeLimit) {
    // Registering a number twice keeps the later entry.
    knownLevels()[level] = {what, std::move(play), gameTimeLimit};
}

// The input driver's callback captures `this`, so a Bot must stay at the address where it was
// built. Game time counts from here, which in playLevel is after the scene has loaded.
Bot::Bot(Engine& engine, std::function<void()> runFrame, double gameTimeLimit)
    : engine_(engine), runFrame_(std::move(runFrame)), input_(engine.input(), [this] { frame(); }),
      startTime_(engine.clock().time()), limit_(gameTimeLimit) {}

World& Bot::world() {
    return engine_.world();
}

double Bot::gameTime() const {
    return engine_.clock().time() - startTime_;
}

void Bot::giveUp(const std::string& why) {
    throw BotStopped{why};
}

// The watch runs before the checks, so it also sees the frame that ends the level. giveUp() may
// throw from here through any wait or gesture in progress.
void Bot::frame() {
    runFrame_();
    if (watch_) watch_();
    // A level that completes in the very frame that passes the limit still counts as stuck, since
    // this throws before waitUntil can test its condition again.
    if (gameTime() > limit_) giveUp("stuck after " + seconds1(limit_) + " s of game time while " + doing_);
    if (GameManager* gm = world().findObjectOfType<GameManager>())
        if (GameObject* over = gm->pnGameOver.get(); over && over->activeInHierarchy())
            giveUp("the game ended in game over while " + doing_);
    closeAdverts();
}

// A full-screen advert covers the game until its X is tapped, as a child would tap it. The tap runs
// frames of its own, which must not start another one.
void Bot::closeAdverts() {
    if (closingAdvert_) return;
    for (const char* path : {"/AdNetwork/Interstitial/Close", "/AdNetwork/RewardedVideo/Close"}) {
        GameObject* close = world().findByPath(path);
        if (!close || !reachable(*close)) continue;
        struct Closing {
            bool& flag;
            explicit Closing(bool& f) : flag(f) { flag = true; }
            ~Closing() { flag = false; }
        } closing(closingAdvert_);
        // The click runs frames that may throw; the guard's destructor clears the flag on that
        // path too.
        input_.click(centre(*close));
    }
}

void Bot::frames(int n) {
    for (int i = 0; i < n; ++i)
        frame();
}

void Bot::seconds(double s) {
    frames(InputDriver::framesFor(s));
}

// There is no timeout here: a condition that never holds ends through the exception from frame().
// One that already holds runs no frame.
void Bot::waitUntil(const std::function<bool()>& done) {
    while (!done())
        frame();
}

// giveUp() does not return, so the reference is always to an existing object.
GameObject& Bot::object(const std::string& path) {
    if (GameObject* o = world().findByPath(path)) return *o;
    giveUp("there is no " + path + " (while " + doing_ + ")");
}

glm::vec2 Bot::centre(GameObject& ui) {
    std::optional<glm::vec2> at = InputDriver::centreOf(ui);
    if (!at) giveUp(ui.path() + " is not a button on the screen (while " + doing_ + ")");
    return *at;
}

bool Bot::reachable(const GameObject& button) {
    if (!button.activeInHierarchy()) return false;
    std::optional<glm::vec2> at = InputDriver::centreOf(button);
    // The hit may be a child of the button, such as its label, so ancestors of the hit object are
    // accepted as well.
    return at && isAncestorOrSelf(button, engine_.events().hitTest(*at));
}

void Bot::press(GameObject& button) {
    waitUntil([&] { return reachable(button); });
    input_.press(centre(button));
}

// Unlike press() and click(), this does not wait for the button to be reachable, so a finger can
// be lifted while something covers it.
void Bot::release(GameObject& button) {
    input_.release(centre(button));
}

void Bot::click(GameObject& button) {
    waitUntil([&] { return reachable(button); });
    input_.click(centre(button));
}

bool Bot::levelComplete() {
    World& w = world();
    if (GameManager* gm = w.findObjectOfType<GameManager>())
        if (GameObject* panel = gm->pnLevelComplete.get(); panel && panel->activeInHierarchy()) return true;
    if (ProgressBar* bar = w.findObjectOfType<ProgressBar>())
        if (GameObject* credits = bar->kolviCredits.get(); credits && credits->activeInHierarchy())
            return true;
    return false;
}

namespace {

/// Plays the loaded level with `play`, then waits for its end; the report gives both times.
bool playOn(Engine& engine, const BotLevel::Play& play, double limit, std::function<void()> runFrame,
            std::string& report) {
    Bot bot(engine, std::move(runFrame), limit);
    auto wallStart = std::chrono::steady_clock::now();
    std::string why;
    try {
        play(bot);
        // A player may return as soon as its own work is done, before the panel shows; the wait
        // that follows shares the same time limit.
        bot.doing("waiting for the level to complete");
        bot.waitUntil([&] { return bot.levelComplete(); });
    } catch (const BotStopped& stop) {
        why = stop.why;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::string times = seconds1(bot.gameTime()) + " s game time, " + seconds1(wall) + " s wall time";
    report = why.empty() ? "completed: " + times : "NOT completed: " + times + ": " + why;
    // Unwinding has already destroyed the player's locals, so a note written by a destructor, as
    // SightWatch does, is present for a stopped level too.
    if (!bot.noted().empty()) report += "; " + bot.noted();
    return why.empty();
}

} // namespace

bool playLevel(Engine& engine, int level, const BotLevel::Play& play, double limit,
               std::function<void()> runFrame, std::string& report) {
    // What the level button of the menu does: store the level, then the gameplay scene opens.
    engine.store().setInt("level", level);
    engine.store().flush();
    if (!engine.scenes().loadNow("GamePlay")) {
        report = "NOT completed: the gameplay scene did not load";
        return false;
    }
    return playOn(engine, play, limit, std::move(runFrame), report);
}

// The level number only selects the player and its limit; the caller must have the matching level
// loaded, as nothing here compares the two.
bool playLoadedLevel(Engine& engine, int level, std::function<void()> runFrame, std::string& report) {
    auto known = knownLevels().find(level);
    if (known == knownLevels().end()) {
        report = "not played: the bot cannot play this level yet";
        return false;
    }
    return playOn(engine, known->second.play, known->second.limit, std::move(runFrame), report);
}

// Success means that `play` returned; unlike playOn, this does not wait for a level to complete.
// `why` is written only on failure.
bool runBot(Engine& engine, std::function<void()> runFrame, double limit, const BotLevel::Play& play,
            std::string& why) {
    Bot bot(engine, std::move(runFrame), limit);
    try {
        play(bot);
    } catch (const BotStopped& stop) {
        why = stop.why;
        return false;
    }
    return true;
}

// Exit codes for a single level: 0 when completed, 1 when it failed or cannot be played, 2 when
// the argument is not a valid level.
int runAutoplay(Engine& engine, const std::string& which, std::function<void()> runFrame) {
    if (which == "all") return playWholeGame(engine, std::move(runFrame));
    std::vector<int> levels;
    {
        char* end = nullptr;
        long l = std::strtol(which.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "7b" leaves `end` on the b and is
        // refused. An empty string leaves `end` on the terminator and needs its own test.
        if (which.empty() || *end || l < 1 || l > kLevels) {
            std::printf("autoplay: \"%s\" is not a level: give a number from 1 to %d, or all\n",
                        which.c_str(), kLevels);
            return 2;
        }
        levels.push_back(int(l));
    }
    if (!engine.content().hasScene("GamePlay")) {
        std::printf("autoplay: the content has no GamePlay scene\n");
        return 1;
    }

    int failed = 0;
    for (int level : levels) {
        auto known = knownLevels().find(level);
        if (known == knownLevels().end()) {
            std::printf("autoplay level %d: not played: the bot cannot play this level yet\n", level);
            std::fflush(stdout);
            ++failed;
            continue;
        }
        const LevelEntry& entry = known->second;
        std::string report;
        // `runFrame` is copied here rather than moved, because the next pass of the loop would
        // need it again.
        if (!playLevel(engine, level, entry.play, entry.limit, runFrame, report)) ++failed;
        std::printf("autoplay level %d (%s): %s\n", level, entry.what.c_str(), report.c_str());
        std::fflush(stdout);
    }
    return failed == 0 ? 0 : 1;
}

} // namespace bw
