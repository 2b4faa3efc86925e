#include "app/scenario.h"

#include "app/app.h"
#include "app/input_driver.h"
#include "app/log.h"
#include "content/content.h"
#include "content/registry.h"
#include "engine/engine.h"
#include "input/input.h"
#include "scene/scene_manager.h"
#include "scene/world.h"
#include "store/store.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>

namespace bw {

bool splitScenarioLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    w += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w += line[i++];
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                w += line[i++];
        }
        words.push_back(w);
    }
    return true;
}

namespace {

// Commands: name -> {least, most} words after the command name.
const std::map<std::string, std::pair<int, int>> kCommands = {
    {"scene", {1, 1}},      {"wait", {1, 1}},    {"frames", {1, 1}},    {"click", {1, 1}},
    {"press", {1, 1}},      {"release", {1, 1}}, {"drag", {2, 3}},      {"key", {1, 1}},
    {"hold", {2, 2}},       {"call", {2, 4}},    {"set-field", {3, 3}}, {"set-pref", {2, 2}},
    {"screenshot", {1, 1}}, {"expect", {1, 5}},
};

const std::map<std::string, std::pair<int, int>> kExpects = {
    {"active", {1, 1}}, {"inactive", {1, 1}},  {"scene", {1, 1}},  {"pref", {2, 2}},
    {"text", {2, 2}},   {"field", {3, 3}},     {"prop", {3, 4}},   {"timescale", {1, 1}},
    {"log", {1, 1}},    {"log-count", {2, 2}}, {"no-log", {1, 1}},
};

bool isNumber(const std::string& s, double& v) {
    return parseNumber(s, v);
}

/// Resolves paths against the live world (scenario set-field of a reference).
class WorldContext final : public LoadContext {
public:
    explicit WorldContext(Engine& e) : engine_(e) {}
    void resolveObject(const std::string& path, std::function<void(GameObject*)> set) override {
        set(engine_.world().findByPath(path));
    }
    bool hasTemplate(const std::string&) const override { return true; }
    bool hasAsset(AssetKind, const std::string&) const override { return true; }
    void error(const std::string& m) override { message = m; }
    std::string message;

private:
    Engine& engine_;
};

} // namespace

ScenarioRunner::ScenarioRunner(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {
    runFrame = [this] { engine_.frame(1.0 / 60.0); };
}

bool ScenarioRunner::parse(std::vector<Line>& out) {
    std::ifstream in(file_);
    if (!in) {
        std::printf("%s: cannot be read\n", file_.c_str());
        return false;
    }
    std::string text;
    int number = 0;
    bool ok = true;
    while (std::getline(in, text)) {
        ++number;
        Line line{number, {}};
        std::string error;
        if (!splitScenarioLine(text, line.words, error)) {
            std::printf("%s:%d: %s\n", file_.c_str(), number, error.c_str());
            ok = false;
            continue;
        }
        if (line.words.empty()) continue;
        const std::string& cmd = line.words[0];
        auto it = kCommands.find(cmd);
        int args = int(line.words.size()) - 1;
        if (it == kCommands.end()) {
            std::printf("%s:%d: unknown command \"%s\"\n", file_.c_str(), number, cmd.c_str());
            ok = false;
            continue;
        }
        if (args < it->second.first || args > it->second.second) {
            std::printf("%s:%d: wrong number of words for \"%s\"\n", file_.c_str(), number, cmd.c_str());
            ok = false;
            continue;
        }
        if (cmd == "expect") {
            auto e = kExpects.find(line.words[1]);
            if (e == kExpects.end() || args - 1 < e->second.first || args - 1 > e->second.second) {
                std::printf("%s:%d: cannot read this expectation\n", file_.c_str(), number);
                ok = false;
                continue;
            }
        }
        double v;
        if ((cmd == "wait" || cmd == "frames") && !isNumber(line.words[1], v)) {
            std::printf("%s:%d: \"%s\" needs a number\n", file_.c_str(), number, cmd.c_str());
            ok = false;
            continue;
        }
        if ((cmd == "key" || cmd == "hold") && Key::fromName(line.words[1]) < 0) {
            std::printf("%s:%d: unknown key \"%s\"\n", file_.c_str(), number, line.words[1].c_str());
            ok = false;
            continue;
        }
        out.push_back(std::move(line));
    }
    return ok;
}

int ScenarioRunner::run() {
    std::vector<Line> lines;
    if (!parse(lines)) {
        std::printf("%d passed, %d failed\n", passed_, failed_ + 1);
        return 1;
    }
    traceStart_ = Log::trace().size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!execute(lines[i])) {
            std::printf("%d passed, %d failed\n", passed_, failed_ + 1);
            return 1;
        }
        // A game that quits runs no more frames: what the script still asks for cannot happen.
        if (engine_.app().quitRequested() && i + 1 < lines.size()) {
            std::printf("line %d: the game quit; %zu more line(s) not run\n", lines[i + 1].number,
                        lines.size() - i - 1);
            std::printf("%d passed, %d failed\n", passed_, failed_ + 1);
            return 1;
        }
    }
    std::printf("%d passed, %d failed\n", passed_, failed_);
    std::fflush(stdout);
    return failed_ == 0 ? 0 : 1;
}

