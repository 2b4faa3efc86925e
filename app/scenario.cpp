/*
 * Runs a script of player inputs, direct calls and expectations against an engine. The whole file
 * is read and checked first, so a malformed line stops the run before a command has taken effect.
 * A line's first word picks a table row with its word limits, a check for the parse stage and a
 * handler; "expect" goes through a second table in the same way. Handlers work on the runner they
 * are given. One that cannot do its job ends the run, while an expectation that does not hold is
 * counted and the script goes on.
 */
#include "app/scenario.h"

#include "app/app.h"
#include "app/input_driver.h"
#include "app/log.h"
#include "content/content.h"
#include "engine/engine.h"
#include "input/input.h"
#include "scene/registry.h"
#include "scene/world.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace bw {

// Splits at blanks, with a quoted stretch kept as one word: click "/Canvas/My Button" # go gives
// the two words click and /Canvas/My Button. `words` is cleared first, so a blank or comment line
// leaves it empty, which parse takes as nothing to do.
bool splitScenarioLine(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // The carriage return counts as a blank, so scripts with Windows line endings do not carry
        // it into their last word.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word would start, so a#b stays one word.
        if (c == '#') break;
        std::string w;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash escapes just a quote or another backslash. Before any other
                // character it is kept as it stands, so "a\n" is three characters long.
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
        // A quoted empty word is kept too, so a script can pass an empty text with "".
        words.push_back(w);
    }
    return true;
}

namespace {

using Words = std::vector<std::string>;

/// Resolves paths against the live world (scenario set-field of a reference).
class WorldContext final : public LoadContext {
public:
    explicit WorldContext(Engine& e) : engine_(e) {}
    // The path is looked up at once and `set` is called before this returns, with whatever the
    // world's lookup gave.
    void resolveObject(const std::string& path, std::function<void(GameObject*)> set) override {
        set(engine_.world().findByPath(path));
    }
    // The answer is yes for any name, here and for assets below, so a field's parser that asks is
    // not stopped by it.
    bool hasTemplate(const std::string&) const override { return true; }
    bool hasAsset(AssetKind, const std::string&) const override { return true; }
    void error(const std::string& m) override { message = m; }
    std::string message;

private:
    Engine& engine_;
};

/// A number of seconds a script may ask for: finite, not negative, at most a day.
bool secondsWord(const std::string& w, double& out) {
    // Used twice on the same word: the parse stage acts on the answer, and the handler later wants
    // just the number and ignores the answer, since a refused word does not get that far.
    return parseNumber(w, out) && std::isfinite(out) && out >= 0 && out <= ScenarioRunner::kLongestSeconds;
}

const std::string kSecondsRule =
    "a number of seconds from 0 to " + formatNumber(ScenarioRunner::kLongestSeconds) + " (a day)";

// Checks of a line's words before anything runs: empty when they are fine, else what is wrong.
std::string seconds(const std::string& command, const std::string& word) {
    double v;
    return secondsWord(word, v) ? "" : "\"" + command + "\" takes " + kSecondsRule + ", not \"" + word + "\"";
}
std::string knownKey(const std::string& word) {
    // A negative code is how an unknown name shows. The name is looked up again when the key is
    // pressed.
    return Key::fromName(word) < 0 ? "unknown key \"" + word + "\"" : "";
}
std::string number(const std::string& what, const std::string& word) {
    double v;
    return parseNumber(word, v) && std::isfinite(v) ? "" : what + " needs a number, not \"" + word + "\"";
}

/// The numbers of a registered field's text ("3", "0.5,1,0,1", "true"); empty for other values.
std::vector<double> numbersOf(const std::string& text) {
    // Truth values become 1 and 0, so flags and numbers can be compared by the same code in
    // reportProp.
    if (text == "true") return {1};
    if (text == "false") return {0};
    std::vector<double> out;
    size_t at = 0;
    // The test is <= so that the text after a last comma, or an empty text, is still handed to
    // parseNumber as an empty part. substr accepts a start equal to the length.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        double v;
        // One part that is not a number empties the whole result, so a caller does not get half a
        // vector.
        if (!parseNumber(part, v)) return {};
        out.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

/// Which element of a vector or colour a property's last part names, or -1.
int elementIndex(const std::string& e) {
    // Colour and vector names share the positions, so "a" and "w" both mean the fourth number.
    static const std::map<std::string, int> names = {{"x", 0}, {"y", 1}, {"z", 2}, {"w", 3},
                                                     {"r", 0}, {"g", 1}, {"b", 2}, {"a", 3}};
    auto it = names.find(e);
    return it == names.end() ? -1 : it->second;
}

// The short property names of scripts, each the registered fields it reads, tried in order on the
// object's components.
const std::map<std::string, std::vector<std::string>> kPropAliases = {
    {"fill", {"fillAmount"}},
    {"sorting", {"sortingOrder"}},
    {"alpha", {"alpha", "color.a"}},
};

} // namespace

/// Every command: its words, a check of them before the script runs, and what it does.
struct ScenarioRunner::Handlers {
    using Run = bool (*)(ScenarioRunner&, const Words&);
    using Check = std::string (*)(const Words&);
    // One row of a table. The check gets the words alone, with no engine to ask, so it can judge
    // spelling and ranges but not whether a scene or object exists; the handler finds that out
    // when it runs.
    struct Command {
        int least, most; ///< words after the command's name (after "expect NAME" for expectations)
        Check check;
        Run run;
    };

