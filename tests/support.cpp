#include "support.h"

#include "app/log.h"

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
    if (!bw::Registry::global().find("Probe")) bw::Registry::global().add<Probe>("Probe");
}

static bw::EngineOptions testOptions() {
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

int logCount(const std::string& text) {
    int n = 0;
    for (auto& l : bw::Log::trace())
        n += l.text == text;
    return n;
}

std::string lastLogStartingWith(const std::string& prefix) {
    std::string found;
    for (auto& l : bw::Log::trace())
        if (l.text.rfind(prefix, 0) == 0) found = l.text;
    return found;
}

} // namespace bwtest
