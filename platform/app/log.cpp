#include "app/log.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace bw {
namespace {
struct LogState {
    bool enabled = true;
    bool keepTrace = true;
    std::vector<TraceLine> trace;
    std::function<double()> time;
    std::FILE* traceFile = nullptr;
    int traceError = 0; // the first errno a trace write met, 0 while every line got out
    std::FILE* out = nullptr;
};
LogState& state() {
    static LogState s;
    return s;
}
/// Held while a line is written and while the time source changes: lines may come from two threads
/// while a window opens, as the engine is made beside it.
std::mutex& lineLock() {
    static std::mutex m;
    return m;
}
} // namespace

namespace {
void record(std::string_view line, std::FILE* out) {
    std::lock_guard hold(lineLock());
    auto& s = state();
    double t = s.time ? s.time() : 0.0;
    if (s.keepTrace) s.trace.push_back({t, s.enabled, std::string(line)});
    if (out) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
    if (s.traceFile && s.traceError == 0) {
        errno = 0;
        int n = std::fprintf(s.traceFile, "%.4f %s %.*s\n", t, s.enabled ? "on" : "off", int(line.size()),
                             line.data());
        // The file is line-buffered: a full disk shows on this very line.
        if (n < 0 || std::ferror(s.traceFile)) s.traceError = errno ? errno : EIO;
    }
}
} // namespace

void Log::write(std::string_view line) {
    auto& s = state();
    record(line, s.enabled ? (s.out ? s.out : stdout) : nullptr);
}

void Log::error(std::string_view line) {
    std::fprintf(stderr, "bulwark: %.*s\n", int(line.size()), line.data());
    record(line, nullptr);
}

void Log::setEnabled(bool on) {
    state().enabled = on;
}
bool Log::enabled() {
    return state().enabled;
}
const std::vector<TraceLine>& Log::trace() {
    return state().trace;
}
void Log::clearTrace() {
    state().trace.clear();
}
void Log::setKeepTrace(bool on) {
    auto& s = state();
    s.keepTrace = on;
    if (!on) s.trace = {};
}
void Log::setTimeSource(std::function<double()> source) {
    std::lock_guard hold(lineLock());
    state().time = std::move(source);
}
void Log::setOutput(std::FILE* out) {
    state().out = out;
}

bool Log::openTraceFile(const std::string& path) {
    closeTraceFile();
    if (path.empty()) return true;
    auto& s = state();
    s.traceFile = std::fopen(path.c_str(), "w");
    if (s.traceFile) std::setvbuf(s.traceFile, nullptr, _IOLBF, 0);
    return s.traceFile != nullptr;
}

bool Log::closeTraceFile(std::string* why) {
    auto& s = state();
    if (!s.traceFile) return true;
    int err = s.traceError;
    if (std::fclose(s.traceFile) != 0 && err == 0) err = errno ? errno : EIO;
    s.traceFile = nullptr;
    s.traceError = 0;
    if (err != 0 && why) *why = std::strerror(err);
    return err == 0;
}

} // namespace bw
