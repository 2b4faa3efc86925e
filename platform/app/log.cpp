#include "app/log.h"

namespace bw {
namespace {
struct LogState {
    bool enabled = true;
    bool keepTrace = true;
    std::vector<TraceLine> trace;
    std::function<double()> time;
    std::FILE* traceFile = nullptr;
    std::FILE* out = nullptr;
};
LogState& state() {
    static LogState s;
    return s;
}
} // namespace

void Log::write(std::string_view line) {
    auto& s = state();
    double t = s.time ? s.time() : 0.0;
    if (s.keepTrace) s.trace.push_back({t, s.enabled, std::string(line)});
    if (s.enabled) {
        std::FILE* out = s.out ? s.out : stdout;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
    }
    if (s.traceFile) {
        std::fprintf(s.traceFile, "%.4f %s %.*s\n", t, s.enabled ? "on" : "off", int(line.size()),
                     line.data());
    }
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
    state().time = std::move(source);
}
void Log::setOutput(std::FILE* out) {
    state().out = out;
}

bool Log::openTraceFile(const std::string& path) {
    auto& s = state();
    if (s.traceFile) {
        std::fclose(s.traceFile);
        s.traceFile = nullptr;
    }
    if (path.empty()) return true;
    s.traceFile = std::fopen(path.c_str(), "w");
    if (s.traceFile) std::setvbuf(s.traceFile, nullptr, _IOLBF, 0);
    return s.traceFile != nullptr;
}

} // namespace bw
