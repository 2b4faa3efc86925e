// The cross-promotion panel against servers that misbehave: every case ends, through the game's own
// limits, with one log line, and the game runs on.
#include "app/app.h"
#include "app/log.h"
#include "monetisation/cross_promo.h"
#include "net/game_with_server.h"
#include "net/loopback_server.h"
#include "net/net.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace bw;

namespace {

const std::string kFeedPath = "/veruvorizireda/qz_android_interstitial.xml";

std::string game(int id, const std::string& thumb, const std::string& link, const std::string& idText = "") {
    return "<game id=\"" + (idText.empty() ? std::to_string(id) : idText) + "\"><promoText>Game " +
           std::to_string(id) + "</promoText><thumbURL>" + thumb + "</thumbURL><Link>" + link +
           "</Link></game>";
}

std::string feed(const std::string& games, const std::string& count = "3") {
    return "<games><count id=\"" + count + "\"/>" + games + "</games>";
}

// A PNG whose header claims `w` x `h` pixels (its pixel data is not there).
std::string pngHeader(uint32_t w, uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            s += char((v >> (8 * i)) & 0xff);
    };
    be32(13);
    s += "IHDR";
    be32(w);
    be32(h);
    s += std::string("\x08\x02\x00\x00\x00", 5);
    be32(0); // a wrong CRC: the size is refused before anything looks at it
    return s;
}

// A whole, valid 16 x 16 PNG (from the promotion server's own fixtures).
std::string smallPng() {
    std::ifstream in(std::string(BULWARK_SOURCE_DIR) + "/tests/scenarios/promo_panel.promo/game1.png",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Hostile {
    const char* name;
    std::function<void(bwtest::LoopbackServer&)> routes;
    const char* prefix;   ///< the one line it ends with starts with this ...
    const char* contains; ///< ... and holds this
    bool pressGo = false; ///< show the panel and press its go button once the picture is in
};

std::atomic<bool> g_stop{false};

void serveFeed(bwtest::LoopbackServer& s, std::string body) {
    s.server.Get(kFeedPath, [body](const httplib::Request&, httplib::Response& r) {
        r.set_content(body, "application/xml");
    });
}

void serveImage(bwtest::LoopbackServer& s, std::string body) {
    serveFeed(s, feed(game(1, s.url("/img.png"), "https://example.org/game1")));
    s.server.Get("/img.png",
                 [body](const httplib::Request&, httplib::Response& r) { r.set_content(body, "image/png"); });
}

// Bytes without end, a little at a time or as fast as they go.
void serveStream(bwtest::LoopbackServer& s, const std::string& path, int pauseMs) {
    s.server.Get(path, [pauseMs](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/xml", [pauseMs](size_t, httplib::DataSink& sink) {
            static const std::string chunk(pauseMs ? 1 : 16384, '<');
            if (g_stop || !sink.is_writable()) return false;
            if (pauseMs) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            return sink.write(chunk.data(), chunk.size());
        });
    });
}

void serveRedirect(bwtest::LoopbackServer& s, const std::string& from, const std::string& to) {
    s.server.Get(from, [to](const httplib::Request&, httplib::Response& r) { r.set_redirect(to); });
}

const Hostile kCases[] = {
    {"slow drip", [](auto& s) { serveStream(s, kFeedPath, 400); }, "Kolvi Interstitial ERROR: ", "too slow"},
    {"endless body", [](auto& s) { serveStream(s, kFeedPath, 0); },
     "Kolvi Interstitial ERROR: ", "response larger than 262144 bytes"},
    {"redirect loop", [](auto& s) { serveRedirect(s, kFeedPath, kFeedPath); },
     "Kolvi Interstitial ERROR: ", "redirects"},
    {"redirect to another scheme", [](auto& s) { serveRedirect(s, kFeedPath, "ftp://127.0.0.1/feed.xml"); },
     "Kolvi Interstitial ERROR: ", "ftp"},
    {"404", [](auto& s) { s.server.Get(kFeedPath, [](auto&, auto& r) { r.status = 404; }); },
     "Kolvi Interstitial ERROR: ", "HTTP 404"},
    {"500", [](auto& s) { s.server.Get(kFeedPath, [](auto&, auto& r) { r.status = 500; }); },
     "Kolvi Interstitial ERROR: ", "HTTP 500"},
    {"not XML", [](auto& s) { serveFeed(s, "{\"games\": [1, 2, 3]}"); },
     "Kolvi Interstitial ERROR: ", "feed is not XML"},
    {"entities",
     [](auto& s) {
         std::string lol = "<!DOCTYPE games [<!ENTITY lol \"lol\">";
         for (int i = 1; i < 10; ++i)
             lol += "<!ENTITY lol" + std::to_string(i) + " \"" + std::string(10, '&') + "\">";
         lol += "]><games><count id=\"&lol9;\"/></games>";
         serveFeed(s, lol);
     },
     "Kolvi Interstitial ERROR: ", "count without a number id"},
    {"deeply nested",
     [](auto& s) {
         std::string deep = "<games>";
         for (int i = 0; i < 30000; ++i)
             deep += "<a>";
         for (int i = 0; i < 30000; ++i)
             deep += "</a>";
         serveFeed(s, deep + "</games>");
     },
     "Kolvi Interstitial ERROR: ", "feed has no games"},
    {"count 32767",
     [](auto& s) { serveFeed(s, feed(game(2, s.url("/img.png"), "https://example.org/2"), "32767")); },
     "Kolvi Interstitial ERROR: ", "no game 1 in the feed"},
    {"count out of range", [](auto& s) { serveFeed(s, feed("", "40000")); },
     "Kolvi Interstitial ERROR: ", "count without a number id"},
    {"100,000 games",
     [](auto& s) {
         std::string games;
         for (int i = 1; i <= 100000; ++i)
             games += game(i, "https://example.org/i.png", "https://example.org/g");
         serveFeed(s, feed(games, "30000"));
     },
     "Kolvi Interstitial ERROR: ", "response larger than 262144 bytes"},
    {"a link with a refused scheme",
     [](auto& s) {
         serveFeed(s, feed(game(1, s.url("/img.png"), "javascript:alert(1)")));
         s.server.Get("/img.png", [](auto&, auto& r) { r.set_content(smallPng(), "image/png"); });
     },
     "URL refused", "javascript:alert(1)", true},
    {"truncated image", [](auto& s) { serveImage(s, smallPng().substr(0, 40)); },
     "Kolvi Interstitial ERROR: ", "broken image"},
    {"not an image", [](auto& s) { serveImage(s, "<html>hello</html>"); },
     "Kolvi Interstitial ERROR: ", "not a PNG or JPEG image"},
    {"60000 x 60000 pixels", [](auto& s) { serveImage(s, pngHeader(60000, 60000)); },
     "Kolvi Interstitial ERROR: ", "60000 x 60000 pixels is over 2048 x 2048"},
};

} // namespace

