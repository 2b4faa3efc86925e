#include "gameplay.h"
#include "missions/placing.h"
#include "tween/tweens.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

constexpr const char* kDestination = "/Levels/Level 5/World/Destination";

TEST(Placing, AnEmptyListPlacesNothingAndStillCompletesAfterItsTime) {
    bwtest::GamePlayAt g(5);
    auto& placing = g.on<PlacingObjects>(kDestination);
    placing.placingObjects.clear();
    placing.completTime = 1;
    size_t tweens = g.t.engine.tweens().count(); // the briefing card's
    g.dispatch(placing, [&] { placing.PlacingNow(); });
    EXPECT_EQ(g.t.engine.tweens().count(), tweens);
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: PlacingObjects.placingObjects"), 1);
    g.t.seconds(0.9);
    EXPECT_FALSE(g.completed());
    g.t.seconds(0.2);
    EXPECT_TRUE(g.completed());
}

TEST(Placing, AnObjectWithoutAPlaceStaysWhereItIsAndTheRestStillLands) {
    bwtest::GamePlayAt g(5);
    auto& placing = g.on<PlacingObjects>(kDestination);
    placing.placingObjectsPositions.resize(2); // the third load has no place
    GameObject& third = *placing.placingObjects[2];
    glm::vec3 before = third.transform().localPosition(); // on the cart, which settles on its wheels
    g.dispatch(placing, [&] { placing.PlacingNow(); });
    EXPECT_EQ(bwtest::logCountStartingWith("Content error: PlacingObjects.placingObjectsPositions"), 1);
    g.t.seconds(2.1);
    EXPECT_EQ(third.transform().localPosition(), before);
    EXPECT_NEAR(placing.placingObjects[1]->transform().position().x, 14, 1e-3);
    EXPECT_TRUE(g.completed()) << "the mission can still be finished";
}

TEST(Placing, ATargetThatMovesAfterTheStartIsNotFollowed) {
    bwtest::GamePlayAt g(5);
    auto& placing = g.on<PlacingObjects>(kDestination);
    g.dispatch(placing, [&] { placing.PlacingNow(); });
    placing.placingObjectsPositions[0]->transform().setPosition({0, 0, 0});
    g.t.seconds(1.5);
    EXPECT_NEAR(placing.placingObjects[0]->transform().position().x, 10, 1e-3);
    EXPECT_NEAR(placing.placingObjects[0]->transform().position().z, 74, 1e-3);
}

} // namespace
} // namespace bw
