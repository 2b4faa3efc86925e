// Downloads in the browser: the page's fetch(), polled from the main loop like libcurl's multi
// handle on the desktop, under the same rules (net/download_rules.h): the address is checked first,
// a redirect never changes the scheme, the byte cap is counted as the body streams in (a server that
// lies about its length cannot make us hold more), and the whole transfer and a stalled one have
// time limits.
#include "net/net.h"

#include <algorithm>
#include <emscripten.h>

// The transfers live on the JavaScript side in Module.bulwarkNet, by number, until they are taken.
// state: 0 running, 1 ended with a response (its status in status), 2 failed (the reason in error),
// 3 the body would pass the cap.
EM_JS(int, bw_fetch_start, (const char* urlText, const char* schemeText, double cap, double totalMs,
                            double lowSpeedMs, double lowSpeedBytes, int maxRedirects), {
    const net = Module.bulwarkNet || (Module.bulwarkNet = { next: 1, all: new Map() });
    const id = net.next++;
    const url = UTF8ToString(urlText);
    const d = { state: 0, status: 0, error: "", chunks: [], size: 0, total: -1,
                controller: new AbortController() };
    net.all.set(id, d);
    const end = (state, why) => {
        if (d.state !== 0) return;
        d.state = state;
        d.error = why || "";
        clearTimeout(d.timer);
        clearInterval(d.stall);
        if (state >= 2) {
            d.chunks = [];
            d.size = 0;
            d.controller.abort();
        }
    };
    d.end = end;
    d.timer = setTimeout(() => end(2, "Operation timed out after " + Math.round(totalMs) + " milliseconds"),
                         totalMs);
    let since = performance.now(), bytesSince = 0;
    d.stall = setInterval(() => {
        const now = performance.now();
        if (now - since < lowSpeedMs) return;
        if (bytesSince < lowSpeedBytes * (now - since) / 1000)
            end(2, "Operation too slow. Less than " + lowSpeedBytes + " bytes/sec transferred the last " +
                       Math.round(lowSpeedMs / 1000) + " seconds");
        since = now;
        bytesSince = 0;
    }, 250);
    const scheme = UTF8ToString(schemeText) + ":";
    // fetch() follows redirects itself and does not say how many; a redirect to another scheme is
    // refused below, and one to another origin needs that origin's consent (CORS) anyway.
    fetch(url, { signal: d.controller.signal, redirect: maxRedirects > 0 ? "follow" : "error",
                 credentials: "omit", referrerPolicy: "no-referrer", cache: "no-store" })
        .then((response) => {
            if (d.state !== 0) return;
            if (new URL(response.url || url).protocol !== scheme) return end(2, "redirected to another scheme");
            d.status = response.status;
            const length = Number(response.headers.get("Content-Length"));
            if (length > 0) d.total = length;
            if (length > cap) return end(3);
            if (!response.body) return end(1);
            const reader = response.body.getReader();
            const pump = () => reader.read().then(({ done, value }) => {
                if (d.state !== 0) return reader.cancel();
                if (done) return end(1);
                if (d.size + value.length > cap) {
                    end(3);
                    return reader.cancel();
                }
                d.chunks.push(value);
                d.size += value.length;
                bytesSince += value.length;
                return pump();
            });
            return pump();
        })
        .catch((e) => end(2, (e && e.message) ? e.message : String(e)));
    return id;
});

EM_JS(int, bw_fetch_state, (int id), {
    const d = Module.bulwarkNet.all.get(id);
    return d ? d.state : 2;
});

EM_JS(int, bw_fetch_status, (int id), {
    const d = Module.bulwarkNet.all.get(id);
    return d ? d.status : 0;
});

EM_JS(double, bw_fetch_share, (int id), {
    const d = Module.bulwarkNet.all.get(id);
    return d && d.total > 0 ? d.size / d.total : 0;
});

EM_JS(int, bw_fetch_size, (int id), {
    const d = Module.bulwarkNet.all.get(id);
    return d ? d.size : 0;
});

// Copies the body to `out` (bw_fetch_size bytes) and the reason of a failure to `why`, then forgets
// the transfer.
EM_JS(void, bw_fetch_take, (int id, unsigned char* out, char* why, int whyBytes), {
    const d = Module.bulwarkNet.all.get(id);
    if (!d) return;
    let at = out;
    for (const chunk of d.chunks) {
        HEAPU8.set(chunk, at);
        at += chunk.length;
    }
    stringToUTF8(d.error, why, whyBytes);
    Module.bulwarkNet.all.delete(id);
});

EM_JS(void, bw_fetch_cancel, (int id), {
    const d = Module.bulwarkNet && Module.bulwarkNet.all.get(id);
    if (!d) return;
    d.end(2, "cancelled");
    Module.bulwarkNet.all.delete(id);
});

namespace bw {

struct Download::Core {
    std::vector<Download*> running;
};

namespace {

int transferOf(const void* handle) {
    return int(reinterpret_cast<intptr_t>(handle));
}

} // namespace

size_t Download::onData(char*, size_t, size_t, void*) {
    return 0; // the body arrives whole from the page (see Net::poll)
}

Download::~Download() {
    if (auto core = net_.lock(); core && easy_) std::erase(core->running, this);
    if (easy_) bw_fetch_cancel(transferOf(easy_));
}

double Download::progress() const {
    if (done_) return failed() ? 0.0 : 1.0;
    if (!easy_) return 0;
    return std::min(0.99, bw_fetch_share(transferOf(easy_)));
}

Net::Net(std::string promotionServer, NetLimits limits)
    : core_(std::make_shared<Download::Core>()), server_(trimmedServer(std::move(promotionServer))), limits_(limits),
      allowHttp_(allowsHttp(server_)) {}

Net::~Net() {
    for (Download* d : core_->running) {
        bw_fetch_cancel(transferOf(d->easy_));
        d->easy_ = nullptr;
        d->done_ = true;
        d->error_ = "cancelled";
    }
    core_->running.clear();
}

size_t Net::active() const {
    return core_->running.size();
}

void Net::start(Download& d) {
    // The browser has no separate connect limit: a server that does not answer is a stalled transfer.
    const std::string scheme(schemeOf(d.url_));
    int id = bw_fetch_start(d.url_.c_str(), scheme.c_str(), double(d.cap_), limits_.totalSeconds * 1000,
                            std::max(1.0, limits_.lowSpeedSeconds) * 1000, double(limits_.lowSpeedBytes),
                            int(limits_.maxRedirects));
    d.easy_ = reinterpret_cast<void*>(intptr_t(id));
    core_->running.push_back(&d);
}

void Net::wait(double) {
    // The page cannot block on the network: transfers move on while the browser has the thread.
}

void Net::poll() {
    for (size_t i = 0; i < core_->running.size();) {
        Download* d = core_->running[i];
        const int id = transferOf(d->easy_);
        const int state = bw_fetch_state(id);
        if (state == 0) {
            ++i;
            continue;
        }
        d->status_ = bw_fetch_status(id);
        d->bytes_.resize(size_t(bw_fetch_size(id)));
        bw_fetch_take(id, d->bytes_.data(), d->curlError_, int(sizeof d->curlError_));
        if (state == 3)
            d->error_ = tooLargeError(d->cap_);
        else if (state == 2)
            d->error_ = d->curlError_[0] ? d->curlError_ : "download failed";
        else
            d->error_ = statusError(d->status_);
        if (!d->error_.empty()) d->bytes_.clear();
        d->easy_ = nullptr;
        d->done_ = true;
        core_->running.erase(core_->running.begin() + long(i));
    }
}

} // namespace bw
