/*
 * Turns the text of a promotion feed into a decision, then carries that decision out on a panel or
 * icon. readPromoFeed parses the text, moves the caller's counter on and gathers the games with
 * that number; applyPromoFeed copies them into the target's strings and starts a picture or
 * another fetch. countAds and pickGame belong to the caller and keep their new values even when a
 * later game makes the reading fail.
 */
#include "monetisation/promo_feed.h"

#include "app/log.h"
#include "net/net.h"
#include "xml/xml.h"

namespace bw {

FeedOutcome readPromoFeed(std::string_view text, int& countAds, double& pickGame,
                          const std::string& bundleId) {
    FeedOutcome out;
    XmlDocument doc;
    std::string why;
    if (!doc.parse(text, kFeedByteCap, &why)) {
        out.error = "feed is not XML: " + why;
        return out;
    }
    for (const XmlNode& n : doc.select("games/count")) {
        auto id = n.attribute("id");
        auto v = id ? parseInt16(*id) : std::nullopt;
        if (!v) {
            out.error = "count without a number id";
            return out;
        }
        // With several count elements the last one wins; with none the caller's old count stays.
        countAds = *v;
    }
    std::vector<XmlNode> games = doc.select("games/game");
    out.games = games.size();
    // The counter runs from 1 to countAds and wraps: with a count of 3, 0 becomes 1, 2 becomes 3
    // and 3 becomes 1.
    if (pickGame < countAds)
        pickGame += 1;
    else
        pickGame = 1;
    for (const XmlNode& n : games) {
        auto id = n.attribute("id");
        auto v = id ? parseInt16(*id) : std::nullopt;
        if (!v) {
            out.error = "game without a number id";
            return out;
        }
        if (double(*v) != pickGame) continue;
        auto promoText = n.childText("promoText"), thumbURL = n.childText("thumbURL"),
             link = n.childText("Link");
        if (!promoText || !thumbURL || !link) {
            out.error = "game " + std::to_string(*v) + " without promoText, thumbURL or Link";
            return out;
        }
        PromoGame g{*promoText, *thumbURL, *link};
        // An empty bundleId would be found in every link, so it is ruled out first.
        if (!bundleId.empty() && g.link.find(bundleId) != std::string::npos) {
            out.matchedRunningGame = true;
            out.matched = std::move(g);
            out.complete = true;
            return out;
        }
        out.picked.push_back(std::move(g));
    }
    out.complete = true;
    // Not a broken feed, but nothing changes: say so once, so a feed that never shows anything can
    // be told apart from one that is still loading.
    if (games.empty())
        out.error = "feed has no games";
    else if (out.picked.empty())
        out.error = "no game " + std::to_string(int(pickGame)) + " in the feed";
    return out;
}

void applyPromoFeed(const FeedOutcome& r, const PromoTarget& t) {
    auto take = [&t](const PromoGame& g) {
        t.promoText = g.promoText;
        t.thumbURL = g.thumbURL;
        t.link = g.link;
    };
    // Games picked before an error or a match are still handed over, and each one ends the row of
    // self matches.
    for (const PromoGame& g : r.picked) {
        take(g);
        t.selfMatches = 0;
        t.startThumb();
    }
    // With two games that both link here, the first match makes selfMatches 1 and fetches again;
    // the second makes it 2 and stops.
    if (r.matchedRunningGame) {
        take(r.matched);
        Log::write(t.matchedLine);
        // A feed made only of this game would send us round for ever: one full round is enough.
        if (++t.selfMatches >= std::max<size_t>(1, r.games)) {
            Log::write(std::string(t.errorPrefix) +
                       "every game of the feed is this game; nothing to promote");
            t.selfMatches = 0;
        } else {
            t.fetchAgain();
        }
    }
    if (!r.error.empty()) Log::write(t.errorPrefix + r.error);
}

} // namespace bw