TEST(HostileServer, EachCaseEndsWithOneLineAndTheGameRunsOn) {
    for (const Hostile& c : kCases) {
        SCOPED_TRACE(c.name);
        g_stop = false;
        bwtest::LoopbackServer server;
        c.routes(server);
        server.start();
        Log::clearTrace();
        CrossPromo::pickGame = 0;
        {
            bwtest::GameWithServer game(server.url());
            ASSERT_TRUE(game.engine->scenes().loadNow("Splash"));
            std::string line;
            // Bounded in frames, not in wall time: a busy machine makes frames longer, not the case.
            for (int i = 0; i < 3600 && bwtest::linesStartingWith(c.prefix) == 0; ++i) {
                game.frames(1);
                if (c.pressGo && i == 90) {
                    auto* panel = game.engine->world().findObjectOfType<CrossPromo>();
                    ASSERT_NE(panel, nullptr);
                    panel->showKolviAds();
                    panel->goPromoGame();
                    EXPECT_TRUE(bwtest::answerParentGate(game.engine->world()));
                }
            }
            game.frames(60); // nothing retries on its own: still the one line a second later
            EXPECT_EQ(bwtest::linesStartingWith(c.prefix, &line), 1);
            EXPECT_NE(line.find(c.contains), std::string::npos) << line;
            EXPECT_EQ(game.engine->service<Net>().active(), 0u);
            EXPECT_TRUE(game.engine->scenes().loadNow("MainMenu")); // and the game goes on
            game.frames(2);
        }
        g_stop = true;
        server.stop();
    }
}

// The panel goes (its scene object is destroyed) while its feed still trickles in: the transfer is
// cancelled at once and nothing writes into the panel afterwards.
TEST(HostileServer, ADownloadEndsWithTheObjectThatWaitsForIt) {
    g_stop = false;
    bwtest::LoopbackServer server;
    serveStream(server, kFeedPath, 100);
    server.start();
    {
        bwtest::GameWithServer game(server.url());
        ASSERT_TRUE(game.engine->scenes().loadNow("Splash"));
        game.frames(5);
        EXPECT_EQ(game.engine->service<Net>().active(), 1u);
        auto* panel = game.engine->world().findObjectOfType<CrossPromo>();
        ASSERT_NE(panel, nullptr);
        game.engine->world().destroy(panel->gameObject());
        game.frames(2);
        EXPECT_EQ(game.engine->service<Net>().active(), 0u);
        game.frames(30);
    }
    g_stop = true;
    server.stop();
}

// While something downloads, a headless frame takes its share of real time, so game time never
// runs ahead of the network; without a download frames run as fast as they can.
TEST(HostileServer, HeadlessFramesKeepPaceWithADownload) {
    g_stop = false;
    bwtest::LoopbackServer server;
    serveStream(server, "/slow", 200);
    server.start();
    bwtest::GameWithServer game(server.url());
    auto d = game.engine->service<Net>().get(server.url("/slow"), kFeedByteCap);
    auto began = std::chrono::steady_clock::now();
    game.frames(30);
    double paced = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_GE(paced, 0.45);
    d.reset();
    began = std::chrono::steady_clock::now();
    game.frames(30);
    double free = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(free, paced);
    g_stop = true;
    server.stop();
}
