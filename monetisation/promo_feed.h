#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace bw {

/// Where the promotion feeds live on the maker's server.
constexpr const char* kInterstitialFeedPath = "/veruvorizireda/qz_android_interstitial.xml";
constexpr const char* kAndroidIconFeedPath = "/veruvorizireda/qz_android_icon2.xml";
constexpr const char* kIosIconFeedPath = "/veruvorizireda/qz_ios_icon2.xml";

/// One game of a promotion feed.
struct PromoGame {
    std::string promoText, thumbURL, link;
};

/// What reading one feed decided, in the order the reader met it.
struct FeedOutcome {
    bool complete = false;           ///< read to its end: the feed counts as processed
    std::string error;               ///< why the reading stopped early
    std::vector<PromoGame> picked;   ///< games with the picked number, each to get its picture
    bool matchedRunningGame = false; ///< the pick links to this game: fetch again
    PromoGame matched;               ///< that game
    size_t games = 0;                ///< game elements in the feed
};

/// Reads a feed: "games/count" sets `countAds`, then the counter moves to the next game and the
/// games with that number are picked, up to one that links to `bundleId` (the running game).
FeedOutcome readPromoFeed(std::string_view text, int& countAds, double& pickGame,
                          const std::string& bundleId);

} // namespace bw
