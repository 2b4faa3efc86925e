// The bot's players for the drag panels (levels 6 and 9) and the cannon (level 10).
#include "app/autoplay.h"
#include "missions/cannon.h"
#include "missions/drag_drop.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cmath>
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

constexpr const char* kCannonLeft = "/Canvas/CannonControls/btnLeft";
constexpr const char* kCannonRight = "/Canvas/CannonControls/btnRight";
constexpr const char* kCannonFire = "/Canvas/CannonControls/btnFire";
/// Degrees off the target at which the bot stops turning and fires.
constexpr float kOnTarget = 1.0f;

void playCannon(Bot& bot) {
    bot.doing("waiting for the cannon's buttons");
    GameObject& fire = bot.object(kCannonFire);
    bot.waitUntil([&] { return bot.reachable(fire); });
    auto* canon = bot.world().findObjectOfType<Canon>();
    if (!canon || !canon->bulletPos) bot.giveUp("level 10 has no cannon with a muzzle");
    Transform& muzzle = canon->bulletPos->transform();
    while (!bot.levelComplete()) {
        // Once enough targets are down the credits come on their own.
        GameObject* target = nearestObject(bot.world(), muzzle.position(), [](const GameObject& o) {
            return o.tag() == "Interact" && o.activeInHierarchy();
        });
        if (!target) return;
        bot.doing("aiming the cannon at " + target->path());
        auto off = [&] { return turnTowards(muzzle, target->transform().position()); };
        float turn = off();
        if (std::abs(turn) > kOnTarget) {
            GameObject& button = bot.object(turn > 0 ? kCannonRight : kCannonLeft);
            bot.press(button);
            bot.waitUntil([&] {
                float now = off();
                return std::abs(now) <= kOnTarget || (now > 0) != (turn > 0) || bot.levelComplete();
            });
            bot.release(button);
        }
        bot.doing("firing at " + target->path());
        // The credits take the cannon's buttons away: the level may end while the bot aims.
        bot.waitUntil([&] { return bot.reachable(fire) || bot.levelComplete(); });
        if (bot.levelComplete()) break;
        bot.click(fire);
        // The ball crosses the field in under a second; then the next target, or this one again.
        double fired = bot.gameTime();
        bot.waitUntil([&] {
            return target->tag() != "Interact" || bot.levelComplete() || bot.gameTime() - fired > 1.5;
        });
    }
}

const BotLevel level6(6, "wall parts dragged onto the wall", playWalls);
const BotLevel level9(9, "army dragged onto the battlefield", playArmy);
const BotLevel level10(10, "cannon aimed and fired at the enemies", playCannon);

} // namespace
} // namespace bw
