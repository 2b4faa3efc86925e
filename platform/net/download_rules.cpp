/*
 * Decides which addresses may be fetched, words the download errors, and reads the server and
 * limits from the settings. In failBeforeStart the address must pass refuseDownloadUrl before its
 * host is cut out and compared with the reserved name. The checks return the reason as text, and
 * an empty string means no objection. Nothing is remembered between calls.
 */
#include "net/download_rules.h"

#include "app/app.h"
#include "app/log.h"

#include <algorithm>
#include <cctype>

namespace bw {

namespace {

constexpr const char* kDefaultPromotionServer = "https://promo.bulwark.invalid";

// The host part of a checked address, lower-cased, without user, port or a trailing dot.
std::string hostOf(std::string_view url) {
    url.remove_prefix(url.find("://") + 3);
    // The path goes first, so an '@' or ':' inside it is not taken for a user or a port.
    url = url.substr(0, url.find_first_of("/?#"));
    if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    // A bracketed IPv6 address contains colons itself, so it ends at ']' instead.
    if (url.starts_with("[")) {
        url = url.substr(0, url.find(']') + 1);
    } else if (size_t colon = url.find(':'); colon != std::string_view::npos) {
        url = url.substr(0, colon);
    }
    std::string host(url);
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

} // namespace

NetLimits netLimitsFromSettings(const App& app) {
    NetLimits limits;
    // maxRedirects is not read here and keeps its built-in value.
    limits.totalSeconds = app.setting<double>("downloadTimeoutSeconds", limits.totalSeconds);
    limits.connectSeconds = app.setting<double>("downloadConnectSeconds", limits.connectSeconds);
    limits.lowSpeedSeconds = app.setting<double>("downloadLowSpeedSeconds", limits.lowSpeedSeconds);
    limits.lowSpeedBytes = long(app.setting<double>("downloadLowSpeedBytes", double(limits.lowSpeedBytes)));
    return limits;
}

std::string promotionServerSetting(const App& app) {
    auto it = app.settings().find("promotionServer");
    if (it == app.settings().end()) return kDefaultPromotionServer;
    std::string s = it->is_string() ? it->get<std::string>() : std::string();
    // Plain http is accepted for this setting; allowsHttp later derives from the chosen server
    // whether downloads may use it too.
    std::string why = it->is_string() ? refuseDownloadUrl(s, true) : "not a text";
    if (why.empty()) return s;
    Log::write("Setting promotionServer refused (" + why + "); using " + kDefaultPromotionServer);
    return kDefaultPromotionServer;
}

std::string trimmedServer(std::string server) {
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    return server;
}

bool allowsHttp(std::string_view server) {
    return server.starts_with("http://");
}

bool isNeverResolvedHost(std::string_view url) {
    std::string host = hostOf(url);
    // The leading dot matters: "a.invalid" matches, "notinvalid" does not.
    return host == "invalid" || host.ends_with(".invalid");
}

std::string refuseDownloadUrl(std::string_view url, bool allowHttp) {
    if (url.empty()) return "empty address";
    if (url.size() > 2048) return "address too long";
    // As unsigned char, bytes from 0x80 up pass instead of counting as negative and being refused.
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return "control character or space in address";
    std::string_view rest;
    if (url.starts_with("https://"))
        rest = url.substr(8);
    else if (url.starts_with("http://") && allowHttp)
        rest = url.substr(7);
    else
        return allowHttp ? "only http and https addresses are fetched" : "only https addresses are fetched";
    if (rest.empty() || rest[0] == '/' || rest[0] == '@' || rest[0] == ':') return "address has no host";
    return {};
}

std::string failBeforeStart(std::string_view url, bool allowHttp) {
    // This check must come first, because hostOf relies on the scheme being there.
    if (std::string why = refuseDownloadUrl(url, allowHttp); !why.empty()) return "refused address (" + why + ")";
    // Such a name can never resolve (RFC 6761), so asking the system's resolver would only send
    // a look-up off the machine: the download fails here, as an unknown host would.
    if (isNeverResolvedHost(url))
        return "Could not resolve host: " + hostOf(url) + " (a .invalid name is never looked up)";
    return {};
}

std::string_view schemeOf(std::string_view url) {
    return url.starts_with("https://") ? "https" : "http";
}

std::string tooLargeError(size_t cap) {
    return "response larger than " + std::to_string(cap) + " bytes";
}

std::string statusError(long status) {
    // 304 counts as success, 404 gives "HTTP 404".
    if (status >= 200 && status < 400) return {};
    return "HTTP " + std::to_string(status);
}

} // namespace bw
