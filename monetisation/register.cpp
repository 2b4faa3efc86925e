/*
 * Enters the monetisation enumerations and component types in the global registry under fixed text
 * names. The enumerations go in first, then the components. Calling it again changes nothing,
 * because it looks for KolviSdk before adding anything.
 */
#include "monetisation/register.h"

#include "monetisation/banner_space.h"
#include "monetisation/cross_promo.h"
#include "monetisation/kolvi_sdk.h"
#include "monetisation/native_advance.h"
#include "monetisation/parent_gate.h"
#include "monetisation/promo_icon.h"
#include "scene/registry.h"

namespace bw {

void registerMonetisationTypes() {
    Registry& r = Registry::global();
    // KolviSdk stands for the whole set, so the other names are not checked one by one.
    if (r.find("KolviSdk")) return;
    r.addEnum<AdNetwork>("AdNetwork", {{"EMPTY", 0},
                                       {"ADMOBINTERSTITIAL", 1},
                                       {"ADMOBHOUSEINTERSTITIAL", 2},
                                       {"VIDEOADS", 3},
                                       {"VIDEOREWARDEDADS", 4},
                                       {"KOLVIINTERSTITIAL", 5},
                                       {"ADMOBREWARDEDVIDEO", 6}});
    r.addEnum<BannerSize>(
        "BannerSize",
        {{"Banner", 0}, {"MediumRectangle", 1}, {"IABBanner", 2}, {"Leaderboard", 3}, {"SmartBanner", 4}});
    // Names and numbers are written out by hand and must keep step with the AdPosition enum in
    // ads.h, where Top is 0 and Center is 6; a value added there needs its pair here.
    r.addEnum<AdPosition>("AdPosition", {{"Top", 0},
                                         {"Bottom", 1},
                                         {"TopLeft", 2},
                                         {"TopRight", 3},
                                         {"BottomLeft", 4},
                                         {"BottomRight", 5},
                                         {"Center", 6}});
    // Persistent and first: it must be registered before the scenes' call points ask for it.
    r.add<KolviSdk>("KolviSdk", -30);
    r.add<CrossPromo>("CrossPromo");
    r.add<TestPromo>("TestPromo");
    r.add<KolviServerAds>("KolviServerAds", -30);
    r.add<PromoIcon2>("PromoIcon2");
    r.add<AdMobNativeAdvance>("AdMobNativeAdvance");
    r.add<ParentGate>("ParentGate");
    r.add<BannerSpace>("BannerSpace");
}

} // namespace bw
