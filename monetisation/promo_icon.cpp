/*
 * Runs a small promotion icon that stays hidden until the picture of a chosen game has been
 * decoded. awake fills in the feed addresses that start's fetch needs; fetch waits for the SDK's
 * gate, downloads the feed and lets readPromoFeed and applyPromoFeed choose, which leads on to
 * setThumb. A tap opens the link and begins the next fetch. The counter is static, so several
 * icons step through the games together instead of each starting from the first.
 */
#include "monetisation/promo_icon.h"

#include "app/app.h"
#include "app/log.h"
#include "scene/world.h"
#include "monetisation/cross_promo.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/parent_gate.h"
#include "monetisation/promo_feed.h"
#include "scene/object.h"
#include "ui/ui.h"

namespace bw {

// Zero stands for nothing picked yet; the first feed with valid counts moves it to 1.
double PromoIcon2::pickGame = 0;

namespace {
const char* kIconError = "Kolvi icon ERROR: ";
}

PromoIcon2::PromoIcon2() = default;

void PromoIcon2::awake() {
    // Feeds the content does not name are this game's own, on the configured promotion server.
    const Net& net = gameObject().world().service<Net>();
    if (crossPromoXMLUrlIOS.empty()) crossPromoXMLUrlIOS = net.promotionUrl(kIosIconFeedPath);
    if (crossPromoXMLUrlAndroid.empty()) crossPromoXMLUrlAndroid = net.promotionUrl(kAndroidIconFeedPath);
    if (crossPromoXMLUrlWeb.empty()) crossPromoXMLUrlWeb = net.promotionUrl(kAndroidIconFeedPath);
}

void PromoIcon2::start() {
    startRoutine(fetch());
}

CanvasGroup& PromoIcon2::group() const {
    return gameObject().requireComponent<CanvasGroup>("CanvasGroup");
}

// A hidden icon takes no taps either: an invisible button would send a child to the store.
void PromoIcon2::setVisible(bool on) {
    CanvasGroup& g = group();
    g.alpha = on ? 1.0f : 0.0f;
    g.blocksRaycasts = on;
}

void PromoIcon2::goPromoGame() {
    // The gate's answer may come after the icon has gone or its link has changed, so the callback
    // holds a checked reference and a copy of the address.
    CompRef<PromoIcon2> self(this);
    World& world = gameObject().world();
    ParentGate::ask(world, [&world, self, url = link] {
        world.service<App>().openUrl(url);
        if (PromoIcon2* icon = self.get()) icon->startRoutine(icon->fetch());
    });
}

Routine PromoIcon2::fetch() {
    setVisible(false);
    // A promotion is an advert too: none before the first-start questions are answered.
    co_await WaitUntil{[this] {
        KolviSdk* sdk = KolviSdk::Instance(gameObject().world());
        return !sdk || !sdk->waitingForGate();
    }};
    FeedDownload feed(gameObject().world(), crossPromoXMLUrlAndroid, crossPromoXMLUrlIOS, crossPromoXMLUrlWeb);
    co_await feed.finished();
    std::optional<FeedOutcome> r = feed.read(kIconError, countAds, pickGame);
    if (!r) co_return;
    // The target refers to this icon's own strings, so startThumb reads the thumbURL that was
    // written just before it.
    applyPromoFeed(*r, {promoText, thumbURL, link, selfMatches_, kIconError, "kolvi icon name matched",
                        [this] {
                            Log::write("starting thumb setting : " + thumbURL);
                            startRoutine(setThumb());
                        },
                        [this] { startRoutine(fetch()); }});
}

Routine PromoIcon2::setThumb() {
    // Storing the new download drops the previous one, which tells an older setThumb still waiting
    // that it has been replaced.
    thumb_ = gameObject().world().service<Net>().get(thumbURL, kImageByteCap);
    Download* mine = thumb_.get();
    // The pointer comparison must come first: once thumb_ holds another download, mine no longer
    // points to a live one.
    co_await WaitUntil{[this, mine] { return thumb_.get() != mine || mine->done(); }};
    if (thumb_.get() != mine) co_return;
    // A download that neither failed nor reached full progress ends here without a log line; a
    // failed one goes on to pictureOf for its reason.
    if (mine->progress() < 1 && !mine->failed()) co_return;
    DecodedImage picture;
    std::string why;
    if (!pictureOf(*mine, picture, why)) {
        Log::write(kIconError + why);
        co_return;
    }
    if (RawImage* img = promoImage.get())
        img->setTexture(std::move(picture.rgba), picture.width, picture.height);
    setVisible(true);
}

void PromoIcon2::reflect(TypeBuilder<PromoIcon2>& t) {
    t.field("id", &PromoIcon2::id)
        .field("promoText", &PromoIcon2::promoText)
        .field("thumbURL", &PromoIcon2::thumbURL)
        .field("link", &PromoIcon2::link)
        .field("promoImage", &PromoIcon2::promoImage)
        .field("countAds", &PromoIcon2::countAds)
        .op("goPromoGame", &PromoIcon2::goPromoGame);
}

} // namespace bw
