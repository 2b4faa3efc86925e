/*
 * Holds the loaded scene back while _Loading polls the load and moves the bar, then lets it in
 * from the last tween's callback.
 */
#include "core/loading.h"

#include "scene/world.h"
#include "monetisation/kolvi_sdk.h"
#include "scene/object.h"
#include "tween/tweens.h"

namespace bw {

void Loading::start() {
    Time::setTimeScale(1);
    async = gameObject().world().service<SceneManager>().loadAsync("GamePlay");
    // Set before the first poll, so the scene cannot appear ahead of the full bar.
    async->allowSceneActivation = false;
    _Loading();
    KolviSdk::Require(gameObject().world()).ShowNative();
    KolviSdk::Require(gameObject().world()).HideBanner();
}

void Loading::_Loading() {
    if (!async) throw ContentError("no background load is running", "async");
    float p = async->progress();
    GameObject& bar = fillImage->gameObject();
    if (p >= 0.1f) {
        gameObject().world().service<Tweens>().fill(bar, 1.0f, 4.0).onComplete([this] {
            async->allowSceneActivation = true;
            KolviSdk::Require(gameObject().world()).HideNative();
        });
    } else {
        // Progress 0.05 fills the bar to 5% in 1 s, then polls again 0.5 s later. The string must
        // match the op name in reflect.
        gameObject().world().service<Tweens>().fill(bar, p, 1.0).onComplete([this] { invoke("_Loading", 0.5); });
    }
}

void Loading::reflect(TypeBuilder<Loading>& t) {
    t.field("fillImage", &Loading::fillImage).op("_Loading", &Loading::_Loading);
}

} // namespace bw
