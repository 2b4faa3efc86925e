#pragma once
#include "content/registry.h"

#include <string_view>

namespace bw {

class GameObject;

/// Calls an operation by name on the scene's active component of a registered type, the way a
/// button binding does. A type that is not registered, no such component in the scene or no such
/// operation is a content error.
void callOnScene(std::string_view type, std::string_view op, const OpArg& arg = {});
/// The same on the component of that type on `object`.
void callOn(GameObject& object, std::string_view type, std::string_view op, const OpArg& arg = {});

/// An argument for an operation that takes a number.
OpArg floatArg(float value);
OpArg intArg(int value);

} // namespace bw
