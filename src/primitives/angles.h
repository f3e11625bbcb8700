// Angles in whole degrees as the turning primitives take them: any value,
// brought into 0 .. 359, with the sine and cosine every turn is worked out
// with.
#pragma once

#include <cmath>

namespace morvane {

// The angle brought into 0 .. 359 degrees (a negative remainder plus 360),
// and the sine and cosine of degrees * 3.1415 / 180.
struct TurnAngle {
    int degrees;
    double sin;
    double cos;
};

inline TurnAngle turnAngleOf(int angle) {
    int m = angle % 360;
    if (m < 0)
        m += 360;
    const double theta = double(m) * 3.1415 / 180;
    return {m, std::sin(theta), std::cos(theta)};
}

}  // namespace morvane
