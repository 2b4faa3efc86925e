/*
 * Describes component classes at run time, so that content files, text commands and calls by name
 * can reach their C++ members. Registry::add fills a TypeInfo from the class, stores it, then lets
 * the class's own reflect append fields and operations through a TypeBuilder. A field keeps
 * functions that cast the Component back to its class and hand the member to the Codec picked by
 * its C++ type. Codecs for enumerations and component references look names up in
 * Registry::global(), so those types have to be registered there before such a field is loaded.
 */
#pragma once
#include "scene/component.h"
#include "scene/refs.h"

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace bw {

using Json = nlohmann::json;
class GameObject;

/// What a loader gives a field while it reads content: reference resolution and error reports.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// Finds the object a content path names ("/Root/Child", or relative to a template's root);
    /// `set` runs once every object of the file exists.
    virtual void resolveObject(const std::string& path, std::function<void(GameObject*)> set) = 0;
    virtual bool hasTemplate(const std::string& name) const = 0;
    virtual bool hasAsset(AssetKind kind, const std::string& name) const = 0;
    /// Reports a content error in the field being read.
    virtual void error(const std::string& message) = 0;
};

// A codec states its kind as a compile-time constant, and TypeBuilder::field copies it into
// FieldInfo::kind.
enum class FieldKind {
    Bool,
    Int,
    Float,
    Text,
    Enum,
    Vec2,
    Vec3,
    Color,
    Object,
    Component,
    Template,
    Asset,
    Binding,
    Array,
    Record
};

/// Kind of argument a named operation takes.
enum class ArgKind { None, Int, Float, Text, Object };

/// An argument of an operation called by name.
struct OpArg {
    // The receiving method's parameter type decides which member below is read, not `kind`: an
    // operation taking a float reads `f`, so a caller that fills only `i` with 3 passes 0.
    ArgKind kind = ArgKind::None;
    int i = 0;
    float f = 0;
    std::string s;
    ObjRef object;
};

struct OpInfo;
struct TypeInfo;

/// A click or press binding: an operation of a component on some object, by name, with an argument.
struct Binding {
    ObjRef target;
    std::string type; ///< registered component type on the target
    std::string op;
    OpArg arg;
    /// `type` and `op` as the loader found them, so a click calls without looking them up again
    /// (nullptr for a binding made in code: it is looked up by name when it is called).
    const TypeInfo* resolvedType = nullptr;
    // Operations sit by value in the vector TypeInfo::ops, so a pointer into it holds only while
    // no further operation is added to that type.
    const OpInfo* resolvedOp = nullptr;
};

// Both lookups return a pointer, so that "not found" stays apart from a value of 0, which is a
// valid enumerator.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const std::string* nameOf(int value) const;
    const int* valueOf(const std::string& name) const;
};

/// Value conversions for one C++ field type: from content JSON, to text (scenario expectations)
/// and from text (scenario set-field). Specialised below for every supported type.
template <class T, class = void> struct Codec;

// One field with its C++ type erased. The functions cast the Component to the class that declared
// the field without checking it, so pass only components of the type whose TypeInfo holds this
// entry.
struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::function<void(Component&, const Json&, LoadContext&)> load;
    std::function<std::string(const Component&)> text;
    std::function<bool(Component&, const std::string&, LoadContext&)> parse;
    /// True when `address` is this field or one of its elements (names the field of an empty reference).
    std::function<bool(const Component&, const void* address)> holds;
    /// For reference fields (and arrays of them): the object named at `index` (0 for a single one).
    std::function<GameObject*(const Component&, size_t index)> objectAt;
};

/// The object a reference value names (nullptr for values that are not references).
template <class V> GameObject* referencedObject(const V& v, size_t index) {
    // A single reference answers index 0 and nothing else, so single references and arrays can be
    // asked in the same way.
    if constexpr (std::is_same_v<V, ObjRef>) {
        return index == 0 ? v.get() : nullptr;
    } else if constexpr (requires { v.get()->gameObject(); }) {
        // A component reference is recognised by get() returning something with gameObject(). An
        // empty one has to be caught here, before it is dereferenced.
        auto* c = v.get();
        return (index == 0 && c) ? &c->gameObject() : nullptr;
    } else if constexpr (requires {
                             v.size();
                             v[0];
                             typename V::value_type;
                         } &&
                         !std::is_same_v<V, std::string>) {
        // An element is asked as a single reference, hence the 0. With three references, index 2
        // gives the third one's object and index 3 gives nullptr, which an empty element gives
        // too, so nullptr alone does not mark the end.
        return index < v.size() ? referencedObject(v[index], 0) : nullptr;
    } else {
        (void)v;
        (void)index;
        return nullptr;
    }
}

