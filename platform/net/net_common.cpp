// The parts of Net that are the same whichever backend moves the bytes (net.cpp on the desktop,
// net_web.cpp in the browser).
#include "net/net.h"

namespace bw {

Net::Net(const App& app) : Net(promotionServerSetting(app), netLimitsFromSettings(app)) {}

std::unique_ptr<Download> Net::get(const std::string& url, size_t byteCap) {
    std::unique_ptr<Download> d(new Download());
    d->url_ = url;
    d->cap_ = byteCap;
    d->net_ = core_;
    if (std::string why = failBeforeStart(url, allowHttp_); !why.empty()) {
        d->done_ = true;
        d->error_ = why;
        return d;
    }
    start(*d);
    return d;
}

} // namespace bw
