#pragma once
#include "image/image.h"
#include "monetisation/promo_feed.h"
#include "net/net.h"
#include "scene/component.h"
#include "scene/refs.h"
#include "scene/registry.h"
#include "time/routine.h"

#include <memory>
#include <optional>
#include <string>

namespace bw {

class Canvas;
class CanvasGroup;
class Text;
class RawImage;

/// The maker's own full-screen advert: a hidden panel that fetches the promotion feed, picks the
/// next of the maker's other games, downloads its picture and shows it when asked.
class CrossPromo : public Component {
public:
    // Kolvi Cross Promo v1.6
    int id = 0;
    std::string promoText, thumbURL, link;
    std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
    std::unique_ptr<Download> www; ///< the picked game's picture
    CompRef<Canvas> thisCanv;      ///< the canvas on the parent object
    CompRef<Text> txtTitle;
    CompRef<RawImage> imgPromo512;
    bool wasPaused = false;
    bool network = false; ///< a feed has been processed
    int countAds = 3;
    /// The number of the game picked last, shared by every panel for the run.
    static double pickGame;

    CrossPromo();
    void awake() override;
    void start() override;
    /// Shows the panel with the picked game's picture, once a feed and the picture are in.
    void showKolviAds();
    /// Fetches the feed again.
    void requestKolviAds();
    /// Opens the picked game's store page, then closes.
    void goPromoGame();
    /// Hides the panel and fetches the next game.
    void closePromoGame();
    void onDestroy() override;
    static void reflect(TypeBuilder<CrossPromo>& t);

private:
    /// While shown the panel covers the game, which stands still as under any full-screen advert.
    void holdGame(bool hold);
    bool holding_ = false;
    Routine fetch();
    Routine setThumb();
    CanvasGroup& group() const;
    DecodedImage picture_;
    size_t selfMatches_ = 0; ///< picks in a row that landed on the running game
};

/// Test buttons that reach the panel.
class TestPromo : public Component {
public:
    void btnKolviShowAds();
    void btnKolviRequestAds();
    static void reflect(TypeBuilder<TestPromo>& t);
};

/// A persistent on/off switch for the maker's server adverts (read by nothing yet).
class KolviServerAds : public Component {
public:
    bool adsEnabling = false;
    /// The live switch, found among the loaded objects on first use; nullptr when there is none.
    static KolviServerAds* Instance(World& world);
    ~KolviServerAds() override;
    void awake() override;
    static void reflect(TypeBuilder<KolviServerAds>& t);
};

/// The address of a feed for the platform the game runs on.
std::string feedUrlFor(const App& app, const std::string& android, const std::string& ios, const std::string& web);
/// A promotion feed on its way, for the platform the game runs on: a routine waits for it with
/// `co_await feed.finished()` and then reads it once.
class FeedDownload {
public:
    /// Asked of the downloads of `world`, for the platform its game runs on.
    FeedDownload(World& world, const std::string& android, const std::string& ios, const std::string& web);
    /// Holds until the download has ended, well or badly.
    WaitUntil finished() const;
    /// Reads the ended download into `countAds` and `pickGame` and lets the download go. A failed
    /// download gives one line, `errorPrefix` and its error, and nothing to apply.
    std::optional<FeedOutcome> read(const char* errorPrefix, int& countAds, double& pickGame);

private:
    const App& app_;
    std::unique_ptr<Download> download_;
};

/// Decodes a finished picture download; false (and `why`) when it failed or is not a picture we show.
bool pictureOf(const Download& d, DecodedImage& out, std::string& why);

} // namespace bw
