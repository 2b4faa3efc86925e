#pragma once
#include <functional>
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

/// A panel's or an icon's picked game, and how it answers a read feed.
struct PromoTarget {
    std::string& promoText;
    std::string& thumbURL;
    std::string& link;
    size_t& selfMatches;     ///< picks in a row that landed on the running game
    const char* errorPrefix; ///< its error lines start with this
    const char* matchedLine; ///< logged when a pick is the running game
    std::function<void()> startThumb, fetchAgain;
};

/// Hands a read feed to its panel or icon: each picked game's fields and picture in turn, the fetch
/// again that a pick of the running game makes (at most one full round of them in a row), and one
/// line for what went wrong.
void applyPromoFeed(const FeedOutcome& r, const PromoTarget& t);

} // namespace bw