// A method callable by name. `arg` tells the caller which OpArg member to fill, and `call` drops
// whatever the method returns.
struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

/// Everything the engine knows of a component type, declared in one place next to the class.
struct TypeInfo {
    std::string name;
    int executionOrder = 0;
    // The Ev... bits of the pointer and drag handlers that the class overrides, worked out by
    // Registry::add.
    unsigned eventMask = 0;
    bool hasUpdate = false, hasLateUpdate = false, hasFixedUpdate = false;
    // std::type_index has no default constructor, so void stands in until Registry::add sets the
    // real type.
    std::type_index cppType = typeid(void);
    // Makes a new component with T's default constructor, which a registered class therefore
    // needs; the caller owns the result.
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    /// What the content checker finds wrong with a loaded component beyond its fields' kinds (a size
    /// that cannot be built); empty when nothing. Optional.
    std::function<std::string(const Component&)> check;

    // The results point into `fields` and `ops`, so they stay good only while nothing more is
    // appended to those vectors.
    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    /// The field that holds `address` in `c`, or nullptr.
    const FieldInfo* fieldHolding(const Component& c, const void* address) const;
};

template <class T> class TypeBuilder;

/// The component registry: type names, factories, content fields and named operations.
class Registry {
public:
    // The codecs use this instance whatever Registry a type was added to, so enumerations and
    // component types registered elsewhere are not found by them.
    static Registry& global();

    /// Registers T under `name`; T::reflect(TypeBuilder<T>&), when present, declares fields and operations.
    template <class T> TypeInfo& add(const std::string& name, int executionOrder = 0);
    /// Registers an enumeration for content fields.
    template <class E>
    void addEnum(const std::string& name, std::vector<std::pair<std::string, int>> values) {
        auto info = std::make_unique<EnumInfo>(EnumInfo{name, std::move(values)});
        // Registering the same E again replaces and destroys its earlier EnumInfo, which ends any
        // reference taken from enumOf before.
        enums_[typeid(E)] = std::move(info);
    }

    const TypeInfo* find(std::string_view name) const;
    template <class T> const TypeInfo& of() const { return ofIndex(typeid(T)); }
    const TypeInfo& ofIndex(std::type_index t) const;
    const TypeInfo* findIndex(std::type_index t) const;
    template <class E> const EnumInfo& enumOf() const { return enumIndex(typeid(E)); }
    const EnumInfo& enumIndex(std::type_index t) const;
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    // Owns the descriptions. Each is allocated on its own, so its address stays put while the
    // vector grows, and the two maps below can keep plain pointers to it.
    std::vector<std::unique_ptr<TypeInfo>> types_;
    // std::less<> lets a string_view be looked up without building a std::string first.
    std::map<std::string, TypeInfo*, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
    std::map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
    // Takes ownership and returns the stored object, which add goes on filling through reflect.
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
};

// ---- codecs -------------------------------------------------------------------------------------

std::string formatNumber(double v);
bool parseNumber(const std::string& s, double& out);

template <> struct Codec<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
    static void load(const Json& j, bool& v, LoadContext& ctx) {
        // As in the other codecs, a value of the wrong JSON type is reported and `v` keeps what it
        // had. A JSON 1 is refused here, although parse takes the text "1".
        if (!j.is_boolean()) return ctx.error("expected true or false");
        v = j.get<bool>();
    }
    static std::string text(const bool& v) { return v ? "true" : "false"; }
    static bool parse(const std::string& s, bool& v, LoadContext&) {
        if (s == "true" || s == "1")
            v = true;
        else if (s == "false" || s == "0")
            v = false;
        else
            return false;
        return true;
    }
};

