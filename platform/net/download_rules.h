#pragma once
// The rules every download follows, in the desktop game and in the browser alike: which addresses
// are fetched at all, which fail at once, how far a redirect may go, how much may arrive, and the
// limits read from the settings. The two network backends only move the bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace bw {

class App;

/// Byte caps of the two kinds of thing the game downloads.
constexpr size_t kFeedByteCap = 256 * 1024;
constexpr size_t kImageByteCap = 2 * 1024 * 1024;

/// Limits every transfer runs under; they come from the settings (real seconds).
struct NetLimits {
    double totalSeconds = 30;    ///< the whole transfer, connection included
    double connectSeconds = 10;  ///< until the server answers
    double lowSpeedSeconds = 10; ///< this long below lowSpeedBytes a second ends the transfer
    long lowSpeedBytes = 64;
    long maxRedirects = 5;
};

/// The download limits from the app's settings; a missing one keeps its default. (The settings
/// checked their bounds when read: a value out of range has had its log line and is gone.)
NetLimits netLimitsFromSettings(const App& app);

/// "promotionServer" from the app's settings, or the game's own server with one log line when the
/// setting names something we do not fetch.
std::string promotionServerSetting(const App& app);
/// The server's address without trailing slashes.
std::string trimmedServer(std::string server);
/// Whether a game talking to `server` fetches plain http too (a local or test server); otherwise
/// https only.
bool allowsHttp(std::string_view server);

/// Checks an address we are about to fetch: http(s) only (http when `allowHttp`), no control
/// characters or spaces. Returns empty when it may be fetched, else the reason.
std::string refuseDownloadUrl(std::string_view url, bool allowHttp);
/// Whether a checked address names a host under the reserved ".invalid" (or "invalid" itself),
/// which is failed at once instead of being looked up.
bool isNeverResolvedHost(std::string_view url);
/// Why a download of `url` ends before it starts: a refused address or a host that is never looked
/// up. Empty when it may start.
std::string failBeforeStart(std::string_view url, bool allowHttp);

/// The scheme of a checked address ("https" or "http"); redirects must keep it, so an https feed
/// never lands on http.
std::string_view schemeOf(std::string_view url);

/// The error of a body that would pass its byte cap.
std::string tooLargeError(size_t cap);
/// The error of a response with this HTTP status; empty for a success (2xx, or 3xx not followed).
std::string statusError(long status);

} // namespace bw
