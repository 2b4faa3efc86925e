#pragma once
// The gameplay scene of the game's own content at one level, with a throw-away progress store.
#include "core/game_manager.h"
#include "core/progress_bar.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "support.h"

#include <string>

namespace bwtest {

struct GamePlayAt {
    TempDir store; // before the engine, so it goes after the engine has closed the store
    TestEngine t{[this] {
        bw::EngineOptions o = testOptions();
        o.storeDir = store.path().string();
        return o;
    }()};
    explicit GamePlayAt(int level) {
        t.engine.store().setInt("level", level);
        t.engine.store().flush();
        t.engine.scenes().loadNow("GamePlay");
        t.frames(1);
    }
    bw::World& world() { return t.engine.world(); }
    bw::GameObject& object(const std::string& path) { return *world().findByPath(path); }
    template <class T> T& on(const std::string& path) { return *object(path).getComponent<T>(); }
    bool completed() { return world().findObjectOfType<bw::GameManager>()->isCompleted; }
    /// Runs an operation the way a delayed call or a button does: content errors are logged.
    template <class F> void dispatch(bw::Component& c, F&& f) { world().dispatch(&c, std::forward<F>(f)); }
};

/// Sets the task bar up so that the next finished task brings its share to `share` percent (of a
/// thousand tasks), to see where a caller's threshold lies.
inline void shareAfterNext(bw::ProgressBar& bar, double share) {
    bar.totalObjects = 1000;
    bar.currCount = int(share * 10 + 0.5) - 1;
}

} // namespace bwtest
