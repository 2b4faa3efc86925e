#include "support.h"

#include "app/log.h"
#include "monetisation/parent_gate.h"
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

TestEngine::TestEngine(const bw::EngineOptions& o) : engine((registerTestTypes(), o)) {
    events().clear();
    bw::Log::clearTrace();
    scene = engine.world().createScene("Test", true);
}

bw::GameObject& TestEngine::probe(const std::string& label, bw::GameObject* parent, Probe** out) {
    bw::GameObject& o = engine.world().create(label, parent, scene);
    auto& p = o.addComponent<Probe>();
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
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ContentFolder::ContentFolder() {
    std::filesystem::create_directories(path() / "scenes");
    std::filesystem::create_directories(path() / "templates");
}

void ContentFolder::write(const std::string& rel, const std::string& text) const {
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
    gate->first = 9;
    gate->second = 3;
    gate->Digit(1);
    gate->Digit(right ? 2 : 3);
    gate->Confirm();
    return true;
}

} // namespace bwtest
