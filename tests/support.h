#pragma once
// Small helpers shared by the tests: an engine with every type registered, and a probe component
// that records what happens to it.
#include "app/registration.h"
#include "content/registry.h"
#include "engine/engine.h"
#include "scene/object.h"
#include "scene/world.h"

#include <string>
#include <vector>

namespace bwtest {

/// Every lifecycle call and operation of every Probe, as "name:call".
std::vector<std::string>& events();

/// Records its lifecycle calls; its operations can be called by name.
class Probe : public bw::Component {
public:
    std::string label;
    int hits = 0;
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void Hit() {
        ++hits;
        note("Hit");
    }
    void HitWith(int n) {
        hits += n;
        note("HitWith" + std::to_string(n));
    }
    void note(const std::string& what) { events().push_back((label.empty() ? "?" : label) + ":" + what); }
    static void reflect(bw::TypeBuilder<Probe>& t);
};

/// Registers the engine's, the game's and the test types (once).
void registerTestTypes();

/// An engine for one test, with an empty loaded scene to put objects in.
struct TestEngine {
    TestEngine();
    explicit TestEngine(const bw::EngineOptions& o);
    bw::Engine engine;
    int scene;
    /// A live object with a Probe labelled `label` (under `parent`, or a root of the test scene).
    bw::GameObject& probe(const std::string& label, bw::GameObject* parent = nullptr, Probe** out = nullptr);
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.frame(1.0 / 60.0);
    }
    void seconds(double s) { frames(int(s * 60 + 0.5)); }
};

/// Lines of the trace that equal `text`.
int logCount(const std::string& text);
/// The last trace line that starts with `prefix`, or "".
std::string lastLogStartingWith(const std::string& prefix);

} // namespace bwtest
