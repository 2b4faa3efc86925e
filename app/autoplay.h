#pragma once
#include "app/input_driver.h"

#include <functional>
#include <glm/glm.hpp>
#include <string>

namespace bw {

class Engine;
class GameObject;
class Transform;
class World;

/// What a level player sees and does while the bot plays: it reads the world to decide, and acts
/// only through the player's inputs (pointer presses, drags and keys on the real input queues).
/// Every frame it runs counts against the level's game-time limit; once the limit has passed, the
/// next frame ends the level as not completed, with the line naming what the bot was doing.
class Bot {
public:
    Bot(Engine& engine, std::function<void()> runFrame, double gameTimeLimit);

    Engine& engine() { return engine_; }
    World& world();
    /// The player's inputs; its gestures run their frames through the bot (and its limit).
    InputDriver& input() { return input_; }
    /// Seconds of game time since the level started.
    double gameTime() const;

    /// Names what the bot is doing now (shown when it gets stuck).
    void doing(std::string what) { doing_ = std::move(what); }
    const std::string& doingNow() const { return doing_; }
    /// Ends the level as not played to its end, saying why.
    [[noreturn]] void giveUp(const std::string& why);

    /// Runs one frame with no new input.
    void frame();
    void frames(int n);
    void seconds(double s);
    /// Runs frames until `done` holds (checked before each frame).
    void waitUntil(const std::function<bool()>& done);

    /// The object at a scene path; a missing one gives up.
    GameObject& object(const std::string& path);
    /// True when a finger on the centre of this UI object would reach it (it is on, and nothing
    /// covers it: a flash, a panel, the briefing card).
    bool reachable(const GameObject& button);
    /// Waits until the button can be reached, then puts a finger on it (and keeps it there).
    void press(GameObject& button);
    /// Lifts the finger from the button.
    void release(GameObject& button);
    /// Waits until the button can be reached, then taps it.
    void click(GameObject& button);

    /// The level-complete panel (or, after the last mission, the credits) is showing.
    bool levelComplete();

    /// Runs `watch` after every frame from now on (empty: no longer); for measures of the play.
    void everyFrame(std::function<void()> watch) { watch_ = std::move(watch); }
    /// Adds to the level's report line what the player went through (how often something went wrong).
    void note(std::string what) { note_ = std::move(what); }
    const std::string& noted() const { return note_; }

private:
    glm::vec2 centre(GameObject& ui);
    /// Taps the close button of a full-screen advert that covers the game.
    void closeAdverts();
    bool closingAdvert_ = false;
    std::function<void()> watch_;
    std::string note_;
    Engine& engine_;
    std::function<void()> runFrame_;
    InputDriver input_;
    double startTime_, limit_;
    std::string doing_ = "starting";
};

/// The signed turn (degrees, positive to the right, seen from above) that faces `from` towards `to`.
float turnTowards(const Transform& from, const glm::vec3& to);
/// The live object nearest to `from` for which `wanted` holds, or nullptr.
GameObject* nearestObject(World& world, const glm::vec3& from,
                          const std::function<bool(const GameObject&)>& wanted);

/// How the bot plays one level. Each bot_*.cpp registers the levels it knows with a namespace-scope
/// `const BotLevel name(level, "what it plays", play);`.
struct BotLevel {
    using Play = std::function<void(Bot&)>;
    BotLevel(int level, const char* what, Play play, double gameTimeLimit = 300);
};

/// Loads the gameplay scene at `level` and runs `play` on it; returns true when the level completed
/// within `gameTimeLimit`, and writes the level's report line (without the level number) to `report`.
bool playLevel(Engine& engine, int level, const BotLevel::Play& play, double gameTimeLimit,
               std::function<void()> runFrame, std::string& report);
/// Plays the level that the loaded gameplay scene shows with the player the bot knows for `level`;
/// false with `report` saying why when there is none or it did not complete.
bool playLoadedLevel(Engine& engine, int level, std::function<void()> runFrame, std::string& report);
/// Runs `play` with a bot limited to `gameTimeLimit`; false with `why` set when it gave up or ran out
/// of time.
bool runBot(Engine& engine, std::function<void()> runFrame, double gameTimeLimit, const BotLevel::Play& play,
            std::string& why);
/// --autoplay all: the whole game from the first scene, through the front end, every level in turn
/// through the Next button, to the end of the credits (app/bot_game.cpp).
int playWholeGame(Engine& engine, std::function<void()> runFrame);

/// --autoplay LEVEL|all: loads the gameplay scene at each asked level and plays it through the
/// player's inputs. Prints one line per level (completed or not, game time, wall time); returns 0
/// only when every asked level was completed. `all` plays every level the bot knows and names the
/// ones it cannot play yet.
int runAutoplay(Engine& engine, const std::string& which, std::function<void()> runFrame);

} // namespace bw
