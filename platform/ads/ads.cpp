/*
 * Implements the game's side of the ad library: event subscriptions, banner views, interstitials,
 * the rewarded video and template adverts. Each loadAd gives MobileAds::request a callback
 * together with a shared handle that the network watches weakly, and the answer emits the loaded
 * or failed event. Views report their changes through viewChanged, while full-screen adverts go
 * through present and need a new load after each showing. The callbacks hold raw references, so
 * the handle's expiry is what stops an answer from reaching an advert that has gone.
 */
#include "ads/ads.h"

#include "ads/mobile_ads.h"

namespace bw {
namespace {
AdEventArgs failure(const MobileAds& ads) {
    AdEventArgs a;
    a.message = ads.settings().failureMessage;
    return a;
}

// The network's answer to a full-screen advert's load: it is ready or not, and its handlers hear which.
// The references stay good as long as the advert, and the network drops the answer of a gone advert.
std::function<void(bool)> fullScreenAnswer(const MobileAds& ads, bool& loaded, const AdEvent& onLoaded,
                                           const AdEvent& onFailed) {
    return [&ads, &loaded, &onLoaded, &onFailed](bool filled) {
        // Set before the event, so a handler that calls show() straight away finds the advert
        // ready.
        loaded = filled;
        if (filled)
            onLoaded.emit();
        else
            onFailed.emit(failure(ads));
    };
}
} // namespace

// Drops its own handler before taking over the other's; the self check keeps an assignment to
// itself from unsubscribing it.
AdSubscription& AdSubscription::operator=(AdSubscription&& o) noexcept {
    if (this != &o) {
        reset();
        slots_ = std::move(o.slots_);
        key_ = o.key_;
        o.slots_.reset();
    }
    return *this;
}

void AdSubscription::reset() {
    // The slots are held weakly, so a subscription may outlast its event; the lock then fails and
    // there is nothing to erase.
    if (auto slots = slots_.lock()) slots->erase(key_);
    slots_.reset();
}

AdSubscription AdEvent::subscribe(Handler h) {
    // Keys count upward and are not handed out again after a handler leaves; as the map is ordered
    // by key, handlers run in the order they subscribed.
    int key = next_++;
    slots_->emplace(key, std::move(h));
    return AdSubscription(slots_, key);
}

void AdEvent::emit(const AdEventArgs& args) const {
    // Walk a copy of the keys: a handler may unsubscribe itself or another, or drop the advert.
    auto slots = slots_;
    std::vector<int> keys;
    for (auto& [k, h] : *slots)
        keys.push_back(k);
    for (int k : keys) {
        auto it = slots->find(k);
        // Skips a handler removed earlier in this round. One added during the round is not among
        // the keys and waits for the next event.
        if (it == slots->end()) continue;
        // The copy keeps the function alive while it runs, even if it erases its own slot.
        Handler h = it->second;
        h(args);
    }
}

AdView::AdView(MobileAds& ads, AdFormat format, std::string unitId, AdSize size, AdPosition position)
    : ads_(&ads), format_(format), unitId_(std::move(unitId)), size_(size), position_(position) {}

AdView::~AdView() = default;

// Takes the old advert off the screen at once; it stays off if the new load fails.
void AdView::loadAd(const AdRequest&) {
    loaded_ = false;
    ads_->viewChanged(*this);
    ads_->request(format_, alive_, [this](bool filled) {
        if (filled) {
            // The drawing is brought up to date before handlers run, and the event comes last
            // because a handler may destroy the view.
            loaded_ = true;
            ads_->viewChanged(*this);
            onAdLoaded.emit();
        } else {
            onAdFailedToLoad.emit(failure(*ads_));
        }
    });
}

// Records the wish only: viewChanged also asks for loaded_, so this may be called before the load
// has finished.
void AdView::show() {
    shown_ = true;
    ads_->viewChanged(*this);
}

void AdView::hide() {
    shown_ = false;
    ads_->viewChanged(*this);
}

InterstitialAd::InterstitialAd(MobileAds& ads, std::string unitId, AdFormat format)
    : ads_(&ads), unitId_(std::move(unitId)), format_(format) {}
InterstitialAd::~InterstitialAd() = default;

// Loads share the one alive_ handle, so two calls in a row both get their answer, unlike those of
// the rewarded video.
void InterstitialAd::loadAd(const AdRequest&) {
    loaded_ = false;
    ads_->request(format_, alive_, fullScreenAnswer(*ads_, loaded_, onAdLoaded, onAdFailedToLoad));
}

void InterstitialAd::show() {
    if (!loaded_) return;
    loaded_ = false; // an advert is shown once
    ads_->present(*this);
}

void RewardBasedVideoAd::loadAd(const AdRequest&, const std::string& unitId) {
    unitId_ = unitId;
    loaded_ = false;
    // A new load supersedes one still waiting for its answer (a video on screen plays on).
    load_ = std::make_shared<int>(0);
    ads_->request(AdFormat::Rewarded, load_, fullScreenAnswer(*ads_, loaded_, onAdLoaded, onAdFailedToLoad));
}

void RewardBasedVideoAd::show() {
    if (!loaded_) return;
    // Cleared before present, whose opening events may call back in here: a second show() then
    // returns at once.
    loaded_ = false;
    ads_->present(*this);
}

CustomNativeTemplateAd::CustomNativeTemplateAd(std::string templateId, std::vector<std::string> assetNames,
                                               std::map<std::string, DecodedImage> images,
                                               std::map<std::string, std::string> texts)
    : templateId_(std::move(templateId)), assetNames_(std::move(assetNames)), images_(std::move(images)),
      texts_(std::move(texts)) {}

// The pointer leads into this advert's own map, so it must not be kept longer than the advert.
const DecodedImage* CustomNativeTemplateAd::image(const std::string& name) const {
    auto it = images_.find(name);
    return it == images_.end() ? nullptr : &it->second;
}

std::string CustomNativeTemplateAd::text(const std::string& name) const {
    auto it = texts_.find(name);
    return it == texts_.end() ? std::string() : it->second;
}

void CustomNativeTemplateAd::performClick(const std::string&) {
    ++clicks_;
}

void CustomNativeTemplateAd::recordImpression() {
    ++impressions_;
}

AdLoader::AdLoader(MobileAds& ads, std::string unitId, std::vector<std::string> templateIds)
    : ads_(&ads), unitId_(std::move(unitId)), templateIds_(std::move(templateIds)) {}
AdLoader::~AdLoader() = default;

namespace {
// The simulated network's creative: a sunny test card, so the raw image plainly shows something.
DecodedImage testCreative(int w, int h) {
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels lie row by row, four bytes each. Stripes are 24 wide along x + y: sums 0 to
            // 23 are bright, 24 to 47 darker. At height 180, blue climbs from 40 in row 0 to 100
            // in row 90.
            uint8_t* p = &img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            bool stripe = ((x + y) / 24) % 2 == 0;
            p[0] = uint8_t(stripe ? 255 : 240);
            p[1] = uint8_t(stripe ? 200 : 170);
            p[2] = uint8_t(40 + 120 * y / h);
            p[3] = 255;
        }
    return img;
}
} // namespace

void AdLoader::loadAd(const AdRequest&) {
    ads_->request(AdFormat::CustomNative, alive_, [this](bool filled) {
        if (!filled) {
            onAdFailedToLoad.emit(failure(*ads_));
            return;
        }
        std::map<std::string, DecodedImage> images;
        images.emplace("Image2", testCreative(320, 180));
        // A new advert is made for each filled answer and kept by nobody here, so it lasts only as
        // long as the handler holds on to it. The first template id stands for the whole list.
        auto ad = std::make_shared<CustomNativeTemplateAd>(
            templateIds_.empty() ? std::string() : templateIds_.front(),
            std::vector<std::string>{"Headline", "Image2"}, std::move(images),
            std::map<std::string, std::string>{{"Headline", "Test advert: a castle builder"}});
        if (onCustomNativeTemplateAdLoaded) onCustomNativeTemplateAdLoaded(ad);
    });
}

} // namespace bw