// bool is arithmetic too, so it is shut out here; otherwise it would be treated as a number.
template <class T> struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr FieldKind kind = std::is_integral_v<T> ? FieldKind::Int : FieldKind::Float;
    static void load(const Json& j, T& v, LoadContext& ctx) {
        if (!j.is_number()) return ctx.error("expected a number");
        // The JSON library keeps 2 and 2.0 as different number types, so an integer field takes 2
        // and refuses 2.0, while a float field takes both.
        if (std::is_integral_v<T> && !j.is_number_integer()) return ctx.error("expected a whole number");
        v = j.get<T>();
    }
    static std::string text(const T& v) { return formatNumber(double(v)); }
    static bool parse(const std::string& s, T& v, LoadContext&) {
        double d;
        if (!parseNumber(s, d)) return false;
        // The conversion cuts off the fraction: "2.7" sets an int to 2, where load would have
        // reported an error.
        v = T(d);
        return true;
    }
};

template <> struct Codec<std::string> {
    static constexpr FieldKind kind = FieldKind::Text;
    static void load(const Json& j, std::string& v, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a text");
        v = j.get<std::string>();
    }
    static std::string text(const std::string& v) { return v; }
    static bool parse(const std::string& s, std::string& v, LoadContext&) {
        v = s;
        return true;
    }
};

template <class E> struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr FieldKind kind = FieldKind::Enum;
    static void load(const Json& j, E& v, LoadContext& ctx) {
        const EnumInfo& info = Registry::global().enumOf<E>();
        if (j.is_string()) {
            // The test is on the pointer, not the number, so a name that stands for 0 is accepted.
            if (const int* val = info.valueOf(j.get<std::string>())) {
                v = E(*val);
                return;
            }
            return ctx.error("unknown " + info.name + " value \"" + j.get<std::string>() + "\"");
        }
        if (j.is_number_integer()) {
            // A whole number is taken without a lookup in the registered values, so a value that
            // has no name can still be loaded.
            v = E(j.get<int>());
            return;
        }
        ctx.error("expected a " + info.name + " name");
    }
    static std::string text(const E& v) {
        const EnumInfo& info = Registry::global().enumOf<E>();
        if (const std::string* n = info.nameOf(int(v))) return *n;
        // A value without a name is written as its number, which parse reads back: 6 becomes "6"
        // and then 6 again.
        return std::to_string(int(v));
    }
    static bool parse(const std::string& s, E& v, LoadContext&) {
        const EnumInfo& info = Registry::global().enumOf<E>();
        // Names are tried first; a number is the fallback, so what text() writes can be read in
        // both of its forms.
        if (const int* val = info.valueOf(s)) {
            v = E(*val);
            return true;
        }
        double d;
        if (parseNumber(s, d)) {
            v = E(int(d));
            return true;
        }
        return false;
    }
};

/// Vectors and colours: JSON arrays of numbers.
template <class V, int N> struct VecCodec {
    static void load(const Json& j, V& v, LoadContext& ctx) {
        // With N 4 the last number may be left out, so 3 or 4 elements pass; with N 2 or 3 the
        // count has to match exactly.
        if (!j.is_array() || j.size() < size_t(N == 4 ? 3 : N) || j.size() > size_t(N)) {
            return ctx.error("expected an array of " + std::to_string(N) + " numbers");
        }
        // Writing through this pointer relies on V keeping its components as consecutive floats.
        float* out = &v[0];
        for (size_t i = 0; i < j.size(); ++i) {
            // Components are stored as they are read: [1, "a", 3] sets the first to 1, reports the
            // second and leaves the other two as they were.
            if (!j[i].is_number()) return ctx.error("expected numbers");
            out[i] = j[i].get<float>();
        }
    }
    static std::string text(const V& v) {
        std::string s;
        for (int i = 0; i < N; ++i)
            s += (i ? "," : "") + formatNumber(v[i]);
        return s;
    }
    static bool parse(const std::string& s, V& v, LoadContext&);
};
template <> struct Codec<glm::vec2> : VecCodec<glm::vec2, 2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
};
template <> struct Codec<glm::vec3> : VecCodec<glm::vec3, 3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
};
/// Reads "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] (alpha 1 when left out); false, `c` untouched, if neither.
bool colorFromJson(const Json& j, Color& c);
template <> struct Codec<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
    static void load(const Json& j, Color& c, LoadContext& ctx);
    static std::string text(const Color& c);
    static bool parse(const std::string& s, Color& c, LoadContext& ctx);
};

