#pragma once
#include "app/input_driver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bw {

class Component;
class Engine;
class GameObject;

/// Runs a scenario script against the engine: one command a line (the language of
/// docs/scenarios.md).
/// Prints one line per failed expectation, then "N passed, N failed".
class ScenarioRunner {
public:
    ScenarioRunner(Engine& engine, std::string file);

    /// Writes a PNG of the current frame; unset where nothing renders.
    std::function<bool(const std::string& file)> screenshot;
    /// Runs one frame of 1/60 s (the windowed game also draws and presents it).
    std::function<void()> runFrame;

    /// 0 when every expectation held and every line ran; 1 otherwise (also for a script that
    /// cannot be read, is a folder, has no commands or has a line that cannot run).
    int run();

    /// The most game time one `wait`, `hold` or `drag` may ask for, and so the most frames of one
    /// `frames`: a day, far beyond any test, short of the sizes where a count would overflow.
    static constexpr double kLongestSeconds = 86400;
    /// The largest script read: far beyond any real one (they are a few kilobytes).
    static constexpr std::uintmax_t kMaxScriptBytes = 1u << 20;

    struct Line {
        int number;
        std::vector<std::string> words;
    };

private:
    bool parse(std::vector<Line>& out);
    bool execute(const Line& line);

    // Helpers of the command handlers (scenario.cpp). Each returns false after printing why the
    // line cannot run.
    bool fail(const std::string& message);
    bool check(bool ok, const std::string& message);
    bool activeComponent(const std::string& type, Component*& out);
    bool object(const std::string& name, GameObject*& out);
    bool centre(const std::string& name, glm::vec2& out);

    struct Handlers;
    friend struct Handlers;

    Engine& engine_;
    std::string file_;
    InputDriver input_;
    const Line* line_ = nullptr; // the line being run, for messages
    int passed_ = 0, failed_ = 0;
    size_t traceStart_ = 0;
    double sceneStart_ = 0; ///< game time at the last `scene` command
};

/// Splits a scenario line into words; double quotes group, '#' outside quotes starts a comment.
/// Returns false (with `error` set) for an unterminated quote.
bool splitScenarioLine(const std::string& line, std::vector<std::string>& words, std::string& error);

} // namespace bw
