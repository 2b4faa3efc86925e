// Downloads over https from servers whose certificate must not be accepted: each ends failed with
// the reason, before a request reaches the server, and nothing of a body is kept.
#include "monetisation/cross_promo.h"
#include "net/game_with_server.h"
#include "net/net.h"
#include "net/tls_server.h"
#include "scene_loading/scene_manager.h"

#include <atomic>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using namespace bw;
using testing::HasSubstr;

namespace {

const std::vector<std::string> kThisMachine = {"localhost", "127.0.0.1"};

// Answers every path with a feed, and counts the requests that reached it.
struct FeedServer {
    explicit FeedServer(std::unique_ptr<bwtest::TlsLoopbackServer> s) : tls(std::move(s)) {
        tls->server.Get(".*", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("<games><count id=\"1\"/></games>", "application/xml");
        });
        tls->server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++requests; });
        tls->start();
    }
    std::unique_ptr<bwtest::TlsLoopbackServer> tls;
    std::atomic<int> requests{0};
};

struct Untrusted {
    const char* name;
    std::function<std::unique_ptr<bwtest::TlsLoopbackServer>()> make;
    const char* host; ///< the name the download uses for this machine
    const char* reason;
};

const bwtest::TestCertificate& unknownAuthority() {
    static const bwtest::TestCertificate authority({});
    return authority;
}

const Untrusted kUntrusted[] = {
    {"self-signed, for this host", [] { return std::make_unique<bwtest::TlsLoopbackServer>(kThisMachine); },
     "localhost", "SSL certificate problem: self-signed certificate"},
    {"self-signed, for this address",
     [] { return std::make_unique<bwtest::TlsLoopbackServer>(kThisMachine); }, "127.0.0.1",
     "SSL certificate problem: self-signed certificate"},
    {"self-signed, for another host",
     [] {
         return std::make_unique<bwtest::TlsLoopbackServer>(std::vector<std::string>{"promo.example.org"});
     },
     "localhost", "SSL certificate problem: self-signed certificate"},
    {"for this host, from an authority nobody trusts",
     [] { return std::make_unique<bwtest::TlsLoopbackServer>(kThisMachine, &unknownAuthority()); },
     "localhost", "SSL certificate problem: unable to get local issuer certificate"},
};

} // namespace

TEST(Tls, AnUntrustedCertificateFailsTheDownloadBeforeAnyRequest) {
    for (const Untrusted& c : kUntrusted) {
        SCOPED_TRACE(c.name);
        FeedServer server(c.make());
        Net net(server.tls->url("", c.host), NetLimits{});
        auto d = net.get(server.tls->url("/feed.xml", c.host), kFeedByteCap);
        for (int i = 0; i < 100 && !d->done(); ++i) {
            net.wait(0.1);
            net.poll();
        }
        ASSERT_TRUE(d->done());
        EXPECT_TRUE(d->failed());
        EXPECT_THAT(d->error(), HasSubstr(c.reason));
        EXPECT_TRUE(d->bytes().empty());
        EXPECT_EQ(d->status(), 0);
        EXPECT_EQ(d->progress(), 0.0);
        EXPECT_EQ(server.requests, 0);
        EXPECT_EQ(net.active(), 0u);
    }
}

// The game's own promotion feed from such a server: the panel logs the one line with the reason and
// the game goes on without a feed.
TEST(Tls, TheGameLogsWhyItRefusedThePromotionServer) {
    FeedServer server(std::make_unique<bwtest::TlsLoopbackServer>(kThisMachine));
    Log::clearTrace();
    CrossPromo::pickGame = 0;
    bwtest::GameWithServer game(server.tls->url("", "localhost"));
    ASSERT_TRUE(game.engine->scenes().loadNow("Splash"));
    const std::string prefix = "Kolvi Interstitial ERROR: ";
    for (int i = 0; i < 600 && bwtest::linesStartingWith(prefix) == 0; ++i)
        game.frames(1);
    game.frames(60);
    std::string line;
    EXPECT_EQ(bwtest::linesStartingWith(prefix, &line), 1);
    EXPECT_EQ(line, prefix + "SSL certificate problem: self-signed certificate");
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(game.engine->service<Net>().active(), 0u);
    EXPECT_TRUE(game.engine->scenes().loadNow("MainMenu"));
}