    static const std::map<std::string, Command>& commands();
    static const std::map<std::string, Command>& expectations();

    static bool scene(ScenarioRunner& r, const Words& w) {
        // Whether the scene exists depends on the engine's content, so it is tested here and not
        // in the parse stage.
        if (!r.engine_.content().hasScene(w[1])) return r.fail("no scene \"" + w[1] + "\"");
        r.engine_.scenes().loadNow(w[1]);
        // The zero point for "expect scene-time". It is set after the load, and a scene change
        // made by the game itself does not come through here and leaves it alone.
        r.sceneStart_ = r.engine_.clock().time();
        return true;
    }
    static bool wait(ScenarioRunner& r, const Words& w) {
        double s;
        secondsWord(w[1], s);
        // The time is rounded to whole frames: "wait 0.1" runs 6, and "wait 0.005" (0.3 frames)
        // runs none.
        r.input_.frames(InputDriver::framesFor(s));
        return true;
    }
    static bool frames(ScenarioRunner& r, const Words& w) {
        double n;
        parseNumber(w[1], n);
        r.input_.frames(int(n));
        return true;
    }
    static bool pointer(ScenarioRunner& r, const Words& w) {
        glm::vec2 p;
        // The place is worked out before the input is queued, so the pointer goes where the object
        // is now. centre has already printed the reason when it fails.
        if (!r.centre(w[1], p)) return false;
        if (w[0] == "click")
            r.input_.click(p);
        else if (w[0] == "press")
            r.input_.press(p);
        else
            r.input_.release(p);
        return true;
    }
    static bool drag(ScenarioRunner& r, const Words& w) {
        glm::vec2 a, b;
        // Both ends are fixed before the pointer goes down. A target that moves during the drag is
        // not followed.
        if (!r.centre(w[1], a) || !r.centre(w[2], b)) return false;
        double s = 0.5;
        if (w.size() > 3) secondsWord(w[3], s);
        r.input_.drag(a, b, s);
        return true;
    }
    static bool key(ScenarioRunner& r, const Words& w) {
        double s = 0;
        if (w[0] == "hold") secondsWord(w[2], s);
        // Serves "key" as well as "hold": with 0 seconds the driver still keeps the key down for
        // one frame.
        r.input_.hold(Key::fromName(w[1]), s);
        return true;
    }
    static bool call(ScenarioRunner& r, const Words& w);
    static bool setField(ScenarioRunner& r, const Words& w) {
        Component* c;
        // The component is the one the world finds for the type, so the line cannot choose between
        // several of the same type.
        if (!r.activeComponent(w[1], c)) return false;
        const FieldInfo* f = c->type().field(w[2]);
        if (!f) return r.fail(w[1] + " has no field \"" + w[2] + "\"");
        // Gives the field's parser a way to turn an object path in the script into an object of
        // the running world.
        WorldContext ctx(r.engine_);
        if (!f->parse(*c, w[3], ctx))
            return r.fail("\"" + w[3] + "\" is not a value for " + w[1] + "." + w[2]);
        return true;
    }
    static bool setPref(ScenarioRunner& r, const Words& w) {
        Store& store = r.engine_.store();
        double v;
        // A whole number in range is stored as an integer and anything else as text: "3" becomes
        // the integer 3, while "3.5" and "abc" stay strings. The range is tested before the cast,
        // since converting a double that does not fit an int is undefined.
        if (parseNumber(w[2], v) && v == std::floor(v) && std::abs(v) < 2147483648.0)
            store.setInt(w[1], int(v));
        else
            store.setString(w[1], w[2]);
        store.flush();
        return true;
    }
    static bool takeScreenshot(ScenarioRunner& r, const Words& w) {
        // The function is supplied from outside the runner. Without one the script ends here,
        // rather than going on as if the picture had been written.
        if (!r.screenshot) return r.fail("screenshots need rendering, which this run does not have");
        if (!r.screenshot(w[1])) return r.fail("could not write " + w[1]);
        return true;
    }
    static bool expect(ScenarioRunner& r, const Words& w) {
        // The expectation's words start after "expect NAME", as its table counts them.
        return expectations().at(w[1]).run(r, Words(w.begin() + 1, w.end()));
    }

