#include "monetisation/kolvi_sdk.h"

#include "app/app.h"
#include "engine/engine.h"
#include "scene/world.h"

namespace bw {
namespace {
ComponentId g_instance;
} // namespace

KolviSdk* KolviSdk::Instance() {
    World& w = Engine::current().world();
    if (auto* live = static_cast<KolviSdk*>(w.get(g_instance))) return live;
    KolviSdk* found = w.findObjectOfType<KolviSdk>();
    if (found) {
        g_instance = found->id();
        w.dontDestroyOnLoad(found->gameObject());
    }
    return found;
}

KolviSdk& KolviSdk::Require() {
    if (KolviSdk* sdk = Instance()) return *sdk;
    throw ContentError("KolviSdk.Instance found no SDK object", "KolviSdk");
}

void KolviSdk::awake() {
    World& w = gameObject().world();
    if (!w.get(g_instance)) {
        g_instance = id();
        w.dontDestroyOnLoad(gameObject());
        const std::string& bundle = Engine::current().app().bundleIdentifier();
        moreFunURL_ = gpMoreFunURL;
        rateUsURL_ = Engine::current().app().setting<std::string>("storePage", "") + bundle;
    } else if (!(w.get(g_instance) == this)) {
        w.destroy(gameObject());
    }
}

void KolviSdk::onDestroy() {
    if (g_instance == id()) g_instance = {};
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
