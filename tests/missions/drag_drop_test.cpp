/*
 * Drives drag and drop through simulated pointer events in a fully loaded level 6, then checks the
 * colours of level 9's drop places against content data. Pointer events are queued on the engine's
 * input, and a frame is run after a press, move or release so that the scene can react. The
 * outcome is read back from the scene: a zone that has taken its item goes inactive, while an item
 * that was not taken returns to anchored position (0, 0).
 */
#include "content/content.h"
#include "geometry/components.h"
#include "input/input.h"
#include "missions/drag_drop.h"
#include "scene_loading/scene_manager.h"
#include "store/store.h"
#include "support.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace bw {
namespace {

/// Level 6 of the game's own content with its drag panel up and the briefing gone.
class DragDropTest : public ::testing::Test {
protected:
    // The level number has to be in the store before the scene loads, because the load is what
    // brings up that level's panel.
    DragDropTest() {
        engine.store().setInt("level", 6);
        engine.scenes().loadNow("GamePlay");
        test.seconds(4.5);
    }
    // `path` is relative to the level 6 panel and must exist, since the result is dereferenced
    // unchecked. Inactive objects have to be found too: tests ask for a zone after it has gone
    // inactive.
    GameObject& at(const std::string& path) {
        return *engine.world().findByPath("/Canvas/Level6Drag/" + path);
    }
    glm::vec2 centre(const std::string& path) {
        return at(path).getComponent<RectTransform>()->screenCentre();
    }
    glm::vec2 anchored(const std::string& path) {
        return at(path).getComponent<RectTransform>()->anchoredPosition();
    }
    /// Presses on `from` and moves to `to`, leaving the pointer down.
    void dragTo(const std::string& from, const std::string& to) {
        Input& in = engine.input();
        // Both ends are read before the press, so the picture moving under the pointer cannot
        // shift the route.
        glm::vec2 a = centre(from), b = centre(to);
        in.pushPointer({PointerAction::Down, a});
        test.frames(1);
        // Ten moves, one per frame: i = 5 is halfway and i = 10 lands on `b`. The cast to float
        // matters, as integer division would give 0 until the last step.
        for (int i = 1; i <= 10; ++i) {
            in.pushPointer({PointerAction::Move, a + (b - a) * (float(i) / 10)});
            test.frames(1);
        }
    }
    void up(const std::string& at) {
        engine.input().pushPointer({PointerAction::Up, centre(at)});
        test.frames(1);
    }

    // Must stay above `engine`, which is bound to a member of it during construction.
    bwtest::TestEngine test;
    Engine& engine = test.engine;
};

TEST_F(DragDropTest, ACancelledDragDropsNothingAndTheItemGoesHome) {
    // A second finger or a lost window focus cancels the press over the right zone.
    dragTo("Items/StoneBlocks/Picture", "Zones/Zone1");
    engine.input().pushPointer({PointerAction::Cancel, centre("Zones/Zone1")});
    test.seconds(0.6);
    EXPECT_TRUE(at("Zones/Zone1").activeInHierarchy());
    EXPECT_TRUE(at("Items/StoneBlocks").activeInHierarchy());
    EXPECT_EQ(anchored("Items/StoneBlocks/Picture"), glm::vec2(0, 0));
    EXPECT_TRUE(at("Items/StoneBlocks/Picture").getComponent<Image>()->raycastTarget);
    EXPECT_EQ(bwtest::logCount("Working now"), 0);
}

TEST_F(DragDropTest, AZoneWithoutItsItemIsAContentErrorAndTakesNothing) {
    at("Zones/Zone1").getComponent<DropZone>()->dragObj.reset();
    dragTo("Items/StoneBlocks/Picture", "Zones/Zone1");
    up("Zones/Zone1");
    test.seconds(0.6);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: DropZone.dragObj"), 1);
    EXPECT_TRUE(at("Zones/Zone1").activeInHierarchy());
    EXPECT_EQ(anchored("Items/StoneBlocks/Picture"), glm::vec2(0, 0));
}

TEST_F(DragDropTest, AnItemWhosePanelGoesMidDragIsHomeAndGrabbableWhenItComesBack) {
    dragTo("Items/StoneBlocks/Picture", "Zones/Zone2");
    GameObject& panel = *engine.world().findByPath("/Canvas/Level6Drag");
    panel.setActive(false);
    // The release comes while the panel is inactive, so the dragged item has to be reset by some
    // other route than its own drop handling.
    up("Zones/Zone2");
    panel.setActive(true);
    test.frames(1);
    EXPECT_EQ(anchored("Items/StoneBlocks/Picture"), glm::vec2(0, 0));
    dragTo("Items/StoneBlocks/Picture", "Zones/Zone1");
    up("Zones/Zone1");
    EXPECT_FALSE(at("Zones/Zone1").activeInHierarchy()) << "the item could be dragged again";
}

// Channels are expected in 0 to 1 and alpha is left out. 0.5 gives 127.5, rounded to 128, hence
// "80". The buffer holds exactly '#', six digits and the terminator. Digits are lower case, which
// matters because colours are compared as strings.
std::string hex(const Color& c) {
    char s[8];
    std::snprintf(s, sizeof s, "#%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                  int(std::lround(c.b * 255)));
    return s;
}

// A child matches by colour as much as by number: each place of mission 9, on the panel and on the
// field beneath it, wears the colour of the unit it takes.
TEST(ArmyPanel, EachPlaceWearsTheColourOfItsUnit) {
    bwtest::TestEngine test;
    Engine& engine = test.engine;
    engine.store().setInt("level", 9);
    engine.scenes().loadNow("GamePlay");
    test.frames(2);
    GameObject* zones = engine.world().findByPath("/Canvas/Level9Drag/Zones");
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones->childCount(), 4u);
    for (GameObject* zone : zones->children()) {
        auto* drop = zone->getComponent<DropZone>();
        GameObject* unit = drop->dragObj.get()->findDescendant("Picture");
        std::string colour = hex(unit->getComponent<Image>()->color);
        EXPECT_EQ(hex(zone->getComponent<Image>()->color), colour) << zone->name();
        const std::string& material = drop->deactiveObject.get()->getComponent<MeshRenderer>()->material.name;
        const Json* asset = engine.content().asset(AssetKind::Material, material);
        ASSERT_NE(asset, nullptr) << material;
        EXPECT_EQ(asset->value("color", ""), colour) << zone->name() << "'s place on the field";
    }
}

} // namespace
} // namespace bw
