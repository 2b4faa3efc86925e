#pragma once
#include "scene/handle.h"

#include <glm/glm.hpp>

namespace bw {

class GameObject;

/// What a pointer handler is told: where the pointer is (screen pixels, origin bottom left),
/// what it pressed and what it drags.
struct PointerEvent {
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};
    ObjectId pressed; ///< the object that received the pointer down
    ObjectId dragged; ///< the object being dragged, if a drag is under way
    ObjectId hovered; ///< the front-most object under the pointer
};

/// The kinds of event a component can handle; a type's mask says which of them it overrides.
enum EventKind : unsigned {
    EvPointerDown = 1u << 0,
    EvPointerUp = 1u << 1,
    EvPointerClick = 1u << 2,
    EvPointerEnter = 1u << 3,
    EvPointerExit = 1u << 4,
    EvBeginDrag = 1u << 5,
    EvDrag = 1u << 6,
    EvEndDrag = 1u << 7,
    EvDrop = 1u << 8,
};

} // namespace bw
