/*
 * Simulates an ad network inside the game: it answers loads after a set delay, draws adverts as
 * ordinary UI objects and sends their events back. request queues an answer whose fill is already
 * decided, and beginFrame moves the network's time on through tick, which delivers what is due.
 * viewChanged and present build drawings under one overlay root, where a SimulatedAd component
 * passes on taps, closing and the video's end. An advert may go while its answer or drawing
 * remains, so callbacks test a weak handle before touching it.
 */
#include "ads/mobile_ads.h"

#include "app/app.h"
#include "app/log.h"
#include "audio/audio.h"
#include "clock/clock.h"
#include "scene/object.h"
#include "scene/world.h"
#include "ui/event_system.h"
#include "ui/key_shortcut.h"
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace bw {
namespace {

// Density-independent pixels on the reference canvas: the 1080 pixels of its height are 540 dp, a
// large phone or small tablet held sideways.
constexpr float kDp = 2.0f;

// The unit names that "fill" may use in the settings. A format with no fill entry has its requests
// filled, as nextFill shows.
const std::pair<const char*, AdFormat> kFormats[] = {
    {"banner", AdFormat::Banner},
    {"native", AdFormat::Native},
    {"interstitial", AdFormat::Interstitial},
    {"houseInterstitial", AdFormat::HouseInterstitial},
    {"rewarded", AdFormat::Rewarded},
    {"customNative", AdFormat::CustomNative},
};

// One line for a sub-key that holds the wrong thing; the caller leaves it at its default.
void refused(const std::string& key, const char* expected) {
    Log::write("Setting adNetwork." + key + " should be " + expected + "; using its default");
}

bool isBoolOrBools(const nlohmann::json& v) {
    // An empty list is refused because nextFill takes the request number modulo the list's size.
    if (v.is_boolean()) return true;
    return v.is_array() && !v.empty() &&
           std::all_of(v.begin(), v.end(), [](const auto& e) { return e.is_boolean(); });
}

// A number of seconds from 0 to `most`, or the default with one line.
void readSeconds(const nlohmann::json& j, const char* key, double most, const char* expected, double& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // The type is tested first because reading a text as a number throws. NaN needs the finite
    // test, since it would pass both comparisons.
    if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
        it->get<double>() > most)
        return refused(key, expected);
    out = it->get<double>();
}

// Gives fractions of the parent with y pointing up: 0 is the left or bottom edge, 1 the right or
// top.
glm::vec2 anchorOf(AdPosition p) {
    switch (p) {
    case AdPosition::Top:
        return {0.5f, 1};
    case AdPosition::Bottom:
        return {0.5f, 0};
    case AdPosition::TopLeft:
        return {0, 1};
    case AdPosition::TopRight:
        return {1, 1};
    case AdPosition::BottomLeft:
        return {0, 0};
    case AdPosition::BottomRight:
        return {1, 0};
    case AdPosition::Center:
        break;
    }
    return {0.5f, 0.5f};
}

// Leaves activation to the caller, so that a whole tree of objects can be built first and
// activated once.
GameObject& uiObject(World& w, const std::string& name, GameObject& parent, glm::vec2 size) {
    GameObject& o = w.create(name, &parent);
    o.addComponent<RectTransform>().size = size;
    return o;
}

// A label placed by an anchor point of its parent (its pivot too) and an offset from it.
Text& label(World& w, GameObject& parent, const std::string& name, const std::string& text, float fontSize,
            glm::vec2 size, glm::vec2 anchor, glm::vec2 at, Color color = {1, 1, 1, 1}) {
    GameObject& o = uiObject(w, name, parent, size);
    auto& rt = *o.getComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
    rt.setAnchoredPosition(at);
    Text& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    t.color = color;
    t.bold = true;
    return t;
}

// The op must be a name that SimulatedAd::reflect registers, "Close" or "Click", and the object
// must carry that component.
Binding bindingTo(GameObject& o, const char* op) {
    Binding b;
    b.target = ObjRef(&o);
    b.type = "SimulatedAd";
    b.op = op;
    return b;
}

} // namespace