    // Expectations: w[0] is the expectation's name.
    static bool active(ScenarioRunner& r, const Words& w) {
        GameObject* o;
        // An object that cannot be found ends the run for "inactive" too; it does not pass as
        // inactive.
        if (!r.object(w[1], o)) return false;
        bool want = w[0] == "active";
        return r.check(o->activeInHierarchy() == want,
                       w[1] + " is " + (o->activeInHierarchy() ? "active" : "inactive"));
    }
    static bool activeScene(ScenarioRunner& r, const Words& w) {
        std::string s = r.engine_.scenes().activeSceneName();
        return r.check(s == w[1], "the scene is \"" + s + "\"");
    }
    static bool pref(ScenarioRunner& r, const Words& w) {
        Store& store = r.engine_.store();
        // Tested first because the reads below fall back to 0 or an empty text, which could match
        // the wanted value by accident. A missing key counts as a failed expectation and the
        // script goes on.
        if (!store.hasKey(w[1])) return r.check(false, "the store has no key \"" + w[1] + "\"");
        double want, got;
        // The wanted word decides how the store is read: "3" reads an integer and compares
        // numbers, "abc" reads a string and compares text.
        bool numeric = parseNumber(w[2], want);
        std::string text = numeric ? std::to_string(store.getInt(w[1], 0)) : store.getString(w[1], "");
        bool same = numeric ? parseNumber(text, got) && got == want : text == w[2];
        return r.check(same, "\"" + w[1] + "\" is " + text);
    }
    static bool text(ScenarioRunner& r, const Words& w) {
        GameObject* o;
        if (!r.object(w[1], o)) return false;
        auto* t = o->getComponent<Text>();
        if (!t) return r.fail(o->path() + " has no Text");
        return r.check(t->text == w[2], "the text is \"" + t->text + "\"");
    }
    static bool field(ScenarioRunner& r, const Words& w) {
        Component* c;
        if (!r.activeComponent(w[1], c)) return false;
        const FieldInfo* f = c->type().field(w[2]);
        if (!f) return r.fail(w[1] + " has no field \"" + w[2] + "\"");
        std::string got = f->text(*c);
        double a, b;
        // When both sides are numbers they may differ by 0.001, so "1" matches "1.0". Otherwise
        // the texts must be equal character for character, for instance for vectors or names.
        bool same = (parseNumber(got, a) && parseNumber(w[3], b)) ? std::abs(a - b) <= 0.001 : got == w[3];
        return r.check(same, w[1] + "." + w[2] + " is " + got);
    }
    static bool prop(ScenarioRunner& r, const Words& w);
    // The three kinds of property "expect prop" reads, and its check of the value read.
    static bool propOfTransform(ScenarioRunner& r, const Words& w, const GameObject& o, const Words& parts);
    static bool propEnabled(ScenarioRunner& r, const Words& w, const GameObject& o, const Words& parts);
    static bool propField(ScenarioRunner& r, const Words& w, const GameObject& o);
    static bool reportProp(ScenarioRunner& r, const Words& w, double got, bool angle);
    static bool timescale(ScenarioRunner& r, const Words& w) {
        double v;
        parseNumber(w[1], v);
        float got = r.engine_.clock().timeScale();
        // The scale is a float and the wanted value a double. 0.1 differs between the two by about
        // 1.5e-9, so an exact comparison would fail.
        return r.check(std::abs(got - v) <= 1e-6, "the time scale is " + formatNumber(got));
    }
    static bool sceneTime(ScenarioRunner& r, const Words& w) {
        // Game time is a sum of frame steps such as 1/60 s, which are not exact in binary, so a
        // small tolerance applies even when the script gives none.
        double want, tol = 0.001;
        parseNumber(w[1], want);
        if (w.size() > 2) parseNumber(w[2], tol);
        double got = r.engine_.clock().time() - r.sceneStart_;
        return r.check(std::abs(got - want) <= tol, "the scene's game time is " + formatNumber(got));
    }
    static bool log(ScenarioRunner& r, const Words& w) {
        const auto& trace = Log::trace();
        long count = 0;
        // Counting starts at the length the trace had when the script began, so lines logged
        // before that do not count. A line matches when its whole text is equal, not when it
        // contains the words.
        for (size_t i = r.traceStart_; i < trace.size(); ++i)
            count += trace[i].text == w[1];
        if (w[0] == "log") return r.check(count > 0, "no log line \"" + w[1] + "\"");
        if (w[0] == "no-log")
            return r.check(count == 0, "the log has \"" + w[1] + "\" " + std::to_string(count) + " times");
        double n;
        parseNumber(w[2], n);
        return r.check(count == long(n), "\"" + w[1] + "\" was logged " + std::to_string(count) + " times");
    }
};

// The table is built on the first call and then shared. click, press and release have one handler,
// and so do key and hold; they tell their commands apart by w[0].
const std::map<std::string, ScenarioRunner::Handlers::Command>& ScenarioRunner::Handlers::commands() {
    static const Check none = [](const Words&) { return std::string(); };
    static const std::map<std::string, Command> table = {
        {"scene", {1, 1, none, scene}},
        {"wait", {1, 1, [](const Words& w) { return seconds("wait", w[1]); }, wait}},
        {"frames",
         {1, 1,
          [](const Words& w) {
              double n;
              // The upper limit is a day at 60 frames a second, which also keeps the handler's
              // cast to int in range.
              bool ok = parseNumber(w[1], n) && std::isfinite(n) && n >= 0 && n == std::floor(n) &&
                        n <= kLongestSeconds * 60;
              return ok ? std::string()
                        : "\"frames\" takes a whole number from 0 to " + formatNumber(kLongestSeconds * 60) +
                              " (a day of frames), not \"" + w[1] + "\"";
          },
          frames}},
        {"click", {1, 1, none, pointer}},
        {"press", {1, 1, none, pointer}},
        {"release", {1, 1, none, pointer}},
        {"drag", {2, 3, [](const Words& w) { return w.size() > 3 ? seconds("drag", w[3]) : ""; }, drag}},
        {"key", {1, 1, [](const Words& w) { return knownKey(w[1]); }, key}},
        {"hold",
         {2, 2,
          [](const Words& w) {
              std::string bad = knownKey(w[1]);
              // The key's name is judged first, and the duration only when the name is known, so a
              // line gets one message.
              return bad.empty() ? seconds("hold", w[2]) : bad;
          },
          key}},
        {"call", {2, 4, none, call}},
        {"set-field", {3, 3, none, setField}},
        {"set-pref", {2, 2, none, setPref}},
        {"screenshot", {1, 1, none, takeScreenshot}},
        {"expect",
         {1, 5,
          [](const Words& w) {
              auto e = expectations().find(w[1]);
              // The words "expect" and the name are left out of the count: "expect pref
              // levelUnlock 3" has four words and so two arguments, as the row for pref demands.
              // The row below asks for at least one word, so w[1] exists here.
              int args = int(w.size()) - 2;
              if (e == expectations().end() || args < e->second.least || args > e->second.most)
                  return std::string("cannot read this expectation");
              // The first word is dropped as in the handler, so check and handler of an
              // expectation use the same indexes.
              return e->second.check(Words(w.begin() + 1, w.end()));
          },
          expect}},
    };
    return table;
}

// Rows that share a handler differ by w[0]: active with inactive, and log with log-count and
// no-log. The "scene" here compares the active scene's name and is separate from the command that
// loads one.
const std::map<std::string, ScenarioRunner::Handlers::Command>& ScenarioRunner::Handlers::expectations() {
    static const Check none = [](const Words&) { return std::string(); };
    static const std::map<std::string, Command> table = {
        {"active", {1, 1, none, active}},
        {"inactive", {1, 1, none, active}},
        {"scene", {1, 1, none, activeScene}},
        {"pref", {2, 2, none, pref}},
        {"text", {2, 2, none, text}},
        {"field", {3, 3, none, field}},
        {"prop",
         {3, 4,
          [](const Words& w) {
              // reportProp reads these two words as 1 and 0, so they are let through before the
              // test for a number.
              if (w[3] != "true" && w[3] != "false") {
                  std::string bad = number("expect prop", w[3]);
                  if (!bad.empty()) return bad + " (or true/false)";
              }
              return w.size() > 4 ? number("the tolerance", w[4]) : "";
          },
          prop}},
        {"timescale", {1, 1, [](const Words& w) { return number("expect timescale", w[1]); }, timescale}},
        {"scene-time",
         {1, 2,
          [](const Words& w) {
              std::string bad = number("expect scene-time", w[1]);
              // The tolerance is looked at only if the time was fine and a tolerance is there. In
              // the other cases `bad` is returned, which is empty when nothing was wrong.
              return bad.empty() && w.size() > 2 ? number("the tolerance", w[2]) : bad;
          },
          sceneTime}},
        {"log", {1, 1, none, log}},
        {"log-count", {2, 2, [](const Words& w) { return number("expect log-count", w[2]); }, log}},
        {"no-log", {1, 1, none, log}},
    };
    return table;
}

bool ScenarioRunner::Handlers::call(ScenarioRunner& r, const Words& w) {
    // call TYPE METHOD [ARG]  or  call OBJ TYPE METHOD [ARG]
    Component* c = nullptr;
    size_t at;
    // A leading slash or @ marks an object, so the first word alone tells the two forms apart.
    if (w[1][0] == '/' || w[1][0] == '@') {
        // The table allows from two to four arguments to suit both forms, so the longer form's own
        // minimum has to be tested here, before w[2] and w[3] are read.
        if (w.size() < 4) return r.fail("call OBJ needs a type and an operation");
        GameObject* o;
        if (!r.object(w[1], o)) return false;
        const TypeInfo* t = Registry::global().find(w[2]);
        if (!t) return r.fail("unknown component type \"" + w[2] + "\"");
        c = o->getComponent(*t);
        if (!c) return r.fail(o->path() + " has no " + w[2]);
        // `at` is the position of the operation's name, and an argument, if any, follows it. From
        // here on both forms are handled alike.
        at = 3;
    } else {
        if (!r.activeComponent(w[1], c)) return false;
        at = 2;
    }
    const OpInfo* op = c->type().op(w[at]);
    if (!op) return r.fail(c->type().name + " has no operation \"" + w[at] + "\"");
    // The short form could still carry one word too many: "call TYPE METHOD a b" passes the table
    // with four arguments, but has five words where at + 2 is 4.
    if (w.size() > at + 2) return r.fail("too many words");
    const std::string* text = w.size() > at + 1 ? &w[at + 1] : nullptr;
    OpArg arg;
    arg.kind = op->arg;
    // An argument must be there exactly when the operation takes one. After these two tests `text`
    // can be used without a null test in the cases that need it.
    if (op->arg == ArgKind::None && text) return r.fail(op->name + " takes no argument");
    if (op->arg != ArgKind::None && !text) return r.fail(op->name + " needs an argument");
    double v;
    switch (op->arg) {
    case ArgKind::Int:
        // The size is tested before the cast, because a double outside the range of int has no
        // defined conversion.
        if (!parseNumber(*text, v) || !std::isfinite(v) || v != std::floor(v) || std::abs(v) >= 2147483648.0)
            return r.fail(op->name + " takes a whole number");
        arg.i = int(v);
        break;
    case ArgKind::Float:
        if (!parseNumber(*text, v) || !std::isfinite(v)) return r.fail(op->name + " takes a number");
        arg.f = float(v);
        break;
    case ArgKind::Text:
        arg.s = *text;
        break;
    case ArgKind::Object: {
        GameObject* o;
        if (!r.object(*text, o)) return false;
        arg.object = ObjRef(o);
        break;
    }
    default:
        break;
    }
    // The operation goes through the world with its component and name, not as a bare call. The
    // lambda refers to `op`, `c` and `arg` on this stack frame, so it relies on being run before
    // dispatch returns.
    r.engine_.world().dispatch(c, op->name, [&] { op->call(*c, arg); });
    return true;
}

namespace {

/// Dotted parts: "local.y" is {"local", "y"}; "Image.color.a" is {"Image", "color", "a"}.
Words splitDots(const std::string& text) {
    // The result has at least one part, even for an empty text, so callers may use parts[0] and
    // parts.back() untested. A dot at the end gives an empty last part.
    Words parts;
    for (size_t at = 0;;) {
        size_t dot = text.find('.', at);
        parts.push_back(text.substr(at, dot == std::string::npos ? dot : dot - at));
        if (dot == std::string::npos) return parts;
        at = dot + 1;
    }
}

using ReadPart = std::optional<glm::vec3> (*)(const GameObject&);
/// The parts of an object's transform a script may read, each with whether it is an angle.
const std::map<std::string, std::pair<ReadPart, bool>>& transformParts() {
    // The readers return an optional because one of them needs a component the object may not
    // have. The flag beside each tells reportProp to compare round the circle.
    static const std::map<std::string, std::pair<ReadPart, bool>> parts = {
        {"local", {[](const GameObject& o) { return std::optional(o.transform().localPosition()); }, false}},
        {"world", {[](const GameObject& o) { return std::optional(o.transform().position()); }, false}},
        {"scale", {[](const GameObject& o) { return std::optional(o.transform().localScale()); }, false}},
        {"euler", {[](const GameObject& o) { return std::optional(o.transform().eulerAngles()); }, true}},
        {"anchored",
         {[](const GameObject& o) -> std::optional<glm::vec3> {
              auto* rect = o.getComponent<RectTransform>();
              if (!rect) return std::nullopt;
              // Padded with a zero so that all readers return the same type.
              return glm::vec3(rect->anchoredPosition(), 0);
          },
          false}},
    };
    return parts;
}

} // namespace

// expect prop OBJ PROP VALUE [TOL]. PROP is a part of the object's transform (local, world, scale,
// euler, each with .x, .y or .z; anchored.x or .y), "enabled" ("Type.enabled" for one component),
// or a registered field of one of its components: "Type.field", or a field name tried on each
// component in turn ("fillAmount", "interactable"); ".x" or ".a" picks an element of a vector or
// colour field. The short names fill, sorting and alpha stand for the fields they always meant.
bool ScenarioRunner::Handlers::prop(ScenarioRunner& r, const Words& w) {
    GameObject* o;
    if (!r.object(w[1], o)) return false;
    const Words parts = splitDots(w[2]);
    // The transform's names come first, so a component's field with one of these names has to be
    // written with its type in front. "enabled" is next, since it is a component's own flag and is
    // not looked up among the registered fields.
    if (transformParts().count(parts[0])) return propOfTransform(r, w, *o, parts);
    if (parts.back() == "enabled" && parts.size() <= 2) return propEnabled(r, w, *o, parts);
    return propField(r, w, *o);
}

bool ScenarioRunner::Handlers::reportProp(ScenarioRunner& r, const Words& w, double got, bool angle) {
    // "false" needs no case of its own: 0 is the starting value, and parseNumber replaces it for
    // any word that is neither of the two.
    double want = w[3] == "true" ? 1 : 0, tol = 0.001;
    if (w[3] != "true" && w[3] != "false") parseNumber(w[3], want);
    if (w.size() > 4) parseNumber(w[4], tol);
    // Angles are compared by the shortest way round: 270 against -90 differs by 360, which leaves
    // 0, and 359.9 against 0 leaves -0.1. Plain subtraction would call both far apart.
    double diff = angle ? std::remainder(got - want, 360.0) : got - want;
    return r.check(std::abs(diff) <= tol, w[1] + " " + w[2] + " is " + formatNumber(got));
}

bool ScenarioRunner::Handlers::propOfTransform(ScenarioRunner& r, const Words& w, const GameObject& o,
                                               const Words& parts) {
    const auto& [read, angle] = transformParts().at(parts[0]);
    int i = parts.size() == 2 ? elementIndex(parts[1]) : -1;
    // A missing or extra part and an unknown letter all arrive as -1. The upper limit turns away
    // "w" and "a", which are index 3 and would reach past the vec3.
    if (i < 0 || i > 2) return r.fail("unknown property \"" + w[2] + "\"");
    std::optional<glm::vec3> v = read(o);
    if (!v) return r.fail(o.path() + " has no RectTransform");
    return reportProp(r, w, (*v)[i], angle);
}

bool ScenarioRunner::Handlers::propEnabled(ScenarioRunner& r, const Words& w, const GameObject& o,
                                           const Words& parts) {
    // The flag of the named component, or of the first that is more than a UI rectangle.
    for (const auto& c : o.components()) {
        // With a type given, the first component of that type is used. "Image.enabled" has two
        // parts and looks for Image; "enabled" alone has one.
        bool match = parts.size() == 2 ? c->type().name == parts[0] : c->type().name != "RectTransform";
        if (match) return reportProp(r, w, c->enabled(), false);
    }
    return r.fail(o.path() + " has no component " + (parts.size() == 2 ? parts[0] : "to switch"));
}

bool ScenarioRunner::Handlers::propField(ScenarioRunner& r, const Words& w, const GameObject& o) {
    const std::string& prop = w[2];
    auto alias = kPropAliases.find(prop);
    // An alias gives several spellings to try, any other name just itself. "alpha" first looks for
    // a field alpha on all components, and goes on to "color.a" if none has it. The conditional
    // makes a temporary list, which the loop keeps alive.
    for (const std::string& candidate : alias != kPropAliases.end() ? alias->second : Words{prop}) {
        Words cp = splitDots(candidate);
        // A leading capital names the component type.
        std::string type;
        // "Image.color.a" becomes type Image with color and a left over. A single capitalised word
        // is still a field name, as there would be nothing left to read. The cast is needed
        // because isupper is undefined for negative char values.
        if (cp.size() > 1 && std::isupper(static_cast<unsigned char>(cp[0][0]))) {
            type = cp[0];
            cp.erase(cp.begin());
        }
        int element = cp.size() == 2 ? elementIndex(cp[1]) : -1;
        // At most a field and an element may be left by now, and the element must be a known
        // letter.
        if (cp.size() > 2 || (cp.size() == 2 && element < 0))
            return r.fail("unknown property \"" + prop + "\"");
        for (const auto& c : o.components()) {
            if (!type.empty() && c->type().name != type) continue;
            const FieldInfo* f = c->type().field(cp[0]);
            if (!f) continue;
            std::string text = f->text(*c);
            std::vector<double> numbers = numbersOf(text);
            // Without an element the field must hold exactly one number, so "color" with its four
            // is refused. With one, its position must exist: "color.a" on "1,1,1,0.5" reads the
            // fourth, 0.5. The first component that has the field settles the matter, and later
            // ones are not tried.
            if (element < 0 ? numbers.size() != 1 : size_t(element) >= numbers.size())
                return r.fail(c->type().name + "." + cp[0] + " is " + text + ", not one number for " + prop);
            return reportProp(r, w, numbers[element < 0 ? 0 : size_t(element)], false);
        }
    }
    return r.fail(o.path() + " has no property \"" + prop + "\"");
}

// The driver gets a lambda that calls the member runFrame, not a copy of it, so a caller that
// replaces runFrame later changes the frames of all gestures. The lambda holds `this`, so the
// runner must stay at one address.
ScenarioRunner::ScenarioRunner(Engine& engine, std::string file)
    : engine_(engine), file_(std::move(file)), input_(engine.input(), [this] { runFrame(); }) {
    runFrame = [this] { engine_.frame(1.0 / 60.0); };
}

// Reads the whole script into `out` and prints a message for a line that is wrong, then carries on
// to the next, so one run shows the mistakes of all lines. The result is false if there was one.
bool ScenarioRunner::parse(std::vector<Line>& out) {
    std::error_code ec;
    // The form with an error code does not throw. A file that does not exist passes the two type
    // tests and is reported when it cannot be opened.
    auto status = std::filesystem::status(file_, ec);
    if (std::filesystem::is_directory(status)) {
        std::printf("%s: is a folder, not a scenario script\n", file_.c_str());
        return false;
    }
    // Only a plain file is read: a device would never end, and a pipe could block the run for good.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        std::printf("%s: is not a regular file, not a scenario script\n", file_.c_str());
        return false;
    }
    std::uintmax_t bytes = std::filesystem::file_size(file_, ec);
    // If the size could not be found the test is skipped, and the count kept while reading still
    // applies the limit.
    if (!ec && bytes > kMaxScriptBytes) {
        std::printf("%s: is %ju bytes, more than the %ju a scenario script may have\n", file_.c_str(), bytes,
                    std::uintmax_t(kMaxScriptBytes));
        return false;
    }
    std::ifstream in(file_);
    if (!in) {
        std::printf("%s: cannot be read\n", file_.c_str());
        return false;
    }
    std::string text;
    int number = 0;
    bool ok = true;
    // `number` is captured by reference, so the message carries the line being read at that
    // moment.
    auto complain = [&](const std::string& message) {
        std::printf("%s:%d: %s\n", file_.c_str(), number, message.c_str());
        ok = false;
    };
    std::uintmax_t read = 0;
    while (std::getline(in, text)) {
        // Counted as it is read too: a file that grows (or lies about its size) stops at the bound.
        if ((read += text.size() + 1) > kMaxScriptBytes) {
            std::printf("%s: has more than the %ju bytes a scenario script may have\n", file_.c_str(),
                        std::uintmax_t(kMaxScriptBytes));
            return false;
        }
        // Blank and comment lines are counted too, so the numbers in messages agree with a text
        // editor's.
        ++number;
        Line line{number, {}};
        std::string error;
        if (!splitScenarioLine(text, line.words, error)) {
            complain(error);
            continue;
        }
        if (line.words.empty()) continue;
        auto it = Handlers::commands().find(line.words[0]);
        int args = int(line.words.size()) - 1;
        if (it == Handlers::commands().end()) {
            complain("unknown command \"" + line.words[0] + "\"");
            continue;
        }
        // This must come before the row's check: the checks index w[1], w[2] and w[3] without
        // looking at the length, and rely on the count being right.
        if (args < it->second.least || args > it->second.most) {
            complain("wrong number of words for \"" + line.words[0] + "\"");
            continue;
        }
        if (std::string bad = it->second.check(line.words); !bad.empty()) {
            complain(bad);
            continue;
        }
        out.push_back(std::move(line));
    }
    // getline ends the loop in the same way at the end of the file and on a read error. This tells
    // them apart, so half a script is not run as a whole one.
    if (in.bad()) {
        std::printf("%s: cannot be read\n", file_.c_str());
        return false;
    }
    // A script with nothing but comments would otherwise finish with no failures and look like a
    // success.
    if (ok && out.empty()) {
        std::printf("%s: no commands\n", file_.c_str());
        return false;
    }
    return ok;
}

