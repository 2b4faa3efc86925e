#pragma once
#include "scene/component.h"

namespace bw {

/// Base of every collider, 3D and 2D: what a contact call names as the other side.
class Collider : public Component {};

} // namespace bw
