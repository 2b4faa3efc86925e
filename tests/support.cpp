/*
 * Gives tests an engine to drive and ways to see what it did. Probes append to one process-wide
 * event list and the log counters read the shared trace; building a TestEngine empties both, so a
 * test sees what happened since its latest engine. The helpers at the end act on a running engine:
 * they answer the parent gate, resize the screen and try taps on buttons.
 */
#include "support.h"

#include "app/log.h"
#include "monetisation/parent_gate.h"
#include "ui/event_system.h"
#include "ui/ui.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bwtest {

std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

void Probe::reflect(bw::TypeBuilder<Probe>& t) {
    t.field("label", &Probe::label)
        .field("hits", &Probe::hits)
        .op("Hit", &Probe::Hit)
        .op("HitWith", &Probe::HitWith);
}

// Runs for each engine; registerOnce looks the name up first, so later calls leave Probe as it is.
void registerTestTypes() {
    bw::registerAllTypes();
    registerOnce<Probe>("Probe");
}

bw::EngineOptions testOptions() {
    registerTestTypes();
    bw::EngineOptions o;
    o.contentDir = std::string(BULWARK_SOURCE_DIR) + "/content";
    return o;
}

TestEngine::TestEngine() : TestEngine(testOptions()) {}

// The comma expression registers the types before the engine member is built; the constructor body
// would be too late. Clearing in the body also drops whatever building the engine logged.
TestEngine::TestEngine(const bw::EngineOptions& o) : engine((registerTestTypes(), o)) {
    events().clear();
    bw::Log::clearTrace();
    scene = engine.world().createScene("Test", true);
}

bw::GameObject& TestEngine::probe(const std::string& label, bw::GameObject* parent, Probe** out) {
    bw::GameObject& o = engine.world().create(label, parent, scene);
    auto& p = o.addComponent<Probe>();
    // Set before activation, so that calls noted from there on carry the label and not "?".
    p.label = label;
    if (out) *out = &p;
    engine.world().activate(o);
    return o;
}

bw::GameObject& TestEngine::canvas(const std::string& name, int sortingOrder) {
    bw::GameObject& c = engine.world().create(name, nullptr, scene);
    c.addComponent<bw::RectTransform>();
    c.addComponent<bw::Canvas>().sortingOrder = sortingOrder;
    return c;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bw-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which in a destructor
    // would end the program.
    std::filesystem::remove_all(path_, ec);
}

ContentFolder::ContentFolder() {
    std::filesystem::create_directories(path() / "scenes");
    std::filesystem::create_directories(path() / "templates");
}

void ContentFolder::write(const std::string& rel, const std::string& text) const {
    // The temporary stream closes at the end of the statement, so the text can be read back at
    // once. It makes no folders: the one `rel` names must exist.
    std::ofstream(path() / rel) << text;
}

bw::EngineOptions ContentFolder::options() const {
    bw::EngineOptions o;
    o.contentDir = path().string();
    return o;
}

int logCount(const std::string& text) {
    int n = 0;
    for (auto& l : bw::Log::trace())
        n += l.text == text;
    return n;
}

int indexOf(const std::string& event) {
    auto& ev = events();
    auto it = std::find(ev.begin(), ev.end(), event);
    return it == ev.end() ? -1 : int(it - ev.begin());
}

bool displayExpected() {
    const char* v = std::getenv("BULWARK_EXPECT_DISPLAY");
    return v && std::string(v) == "1";
}

int logCountStartingWith(const std::string& prefix) {
    int n = 0;
    for (auto& l : bw::Log::trace())
        n += l.text.starts_with(prefix);
    return n;
}

bool answerParentGate(bw::World& world, bool right) {
    bw::ParentGate* gate = bw::ParentGate::live(world);
    if (!gate || !gate->gameObject().activeInHierarchy()) return false;
    // With the numbers fixed at 9 and 3, the digits 1 and 2 enter the sum 12, and 1 and 3 a wrong
    // 13. The result is true for both, as it only tells that a gate was up.
    gate->first = 9;
    gate->second = 3;
    gate->Digit(1);
    gate->Digit(right ? 2 : 3);
    gate->Confirm();
    return true;
}

void atEveryWindowShape(TestEngine& t, const std::function<void(const WindowShape&)>& check) {
    static const WindowShape shapes[] = {
        {1920, 1080, "16:9"}, {1024, 768, "4:3"}, {1280, 1024, "5:4"}, {2340, 1080, "19.5:9"}};
    for (const WindowShape& s : shapes) {
        t.engine.screen().setSize(s.width, s.height);
        t.frames(1);
        check(s);
    }
    // No frame follows, so a caller that needs the layout at this size runs one itself.
    t.engine.screen().setSize(1920, 1080);
}

std::vector<std::string> coveredButtons(TestEngine& t, const char* panelPath, const char* shape, int& buttons) {
    std::vector<std::string> covered;
    buttons = 0;
    const bw::GameObject* panel = t.engine.world().findByPath(panelPath);
    // A missing panel yields an entry, so it cannot pass for one with nothing covered; buttons
    // stays 0.
    if (!panel || !panel->activeInHierarchy()) return {std::string(panelPath) + " is not live"};
    auto within = [](const bw::GameObject* o, const bw::GameObject& root) {
        // Climbs from the hit object, so a tap on a button's own child counts as the button. A
        // null hit is never within.
        for (; o; o = o->parent())
            if (o == &root) return true;
        return false;
    };
    const float width = float(t.engine.screen().width());
    std::vector<const bw::GameObject*> todo{panel};
    while (!todo.empty()) {
        const bw::GameObject* o = todo.back();
        todo.pop_back();
        // Children are queued before the button test below, so buttons inside plain containers are
        // reached; an inactive child drops out with its whole subtree.
        for (const bw::GameObject* c : o->children())
            if (c->activeInHierarchy()) todo.push_back(c);
        const bw::Button* b = o->getComponent<bw::Button>();
        const bw::RectTransform* rect = o->getComponent<bw::RectTransform>();
        if (!b || !b->interactable || !rect) continue; // locked levels
        glm::vec2 centre = rect->screenCentre();
        if (centre.x < 0 || centre.x > width) continue; // a strip's other pages
        ++buttons;
        std::vector<glm::vec2> taps{centre};
        // A centre of (100, 100) and a corner at (140, 120) give a tap at (120, 110). Each covered
        // tap adds its own entry, so one button can appear several times.
        for (glm::vec2 corner : rect->screenCorners())
            taps.push_back((centre + corner) * 0.5f);
        for (glm::vec2 tap : taps) {
            const bw::GameObject* hit = t.engine.events().hitTest(tap);
            if (within(hit, *o)) continue;
            covered.push_back(o->name() + " at " + shape + " (" + std::to_string(int(tap.x)) + ", " +
                              std::to_string(int(tap.y)) + ") is under " + (hit ? hit->name() : "nothing"));
        }
    }
    return covered;
}

} // namespace bwtest
