#pragma once
// A real HTTP server on 127.0.0.1 and a free port, run on its own thread for one test.
#include <httplib.h>

#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace bwtest {

/// `S` is httplib::Server, or httplib::SSLServer for https (its arguments go to the constructor).
template <class S> class BasicLoopbackServer {
public:
    template <class... Args>
    explicit BasicLoopbackServer(Args&&... args) : server(std::forward<Args>(args)...) {
        port_ = server.bind_to_any_port("127.0.0.1");
    }
    ~BasicLoopbackServer() { stop(); }
    BasicLoopbackServer(const BasicLoopbackServer&) = delete;
    BasicLoopbackServer& operator=(const BasicLoopbackServer&) = delete;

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
    /// The address of `path` here; `host` is a name of this machine ("localhost" or an address).
    std::string url(const std::string& path = "", const std::string& host = "127.0.0.1") const {
        const char* scheme = std::is_base_of_v<httplib::SSLServer, S> ? "https://" : "http://";
        return scheme + host + ":" + std::to_string(port_) + path;
    }

    S server;

private:
    int port_ = 0;
    std::thread thread_;
};

using LoopbackServer = BasicLoopbackServer<httplib::Server>;

} // namespace bwtest
