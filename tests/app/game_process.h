#pragma once
// Runs the game binary as a separate process, the way a player, a script or CI starts it.
#include "support.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace bwtest {

/// One run of `bulwark` with its standard output and error in files of its own.
class GameProcess {
public:
    /// Starts the game with `args`; `env` entries ("NAME=value", or "NAME" to unset) change the
    /// environment it inherits.
    explicit GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    /// Waits until standard output holds `text`; false after `seconds` without it.
    bool waitForOutput(const std::string& text, double seconds);
    /// Waits until standard error holds `text`; false after `seconds` without it.
    bool waitForError(const std::string& text, double seconds);
    /// Sends `sig` (SIGTERM, SIGINT, ...), as a desktop or a terminal would.
    void signal(int sig);
    /// Waits for the end; the exit code, -SIGNAL when a signal ended it, or -1 when it is still
    /// running after `seconds` (it is killed then).
    int wait(double seconds = 30);
    /// Ends it at once, as a crash or `kill -9` would.
    void kill();
    std::string out() const;
    std::string err() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

/// Runs the game to its end and returns the exit code (see GameProcess::wait), with its output.
struct GameRun {
    int rc;
    std::string out, err;
};
GameRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                double seconds = 30);

} // namespace bwtest
