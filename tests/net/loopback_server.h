#pragma once
// A real HTTP server on 127.0.0.1 and a free port, run on its own thread for one test.
#include <httplib.h>

#include <string>
#include <thread>

namespace bwtest {

class LoopbackServer {
public:
    LoopbackServer() { port_ = server.bind_to_any_port("127.0.0.1"); }
    ~LoopbackServer() { stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /// Starts answering; add the routes first.
    void start() {
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
    }
    void stop() {
        server.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
};

} // namespace bwtest
