#include "monetisation/kolvi_sdk.h"

#include "app/app.h"
#include "engine/engine.h"
#include "scene/world.h"

namespace bw {
namespace {
// The SDK registered in one world; to any other world there is none. Lookups go through the handle;
// `sdk` only tells the registered SDK itself apart when it goes.
struct Registration {
    const World* world = nullptr;
    ComponentId id;
    const KolviSdk* sdk = nullptr;
};
Registration g_registered;

KolviSdk* registeredIn(const World& w) {
    return g_registered.world == &w ? static_cast<KolviSdk*>(w.get(g_registered.id)) : nullptr;
}
} // namespace

KolviSdk* KolviSdk::Instance() {
    World& w = Engine::current().world();
    if (KolviSdk* live = registeredIn(w)) return live;
    KolviSdk* found = w.findObjectOfType<KolviSdk>();
    if (found) found->initialize();
    return found;
}

KolviSdk& KolviSdk::Require() {
    if (KolviSdk* sdk = Instance()) return *sdk;
    throw ContentError("KolviSdk.Instance found no SDK object", "KolviSdk");
}

KolviSdk::~KolviSdk() {
    // A world that ends frees its objects without onDestroy, and the next world may sit at the same
    // address and hand out the same handles: a registration left behind would name its new SDK.
    if (g_registered.sdk == this) g_registered = {};
}

void KolviSdk::awake() {
    bundleIdentifier_ = Engine::current().app().bundleIdentifier();
    KolviSdk* live = registeredIn(gameObject().world());
    if (!live) {
        initialize();
    } else if (live != this) {
        gameObject().world().destroy(gameObject()); // a later scene's copy
    }
}

// Whichever comes first, the creation call or the first Instance(), registers the SDK and builds its
// links. Found before its creation call, it reads the bundle id here, so the rate link still names
// this game.
void KolviSdk::initialize() {
    World& w = gameObject().world();
    g_registered = {&w, id(), this};
    w.dontDestroyOnLoad(gameObject());
    if (initialized_) return;
    initialized_ = true;
    bundleIdentifier_ = Engine::current().app().bundleIdentifier();
    moreFunURL_ = gpMoreFunURL;
    rateUsURL_ = Engine::current().app().storePage() + bundleIdentifier_;
}

void KolviSdk::onDestroy() {
    if (g_registered.sdk == this) g_registered = {};
}

// The ad layer proper (sequences, banner, native advert) is built on these call points.
void KolviSdk::ShowSequence(int) {}
void KolviSdk::ShowBanner() {}
void KolviSdk::HideBanner() {}
void KolviSdk::ShowNative() {}
void KolviSdk::HideNative() {}
std::string KolviSdk::MoreFunURL() {
    return moreFunURL_;
}
std::string KolviSdk::RateUsURL() {
    return rateUsURL_;
}

void KolviSdk::reflect(TypeBuilder<KolviSdk>& t) {
    t.field("gpMoreFunURL", &KolviSdk::gpMoreFunURL)
        .op("ShowSequence", &KolviSdk::ShowSequence)
        .op("ShowBanner", &KolviSdk::ShowBanner)
        .op("HideBanner", &KolviSdk::HideBanner)
        .op("ShowNative", &KolviSdk::ShowNative)
        .op("HideNative", &KolviSdk::HideNative);
}

} // namespace bw