// Starts from the defaults and overwrites only values that pass their check, so one wrong sub-key
// costs a log line and leaves the others in force.
AdNetworkSettings readAdNetworkSettings(const nlohmann::json& settings) {
    AdNetworkSettings s;
    // App has already told about an "adNetwork" that is not an object and dropped it.
    auto root = settings.find("adNetwork");
    if (root == settings.end() || !root->is_object()) return s;
    const nlohmann::json& j = *root;
    readSeconds(j, "loadSeconds", 3600, "a number of seconds from 0 to 3600", s.loadSeconds);
    readSeconds(j, "videoSeconds", 3600, "a number of seconds from 0 to 3600", s.videoSeconds);
    if (auto it = j.find("failureMessage"); it != j.end()) {
        if (it->is_string())
            s.failureMessage = it->get<std::string>();
        else
            refused("failureMessage", "a text");
    }
    if (auto it = j.find("fill"); it != j.end()) {
        if (!it->is_object()) {
            refused("fill", "an object of units, each true, false or a list of them");
        } else {
            // Every unit's value is checked, so a misspelt unit with a wrong value is still told.
            for (const auto& [name, value] : it->items()) {
                if (!isBoolOrBools(value)) {
                    refused("fill." + name, "true, false or a list of them");
                    continue;
                }
                auto format = std::find_if(std::begin(kFormats), std::end(kFormats),
                                           [&key = name](const auto& f) { return key == f.first; });
                // A unit name that is not in kFormats, but has a well-formed value, is passed over
                // without a line.
                if (format == std::end(kFormats)) continue;
                // A single boolean becomes a list of one, so nextFill has just one form to deal
                // with.
                std::vector<bool> turns;
                if (value.is_boolean())
                    turns.push_back(value.get<bool>());
                else
                    for (const auto& v : value)
                        turns.push_back(v.get<bool>());
                s.fill[format->second] = std::move(turns);
            }
        }
    }
    if (auto it = j.find("reward"); it != j.end()) {
        if (!it->is_object()) {
            refused("reward", "an object with a number \"amount\" and a text \"type\"");
        } else {
            // The network reports the amount as a floating-point number, so 2.5 is as good as 10.
            if (auto a = it->find("amount"); a != it->end()) {
                // The range test is also false for NaN, which is therefore refused.
                if (a->is_number() && std::abs(a->get<double>()) <= 1e9)
                    s.rewardAmount = a->get<double>();
                else
                    refused("reward.amount", "a number from -1000000000 to 1000000000");
            }
            if (auto t = it->find("type"); t != it->end()) {
                if (t->is_string())
                    s.rewardType = t->get<std::string>();
                else
                    refused("reward.type", "a text");
            }
        }
    }
    return s;
}

// The rewarded video gets a reference to a network still under construction; its constructor only
// stores the address.
MobileAds::MobileAds(const App& app, World& world)
    : world_(world), settings_(readAdNetworkSettings(app.settings())), rewarded_(new RewardBasedVideoAd(*this)) {}

MobileAds::~MobileAds() = default;

void MobileAds::beginFrame(const FrameTimes& t) {
    // Views that went since the last frame take their drawing with them.
    std::erase_if(drawn_, [this](Drawn& d) {
        if (!d.view.expired()) return false;
        if (GameObject* o = d.object.get()) world_.destroy(*o);
        return true;
    });
    // Unscaled time keeps loads going at their own pace whatever the game's time scale is.
    tick(t.unscaledDeltaTime);
}

// Finds a view's drawing by the owner of its handle: two handles match when neither orders before
// the other. A new view that happens to reuse an old one's address therefore does not inherit its
// drawing.
MobileAds::Drawn* MobileAds::drawnFor(const AdView& view) {
    for (Drawn& d : drawn_)
        if (!d.view.owner_before(view.alive_) && !view.alive_.owner_before(d.view)) return &d;
    return nullptr;
}

float MobileAds::bottomBannerHeight() const {
    for (const Drawn& d : drawn_) {
        const GameObject* o = d.object.get();
        // Banners still loading or hidden are inactive and count as no height. Native views bear
        // the name "NativeAd" and are passed over too.
        if (d.view.expired() || !o || !o->activeInHierarchy() || o->name() != "Banner") continue;
        const auto* rt = o->getComponent<RectTransform>();
        // Both anchors at 0 cover the bottom left, middle and right positions. The height is in
        // canvas pixels, so a 50 dp banner gives 100.
        if (rt && rt->anchorMin.y == 0 && rt->anchorMax.y == 0) return rt->size.y;
    }
    return 0;
}

int MobileAds::requests(AdFormat f) const {
    auto it = requests_.find(f);
    return it == requests_.end() ? 0 : it->second;
}

bool MobileAds::nextFill(AdFormat format) {
    // Each format keeps its own count. With the turns true, false, false, requests 0 to 3 get
    // true, false, false, true.
    int n = requests_[format]++;
    auto it = settings_.fill.find(format);
    if (it == settings_.fill.end()) return true;
    return it->second[size_t(n) % it->second.size()];
}

