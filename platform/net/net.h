#pragma once
#include "net/download_rules.h"
#include "service/service.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bw {

class App;

/// One HTTP GET, polled by the engine once a frame. The owner keeps the handle; dropping it cancels
/// a transfer still running and frees what it received.
class Download {
public:
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    /// The transfer ended, well or not.
    bool done() const { return done_; }
    /// Ended without a usable body (refused, network error, HTTP error status, too large).
    bool failed() const { return done_ && !error_.empty(); }
    /// Why it failed; empty while running and after success.
    const std::string& error() const { return error_; }
    /// The HTTP status of the last response (0 before one arrived).
    long status() const { return status_; }
    /// 1 once it ended well, 0 before; the share received while the size is known.
    double progress() const;
    const std::string& url() const { return url_; }
    /// The body received so far (the whole body once done() and not failed()).
    std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t byteCap() const { return cap_; }

private:
    friend class Net;
    Download() = default;
    static size_t onData(char* data, size_t size, size_t count, void* user);
    struct Core;
    std::weak_ptr<Core> net_;
    void* easy_ = nullptr;
    std::string url_;
    size_t cap_ = 0;
    std::vector<uint8_t> bytes_;
    std::string error_;
    char curlError_[256] = {};
    long status_ = 0;
    bool done_ = false;
};

/// The game's HTTP client: libcurl's multi interface, driven from the main loop. Nothing runs on
/// another thread and no call blocks, except poll() when asked to pace a headless frame.
class Net : public Service {
public:
    /// Reads "promotionServer" and the download limits from the app's settings.
    explicit Net(const App& app);
    /// Built-in limits and server (tests give their own).
    Net(std::string promotionServer, NetLimits limits);
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    /// Starts a GET of `url`, keeping at most `byteCap` bytes. A refused address gives a download that
    /// is already done with its reason as the error.
    std::unique_ptr<Download> get(const std::string& url, size_t byteCap);
    /// The promotion server's address followed by `path`.
    std::string promotionUrl(std::string_view path) const { return server_ + std::string(path); }
    const std::string& promotionServer() const { return server_; }
    const NetLimits& limits() const { return limits_; }

    /// Moves every transfer on and finishes those that ended; never blocks.
    void poll();
    /// Transfers still running.
    size_t active() const;

    // Frame step 0: finished downloads are seen before anything of the frame runs.
    void beginFrame(const FrameTimes&) override { poll(); }
    bool busy() const override { return active() > 0; }
    /// Waits on the network for up to `seconds`, moving transfers on as bytes arrive.
    void wait(double seconds) override;

private:
    void start(Download& d);
    std::shared_ptr<Download::Core> core_;
    std::string server_;
    NetLimits limits_;
    bool allowHttp_ = false;
};

} // namespace bw