bool ScenarioRunner::execute(const Line& line) {
    const auto& w = line.words;
    World& world = engine_.world();
    auto fail = [&](const std::string& msg) {
        std::printf("%s:%d: %s\n", file_.c_str(), line.number, msg.c_str());
        std::fflush(stdout);
        return false;
    };
    auto check = [&](bool ok, const std::string& msg) {
        if (ok)
            ++passed_;
        else {
            ++failed_;
            std::printf("%s:%d: expectation failed: %s\n", file_.c_str(), line.number, msg.c_str());
            std::fflush(stdout);
        }
        return true;
    };
    auto activeComponent = [&](const std::string& type, Component*& out) -> bool {
        const TypeInfo* t = Registry::global().find(type);
        if (!t) return fail("unknown component type \"" + type + "\"");
        out = world.findObjectOfType(*t);
        if (!out) return fail("no active " + type + " in the loaded scenes");
        return true;
    };
    // OBJ: "/path/from/root" or "@Type.field" or "@Type.field[i]".
    auto object = [&](const std::string& name, GameObject*& out) -> bool {
        if (!name.empty() && name[0] == '@') {
            size_t dot = name.find('.');
            if (dot == std::string::npos) return fail("\"" + name + "\" should read @Type.field");
            std::string type = name.substr(1, dot - 1), field = name.substr(dot + 1);
            size_t index = 0;
            if (size_t br = field.find('['); br != std::string::npos) {
                double v;
                if (field.back() != ']' || !isNumber(field.substr(br + 1, field.size() - br - 2), v) ||
                    v < 0) {
                    return fail("bad index in \"" + name + "\"");
                }
                index = size_t(v);
                field = field.substr(0, br);
            }
            Component* c;
            if (!activeComponent(type, c)) return false;
            const FieldInfo* f = c->type().field(field);
            if (!f) return fail(type + " has no field \"" + field + "\"");
            out = f->objectAt(*c, index);
            if (!out) return fail("\"" + name + "\" names no object");
            return true;
        }
        out = world.findByPath(name);
        if (!out) return fail("no object at \"" + name + "\"");
        return true;
    };
    InputDriver input(engine_.input(), [this] { runFrame(); });
    auto centre = [&](GameObject& o, glm::vec2& p) -> bool {
        auto at = InputDriver::centreOf(o);
        if (!at) return fail(o.path() + " is not a UI object");
        p = *at;
        return true;
    };
    auto argFor = [&](const OpInfo& op, const std::string* text, OpArg& arg) -> bool {
        arg.kind = op.arg;
        if (op.arg == ArgKind::None) return text ? fail(op.name + " takes no argument") : true;
        if (!text) return fail(op.name + " needs an argument");
        double v;
        switch (op.arg) {
        case ArgKind::Int:
            if (!isNumber(*text, v) || v != std::floor(v)) return fail(op.name + " takes a whole number");
            arg.i = int(v);
            return true;
        case ArgKind::Float:
            if (!isNumber(*text, v)) return fail(op.name + " takes a number");
            arg.f = float(v);
            return true;
        case ArgKind::Text:
            arg.s = *text;
            return true;
        case ArgKind::Object: {
            GameObject* o;
            if (!object(*text, o)) return false;
            arg.object = o->id();
            return true;
        }
        default:
            return true;
        }
    };

    const std::string& cmd = w[0];
    if (cmd == "scene") {
        if (!engine_.content().hasScene(w[1])) return fail("no scene \"" + w[1] + "\"");
        engine_.scenes().loadNow(w[1]);
        return true;
    }
    if (cmd == "wait") {
        double s;
        isNumber(w[1], s);
        input.frames(InputDriver::framesFor(s));
        return true;
    }
    if (cmd == "frames") {
        double n;
        isNumber(w[1], n);
        input.frames(int(n));
        return true;
    }
    if (cmd == "click" || cmd == "press" || cmd == "release") {
        GameObject* o;
        glm::vec2 p;
        if (!object(w[1], o) || !centre(*o, p)) return false;
        if (cmd == "click")
            input.click(p);
        else if (cmd == "press")
            input.press(p);
        else
            input.release(p);
        return true;
    }
    if (cmd == "drag") {
        GameObject *from, *to;
        glm::vec2 a, b;
        if (!object(w[1], from) || !object(w[2], to) || !centre(*from, a) || !centre(*to, b)) return false;
        double seconds = 0.5;
        if (w.size() > 3 && !isNumber(w[3], seconds)) return fail("drag takes seconds as a number");
        input.drag(a, b, seconds);
        return true;
    }
    if (cmd == "key" || cmd == "hold") {
        int code = Key::fromName(w[1]);
        double seconds = 0;
        if (cmd == "hold" && !isNumber(w[2], seconds)) return fail("hold takes seconds as a number");
        input.hold(code, seconds);
        return true;
    }
    if (cmd == "call") {
        // call TYPE METHOD [ARG]  or  call OBJ TYPE METHOD [ARG]
        Component* c = nullptr;
        size_t at;
        if (w[1][0] == '/' || w[1][0] == '@') {
            if (w.size() < 4) return fail("call OBJ needs a type and an operation");
            GameObject* o;
            if (!object(w[1], o)) return false;
            const TypeInfo* t = Registry::global().find(w[2]);
            if (!t) return fail("unknown component type \"" + w[2] + "\"");
            c = o->getComponent(*t);
            if (!c) return fail(o->path() + " has no " + w[2]);
            at = 3;
        } else {
            if (!activeComponent(w[1], c)) return false;
            at = 2;
        }
        const OpInfo* op = c->type().op(w[at]);
        if (!op) return fail(c->type().name + " has no operation \"" + w[at] + "\"");
        if (w.size() > at + 2) return fail("too many words");
        OpArg arg;
        if (!argFor(*op, w.size() > at + 1 ? &w[at + 1] : nullptr, arg)) return false;
        world.dispatch(c, [&] { op->call(*c, arg); });
        return true;
    }
    if (cmd == "set-field") {
        Component* c;
        if (!activeComponent(w[1], c)) return false;
        const FieldInfo* f = c->type().field(w[2]);
        if (!f) return fail(w[1] + " has no field \"" + w[2] + "\"");
        WorldContext ctx(engine_);
        if (!f->parse(*c, w[3], ctx)) return fail("\"" + w[3] + "\" is not a value for " + w[1] + "." + w[2]);
        return true;
    }
    if (cmd == "set-pref") {
        double v;
        if (isNumber(w[2], v) && v == std::floor(v) && std::abs(v) < 2147483648.0)
            engine_.store().setInt(w[1], int(v));
        else
            engine_.store().setString(w[1], w[2]);
        engine_.store().flush();
        return true;
    }
    if (cmd == "screenshot") {
        if (!screenshot) return fail("screenshots need rendering, which this run does not have");
        if (!screenshot(w[1])) return fail("could not write " + w[1]);
        return true;
    }

    // expect ...
    const std::string& what = w[1];
    if (what == "active" || what == "inactive") {
        GameObject* o;
        if (!object(w[2], o)) return false;
        bool want = what == "active";
        return check(o->activeInHierarchy() == want,
                     w[2] + " is " + (o->activeInHierarchy() ? "active" : "inactive"));
    }
    if (what == "scene") {
        std::string s = engine_.scenes().activeSceneName();
        return check(s == w[2], "the scene is \"" + s + "\"");
    }
    if (what == "pref") {
        Store& store = engine_.store();
        if (!store.hasKey(w[2])) return check(false, "the store has no key \"" + w[2] + "\"");
        double v;
        std::string got;
        if (isNumber(w[3], v))
            got = std::to_string(store.getInt(w[2], 0));
        else
            got = store.getString(w[2], "");
        double g;
        bool same = isNumber(w[3], v) ? (isNumber(got, g) && g == v) : got == w[3];
        return check(same, "\"" + w[2] + "\" is " + got);
    }
    if (what == "text") {
        GameObject* o;
        if (!object(w[2], o)) return false;
        auto* t = o->getComponent<Text>();
        if (!t) return fail(o->path() + " has no Text");
        return check(t->text == w[3], "the text is \"" + t->text + "\"");
    }
    if (what == "field") {
        Component* c;
        if (!activeComponent(w[2], c)) return false;
        const FieldInfo* f = c->type().field(w[3]);
        if (!f) return fail(w[2] + " has no field \"" + w[3] + "\"");
        std::string got = f->text(*c);
        double a, b;
        bool same = (isNumber(got, a) && isNumber(w[4], b)) ? std::abs(a - b) <= 0.001 : got == w[4];
        return check(same, w[2] + "." + w[3] + " is " + got);
    }
    if (what == "prop") {
        GameObject* o;
        if (!object(w[2], o)) return false;
        const std::string& prop = w[3];
        double want, tol = 0.001;
        if (w[4] == "true" || w[4] == "false") {
            want = w[4] == "true";
        } else if (!isNumber(w[4], want)) {
            return fail("expect prop needs a number (or true/false)");
        }
        if (w.size() > 5 && !isNumber(w[5], tol)) return fail("the tolerance must be a number");
        double got = 0;
        bool angle = false;
        Transform& t = o->transform();
        auto axis = [&](const glm::vec3& v, char a) { return a == 'x' ? v.x : a == 'y' ? v.y : v.z; };
        char ax = prop.size() > 2 ? prop.back() : ' ';
        if (prop.rfind("local.", 0) == 0)
            got = axis(t.localPosition(), ax);
        else if (prop.rfind("world.", 0) == 0)
            got = axis(t.position(), ax);
        else if (prop.rfind("scale.", 0) == 0)
            got = axis(t.localScale(), ax);
        else if (prop.rfind("euler.", 0) == 0) {
            got = axis(t.eulerAngles(), ax);
            angle = true;
        } else if (prop.rfind("anchored.", 0) == 0) {
            auto* r = o->getComponent<RectTransform>();
            if (!r) return fail(o->path() + " has no RectTransform");
            glm::vec2 a = r->anchoredPosition();
            got = ax == 'x' ? a.x : a.y;
        } else if (prop == "fill") {
            auto* img = o->getComponent<Image>();
            if (!img) return fail(o->path() + " has no Image");
            got = img->fillAmount;
        } else if (prop == "alpha") {
            if (auto* g = o->getComponent<CanvasGroup>())
                got = g->alpha;
            else if (auto* img = o->getComponent<Image>())
                got = img->color.a;
            else
                return fail(o->path() + " has no CanvasGroup or Image");
        } else if (prop == "interactable") {
            if (auto* b = o->getComponent<Button>())
                got = b->interactable;
            else if (auto* tg = o->getComponent<Toggle>())
                got = tg->interactable;
            else if (auto* s = o->getComponent<Slider>())
                got = s->interactable;
            else
                return fail(o->path() + " has no Button, Toggle or Slider");
        } else if (prop == "sorting") {
            auto* c = o->getComponent<Canvas>();
            if (!c) return fail(o->path() + " has no Canvas");
            got = c->sortingOrder;
        } else if (prop == "enabled") {
            if (auto* c = o->getComponent<Canvas>())
                got = c->enabled();
            else if (auto* g = o->getComponent<Image>())
                got = g->enabled();
            else if (!o->components().empty())
                got = o->components().front()->enabled();
            else
                return fail(o->path() + " has no component");
        } else {
            return fail("unknown property \"" + prop + "\"");
        }
        double diff = got - want;
        if (angle) diff = std::remainder(diff, 360.0);
        return check(std::abs(diff) <= tol, w[2] + " " + prop + " is " + formatNumber(got));
    }
    if (what == "timescale") {
        double v;
        if (!isNumber(w[2], v)) return fail("expect timescale needs a number");
        float got = engine_.clock().timeScale();
        return check(std::abs(got - v) <= 1e-6, "the time scale is " + formatNumber(got));
    }
    if (what == "log" || what == "log-count" || what == "no-log") {
        const auto& trace = Log::trace();
        long count = 0;
        for (size_t i = traceStart_; i < trace.size(); ++i)
            count += trace[i].text == w[2];
        if (what == "log") return check(count > 0, "no log line \"" + w[2] + "\"");
        if (what == "no-log")
            return check(count == 0, "the log has \"" + w[2] + "\" " + std::to_string(count) + " times");
        double n;
        if (!isNumber(w[3], n)) return fail("expect log-count needs a number");
        return check(count == long(n), "\"" + w[2] + "\" was logged " + std::to_string(count) + " times");
    }
    return fail("cannot run this line");
}

} // namespace bw