// The fill is decided now, so turns follow the order of requests, and one whose advert goes before
// its answer still uses up a turn. Even with loadSeconds at 0 the answer waits for a tick, so
// loadAd returns before its handlers hear anything.
void MobileAds::request(AdFormat format, std::weak_ptr<int> alive, std::function<void(bool)> answer) {
    bool filled = nextFill(format);
    pending_.push_back({now_ + settings_.loadSeconds, std::move(alive), std::move(answer), filled});
}

void MobileAds::tick(double unscaledSeconds) {
    now_ += unscaledSeconds;
    if (pending_.empty()) return;
    // Answers may request again (a failed unit reloaded by its handler): those wait for a later tick.
    std::vector<Pending> due;
    std::vector<Pending> later;
    // The tiny slack lets an answer through when rounding leaves the summed frame times just short
    // of its due time.
    for (Pending& p : pending_)
        (p.due <= now_ + 1e-9 ? due : later).push_back(std::move(p));
    // The list is replaced before any answer runs, so a request made by a handler joins the new
    // list and does not disturb the loop below.
    pending_ = std::move(later);
    // The handle is tested right before each call because an earlier answer in this same tick may
    // have destroyed a later advert.
    for (Pending& p : due)
        if (!p.alive.expired()) p.answer(p.filled);
}

// Builds the root on first use and again if it has been destroyed. Callers must be ready for
// nullptr, which means that the SimulatedAd type is not registered.
GameObject* MobileAds::overlay() {
    if (GameObject* o = overlay_.get()) return o;
    if (!Registry::global().find("SimulatedAd")) return nullptr; // a bare test engine draws nothing
    GameObject& root = world_.create("AdNetwork", nullptr, World::kPersistentScene);
    root.addComponent<RectTransform>();
    // Above every canvas of the game, as the network's own window would be.
    root.addComponent<Canvas>().sortingOrder = 30000;
    world_.activate(root);
    overlay_ = ObjRef(&root);
    return &root;
}

// Views call this on each load, filled answer, show and hide. The first call builds the drawing,
// as does one that finds its object gone; the others just switch it on or off.
void MobileAds::viewChanged(AdView& view) {
    GameObject* root = overlay();
    if (!root) return;
    Drawn* drawn = drawnFor(view);
    GameObject* o = drawn ? drawn->object.get() : nullptr;
    if (!o) {
        bool native = view.format_ == AdFormat::Native;
        glm::vec2 size =
            native ? glm::vec2(280, 250) * kDp : glm::vec2(view.size_.width, view.size_.height) * kDp;
        // The smart banner's height depends on the screen's: 1080 canvas pixels are 540 dp, which
        // falls in the middle band and gives 50 dp, or 100 pixels.
        if (view.size_.fullWidth)
            size.y = (kReferenceHeight / kDp <= 400 ? 32 : kReferenceHeight / kDp <= 720 ? 50 : 90) * kDp;
        GameObject& v = uiObject(world_, native ? "NativeAd" : "Banner", *root, size);
        auto& rt = *v.getComponent<RectTransform>();
        glm::vec2 a = anchorOf(view.position_);
        rt.anchorMin = rt.anchorMax = rt.pivot = a;
        if (view.size_.fullWidth) {
            // Anchors at 0 and 1 take the width from the parent, so size.x becomes 0 instead of a
            // width of its own.
            rt.anchorMin.x = 0;
            rt.anchorMax.x = 1;
            rt.size.x = 0;
        }
        Image& back = v.addComponent<Image>();
        back.color = native ? Color{0.97f, 0.97f, 0.93f, 1} : Color{0.16f, 0.36f, 0.75f, 1};
        back.cornerRadius = 6;
        Button& b = v.addComponent<Button>();
        b.onClick.push_back(bindingTo(v, "Click"));
        auto& ad = v.addComponent<SimulatedAd>();
        std::weak_ptr<int> alive = view.alive_;
        AdView* target = &view;
        // leaveGuard receives the action instead of its result and may run it later, so leave
        // carries the handle and tests it when it runs.
        ad.onClick = [this, alive, target] {
            auto leave = [alive, target] {
                if (alive.expired()) return;
                target->onAdOpening.emit();
                // Tested again because a handler of the opening event may have destroyed the view.
                if (!alive.expired()) target->onAdLeavingApplication.emit();
            };
            if (leaveGuard)
                leaveGuard(leave);
            else
                leave();
        };
        Color ink = native ? Color{0.2f, 0.2f, 0.2f, 1} : Color{1, 1, 1, 1};
        // The badge scales with the height: a native view of 500 pixels gets 100 by 50, a banner
        // of 100 pixels gets 80 by 50.
        float h = size.y;
        GameObject& mark =
            uiObject(world_, "Mark", v, {h * (native ? 0.2f : 0.8f), h * (native ? 0.1f : 0.5f)});
        auto& mrt = *mark.getComponent<RectTransform>();
        mrt.anchorMin = mrt.anchorMax = mrt.pivot = native ? glm::vec2(0, 1) : glm::vec2(0, 0.5f);
        Image& badge = mark.addComponent<Image>();
        badge.color = {1, 0.8f, 0.2f, 1};
        badge.cornerRadius = 8;
        // Lets a tap on the badge fall through to the view's own button.
        badge.raycastTarget = false;
        label(world_, mark, "Label", "Ad", mrt.size.y * 0.7f, mrt.size, {0.5f, 0.5f}, {0, 0},
              {0.15f, 0.15f, 0.2f, 1});
        label(world_, v, "Label", native ? "Test advert: native 280 x 250" : "Test advert: banner",
              native ? 34 : h * 0.36f, {native ? size.x - 40 : 1000, h * 0.6f}, {0.5f, 0.5f}, {0, 0}, ink);
        rt.setAnchoredPosition({0, 0});
        mrt.setAnchoredPosition(native ? glm::vec2(16, -16) : glm::vec2(24, 0));
        world_.activate(v);
        // An existing entry is reused: drawnFor returns the first match, so a second entry would
        // stay hidden behind the dead one and each later change would build yet another drawing.
        if (drawn)
            drawn->object = ObjRef(&v);
        else
            drawn_.push_back({view.alive_, ObjRef(&v)});
        o = &v;
    }
    // Both flags must hold, so a view hidden during its load stays off when the advert arrives.
    o->setActive(view.loaded_ && view.shown_);
}

