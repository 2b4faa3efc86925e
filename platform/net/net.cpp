#include "net/net.h"

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <dlfcn.h>

namespace bw {

struct Download::Core {
    CURLM* multi = nullptr;
    std::vector<Download*> running;
};

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

/// The libcurl functions the downloads call, each named once: `curl_` and the name.
#define BW_CURL_FUNCTIONS(F)                                                                        \
    F(global_init) F(easy_init) F(easy_setopt) F(easy_getinfo) F(easy_strerror) F(easy_cleanup)    \
    F(multi_init) F(multi_add_handle) F(multi_remove_handle) F(multi_perform) F(multi_poll)        \
    F(multi_info_read) F(multi_cleanup)

/// libcurl, opened at the first download rather than linked: it brings two dozen libraries of its
/// own (TLS, Kerberos, LDAP, SSH, ...) whose loading would hold up every launch, while most runs
/// download nothing (the default promotion server is refused before any transfer starts).
struct Curl {
#define BW_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
    BW_CURL_FUNCTIONS(BW_CURL_POINTER)
#undef BW_CURL_POINTER
    std::string error; ///< why the library cannot be used; empty when it can
};

template <class F> void bind(void* library, const char* name, F& f, std::string& error) {
    f = reinterpret_cast<F>(dlsym(library, name));
    if (!f && error.empty()) error = std::string("libcurl has no ") + name;
}

Curl openCurl() {
    Curl c;
    // Kept open for the rest of the run: transfers and their handles may live until the end.
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        c.error = std::string("libcurl cannot be loaded (") + (why ? why : "unknown") + ")";
        return c;
    }
#define BW_CURL_BIND(name) bind(lib, "curl_" #name, c.name, c.error);
    BW_CURL_FUNCTIONS(BW_CURL_BIND)
#undef BW_CURL_BIND
    if (c.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "libcurl cannot start";
    return c;
}

/// The library, opened on first use (from the main loop only).
const Curl& curl() {
    static const Curl c = openCurl();
    return c;
}

} // namespace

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
        curl().multi_remove_handle(core->multi, easy_);
        std::erase(core->running, this);
    }
    if (easy_) curl().easy_cleanup(easy_);
}

double Download::progress() const {
    if (done_) return failed() ? 0.0 : 1.0;
    if (!easy_) return 0;
    curl_off_t length = -1;
    if (curl().easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0)
        return 0;
    return std::min(0.99, double(bytes_.size()) / double(length));
}

Net::Net(std::string promotionServer, NetLimits limits)
    : core_(std::make_shared<Download::Core>()), server_(trimmedServer(std::move(promotionServer))), limits_(limits),
      allowHttp_(allowsHttp(server_)) {
}

Net::~Net() {
    for (Download* d : core_->running) {
        curl().multi_remove_handle(core_->multi, d->easy_);
        curl().easy_cleanup(d->easy_);
        d->easy_ = nullptr;
        d->done_ = true;
        d->error_ = "cancelled";
    }
    core_->running.clear();
    if (core_->multi) curl().multi_cleanup(core_->multi);
}

size_t Net::active() const {
    return core_->running.size();
}

void Net::start(Download& d) {
    const Curl& c = curl();
    if (!core_->multi && c.error.empty()) core_->multi = c.multi_init();
    CURL* e = core_->multi ? c.easy_init() : nullptr;
    if (!e) {
        d.done_ = true;
        d.error_ = c.error.empty() ? "libcurl cannot start a transfer" : c.error;
        return;
    }
    d.easy_ = e;
    // Redirects keep the scheme the address started with: an https feed never lands on http.
    const std::string scheme(schemeOf(d.url_));
    c.easy_setopt(e, CURLOPT_URL, d.url_.c_str());
    c.easy_setopt(e, CURLOPT_PROTOCOLS_STR, allowHttp_ ? "http,https" : "https");
    c.easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    c.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(e, CURLOPT_MAXREDIRS, limits_.maxRedirects);
    c.easy_setopt(e, CURLOPT_TIMEOUT_MS, long(limits_.totalSeconds * 1000));
    c.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(limits_.connectSeconds * 1000));
    c.easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedBytes);
    c.easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, long(limits_.lowSpeedSeconds + 0.5)));
    c.easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(d.cap_));
    c.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(e, CURLOPT_USERAGENT, "Bulwark");
    c.easy_setopt(e, CURLOPT_WRITEFUNCTION, Download::onData);
    c.easy_setopt(e, CURLOPT_WRITEDATA, &d);
    c.easy_setopt(e, CURLOPT_ERRORBUFFER, d.curlError_);
    c.easy_setopt(e, CURLOPT_PRIVATE, &d);
    c.multi_add_handle(core_->multi, e);
    core_->running.push_back(&d);
}

void Net::wait(double seconds) {
    const double until = now() + seconds;
    int still = int(core_->running.size());
    for (double t = now(); t < until && still > 0; t = now()) {
        curl().multi_poll(core_->multi, nullptr, 0, std::max(1, int((until - t) * 1000)), nullptr);
        curl().multi_perform(core_->multi, &still);
    }
}

void Net::poll() {
    if (core_->running.empty()) return;
    int still = 0;
    curl().multi_perform(core_->multi, &still);
    int left = 0;
    while (CURLMsg* msg = curl().multi_info_read(core_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Download* d = nullptr;
        curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&d));
        CURLcode result = msg->data.result;
        curl().easy_getinfo(d->easy_, CURLINFO_RESPONSE_CODE, &d->status_);
        if (result == CURLE_WRITE_ERROR || result == CURLE_FILESIZE_EXCEEDED) {
            d->error_ = tooLargeError(d->cap_);
        } else if (result != CURLE_OK) {
            d->error_ = d->curlError_[0] ? d->curlError_ : curl().easy_strerror(result);
        } else {
            d->error_ = statusError(d->status_);
        }
        if (!d->error_.empty()) d->bytes_.clear();
        curl().multi_remove_handle(core_->multi, d->easy_);
        curl().easy_cleanup(d->easy_);
        d->easy_ = nullptr;
        d->done_ = true;
        std::erase(core_->running, d);
    }
}

} // namespace bw
