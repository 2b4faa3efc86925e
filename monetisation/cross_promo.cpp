/*
 * Runs a full-screen advert panel for other games. fetch() readies the panel's canvas, downloads a
 * feed and hands it to applyPromoFeed() with callbacks that load the picture or fetch again;
 * showKolviAds() then reveals the panel and holds the game. Closing releases the game and starts
 * the next fetch, so a new pick is prepared ahead of the next showing. Separately, KolviServerAds
 * keeps one registered instance of itself per world.
 */
#include "monetisation/cross_promo.h"

#include "ads/mobile_ads.h"
#include "app/app.h"
#include "app/log.h"
#include "monetisation/parent_gate.h"
#include "monetisation/singleton.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/event_system.h"
#include "ui/ui.h"

namespace bw {

double CrossPromo::pickGame = 0;

namespace {
const char* kPanelError = "Kolvi Interstitial ERROR: ";

// The object called `name` below `root`, else anywhere in the loaded scenes.
GameObject* findNamed(const World& world, GameObject* root, const std::string& name) {
    // The given tree comes first, so that another panel with the same names does not lend its
    // labels.
    if (root)
        if (GameObject* o = root->findDescendant(name)) return o;
    GameObject* found = nullptr;
    world.forEachObject([&](GameObject& o) {
        if (o.name() != name) return true;
        found = &o;
        return false;
    });
    return found;
}
} // namespace

std::string feedUrlFor(const App& app, const std::string& android, const std::string& ios, const std::string& web) {
    switch (app.platform()) {
    case RuntimePlatform::Android:
        return android;
    case RuntimePlatform::IPhone:
        return ios;
    case RuntimePlatform::Other:
        break;
    }
    return web;
}

// The download starts here. app_ must stay declared before download_, because members are
// initialised in that order and the address is chosen from app_.
FeedDownload::FeedDownload(World& world, const std::string& android, const std::string& ios,
                           const std::string& web)
    : app_(world.service<App>()),
      download_(world.service<Net>().get(feedUrlFor(app_, android, ios, web), kFeedByteCap)) {}

WaitUntil FeedDownload::finished() const {
    // The condition holds a bare pointer to the download, so this object must live, and read()
    // must hold off, until the wait is over.
    const Download* d = download_.get();
    return {[d] { return d->done(); }};
}

std::optional<FeedOutcome> FeedDownload::read(const char* errorPrefix, int& countAds, double& pickGame) {
    // Taken out of the member, so the download is freed on return; a second read() would find a
    // null pointer.
    std::unique_ptr<Download> d = std::move(download_);
    if (d->failed()) {
        Log::write(errorPrefix + d->error());
        return std::nullopt;
    }
    return readPromoFeed(d->text(), countAds, pickGame, app_.bundleIdentifier());
}

bool pictureOf(const Download& d, DecodedImage& out, std::string& why) {
    if (d.failed()) {
        why = "picture " + d.url() + ": " + d.error();
        return false;
    }
    std::string reason;
    if (!decodeImage(d.bytes().data(), d.bytes().size(), out, &reason)) {
        why = "picture " + d.url() + ": " + reason;
        return false;
    }
    return true;
}

CrossPromo::CrossPromo() = default;

void CrossPromo::awake() {
    // Feeds the content does not name are this game's own, on the configured promotion server.
    std::string feed = gameObject().world().service<Net>().promotionUrl(kInterstitialFeedPath);
    for (std::string* url : {&crossPromoXMLUrlIOS, &crossPromoXMLUrlWeb, &crossPromoXMLUrlAndroid})
        if (url->empty()) *url = feed;
}

void CrossPromo::start() {
    startRoutine(fetch());
}

CanvasGroup& CrossPromo::group() const {
    return gameObject().requireComponent<CanvasGroup>("CanvasGroup");
}

Routine CrossPromo::fetch() {
    GameObject* parent = gameObject().parent();
    Canvas* canvas = parent ? parent->getComponent<Canvas>() : nullptr;
    if (!canvas) throw ContentError("no Canvas on the panel's parent", "thisCanv");
    thisCanv = CompRef<Canvas>(canvas);
    if (!txtTitle)
        if (GameObject* o = findNamed(gameObject().world(), parent, "_t8t_title"))
            txtTitle = CompRef<Text>(o->getComponent<Text>());
    if (!imgPromo512)
        if (GameObject* o = findNamed(gameObject().world(), parent, "_promo512"))
            imgPromo512 = CompRef<RawImage>(o->getComponent<RawImage>());
    // Above every canvas of the game, its own included, so it rises by at least one each time.
    // The ad network's own window is not one of the game's canvases.
    World& w = gameObject().world();
    const MobileAds* ads = w.findService<MobileAds>();
    // With its own order at 2 and another canvas at 5, the panel ends at 6 or 7: if its own canvas
    // comes first it goes to 3, then 6; if last, to 6, then 7. Inactive canvases do not count.
    for (Component* c : w.componentsOfType(Registry::global().of<Canvas>())) {
        if (!c->gameObject().activeInHierarchy() || (ads && ads->isOverlay(c->gameObject()))) continue;
        auto* other = static_cast<Canvas*>(c);
        if (other->sortingOrder >= canvas->sortingOrder) canvas->sortingOrder = other->sortingOrder + 1;
    }
    canvas->setEnabled(false);
    group().alpha = 0;

    FeedDownload feed(gameObject().world(), crossPromoXMLUrlAndroid, crossPromoXMLUrlIOS, crossPromoXMLUrlWeb);
    co_await feed.finished();
    std::optional<FeedOutcome> r = feed.read(kPanelError, countAds, pickGame);
    if (!r) co_return;
    applyPromoFeed(*r, {promoText, thumbURL, link, selfMatches_, kPanelError, "name matched intersitial",
                        [this] { startRoutine(setThumb()); }, [this] { startRoutine(fetch()); }});
    // Nothing here sets it back, so a later failed fetch does not stop the panel from showing.
    if (r->complete) network = true;
}

Routine CrossPromo::setThumb() {
    www = gameObject().world().service<Net>().get(thumbURL, kImageByteCap);
    // Remembered to tell whether www still holds this download, since a later setThumb() replaces
    // and destroys it. The wait below compares the pointers first, so mine is not followed once it
    // is gone.
    Download* mine = www.get();
    if (txtTitle) txtTitle->text = promoText;
    co_await WaitUntil{[this, mine] { return www.get() != mine || mine->done(); }};
    if (www.get() != mine) co_return; // a later pick replaced it
    std::string why;
    // Emptied first, so a failed picture does not leave the previous game's in place under the new
    // title.
    picture_ = {};
    if (!pictureOf(*mine, picture_, why)) Log::write(kPanelError + why);
}

void CrossPromo::showKolviAds() {
    if (!network) return;
    if (!www || !www->done()) {
        Log::write("no ads available");
        return;
    }
    thisCanv->setEnabled(true);
    if (RawImage* img = imgPromo512.get()) img->setTexture(picture_.rgba, picture_.width, picture_.height);
    group().alpha = 1;
    holdGame(true);
}

void CrossPromo::holdGame(bool hold) {
    // Makes repeated calls harmless, so each hold is matched by one release: closing and then
    // destroying the panel releases only once.
    if (hold == holding_) return;
    holding_ = hold;
    // Like the ad network's own full-screen adverts, it holds the game's time and sound.
    World& world = gameObject().world();
    holdGameUnderAdvert(world, hold);
    if (EventSystem* events = world.findService<EventSystem>()) {
        if (hold)
            events->addModal(gameObject());
        else
            events->removeModal(gameObject());
    }
}

void CrossPromo::onDestroy() {
    // A panel destroyed while shown would otherwise leave the game held.
    holdGame(false);
}

void CrossPromo::requestKolviAds() {
    startRoutine(fetch());
}

void CrossPromo::goPromoGame() {
    // The panel stays up behind the grown-ups' question, so Back returns to it.
    CompRef<CrossPromo> self(this);
    World& world = gameObject().world();
    // The address is copied now, because a fetch may change link before the answer comes. The
    // checked reference lets the page open even when the panel has been destroyed meanwhile; then
    // there is nothing to close.
    ParentGate::ask(world, [&world, self, url = link] {
        world.service<App>().openUrl(url);
        if (CrossPromo* panel = self.get()) panel->closePromoGame();
    });
}

void CrossPromo::closePromoGame() {
    holdGame(false);
    group().alpha = 0;
    // Checked because closing can be asked for before fetch() has found the canvas.
    if (Canvas* c = thisCanv.get()) c->setEnabled(false);
    startRoutine(fetch());
}

void CrossPromo::reflect(TypeBuilder<CrossPromo>& t) {
    t.field("id", &CrossPromo::id)
        .field("promoText", &CrossPromo::promoText)
        .field("thumbURL", &CrossPromo::thumbURL)
        .field("link", &CrossPromo::link)
        .field("crossPromoXMLUrlIOS", &CrossPromo::crossPromoXMLUrlIOS)
        .field("crossPromoXMLUrlWeb", &CrossPromo::crossPromoXMLUrlWeb)
        .field("crossPromoXMLUrlAndroid", &CrossPromo::crossPromoXMLUrlAndroid)
        .field("txtTitle", &CrossPromo::txtTitle)
        .field("imgPromo512", &CrossPromo::imgPromo512)
        .field("network", &CrossPromo::network)
        .field("countAds", &CrossPromo::countAds)
        .op("showKolviAds", &CrossPromo::showKolviAds)
        .op("requestKolviAds", &CrossPromo::requestKolviAds)
        .op("goPromoGame", &CrossPromo::goPromoGame)
        .op("closePromoGame", &CrossPromo::closePromoGame);
}

// Looked up at each press, so the button works with whichever panel is loaded and does nothing
// without one.
void TestPromo::btnKolviShowAds() {
    if (auto* p = gameObject().world().findObjectOfType<CrossPromo>()) p->showKolviAds();
}

void TestPromo::btnKolviRequestAds() {
    if (auto* p = gameObject().world().findObjectOfType<CrossPromo>()) p->requestKolviAds();
}

void TestPromo::reflect(TypeBuilder<TestPromo>& t) {
    t.op("btnKolviShowAds", &TestPromo::btnKolviShowAds)
        .op("btnKolviRequestAds", &TestPromo::btnKolviRequestAds);
}

KolviServerAds* KolviServerAds::Instance(World& w) {
    if (KolviServerAds* live = registeredIn<KolviServerAds>(w)) return live;
    // Reached when the switch is asked for before its awake() has run; registering it now makes
    // that awake() find itself and do nothing.
    KolviServerAds* found = w.findObjectOfType<KolviServerAds>();
    if (found) registerPersistent(*found);
    return found;
}

KolviServerAds::~KolviServerAds() {
    // Without this, registeredIn() could hand out a pointer to a destroyed object.
    forgetPersistent(*this);
}

void KolviServerAds::awake() {
    // Three cases: with no instance yet, this one registers; if Instance() has already registered
    // this one, nothing happens; if another is live, this whole game object is destroyed, other
    // components included.
    KolviServerAds* live = registeredIn<KolviServerAds>(gameObject().world());
    if (!live)
        registerPersistent(*this);
    else if (live != this)
        gameObject().world().destroy(gameObject());
}

void KolviServerAds::reflect(TypeBuilder<KolviServerAds>& t) {
    t.field("adsEnabling", &KolviServerAds::adsEnabling);
}

} // namespace bw
