// What the network takes from the settings, and the addresses it fails without asking anyone.
#include "app/app.h"
#include "app/log.h"
#include "net/net.h"

#include <gtest/gtest.h>

using namespace bw;

// A limit out of range keeps its default: 1e17 s would overflow the milliseconds the transfer is
// timed in (and so lift the limit), 1e308 s would round to nothing.
TEST(NetLimits, LimitsOutOfRangeKeepTheirDefaults) {
    const NetLimits defaults;
    App app(nlohmann::json::parse(R"({"downloadTimeoutSeconds": 1e17, "downloadConnectSeconds": -1,
        "downloadLowSpeedSeconds": 1e308, "downloadLowSpeedBytes": 1e30})"));
    Net net(app);
    EXPECT_EQ(net.limits().totalSeconds, defaults.totalSeconds);
    EXPECT_EQ(net.limits().connectSeconds, defaults.connectSeconds);
    EXPECT_EQ(net.limits().lowSpeedSeconds, defaults.lowSpeedSeconds);
    EXPECT_EQ(net.limits().lowSpeedBytes, defaults.lowSpeedBytes);

    Net inRange(App(nlohmann::json::parse(R"({"downloadTimeoutSeconds": 3600, "downloadLowSpeedSeconds": 1})")));
    EXPECT_EQ(inRange.limits().totalSeconds, 3600);
    EXPECT_EQ(inRange.limits().lowSpeedSeconds, 1);
}

TEST(NetLimits, InvalidHostsAreNeverLookedUp) {
    const std::pair<const char*, bool> cases[] = {
        {"https://promo.bulwark.invalid/veruvorizireda/qz_android_icon2.xml", true},
        {"https://PROMO.Bulwark.INVALID./feed.xml", true},
        {"https://user@x.invalid:8443/feed.xml?a=b", true},
        {"http://invalid/", true},
        {"https://invalid.example/feed.xml", false},
        {"https://promo.invalidated.example/", false},
        {"https://example.com/x.invalid", false},
        {"http://127.0.0.1:1/", false},
        {"https://[::1]:8443/", false},
    };
    for (const auto& [url, never] : cases)
        EXPECT_EQ(isNeverResolvedHost(url), never) << url;

    // The game's own default server is one of them: its feeds fail at once, with nothing running.
    Net net{App()};
    auto d = net.get(net.promotionUrl("/veruvorizireda/qz_android_icon2.xml"), kFeedByteCap);
    EXPECT_TRUE(d->failed());
    EXPECT_EQ(net.active(), 0u);
    EXPECT_EQ(d->error().rfind("Could not resolve host: promo.bulwark.invalid", 0), 0u) << d->error();
}
