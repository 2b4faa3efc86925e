#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bw {

/// The platform the game believes it runs on; desktop builds are Other unless a setting says otherwise.
enum class RuntimePlatform { Android, IPhone, Other };

/// A calendar date on the device.
struct LocalDate {
    int year = 1970, month = 1, day = 1;
};

/// Application services: settings, links, quitting, identity, screen and the busy indicator.
class App {
public:
    static constexpr int kNeverSleep = -1;

    /// `settings` is the parsed settings file (an object); missing keys take the built-in defaults.
    explicit App(nlohmann::json settings = nlohmann::json::object());

    const nlohmann::json& settings() const { return settings_; }
    /// A setting with a default, for services that read their own keys. A value of another type
    /// reads as the default and is logged once, naming the key.
    template <class T> T setting(const std::string& key, T fallback) const {
        auto it = settings_.find(key);
        if (it == settings_.end()) return fallback;
        try {
            return it->get<T>();
        } catch (const nlohmann::json::exception&) {
            reportBadSetting(key, "has the wrong type");
            return fallback;
        }
    }

    /// Checks a link from content or a promotion feed: https only, or market://details?id=PACKAGE,
    /// which becomes the store's https page. Returns the address to open, or empty with `reason` set.
    std::string checkUrl(const std::string& url, std::string* reason = nullptr) const;
    /// Opens a checked link with the desktop's opener (no shell); a refused link is logged and dropped.
    bool openUrl(const std::string& url);
    /// Every link opened in this run (what a headless run would have shown).
    const std::vector<std::string>& openedUrls() const { return opened_; }
    /// Replaces how links are opened (the windowed game runs xdg-open; headless only records).
    void setOpener(std::function<void(const std::string&)> opener) { opener_ = std::move(opener); }

    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    const std::string& bundleIdentifier() const { return bundleId_; }
    /// The store's app page address that a package name is appended to (setting "storePage").
    const std::string& storePage() const { return storePage_; }
    bool isDevelopmentBuild() const { return developmentBuild_; }
    RuntimePlatform platform() const { return platform_; }

    void setSleepTimeout(int t) { sleepTimeout_ = t; }
    int sleepTimeout() const { return sleepTimeout_; }

    /// The system's busy indicator (a spinner drawn over everything); style 0 is the large one. It
    /// goes by itself once the next scene has come in.
    void startBusyIndicator(int style) {
        busy_ = true;
        busyStyle_ = style;
    }
    void stopBusyIndicator() { busy_ = false; }
    bool busyIndicatorOn() const { return busy_; }
    int busyIndicatorStyle() const { return busyStyle_; }

    /// Today's date on the device (a "localDate" setting "YYYY-MM-DD" fixes it for tests).
    LocalDate localDate() const;

private:
    void reportBadSetting(const std::string& key, const std::string& why) const;

    nlohmann::json settings_;
    mutable std::vector<std::string> reported_;
    std::string bundleId_;
    bool developmentBuild_ = false;
    RuntimePlatform platform_ = RuntimePlatform::Other;
    std::string storePage_;
    int sleepTimeout_ = 0;
    bool busy_ = false;
    int busyStyle_ = 0;
    bool quitRequested_ = false;
    std::vector<std::string> opened_;
    std::function<void(const std::string&)> opener_;
};

/// Spawns `program url` without a shell (used for xdg-open), with the user's environment: what the
/// game set for itself (setOwnEnvironment) is left out.
void spawnOpener(const std::string& program, const std::string& url);

/// Sets an environment variable for the game's own libraries unless the user set it already; the
/// programs the game starts do not get it. Call before any thread starts: changing the environment
/// beside threads that read it is not safe.
void setOwnEnvironment(const char* name, const char* value);

} // namespace bw