template <> struct Codec<ObjRef> {
    static constexpr FieldKind kind = FieldKind::Object;
    static void load(const Json& j, ObjRef& r, LoadContext& ctx) {
        // null means "no reference given" and is no error; the field keeps its value.
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected an object path");
        // The setter keeps the field by reference and may run after load returns, so the field
        // must neither move nor be destroyed before then.
        ctx.resolveObject(j.get<std::string>(), [&r](GameObject* o) { r = ObjRef(o); });
    }
    static std::string text(const ObjRef& r);
    static bool parse(const std::string& s, ObjRef& r, LoadContext& ctx);
};

/// Finds a registered component of `type` on `object` (helper for component references).
Component* componentOfType(GameObject* object, const TypeInfo& type);
/// The path of a component's object, or "none".
std::string componentPath(const Component* c);

template <class T> struct Codec<CompRef<T>> {
    static constexpr FieldKind kind = FieldKind::Component;
    static void load(const Json& j, CompRef<T>& r, LoadContext& ctx) {
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected an object path");
        std::string path = j.get<std::string>();
        // The object may not exist yet, so the component is looked for in the callback. It holds
        // `r` and `ctx` by reference and both must still be there when it runs; `path` is copied
        // for the message.
        ctx.resolveObject(path, [&r, &ctx, path](GameObject* o) {
            if (!o) return;
            const TypeInfo& type = Registry::global().of<T>();
            Component* c = componentOfType(o, type);
            if (!c) return ctx.error("\"" + path + "\" has no " + type.name);
            // The downcast is unchecked and relies on componentOfType having matched the type
            // registered for T.
            r = CompRef<T>(static_cast<T*>(c));
        });
    }
    static std::string text(const CompRef<T>& r) { return componentPath(r.get()); }
    static bool parse(const std::string& s, CompRef<T>& r, LoadContext& ctx) {
        ObjRef o;
        if (!Codec<ObjRef>::parse(s, o, ctx)) return false;
        Component* c = o.get() ? componentOfType(o.get(), Registry::global().of<T>()) : nullptr;
        // Assigned before the outcome is known, so a path whose object lacks the component empties
        // the reference and also returns false.
        r = CompRef<T>(static_cast<T*>(c));
        // An empty result counts as success only for "none", the text componentPath gives for no
        // component.
        return c != nullptr || s == "none";
    }
};

template <> struct Codec<TemplateRef> {
    static constexpr FieldKind kind = FieldKind::Template;
    static void load(const Json& j, TemplateRef& r, LoadContext& ctx) {
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected a template name");
        r.name = j.get<std::string>();
        // The name is stored before it is checked, so an unknown one stays in the field alongside
        // the reported error.
        if (!ctx.hasTemplate(r.name)) ctx.error("no template \"" + r.name + "\"");
    }
    static std::string text(const TemplateRef& r) { return r.name; }
    static bool parse(const std::string& s, TemplateRef& r, LoadContext& ctx) {
        // Here too the name is set even when the result is false.
        r.name = s;
        return ctx.hasTemplate(s);
    }
};

// The asset kind is part of the C++ type, so the same name is checked against the kind the field
// was declared with.
template <AssetKind K> struct Codec<AssetRef<K>> {
    static constexpr FieldKind kind = FieldKind::Asset;
    static void load(const Json& j, AssetRef<K>& r, LoadContext& ctx) {
        if (j.is_null()) return;
        if (!j.is_string()) return ctx.error("expected an asset name");
        r.name = j.get<std::string>();
        if (!ctx.hasAsset(K, r.name)) ctx.error("no such asset \"" + r.name + "\"");
    }
    static std::string text(const AssetRef<K>& r) { return r.name; }
    static bool parse(const std::string& s, AssetRef<K>& r, LoadContext& ctx) {
        r.name = s;
        return ctx.hasAsset(K, s);
    }
};