// Calls must come in pairs, one release for each hold. A world without a clock or audio service
// simply skips that half.
void holdGameUnderAdvert(World& world, bool hold) {
    Clock* clock = world.findService<Clock>();
    Audio* audio = world.findService<Audio>();
    if (hold) {
        if (clock) clock->hold();
        if (audio) audio->holdForAdvert();
    } else {
        if (clock) clock->release();
        if (audio) audio->releaseForAdvert();
    }
}

// Needs an overlay, so callers test overlay() first. It returns the advert active and with the
// game held; the caller then fills in the callbacks.
GameObject& MobileAds::fullScreenAdvert(const std::string& name, const std::string& title) {
    GameObject& root = *overlay();
    GameObject& o = uiObject(world_, name, root, {0, 0});
    auto& rt = *o.getComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    Image& back = o.addComponent<Image>();
    back.color = {0.08f, 0.1f, 0.16f, 0.96f}; // catches every tap meant for the game below
    // On a phone the advert's own screen covers the game, which stands still until it closes.
    o.addComponent<SimulatedAd>().holdsTime = true;
    // Goes with holdsTime just above, by which SimulatedAd::onDestroy knows that it has one hold
    // to give back.
    holdGameUnderAdvert(world_, true);
    GameObject& card = uiObject(world_, "Card", o, {1200, 640});
    Image& cardImage = card.addComponent<Image>();
    cardImage.color = {0.98f, 0.82f, 0.25f, 1};
    cardImage.cornerRadius = 24;
    cardImage.raycastTarget = false;
    label(world_, card, "Mark", "ADVERT", 120, {1100, 160}, {0.5f, 0.5f}, {0, 170}, {0.15f, 0.15f, 0.2f, 1});
    label(world_, card, "Title", title, 52, {1150, 100}, {0.5f, 0.5f}, {0, 20}, {0.15f, 0.15f, 0.2f, 1});
    // The close button sits in the top left corner, where no game control does: in the top right
    // one it would lie over the pause button, and a child's second tap on it would pause the game
    // the advert just left.
    GameObject& close = uiObject(world_, "Close", o, {150, 150});
    auto& crt = *close.getComponent<RectTransform>();
    crt.anchorMin = crt.anchorMax = {0, 1};
    crt.pivot = {0, 1};
    Image& ci = close.addComponent<Image>();
    ci.color = {1, 1, 1, 0.9f};
    ci.cornerRadius = 75;
    // The binding targets the advert's root and not the button's own object, because that is where
    // the SimulatedAd component sits.
    close.addComponent<Button>().onClick.push_back(bindingTo(o, "Close"));
    close.addComponent<KeyShortcut>().key = "escape"; // the phone's back key closes it
    label(world_, close, "X", "X", 80, {150, 150}, {0.5f, 0.5f}, {0, 0}, {0.1f, 0.1f, 0.1f, 1});
    world_.activate(o);
    rt.setAnchoredPosition({0, 0});
    crt.setAnchoredPosition({30, -30});
    if (EventSystem* events = world_.findService<EventSystem>()) events->addModal(o);
    return o;
}

