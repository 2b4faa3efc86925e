#pragma once
// Small helpers shared by the tests: an engine with every type registered, a probe component that
// records what happens to it, and throw-away folders.
#include "app/registration.h"
#include "engine/engine.h"
#include "scene/object.h"
#include "scene/registry.h"
#include "scene/world.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bwtest {

/// Every lifecycle call and operation of every Probe, as "name:call".
std::vector<std::string>& events();
/// Where `event` is first in events(), or -1.
int indexOf(const std::string& event);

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
/// Registers a type of one test under `name` unless that name is taken already.
template <class T> void registerOnce(const char* name, int executionOrder = 0) {
    if (!bw::Registry::global().find(name)) bw::Registry::global().add<T>(name, executionOrder);
}
/// Registers every type and returns options that load the game's own content.
bw::EngineOptions testOptions();

/// A new, empty folder in the system's temporary folder, removed with all it holds when this goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    /// Where the folder is (an absolute path).
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// A throw-away content folder with empty scenes/ and templates/ folders.
class ContentFolder : public TempDir {
public:
    ContentFolder();
    /// Writes `text` to the file at `rel`, a path inside the folder.
    void write(const std::string& rel, const std::string& text) const;
    /// Options for an engine that loads this content (and nothing else).
    bw::EngineOptions options() const;
};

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
    /// A root canvas of the test scene, not live yet (children can go in first); activate it.
    bw::GameObject& canvas(const std::string& name = "Canvas", int sortingOrder = 0);
};

/// True where the run was promised a display (tools/test sets BULWARK_EXPECT_DISPLAY=1 when it
/// has one, or a virtual one): there a rendering test that gets no window or GL context fails.
bool displayExpected();

/// Lines of the trace that equal `text`.
int logCount(const std::string& text);
/// Lines of the trace that start with `prefix`.
int logCountStartingWith(const std::string& prefix);
/// Answers the grown-ups' question of `world` that stands before a link, rightly or not; false when
/// none is up.
bool answerParentGate(bw::World& world, bool right = true);

/// The window shapes a child's screen may have: 16:9, 4:3, 5:4 and a tall phone's 19.5:9.
struct WindowShape {
    int width, height;
    const char* name;
};
/// Lays the engine's screen out at each window shape in turn (one frame each) and runs `check`
/// there; the headless 16:9 size is back afterwards.
void atEveryWindowShape(TestEngine& t, const std::function<void(const WindowShape&)>& check);
/// Each interactable button on screen under the live panel at `panelPath` that something else
/// covers where a child would tap it (its centre, and halfway from there to each corner), as
/// "button at SHAPE (x, y) is under OTHER", at the engine's current screen size named `shape`.
/// `buttons` counts the buttons it tried.
std::vector<std::string> coveredButtons(TestEngine& t, const char* panelPath, const char* shape, int& buttons);

} // namespace bwtest

/// Skips a rendering test that cannot get its window or context, unless a display was expected.
#define BW_NEEDS_DISPLAY(why)                                                                                \
    if (bwtest::displayExpected())                                                                           \
        GTEST_FAIL() << "a display was expected: " << why;                                                   \
    else                                                                                                     \
        GTEST_SKIP() << why