template <> struct Codec<Binding> {
    static constexpr FieldKind kind = FieldKind::Binding;
    static void load(const Json& j, Binding& b, LoadContext& ctx);
    // Leaves out the target and the argument, so two bindings that differ only in those give the
    // same text.
    static std::string text(const Binding& b) { return b.type + "." + b.op; }
    // A binding cannot be set from text; the attempt is refused and the binding left alone.
    static bool parse(const std::string&, Binding&, LoadContext&) { return false; }
};

/// Passes everything on to another context and counts the errors (a value read from text is taken
/// only when it reads without one).
class CountingContext final : public LoadContext {
public:
    explicit CountingContext(LoadContext& inner) : inner_(inner) {}
    void resolveObject(const std::string& path, std::function<void(GameObject*)> set) override {
        inner_.resolveObject(path, std::move(set));
    }
    bool hasTemplate(const std::string& name) const override { return inner_.hasTemplate(name); }
    bool hasAsset(AssetKind kind, const std::string& name) const override {
        return inner_.hasAsset(kind, name);
    }
    void error(const std::string& message) override {
        // Counts and still passes the message on, so the outer context reports it as usual.
        ++errors;
        inner_.error(message);
    }
    int errors = 0;

private:
    LoadContext& inner_;
};

template <class E> struct Codec<std::vector<E>> {
    static constexpr FieldKind kind = FieldKind::Array;
    static void load(const Json& j, std::vector<E>& v, LoadContext& ctx) {
        if (!j.is_array()) return ctx.error("expected an array");
        // Cleared first so that elements start from their defaults: otherwise a null element,
        // which reference codecs skip, would keep the old reference at that index.
        v.clear();
        // Sized once before any element is read, because reference elements hand out their
        // addresses to callbacks and growing step by step would move them.
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            Codec<E>::load(j[i], v[i], ctx);
    }
    static std::string text(const std::vector<E>& v) {
        // Elements are written by their own codec without quotes, so the texts a and b give [a,
        // b], which is not the JSON that parse expects.
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i)
            s += (i ? ", " : "") + Codec<E>::text(v[i]);
        return s + "]";
    }
    /// From its content form, a JSON array (scenario set-field).
    static bool parse(const std::string& s, std::vector<E>& v, LoadContext& ctx) {
        // The last argument turns exceptions off; malformed text comes back as a discarded value
        // instead.
        Json j = Json::parse(s, nullptr, false);
        if (j.is_discarded() || !j.is_array()) return false;
        CountingContext counting(ctx);
        // Read into a separate vector, so that an error in any element leaves `v` as it was.
        std::vector<E> read;
        load(j, read, counting);
        if (counting.errors) return false;
        v = std::move(read);
        return true;
    }
};

// ---- the builder --------------------------------------------------------------------------------

namespace detail {
// Reference and const are stripped first, so const std::string& counts as Text. The match is
// exact: a bool or long parameter stops the build at the static_assert, which depends on A so that
// it fires only when that branch is chosen.
template <class A> constexpr ArgKind argKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgKind::Text;
    else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, GameObject>)
        return ArgKind::Object;
    else
        static_assert(sizeof(A) == 0,
                      "an operation called by name takes no argument, or one int, float, text or object");
}
GameObject* objectArg(const OpArg& a); // throws ContentError when the object is gone
// The parentheses in (a.s) make decltype(auto) return a reference to the string rather than a
// copy. A method taking std::string_view therefore sees the caller's OpArg and has to copy the
// text if it keeps it.
template <class A> decltype(auto) argValue(const OpArg& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, int>)
        return a.i;
    else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return D(a.f);
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return (a.s);
    else if constexpr (std::is_same_v<D, GameObject*>)
        return objectArg(a);
    else
        return *objectArg(a);
}
// Works because &T::update has the type of the class that declares the method. Without an override
// it is a Component member pointer, so the types match and the result is false; an override in the
// class or in a base between it and Component gives true.
template <class T, class M> constexpr bool overrides(M T::*) {
    return !std::is_same_v<M Component::*, M T::*>;
}
} // namespace detail

