/*
 * Adds the drag-and-drop and cannon component types to the global registry.
 */
#include "missions/assembly_register.h"

#include "content/registry.h"
#include "missions/cannon.h"
#include "missions/drag_drop.h"

namespace bw {

void registerAssemblyTypes() {
    Registry& r = Registry::global();
    // Finding Draggable means the whole list was added by an earlier call.
    if (r.find("Draggable")) return;
    r.add<Draggable>("Draggable");
    r.add<DropZone>("DropZone");
    r.add<Canon>("Canon");
    r.add<Bullet>("Bullet");
    r.add<BreakWall>("BreakWall");
    r.add<CollisonTwoD>("CollisonTwoD");
}

} // namespace bw