int ScenarioRunner::run() {
    std::vector<Line> lines;
    if (!parse(lines)) {
        // The script's own failure is not in failed_, so it is added here and at the other early
        // exits; otherwise the summary could say "0 failed" for a run that returns 1.
        std::printf("%d passed, %d failed\n", passed_, failed_ + 1);
        return 1;
    }
    // Taken after parsing and before the first command, so "expect log" sees what the script
    // caused and not what was logged at start-up.
    traceStart_ = Log::trace().size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!execute(lines[i])) {
            std::printf("%d passed, %d failed\n", passed_, failed_ + 1);
            return 1;
        }
        // A game that quits runs no more frames: what the script still asks for cannot happen.
        if (engine_.app().quitRequested() && i + 1 < lines.size()) {
            // With 10 lines and a quit during the seventh (i is 6), three are left. A quit on the
            // last line is an ordinary end and does not come here.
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
    // Remembered for the line number in messages. It points into the vector in run, which is not
    // changed while the script runs.
    line_ = &line;
    return Handlers::commands().at(line.words[0]).run(*this, line.words);
}

bool ScenarioRunner::fail(const std::string& message) {
    std::printf("%s:%d: %s\n", file_.c_str(), line_ ? line_->number : 0, message.c_str());
    std::fflush(stdout);
    // The result is false in all cases, so a handler can report and stop the script in one
    // statement: return r.fail(...).
    return false;
}

