// libFuzzer harness: any bytes as a promotion feed. Reading must end, and never crash or leak,
// whatever the document holds; the pick counter stays in the feed's range.
#include "monetisation/promo_feed.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int count = 3;
    double pick = 0;
    for (int round = 0; round < 3; ++round) {
        bw::FeedOutcome r = bw::readPromoFeed(text, count, pick, "com.bulwark.wallbuilder");
        if (pick < 0 || pick > 32767) std::abort(); // the counter stays a game number
        for (const bw::PromoGame& g : r.picked)
            if (g.link.find("com.bulwark.wallbuilder") != std::string::npos) std::abort(); // never this game
    }
    return 0;
}
