// The bot's players for the missions on foot: level 1's woodcutters.
#include "app/autoplay.h"
#include "physics/physics.h"
#include "scene/object.h"
#include "scene/world.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace bw {
namespace {

constexpr const char* kGroup = "/Levels/Level 1/World/Playable/PlayerGroup";
constexpr const char* kLeft = "/Canvas/CutterControls/btnLeft";
constexpr const char* kRight = "/Canvas/CutterControls/btnRight";
constexpr const char* kForward = "/Canvas/CutterControls/btnForward";

/// How far (degrees) the group may face away from its tree before the bot turns it.
constexpr float kTurnAt = 12, kAimed = 3;

float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

/// A tree still to be cut: tagged "Interact", on, and still holding the box collider it loses when cut.
bool standing(const GameObject& tree) {
    return tree.activeInHierarchy() && tree.tag() == "Interact" && tree.getComponent<BoxCollider>();
}

GameObject* nearestTree(Bot& bot, const glm::vec3& from) {
    GameObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    bot.world().forEachObject([&](GameObject& o) {
        if (standing(o)) {
            float d = flatDistance(o.transform().position(), from);
            if (d < bestDistance) bestDistance = d, best = &o;
        }
        return true;
    });
    return best;
}

/// Turns the group in place until it faces the tree.
void face(Bot& bot, Transform& group, GameObject& tree) {
    float turn = turnTowards(group, tree.transform().position());
    if (std::abs(turn) < kTurnAt) return;
    GameObject& button = bot.object(turn > 0 ? kRight : kLeft);
    bot.press(button);
    bot.waitUntil([&] {
        float now = turnTowards(group, tree.transform().position());
        return std::abs(now) < kAimed || (now > 0) != (turn > 0);
    });
    bot.release(button);
}

/// Walks at the tree until it is cut (or the group has drifted off its line).
void walkInto(Bot& bot, Transform& group, GameObject& tree) {
    GameObject& forward = bot.object(kForward);
    bot.press(forward);
    bot.waitUntil([&] {
        return !standing(tree) || bot.levelComplete() ||
               std::abs(turnTowards(group, tree.transform().position())) > 2 * kTurnAt ||
               !forward.activeInHierarchy();
    });
    bot.release(forward);
}

void playWoodcutters(Bot& bot) {
    bot.doing("waiting for the intro to end and the steering buttons to show");
    GameObject& forward = bot.object(kForward);
    bot.waitUntil([&] { return bot.reachable(forward); });
    Transform& group = bot.object(kGroup).transform();
    while (!bot.levelComplete()) {
        // Once the task is done the bar takes the buttons away; the level completes on its own.
        if (!forward.activeInHierarchy()) return;
        GameObject* tree = nearestTree(bot, group.position());
        if (!tree) bot.giveUp("no tree is left to cut and the level is not complete");
        bot.doing("steering the woodcutters to " + tree->path());
        face(bot, group, *tree);
        walkInto(bot, group, *tree);
    }
}

const BotLevel level1(1, "woodcutters", playWoodcutters);

} // namespace
} // namespace bw