bool ScenarioRunner::check(bool ok, const std::string& message) {
    if (ok) {
        ++passed_;
    } else {
        ++failed_;
        std::printf("%s:%d: expectation failed: %s\n", file_.c_str(), line_ ? line_->number : 0,
                    message.c_str());
        std::fflush(stdout);
    }
    // True even when the expectation failed: false would end the script, and the later
    // expectations would not be tested. The failure shows in failed_ and so in the exit status.
    return true;
}

bool ScenarioRunner::activeComponent(const std::string& type, Component*& out) {
    const TypeInfo* t = Registry::global().find(type);
    // A type nobody registered and a type with no component in the scenes get different messages,
    // as the first is usually a misspelling and the second a matter of timing.
    if (!t) return fail("unknown component type \"" + type + "\"");
    out = engine_.world().findObjectOfType(*t);
    if (!out) return fail("no active " + type + " in the loaded scenes");
    return true;
}

// OBJ: "/path/from/root" or "@Type.field" or "@Type.field[i]".
bool ScenarioRunner::object(const std::string& name, GameObject*& out) {
    if (!name.empty() && name[0] == '@') {
        size_t dot = name.find('.');
        if (dot == std::string::npos) return fail("\"" + name + "\" should read @Type.field");
        // "@Type.field[2]" splits at the first dot into Type and field[2]; the bracket part is
        // then cut off to give index 2 and field. Without brackets the index is 0.
        std::string type = name.substr(1, dot - 1), field = name.substr(dot + 1);
        size_t index = 0;
        if (size_t br = field.find('['); br != std::string::npos) {
            double v;
            // The closing bracket is tested first, so the text is at least two characters longer
            // than br and the length passed to substr cannot wrap below zero. "field[2]" has 8
            // characters with br at 5, which leaves a length of 1. The limit of 1e9 keeps the
            // index within size_t on 32-bit platforms too.
            if (field.back() != ']' || !parseNumber(field.substr(br + 1, field.size() - br - 2), v) ||
                !std::isfinite(v) || v < 0 || v != std::floor(v) || v > 1e9) {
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
        // An empty result ends the script here, so callers that get true can use the object
        // without a null test.
        if (!out) return fail("\"" + name + "\" names no object");
        return true;
    }
    out = engine_.world().findByPath(name);
    if (!out) return fail("no object at \"" + name + "\"");
    return true;
}

bool ScenarioRunner::centre(const std::string& name, glm::vec2& out) {
    GameObject* o;
    if (!object(name, o)) return false;
    // The centre is that of this moment; after more frames an animated object may be elsewhere, so
    // callers ask again for each command.
    auto at = InputDriver::centreOf(*o);
    if (!at) return fail(o->path() + " is not a UI object");
    out = *at;
    return true;
}

} // namespace bw