void MobileAds::present(InterstitialAd& ad) {
    std::weak_ptr<int> alive = ad.alive_;
    InterstitialAd* target = &ad;
    if (overlay()) {
        GameObject& o = fullScreenAdvert("Interstitial", "Test interstitial, unit " + ad.unitId_);
        // Set before the opening event below, so the callback is in place whatever a handler of
        // that event does.
        o.getComponent<SimulatedAd>()->onClose = [alive, target] {
            if (!alive.expired()) target->onAdClosed.emit();
        };
    }
    ad.onAdOpening.emit();
}

void MobileAds::present(RewardBasedVideoAd& ad) {
    std::weak_ptr<int> alive = ad.alive_;
    RewardBasedVideoAd* target = &ad;
    // The reward is copied into the callback, which then needs nothing from the network when the
    // video ends.
    double reward = settings_.rewardAmount;
    std::string type = settings_.rewardType;
    auto finished = [alive, target, reward, type] {
        if (!alive.expired()) target->onAdRewarded.emit({{}, reward, type});
    };
    ad.onAdOpening.emit();
    ad.onAdStarted.emit();
    if (!overlay()) {
        finished(); // nothing to watch it on: it plays to its end at once
        return;
    }
    GameObject& o = fullScreenAdvert("RewardedVideo", "Test rewarded video");
    auto* sim = o.getComponent<SimulatedAd>();
    sim->videoLeft = settings_.videoSeconds;
    sim->onFinished = finished;
    sim->onClose = [alive, target] {
        if (!alive.expired()) target->onAdClosed.emit();
    };
    GameObject* card = o.findDescendant("Card");
    GameObject& countdown = label(world_, *card, "Countdown", "", 50, {1100, 90}, {0.5f, 0.5f}, {0, -150},
                                  {0.15f, 0.15f, 0.2f, 1})
                                .gameObject();
    // fullScreenAdvert has already activated its tree, so a label added afterwards needs its own
    // activation.
    world_.activate(countdown);
    sim->countdown = ObjRef(&countdown);
    // update returns at once when no time is left and would never grant the reward, so a video of
    // zero length is finished here.
    if (settings_.videoSeconds <= 0) {
        sim->videoLeft = 0;
        finished();
    }
}

// The callback is moved aside and cleared first, so a second Close reports nothing. onFinished is
// not called here, which is why closing a video early earns no reward.
void SimulatedAd::Close() {
    auto done = onClose;
    onClose = {};
    gameObject().world().destroy(gameObject());
    // Time runs again before the game hears of the close, so whatever it starts then moves.
    onDestroy();
    if (done) done();
}

// Close calls this directly, and it may run again when the object is destroyed; clearing holdsTime
// makes sure the hold is released just once.
void SimulatedAd::onDestroy() {
    if (!holdsTime) return;
    holdsTime = false;
    holdGameUnderAdvert(gameObject().world(), false);
}

void SimulatedAd::Click() {
    if (onClick) onClick();
}

void SimulatedAd::update() {
    if (videoLeft <= 0) return;
    // Counts in unscaled time, because the game's clock is held while the advert is open. Seconds
    // are rounded up for display, so 4.2 left reads "5 s" and the text does not show 0 before the
    // end.
    videoLeft -= Time::unscaledDeltaTime();
    if (GameObject* c = countdown.get())
        if (auto* t = c->getComponent<Text>())
            t->text = videoLeft > 0 ? "Reward in " + std::to_string(int(std::ceil(videoLeft))) + " s"
                                    : "Reward earned";
    // The update that crosses zero reports the end; the test at the top then keeps later ones from
    // granting the reward again.
    if (videoLeft <= 0) {
        videoLeft = 0;
        if (onFinished) onFinished();
    }
}

void SimulatedAd::reflect(TypeBuilder<SimulatedAd>& t) {
    t.op("Close", &SimulatedAd::Close).op("Click", &SimulatedAd::Click);
}

} // namespace bw
