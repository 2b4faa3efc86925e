/*
 * Looks up component types and enumerations by name or C++ type, and converts field values between
 * JSON, text and memory. Lookups by name return null when nothing matches, while asking for an
 * unregistered C++ type through ofIndex or enumIndex throws std::logic_error. Bad content is
 * instead reported to the LoadContext or answered with false. Loading a binding ties these
 * together: it finds the type by name, then the operation, and lets the operation's argument kind
 * decide what JSON it accepts.
 */
#include "scene/registry.h"

#include "scene/object.h"
#include "scene/world.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace bw {

Registry& Registry::global() {
    static Registry r;
    return r;
}

// The name is checked before anything is stored, so a refused duplicate leaves the tables
// unchanged. The maps hold plain pointers to the record; moving its unique_ptr into types_ does
// not move the record itself, so they stay valid.
TypeInfo& Registry::insert(std::unique_ptr<TypeInfo> info) {
    if (byName_.count(info->name)) throw std::logic_error("component type registered twice: " + info->name);
    TypeInfo& ref = *info;
    byName_[ref.name] = &ref;
    byType_[ref.cppType] = &ref;
    types_.push_back(std::move(info));
    return ref;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::findIndex(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo& Registry::ofIndex(std::type_index t) const {
    if (const TypeInfo* info = findIndex(t)) return *info;
    throw std::logic_error(std::string("component type not registered: ") + t.name());
}

const EnumInfo& Registry::enumIndex(std::type_index t) const {
    auto it = enums_.find(t);
    if (it == enums_.end()) throw std::logic_error(std::string("enumeration not registered: ") + t.name());
    return *it->second;
}

// When several names share a value, the first one listed is returned.
const std::string* EnumInfo::nameOf(int value) const {
    for (auto& [n, v] : values)
        if (v == value) return &n;
    return nullptr;
}

const int* EnumInfo::valueOf(const std::string& n) const {
    for (auto& [name, v] : values)
        if (name == n) return &v;
    return nullptr;
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

// Turns the address of a reference, such as the one a ContentError carries, back into the field
// that contains it. Fields without a holds function are passed over.
const FieldInfo* TypeInfo::fieldHolding(const Component& c, const void* address) const {
    if (!address) return nullptr;
    for (auto& f : fields)
        if (f.holds && f.holds(c, address)) return &f;
    return nullptr;
}

std::string formatNumber(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // Seven significant digits, the way the game prints a float ("33.33333").
    std::snprintf(buf, sizeof buf, "%.7g", v);
    std::string s = buf;
    // Negative zero prints as "-0"; folding it gives the two equal zeros the same text.
    if (s == "-0") s = "0";
    return s;
}

// The whole text has to be a number: "1.5" passes, "1.5x" and "1.5 " do not. strtod also reads
// "NaN" and "Infinity", so what formatNumber writes for them can be read back. `out` may be
// overwritten even when the result is false.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

namespace {
/// Reads up to `most` comma-separated numbers ("1,0.5,2") into `out`; how many, or -1 for a bad one.
int parseNumberList(const std::string& s, float* out, int most) {
    std::stringstream ss(s);
    std::string part;
    int i = 0;
    // An empty part fails as a number, so "1,,2" gives -1, and reading stops once `most` numbers
    // are stored.
    while (std::getline(ss, part, ',') && i < most) {
        double d;
        if (!parseNumber(part, d)) return -1;
        out[i++] = float(d);
    }
    return i;
}
} // namespace

// Writes through &v[0], which relies on the vector's components lying next to each other. With too
// few numbers it returns false, though the leading components may already be replaced.
template <class V, int N> bool VecCodec<V, N>::parse(const std::string& s, V& v, LoadContext&) {
    return parseNumberList(s, &v[0], N) == N;
}
// The template's body is visible only here, so the sizes used elsewhere must be instantiated here
// to link.
template struct VecCodec<glm::vec2, 2>;
template struct VecCodec<glm::vec3, 3>;

bool colorFromJson(const Json& j, Color& c) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        // strtoul would quietly stop at a bad character, so each digit is checked first. The cast
        // matters because isxdigit is undefined for negative char values.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
        unsigned long n = std::strtoul(s.c_str() + 1, nullptr, 16);
        // Six digits get an opaque alpha appended: "#ff8000" becomes 0xff8000ff, which splits into
        // red 1, green 128/255, blue 0 and alpha 1.
        if (s.size() == 7) n = (n << 8) | 0xff;
        c = {float((n >> 24) & 0xff) / 255.f, float((n >> 16) & 0xff) / 255.f, float((n >> 8) & 0xff) / 255.f,
             float(n & 0xff) / 255.f};
        return true;
    }
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    // Alpha stays 1 when the array has only three numbers.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
    }
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

// The conversion leaves the colour untouched on failure; the value's shape is then examined again
// only to choose the message.
void Codec<Color>::load(const Json& j, Color& c, LoadContext& ctx) {
    if (colorFromJson(j, c)) return;
    if (j.is_string()) return ctx.error("expected a colour \"#rrggbb\" or [r, g, b, a]");
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return ctx.error("expected a colour [r, g, b, a]");
    ctx.error("expected numbers in a colour");
}
std::string Codec<Color>::text(const Color& c) {
    return formatNumber(c.r) + "," + formatNumber(c.g) + "," + formatNumber(c.b) + "," + formatNumber(c.a);
}
bool Codec<Color>::parse(const std::string& s, Color& c, LoadContext&) {
    float out[4] = {1, 1, 1, 1};
    // Three or four numbers are accepted; the -1 for a malformed one also falls below 3.
    if (parseNumberList(s, out, 4) < 3) return false;
    c = {out[0], out[1], out[2], out[3]};
    return true;
}

std::string Codec<ObjRef>::text(const ObjRef& r) {
    GameObject* o = r.get();
    return o ? o->path() : "none";
}

bool Codec<ObjRef>::parse(const std::string& s, ObjRef& r, LoadContext& ctx) {
    if (s == "none") {
        r.reset();
        return true;
    }
    bool found = false;
    // The callback writes to locals of this call, so the context must run it before resolveObject
    // returns.
    ctx.resolveObject(s, [&](GameObject* o) {
        r = ObjRef(o);
        found = o != nullptr;
    });
    return found;
}

std::string componentPath(const Component* c) {
    return c ? c->gameObject().path() : "none";
}

Component* componentOfType(GameObject* object, const TypeInfo& type) {
    return object ? object->getComponent(type) : nullptr;
}

void Codec<Binding>::load(const Json& j, Binding& b, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("target") || !j.contains("type") || !j.contains("op")) {
        return ctx.error("expected a binding {\"target\", \"type\", \"op\", \"arg\"}");
    }
    if (!j["type"].is_string() || !j["op"].is_string() || !j["target"].is_string()) {
        return ctx.error("a binding's target, type and op are texts");
    }
    b.type = j["type"].get<std::string>();
    b.op = j["op"].get<std::string>();
    const TypeInfo* type = Registry::global().find(b.type);
    if (!type) return ctx.error("binding names unknown type \"" + b.type + "\"");
    const OpInfo* op = type->op(b.op);
    if (!op) return ctx.error("binding names unknown operation " + b.type + "." + b.op);
    b.arg.kind = op->arg;
    b.resolvedType = type;
    b.resolvedOp = op;
    const Json* arg = j.contains("arg") ? &j["arg"] : nullptr;
    auto wrongArg = [&] {
        ctx.error("binding " + b.type + "." + b.op + " has an argument of the wrong kind");
    };
    switch (op->arg) {
    // A superfluous argument is reported but loading goes on to the target, whereas a missing or
    // mistyped one below returns before the target is resolved.
    case ArgKind::None:
        if (arg) wrongArg();
        break;
    case ArgKind::Int:
        if (!arg || !arg->is_number_integer()) return wrongArg();
        b.arg.i = arg->get<int>();
        break;
    case ArgKind::Float:
        // Any JSON number will do here, so 2 is accepted for a float, while the integer case above
        // refuses 2.5.
        if (!arg || !arg->is_number()) return wrongArg();
        b.arg.f = arg->get<float>();
        break;
    case ArgKind::Text:
        if (!arg || !arg->is_string()) return wrongArg();
        b.arg.s = arg->get<std::string>();
        break;
    case ArgKind::Object:
        if (!arg || !arg->is_string()) return wrongArg();
        ctx.resolveObject(arg->get<std::string>(),
                          [&b](GameObject* o) { b.arg.object = ObjRef(o); });
        break;
    }
    std::string typeName = b.type;
    std::string targetPath = j["target"].get<std::string>();
    // The path is captured by value because the local ends with this call. The binding and the
    // context are captured by reference, so both must stay in place until the callback has run.
    ctx.resolveObject(targetPath, [&b, &ctx, type, targetPath](GameObject* o) {
        if (!o) return;
        if (!componentOfType(o, *type))
            ctx.error("binding target \"" + targetPath + "\" has no " + type->name);
        b.target = ObjRef(o);
    });
}

namespace detail {
// The object may have been destroyed since the binding was loaded, so it is resolved at each use;
// callers get a live object or a ContentError, never null.
GameObject* objectArg(const OpArg& a) {
    GameObject* o = a.object.get();
    if (!o) throw ContentError("the object argument is gone");
    return o;
}
} // namespace detail

} // namespace bw
