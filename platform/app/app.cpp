/*
 * Turns parsed settings into typed application state, vets links before they are opened, and
 * starts the helper process that shows them. The constructor drops values that break a rule before
 * it reads its own keys, so each of those reads meets a valid value or a missing key. openUrl
 * takes both the verdict and the final address from checkUrl, records the address and passes it to
 * the opener if one is set. setOwnEnvironment and spawnOpener share one list of names, which keeps
 * the game's own variables out of the child's environment.
 */
#include "app/app.h"

#include "app/log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace bw {
namespace {

bool validPackageName(const std::string& p) {
    // Java-style: two or more dot-separated segments, each starting with a letter.
    if (p.empty() || p.size() > 255) return false;
    int segments = 0;
    size_t i = 0;
    // The bound is inclusive so that a trailing dot is caught: for "a." the second pass has i = 2
    // = p.size(), finds an empty segment and refuses. For "a.b" the passes start at 0 and 2, then
    // i = 4 ends the loop with two segments.
    while (i <= p.size()) {
        size_t j = p.find('.', i);
        if (j == std::string::npos) j = p.size();
        if (j == i) return false;
        // The cast matters because the character tests are undefined for negative values, which a
        // plain char can hold.
        if (!std::isalpha(static_cast<unsigned char>(p[i]))) return false;
        for (size_t k = i; k < j; ++k) {
            unsigned char ch = static_cast<unsigned char>(p[k]);
            if (!std::isalnum(ch) && ch != '_') return false;
        }
        ++segments;
        i = j + 1;
    }
    return segments >= 2;
}

// Control bytes become '?' so that text from outside cannot break the one-line log format. Only
// the first 120 bytes are kept, with dots marking a cut.
std::string shortForLog(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 120))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return s.size() > 120 ? out + "..." : out;
}

bool isDate(const nlohmann::json& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() != 10) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i == 4 || i == 7 ? s[i] != '-' : !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    // The loop above has proved these positions to be digits, so std::stoi cannot throw here.
    int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)), d = std::stoi(s.substr(8, 2));
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month range is tested first because it guards the table index. February is stored as 29
    // and loses a day outside leap years, so 2023-02-29 is refused and 2024-02-29 passes.
    return m >= 1 && m <= 12 && d >= 1 && d <= days[m - 1] - (m == 2 && !leap ? 1 : 0);
}

bool startsWith(const nlohmann::json& v, std::initializer_list<const char*> prefixes) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    for (const char* p : prefixes)
        if (s.rfind(p, 0) == 0 && s.size() > std::strlen(p)) return true;
    return false;
}

// A number from `lo` to `hi`; with `above`, one greater than `lo`. Every number a setting holds
// has an upper bound: past it, a duration or a count no longer converts to what it drives.
// Whole-number bounds: some compilers take no floating-point template parameters.
template <long long lo, long long hi, bool above = false> bool numberIn(const nlohmann::json& v) {
    if (!v.is_number()) return false;
    double d = v.get<double>();
    // With `above`, 0 fails and 0.5 passes for a lower bound of 0; the upper bound itself is
    // accepted either way.
    return (above ? d > double(lo) : d >= double(lo)) && d <= double(hi);
}

/// What a settings key must hold; a key that fails is logged and dropped, so it takes its default.
struct SettingRule {
    const char* key;
    // Completes the log sentence "Setting KEY should be ...", so it has to read as a noun phrase.
    const char* expected;
    bool (*valid)(const nlohmann::json&);
};

const SettingRule kSettingRules[] = {
    {"bundleIdentifier", "a package name such as com.example.game",
     [](const nlohmann::json& v) { return v.is_string() && validPackageName(v.get<std::string>()); }},
    {"developmentBuild", "true or false", [](const nlohmann::json& v) { return v.is_boolean(); }},
    {"platform", "\"android\", \"iphone\" or \"other\"",
     [](const nlohmann::json& v) { return v == "android" || v == "iphone" || v == "other"; }},
    {"storePage", "an https address", [](const nlohmann::json& v) { return startsWith(v, {"https://"}); }},
    {"localDate", "a date YYYY-MM-DD", isDate},
    {"promotionServer", "an http or https address",
     [](const nlohmann::json& v) {
         return startsWith(v, {"https://", "http://"});
     }},
    {"androidStore", "\"google\" or \"amazon\"", [](const nlohmann::json& v) { return v == "google" || v == "amazon"; }},
    {"loadObjectsPerFrame", "a number above 0, up to 100000", numberIn<0, 100000, true>},
    {"adNetwork", "an object", [](const nlohmann::json& v) { return v.is_object(); }},
    {"saveAtExitSeconds", "a number of seconds from 0 to 60", numberIn<0, 60>},
    {"downloadTimeoutSeconds", "a number of seconds above 0, up to 3600", numberIn<0, 3600, true>},
    {"downloadConnectSeconds", "a number of seconds above 0, up to 3600", numberIn<0, 3600, true>},
    // The network library counts this one in whole seconds.
    {"downloadLowSpeedSeconds", "a number of seconds from 1 to 3600", numberIn<1, 3600>},
    {"downloadLowSpeedBytes", "a number of bytes a second from 1 to 1000000000", numberIn<1, 1000000000>},
};

