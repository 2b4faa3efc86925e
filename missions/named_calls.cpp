/*
 * Runs component operations picked by name at run time. Both entry points look the type up in the
 * registry, find a component of it and end in callOp, which checks the operation and its argument
 * before the call; a step that fails throws ContentError.
 */
#include "missions/named_calls.h"

#include "scene/object.h"
#include "scene/world.h"

#include <string>

namespace bw {
namespace {

const TypeInfo& typeNamed(std::string_view type) {
    const TypeInfo* t = Registry::global().find(type);
    if (!t) throw ContentError("no component type " + std::string(type) + " in this game");
    return *t;
}

void callOp(Component& c, std::string_view op, const OpArg& arg) {
    const OpInfo* info = c.type().op(op);
    if (!info) throw ContentError(c.type().name + " has no operation " + std::string(op));
    // Kinds must match exactly, with no conversion: intArg(5) is refused by an operation that
    // takes a float.
    if (info->arg != arg.kind)
        throw ContentError(c.type().name + "." + std::string(op) + " takes another kind of argument");
    info->call(c, arg);
}

} // namespace

void callOnScene(std::string_view type, std::string_view op, const OpArg& arg) {
    const TypeInfo& t = typeNamed(type);
    World* world = World::current();
    // With no current world the error is the same as for a missing component.
    Component* c = world ? world->findObjectOfType(t) : nullptr;
    if (!c) throw ContentError("no active " + t.name + " in the scene");
    callOp(*c, op, arg);
}

void callOn(GameObject& object, std::string_view type, std::string_view op, const OpArg& arg) {
    const TypeInfo& t = typeNamed(type);
    Component* c = object.getComponent(t);
    if (!c) throw ContentError("no " + t.name + " on " + object.path());
    callOp(*c, op, arg);
}

OpArg floatArg(float value) {
    OpArg a;
    a.kind = ArgKind::Float;
    a.f = value;
    return a;
}

OpArg intArg(int value) {
    OpArg a;
    a.kind = ArgKind::Int;
    a.i = value;
    return a;
}

} // namespace bw
