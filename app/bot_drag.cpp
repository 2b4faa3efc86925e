// The bot's players for the drag panels (levels 6 and 9) and the cannon (level 10).
#include "app/autoplay.h"
#include "missions/drag_drop.h"
#include "scene/object.h"
#include "scene/world.h"

#include <vector>

namespace bw {
namespace {

/// The panel's zones that are still waiting, in hierarchy order.
std::vector<DropZone*> waitingZones(GameObject& panel) {
    std::vector<DropZone*> zones;
    panel.world().forEachObject([&](GameObject& o) {
        if (auto* z = o.getComponent<DropZone>(); z && o.activeInHierarchy()) {
            for (GameObject* p = &o; p; p = p->parent())
                if (p == &panel) {
                    zones.push_back(z);
                    break;
                }
        }
        return true;
    });
    return zones;
}

/// The panel's item that a zone takes: on, and named like the zone's expected item.
GameObject* itemFor(GameObject& panel, const DropZone& zone) {
    GameObject* expected = zone.dragObj.get();
    if (!expected) return nullptr;
    GameObject* found = nullptr;
    panel.world().forEachObject([&](GameObject& o) {
        if (o.activeInHierarchy() && o.name() == expected->name() && o.getComponent<Draggable>()) {
            found = &o;
            return false;
        }
        return true;
    });
    return found;
}

/// Drags every item of the panel onto its zone, one at a time, waiting for the panel to come back
/// after each drop (the workers hide it while they build).
void dragAll(Bot& bot, const char* panelPath, int drops) {
    GameObject& panel = bot.object(panelPath);
    for (int done = 0; done < drops; ++done) {
        bot.doing("waiting for the drag panel " + std::string(panelPath));
        bot.waitUntil([&] { return panel.activeInHierarchy() || bot.levelComplete(); });
        if (bot.levelComplete()) return;
        std::vector<DropZone*> zones = waitingZones(panel);
        if (zones.empty()) bot.giveUp("the drag panel has no zone left and the level is not complete");
        DropZone& zone = *zones.front();
        GameObject* item = itemFor(panel, zone);
        if (!item) bot.giveUp("no item on the panel fits " + zone.gameObject().path());
        auto* draggable = item->getComponent<Draggable>();
        GameObject& picture = *draggable->sprite;
        bot.doing("dragging " + item->path() + " to " + zone.gameObject().path());
        // A sliding item ignores the finger; a covered one (the briefing card) cannot be reached.
        bot.waitUntil([&] { return bot.reachable(picture) && bot.reachable(zone.gameObject()); });
        auto from = InputDriver::centreOf(picture);
        auto to = InputDriver::centreOf(zone.gameObject());
        if (!from || !to) bot.giveUp(item->path() + " or its zone is not on the screen");
        bot.input().drag(*from, *to, 0.5);
        if (zone.gameObject().activeInHierarchy())
            bot.giveUp(zone.gameObject().path() + " did not take its item");
    }
}

void playWalls(Bot& bot) {
    dragAll(bot, "/Canvas/Level6Drag", 3);
}

void playArmy(Bot& bot) {
    dragAll(bot, "/Canvas/Level9Drag", 4);
}

const BotLevel level6(6, "wall parts dragged onto the wall", playWalls);
const BotLevel level9(9, "army dragged onto the battlefield", playArmy);

} // namespace
} // namespace bw
