#include "core/loading.h"

#include "clock/clock.h"
#include "engine/engine.h"
#include "monetisation/kolvi_sdk.h"
#include "scene/object.h"
#include "tween/tweens.h"

namespace bw {

void Loading::start() {
    Time::setTimeScale(1);
    async = Engine::current().scenes().loadAsync("GamePlay");
    async->allowSceneActivation = false;
    _Loading();
    KolviSdk::Require().ShowNative();
    KolviSdk::Require().HideBanner();
}

void Loading::_Loading() {
    if (!async) throw ContentError("no background load is running", "async");
    float p = async->progress();
    GameObject& bar = fillImage->gameObject();
    if (p >= 0.1f) {
        Engine::current().tweens().fill(bar, 1.0f, 4.0).onComplete([this] {
            async->allowSceneActivation = true;
            KolviSdk::Require().HideNative();
        });
    } else {
        Engine::current().tweens().fill(bar, p, 1.0).onComplete([this] { invoke("_Loading", 0.5); });
    }
}

void Loading::reflect(TypeBuilder<Loading>& t) {
    t.field("fillImage", &Loading::fillImage).op("_Loading", &Loading::_Loading);
}

} // namespace bw
