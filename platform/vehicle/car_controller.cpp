#include "vehicle/car_controller.h"

namespace bw {

void CarController::reflect(TypeBuilder<CarController>& t) {
    t.field("currentSpeed", &CarController::currentSpeed)
        .field("canControl", &CarController::canControl)
        .field("maxSpeed", &CarController::maxSpeed);
}

} // namespace bw
