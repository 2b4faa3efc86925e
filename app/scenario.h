#pragma once
#include <functional>
#include <string>
#include <vector>

namespace bw {

class Engine;

/// Runs a scenario script against the engine: one command a line (the language of DESIGN.md).
/// Prints one line per failed expectation, then "N passed, N failed".
class ScenarioRunner {
public:
    ScenarioRunner(Engine& engine, std::string file);

    /// Writes a PNG of the current frame; unset where nothing renders.
    std::function<bool(const std::string& file)> screenshot;
    /// Runs one frame of 1/60 s (the windowed game also draws and presents it).
    std::function<void()> runFrame;

    /// 0 when every expectation held and every line ran; 1 otherwise.
    int run();

private:
    struct Line {
        int number;
        std::vector<std::string> words;
    };
    bool parse(std::vector<Line>& out);
    bool execute(const Line& line);

    Engine& engine_;
    std::string file_;
    int passed_ = 0, failed_ = 0;
    size_t traceStart_ = 0;
};

/// Splits a scenario line into words; double quotes group, '#' outside quotes starts a comment.
/// Returns false (with `error` set) for an unterminated quote.
bool splitScenarioLine(const std::string& line, std::vector<std::string>& words, std::string& error);

} // namespace bw
