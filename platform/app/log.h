#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

/// One line as the trace sink saw it.
struct TraceLine {
    double gameTime = 0;
    bool logWasOn = true;
    std::string text;
};

/// The engine log: plain lines, switchable off. Every line also reaches the trace sink,
/// whether the log is on or not, so tests can see what the switched-off log swallowed.
class Log {
public:
    /// Writes one line (to stdout while the log is on) and records it in the trace.
    static void write(std::string_view line);
    /// A failure the player's parent must hear of (progress that cannot be kept, a file that
    /// cannot be written): "bulwark: LINE" on stderr whether the log is on or not, and the line
    /// in the trace like any other.
    static void error(std::string_view line);
    /// Switches the written output on or off; the trace keeps recording either way.
    static void setEnabled(bool on);
    static bool enabled();
    /// Every line written since the start of the run (or the last clearTrace()).
    static const std::vector<TraceLine>& trace();
    static void clearTrace();
    /// Whether lines are kept for trace() (on by default: scripts and tests read them). A game
    /// played in real time switches it off, so a long session does not keep every line in memory.
    static void setKeepTrace(bool on);
    /// Where the game time of trace lines comes from (the engine's clock).
    static void setTimeSource(std::function<double()> source);
    /// Also appends every line to this file as "TIME on|off TEXT"; empty path closes it. Every
    /// line's write is checked: closeTraceFile() tells whether all of them reached the file.
    static bool openTraceFile(const std::string& path);
    /// Closes the trace file; false (with `why` set) when a line or the close itself failed, for
    /// example on a full disk. True when no trace file was open.
    static bool closeTraceFile(std::string* why = nullptr);
    /// Redirects written output (tests); nullptr restores stdout.
    static void setOutput(std::FILE* out);
};

} // namespace bw
