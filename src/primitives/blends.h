// What the transitions that fade colour (Ripple, Swirl) share: how a format's
// colour fades, weighted blends of two samples and whole-plane fills.
#pragma once

#include "transition/format.h"
#include "transition/samples.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace morvane {

// How a format's colour fades: one-plane formats have none, YUV chroma fades
// toward the neutral value, RGB's red and blue toward green; the other
// three-plane families keep their colour.
enum class FadeFamily { OnePlane, Yuv, Rgb, Other };

inline FadeFamily fadeFamilyOf(const Format *format) {
    if (format->numPlanes == 1)
        return FadeFamily::OnePlane;
    if (format->colorFamily == ColourFamily::YUV)
        return FadeFamily::Yuv;
    if (format->colorFamily == ColourFamily::RGB)
        return FadeFamily::Rgb;
    return FadeFamily::Other;
}

// Sets the first `rows` rows of `samples` samples of a plane to value.
template <typename T>
void fillPlane(const PlaneView<T> &plane, int rows, int samples, T value) {
    for (int y = 0; y < rows; y++)
        std::fill_n(plane.row(y), samples, value);
}

// (a * wa + b * wb) / (wa + wb), the weights fixed for a frame, never
// negative and never both 0. Integer samples: truncating integer arithmetic
// in 64 bits, as the weights count frames. The division is a product with
// the reciprocal, raised just enough above 1 / (wa + wb) that whole
// quotients come out whole; with quotients below 2^16 and a total of at most
// 2^20 the raise stays far below what would carry a remainder over, and
// longer totals divide. Float samples: single precision, divided.
template <typename T>
struct WeightedBlend {
    int64_t wa, wb, total;
    double inverse;
    bool byInverse;

    WeightedBlend(int64_t weightA, int64_t weightB)
        : wa(weightA), wb(weightB), total(weightA + weightB), inverse(1.0 / double(total) * (1.0 + 0x1p-40)),
          byInverse(total <= (int64_t(1) << 20)) {}

    T operator()(T a, T b) const {
        if constexpr (std::is_floating_point_v<T>) {
            return (a * float(wa) + b * float(wb)) / float(total);
        } else {
            const int64_t n = int64_t(a) * wa + int64_t(b) * wb;
            return T(byInverse ? int64_t(double(n) * inverse) : n / total);
        }
    }
};

}  // namespace morvane
