#include "vehicle/car_controller.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bw {
namespace {

// Tuning that would divide by zero, push backwards or put NaN into the body is refused, naming the value.
TEST(CarTuning, NegativeZeroDividingAndNonFiniteValuesAreRefused) {
    EXPECT_EQ(CarController().problem(), "");
    struct Case {
        float CarController::*field;
        float value;
        const char* named;
    };
    for (Case c :
         {Case{&CarController::maxSpeed, 0, "maxSpeed"}, Case{&CarController::stopSeconds, 0, "stopSeconds"},
          Case{&CarController::suspensionRest, 0, "suspensionRest"},
          Case{&CarController::wheelRadius, 0, "wheelRadius"},
          Case{&CarController::engineForce, -1, "engineForce"},
          Case{&CarController::brakeForce, NAN, "brakeForce"},
          Case{&CarController::maxSteer, INFINITY, "maxSteer"},
          Case{&CarController::recoverSeconds, -3, "recoverSeconds"},
          Case{&CarController::lowestY, NAN, "lowestY"}}) {
        SCOPED_TRACE(c.named);
        CarController car;
        car.*c.field = c.value;
        EXPECT_NE(car.problem().find(c.named), std::string::npos) << car.problem();
    }
    CarController stillCart;
    stillCart.brakeForce = 0; // no brake is odd but divides nothing
    EXPECT_EQ(stillCart.problem(), "");
}

} // namespace
} // namespace bw
