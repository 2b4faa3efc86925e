/*
 * Runs the game as a child process for tests, with its standard output and error sent to two files
 * in a directory of its own. Waiting for a text means rereading those files until it turns up, so
 * nothing has to drain a pipe while the game runs. `wait` and `kill` both collect the child and
 * set `ended_`, after which no more signals go to its pid.
 */
#include "app/game_process.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace bwtest {
namespace {
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

GameProcess::GameProcess(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> argStore = {BULWARK_GAME_BINARY};
    argStore.insert(argStore.end(), args.begin(), args.end());
    // Holds bare pointers into `argStore`, so it is filled once that vector has stopped growing.
    // The closing null marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child gets the parent's environment with changes: "NAME=value" replaces or adds a
    // variable, and a bare "NAME" removes it, since the inherited entry is skipped here and the
    // loop below adds nothing without a "=".
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& change : env)
            replaced |= change.substr(0, change.find('=')) == name;
        if (!replaced) envStore.push_back(entry);
    }
    for (const auto& change : env)
        if (change.find('=') != std::string::npos) envStore.push_back(change);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    std::string out = (dir_.path() / "out").string(), err = (dir_.path() / "err").string();
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A pid of -1 marks a game that did not start; the methods that signal or wait check for it.
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
}

GameProcess::~GameProcess() {
    if (!ended_) kill();
}

namespace {
bool waitFor(const std::function<std::string()>& read, const std::string& text, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // Searches the whole output so far, so text written before the call counts as well.
        if (read().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

bool GameProcess::waitForOutput(const std::string& text, double seconds) {
    return waitFor([this] { return out(); }, text, seconds);
}

bool GameProcess::waitForError(const std::string& text, double seconds) {
    return waitFor([this] { return err(); }, text, seconds);
}

void GameProcess::signal(int sig) {
    // Once the child has been collected, the system may give its pid to another process.
    if (pid_ >= 0 && !ended_) ::kill(pid_, sig);
}

// Returns the exit code, or the negated signal number if a signal ended the game: -15 for SIGTERM.
// A failed start or running out of time gives -1. Once the game has ended, further calls answer
// from the stored status.
int GameProcess::wait(double seconds) {
    if (pid_ < 0) return -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended_) {
        pid_t r = waitpid(pid_, &status_, WNOHANG);
        if (r == pid_) {
            ended_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -WTERMSIG(status_);
}

void GameProcess::kill() {
    if (pid_ < 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    // Blocks until the child is gone and collects it, so no zombie stays behind; SIGKILL cannot be
    // caught or ignored.
    waitpid(pid_, &status_, 0);
    ended_ = true;
}

std::string GameProcess::out() const {
    return readFile(dir_.path() / "out");
}
std::string GameProcess::err() const {
    return readFile(dir_.path() / "err");
}

GameRun runGame(const std::vector<std::string>& args, const std::vector<std::string>& env, double seconds) {
    GameProcess p(args, env);
    // Waits before reading, so the files hold what the game wrote up to its end, or up to being
    // killed at the time limit.
    int rc = p.wait(seconds);
    return {rc, p.out(), p.err()};
}

} // namespace bwtest
