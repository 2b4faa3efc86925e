/*
 * Checks the sequence that sets a level's cargo down and then completes the mission. The tests
 * load level 5, change the cargo or place lists of its destination, start the sequence through a
 * dispatched call and step simulated time. Positions, rotations, logged content errors and the
 * completed state are then compared. Lists have to be edited before the call, because the sequence
 * takes its targets when it starts.
 */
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
    // Cargo and places pair up by index, so keeping places 0 and 1 leaves cargo 2 without a
    // partner.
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

// The turn is even, like the move and the growth: halfway through its second, half of it is done.
TEST(Placing, AnObjectTurnsEvenlyToItsPlacesRotation) {
    bwtest::GamePlayAt g(5);
    auto& placing = g.on<PlacingObjects>(kDestination);
    GameObject& first = *placing.placingObjects[0];
    // Multiplying on the right turns about the object's own Y axis, so its forward vector sweeps
    // the full 90 degrees and can measure the turn.
    placing.placingObjectsPositions[0]->transform().setRotation(
        first.transform().rotation() * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    glm::vec3 start = first.transform().forward();
    g.dispatch(placing, [&] { placing.PlacingNow(); });
    auto turned = [&] {
        // Rounding can push the dot product of two unit vectors just past 1, where acos would
        // return NaN.
        float c = std::clamp(glm::dot(start, first.transform().forward()), -1.0f, 1.0f);
        return glm::degrees(std::acos(c));
    };
    g.t.seconds(0.7); // 0.2 s delay, then half of its 1 s
    EXPECT_NEAR(turned(), 45, 2);
    g.t.seconds(0.6);
    EXPECT_NEAR(turned(), 90, 0.5);
}

TEST(Placing, ATargetThatMovesAfterTheStartIsNotFollowed) {
    bwtest::GamePlayAt g(5);
    auto& placing = g.on<PlacingObjects>(kDestination);
    g.dispatch(placing, [&] { placing.PlacingNow(); });
    // No time is stepped between the call and this move, so landing at x 10, z 74 shows that the
    // goal was fixed at the call.
    placing.placingObjectsPositions[0]->transform().setPosition({0, 0, 0});
    g.t.seconds(1.5);
    EXPECT_NEAR(placing.placingObjects[0]->transform().position().x, 10, 1e-3);
    EXPECT_NEAR(placing.placingObjects[0]->transform().position().z, 74, 1e-3);
}

} // namespace
} // namespace bw