// Appends to a TypeInfo it does not own. Calls return the builder so that reflect can chain them,
// and entries keep the order of those calls.
template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A content field, loaded from JSON by its name.
    template <class V, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& field(const std::string& name, V B::*member) {
        // The functions below capture the member pointer, not an object, so one FieldInfo serves
        // every instance. The member may be declared in a base B of T.
        FieldInfo f;
        f.name = name;
        f.kind = Codec<V>::kind;
        f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
            Codec<V>::load(j, static_cast<T&>(c).*member, ctx);
        };
        f.text = [member](const Component& c) { return Codec<V>::text(static_cast<const T&>(c).*member); };
        f.parse = [member](Component& c, const std::string& s, LoadContext& ctx) {
            return Codec<V>::parse(s, static_cast<T&>(c).*member, ctx);
        };
        f.holds = [member](const Component& c, const void* address) {
            const V& v = static_cast<const T&>(c).*member;
            if (static_cast<const void*>(&v) == address) return true;
            if constexpr (requires {
                              v.data();
                              v.size();
                              typename V::value_type;
                          } &&
                          !std::is_same_v<V, std::string>) {
                // A vector's elements lie outside the component, so the address is tested against
                // its buffer, end excluded: with three 8-byte elements, offsets 0 to 23 belong to
                // the field and 24 does not. An empty vector matches nothing.
                auto* a = static_cast<const char*>(address);
                auto* b = reinterpret_cast<const char*>(v.data());
                return a >= b && a < b + v.size() * sizeof(typename V::value_type);
            }
            return false;
        };
        f.objectAt = [member](const Component& c, size_t index) {
            return referencedObject(static_cast<const T&>(c).*member, index);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// An operation that buttons, delayed calls and scenarios reach by name.
    template <class R> TypeBuilder& op(const std::string& name, R (T::*fn)()) {
        info_.ops.push_back(
            {name, ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class R, class A> TypeBuilder& op(const std::string& name, R (T::*fn)(A)) {
        // The parameter type A fixes both the announced kind and the OpArg member read at the
        // call, so the two cannot disagree.
        info_.ops.push_back({name, detail::argKindOf<A>(), [fn](Component& c, const OpArg& a) {
                                 (static_cast<T&>(c).*fn)(detail::argValue<A>(a));
                             }});
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

template <class T> TypeInfo& Registry::add(const std::string& name, int executionOrder) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->executionOrder = executionOrder;
    info->cppType = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    // Recorded once per type from the class itself, so a class needs no declaration of its own for
    // the calls it handles.
    info->hasUpdate = detail::overrides(&T::update);
    info->hasLateUpdate = detail::overrides(&T::lateUpdate);
    info->hasFixedUpdate = detail::overrides(&T::fixedUpdate);
    unsigned mask = 0;
    if (detail::overrides(&T::onPointerDown)) mask |= EvPointerDown;
    if (detail::overrides(&T::onPointerUp)) mask |= EvPointerUp;
    if (detail::overrides(&T::onPointerClick)) mask |= EvPointerClick;
    if (detail::overrides(&T::onPointerEnter)) mask |= EvPointerEnter;
    if (detail::overrides(&T::onPointerExit)) mask |= EvPointerExit;
    if (detail::overrides(&T::onBeginDrag)) mask |= EvBeginDrag;
    if (detail::overrides(&T::onDrag)) mask |= EvDrag;
    if (detail::overrides(&T::onEndDrag)) mask |= EvEndDrag;
    if (detail::overrides(&T::onDrop)) mask |= EvDrop;
    info->eventMask = mask;
    // Stored before reflect runs, so the builder fills the registry's own object, and the caller
    // can go on setting it through the returned reference, `check` for example.
    TypeInfo& stored = insert(std::move(info));
    // A class without a fitting reflect is registered with no fields or operations. One inherited
    // from a base that takes TypeBuilder<Base>& does not fit, so a derived class has to declare
    // its own, base members included.
    if constexpr (requires(TypeBuilder<T> & b) { T::reflect(b); }) {
        TypeBuilder<T> builder(stored);
        T::reflect(builder);
    }
    return stored;
}

} // namespace bw