/// Drops every top-level key that breaks its rule, with one line naming it. The keys inside
/// "adNetwork" are the ad network's own to check (readAdNetworkSettings).
void dropBadSettings(nlohmann::json& object) {
    // Walks the rules rather than the object, so erasing a key does not disturb the iteration.
    // Keys without a rule stay untouched, and a missing key is not reported.
    for (const SettingRule& r : kSettingRules) {
        auto it = object.find(r.key);
        if (it == object.end() || r.valid(*it)) continue;
        Log::write("Setting " + std::string(r.key) + " should be " + r.expected + "; using its default");
        object.erase(it);
    }
}

} // namespace

// Anything but an object is replaced by an empty one, so the lookups by key always have an object
// to search.
App::App(nlohmann::json settings)
    : settings_(settings.is_object() ? std::move(settings) : nlohmann::json::object()) {
    dropBadSettings(settings_);
    bundleId_ = setting<std::string>("bundleIdentifier", "com.bulwark.wallbuilder");
    developmentBuild_ = setting<bool>("developmentBuild", false);
    storePage_ = setting<std::string>("storePage", "https://play.google.com/store/apps/details?id=");
    std::string platform = setting<std::string>("platform", "other");
    platform_ = platform == "android"  ? RuntimePlatform::Android
                : platform == "iphone" ? RuntimePlatform::IPhone
                                       : RuntimePlatform::Other;
}

// An empty return value is the refusal signal, and `reason` is written only in that case.
std::string App::checkUrl(const std::string& url, std::string* reason) const {
    auto refuse = [&](const char* why) {
        if (reason) *reason = why;
        return std::string();
    };
    if (url.empty()) return refuse("empty link");
    if (url.size() > 2048) return refuse("link too long");
    // The address ends up as a program argument, where a leading dash could be read as an option.
    if (url[0] == '-') return refuse("link starts with '-'");
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return refuse("control character or space in link");
    const std::string market = "market://details?id=";
    if (url.rfind(market, 0) == 0) {
        std::string pkg = url.substr(market.size());
        if (!validPackageName(pkg)) return refuse("invalid package name in market link");
        // Only the validated package name is taken from the link; the rest of the address comes
        // from the storePage setting.
        return storePage_ + pkg;
    }
    const std::string https = "https://";
    // Requiring more than the bare prefix also guarantees that the character read below exists.
    if (url.size() <= https.size() || url.compare(0, https.size(), https) != 0)
        return refuse("only https links open");
    char first = url[https.size()];
    if (first == '/' || first == '@' || first == ':') return refuse("link has no host");
    return url;
}

bool App::openUrl(const std::string& url) {
    std::string reason;
    std::string target = checkUrl(url, &reason);
    if (target.empty()) {
        Log::write("URL refused (" + reason + "): " + shortForLog(url));
        return false;
    }
    // Recorded before the opener runs and even when none is set. The true result means the link
    // was accepted, not that a program showed it.
    opened_.push_back(target);
    // One line per link, so a headless run (which opens nothing) shows where a tap would have gone.
    Log::write("Opening link " + shortForLog(target));
    if (opener_) opener_(target);
    return true;
}

void App::reportBadSetting(const std::string& key, const std::string& why) const {
    // Each key is logged once, however often it is read. The list is mutable because the const
    // setting() reports through here.
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    Log::write("Setting " + key + " " + why + "; using its default");
}

LocalDate App::localDate() const {
    std::string fixed = setting<std::string>("localDate", "");
    LocalDate d;
    // The length test skips the empty default, so without the setting the system clock decides.
    if (fixed.size() == 10 && std::sscanf(fixed.c_str(), "%d-%d-%d", &d.year, &d.month, &d.day) == 3)
        return d;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

namespace {

/// "NAME=" for each variable the game set for itself.
std::vector<std::string>& ownEnvironment() {
    static std::vector<std::string> names;
    return names;
}

} // namespace

void setOwnEnvironment(const char* name, const char* value) {
    // A variable that already exists, even with an empty value, is neither changed nor listed, so
    // child programs still receive it.
    if (std::getenv(name) || setenv(name, value, 0) != 0) return;
    ownEnvironment().push_back(std::string(name) + "=");
}

void spawnOpener(const std::string& program, const std::string& url) {
    pid_t pid;
    // argv needs writable strings, hence the local copies.
    std::string prog = program, arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::none_of(ownEnvironment().begin(), ownEnvironment().end(),
                         [e](const std::string& own) { return std::strncmp(*e, own.c_str(), own.size()) == 0; }))
            env.push_back(*e);
    // The environment array must end with a null pointer, as argv does.
    env.push_back(nullptr);
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, env.data()) != 0) {
        Log::write("Could not start " + program + " to open a link");
        return;
    }
    // Reap it in the background so no zombie is left.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

} // namespace bw
