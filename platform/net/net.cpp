#include "net/net.h"

#include "app/app.h"
#include "app/log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <curl/curl.h>

namespace bw {

struct Download::Core {
    CURLM* multi = nullptr;
    std::vector<Download*> running;
};

namespace {

constexpr const char* kDefaultPromotionServer = "https://promo.bulwark.invalid";

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void globalInit() {
    static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)once;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The host part of a checked address, lower-cased, without user, port or a trailing dot.
std::string hostOf(std::string_view url) {
    url.remove_prefix(url.find("://") + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    if (size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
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

bool isNeverResolvedHost(std::string_view url) {
    std::string host = hostOf(url);
    return host == "invalid" || host.ends_with(".invalid");
}

std::string refuseDownloadUrl(std::string_view url, bool allowHttp) {
    if (url.empty()) return "empty address";
    if (url.size() > 2048) return "address too long";
    for (unsigned char c : url)
        if (c < 0x21 || c == 0x7f) return "control character or space in address";
    std::string_view rest;
    if (startsWith(url, "https://"))
        rest = url.substr(8);
    else if (startsWith(url, "http://") && allowHttp)
        rest = url.substr(7);
    else
        return allowHttp ? "only http and https addresses are fetched" : "only https addresses are fetched";
    if (rest.empty() || rest[0] == '/' || rest[0] == '@' || rest[0] == ':') return "address has no host";
    return {};
}

size_t Download::onData(char* data, size_t size, size_t count, void* user) {
    auto* d = static_cast<Download*>(user);
    size_t n = size * count;
    // The cap is counted here, where the bytes arrive: a server that lies about (or never sends) its
    // length cannot make us hold more than the cap.
    if (d->bytes_.size() + n > d->cap_) return 0;
    d->bytes_.insert(d->bytes_.end(), data, data + n);
    return n;
}

Download::~Download() {
    // A download dropped while running (its panel or scene went) leaves the multi handle at once, so
    // libcurl never writes into freed memory.
    if (auto core = net_.lock(); core && easy_) {
        curl_multi_remove_handle(core->multi, easy_);
        std::erase(core->running, this);
    }
    if (easy_) curl_easy_cleanup(easy_);
}

double Download::progress() const {
    if (done_) return failed() ? 0.0 : 1.0;
    if (!easy_) return 0;
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0)
        return 0;
    return std::min(0.99, double(bytes_.size()) / double(length));
}

Net::Net(std::string promotionServer, NetLimits limits)
    : core_(std::make_shared<Download::Core>()), server_(std::move(promotionServer)), limits_(limits) {
    globalInit();
    core_->multi = curl_multi_init();
    while (!server_.empty() && server_.back() == '/')
        server_.pop_back();
    allowHttp_ = startsWith(server_, "http://");
}

namespace {
// The configured server, or ours with one log line when the setting names something we do not fetch.
std::string promotionServerSetting(const App& app) {
    auto it = app.settings().find("promotionServer");
    if (it == app.settings().end()) return kDefaultPromotionServer;
    std::string s = it->is_string() ? it->get<std::string>() : std::string();
    std::string why = it->is_string() ? refuseDownloadUrl(s, true) : "not a text";
    if (why.empty()) return s;
    Log::write("Setting promotionServer refused (" + why + "); using " + kDefaultPromotionServer);
    return kDefaultPromotionServer;
}
} // namespace

Net::Net(const App& app) : Net(promotionServerSetting(app), NetLimits{}) {
    // The settings checked their bounds (a value out of range has had its line and is gone), so
    // every one converts to the milliseconds and counts the network library takes.
    limits_.totalSeconds = app.setting<double>("downloadTimeoutSeconds", limits_.totalSeconds);
    limits_.connectSeconds = app.setting<double>("downloadConnectSeconds", limits_.connectSeconds);
    limits_.lowSpeedSeconds = app.setting<double>("downloadLowSpeedSeconds", limits_.lowSpeedSeconds);
    limits_.lowSpeedBytes = long(app.setting<double>("downloadLowSpeedBytes", double(limits_.lowSpeedBytes)));
}

Net::~Net() {
    for (Download* d : core_->running) {
        curl_multi_remove_handle(core_->multi, d->easy_);
        curl_easy_cleanup(d->easy_);
        d->easy_ = nullptr;
        d->done_ = true;
        d->error_ = "cancelled";
    }
    core_->running.clear();
    curl_multi_cleanup(core_->multi);
}

size_t Net::active() const {
    return core_->running.size();
}

std::unique_ptr<Download> Net::get(const std::string& url, size_t byteCap) {
    std::unique_ptr<Download> d(new Download());
    d->url_ = url;
    d->cap_ = byteCap;
    d->net_ = core_;
    if (std::string why = refuseDownloadUrl(url, allowHttp_); !why.empty()) {
        d->done_ = true;
        d->error_ = "refused address (" + why + ")";
        return d;
    }
    // Such a name can never resolve (RFC 6761), so asking the system's resolver would only send
    // a look-up off the machine: the download fails here, as an unknown host would.
    if (isNeverResolvedHost(url)) {
        d->done_ = true;
        d->error_ = "Could not resolve host: " + hostOf(url) + " (a .invalid name is never looked up)";
        return d;
    }
    start(*d);
    return d;
}

void Net::start(Download& d) {
    CURL* e = curl_easy_init();
    d.easy_ = e;
    // Redirects keep the scheme the address started with: an https feed never lands on http.
    const char* scheme = startsWith(d.url_, "https://") ? "https" : "http";
    curl_easy_setopt(e, CURLOPT_URL, d.url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowHttp_ ? "http,https" : "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(limits_.totalSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(limits_.lowSpeedSeconds + 0.5)));
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(d.cap_));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Bulwark");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Download::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d.curlError_);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &d);
    curl_multi_add_handle(core_->multi, e);
    core_->running.push_back(&d);
}

void Net::wait(double seconds) {
    const double until = now() + seconds;
    int still = int(core_->running.size());
    for (double t = now(); t < until && still > 0; t = now()) {
        curl_multi_poll(core_->multi, nullptr, 0, std::max(1, int((until - t) * 1000)), nullptr);
        curl_multi_perform(core_->multi, &still);
    }
}

void Net::poll() {
    if (core_->running.empty()) return;
    int still = 0;
    curl_multi_perform(core_->multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(core_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Download* d = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&d));
        CURLcode result = msg->data.result;
        curl_easy_getinfo(d->easy_, CURLINFO_RESPONSE_CODE, &d->status_);
        if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED) {
            d->error_ = "response larger than " + std::to_string(d->cap_) + " bytes";
        } else if (result != CURLE_OK) {
            d->error_ = d->curlError_[0] ? d->curlError_ : curl_easy_strerror(result);
        } else if (d->status_ >= 400 || d->status_ < 200) {
            d->error_ = "HTTP " + std::to_string(d->status_);
        }
        if (!d->error_.empty()) d->bytes_.clear();
        curl_multi_remove_handle(core_->multi, d->easy_);
        curl_easy_cleanup(d->easy_);
        d->easy_ = nullptr;
        d->done_ = true;
        std::erase(core_->running, d);
    }
}

} // namespace bw
