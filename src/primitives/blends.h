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
// negative and never both 0. Integer samples: truncating integer arithmetic,
// as the weights count frames. The division is a product with
// factor = ceil(2^shift / total) and a shift: with n = q * total + r, n *
// factor / 2^shift is q + (r + n * excess / 2^shift) / total, excess =
// factor * total - 2^shift < total, so the quotient comes out exactly q
// while the largest n (the largest sample times total) times (total - 1)
// stays below 2^shift. The shift leaves the product room in 64 bits; totals
// past that bound (far beyond any overlap in frames) divide. Float samples:
// single precision, divided.
template <typename T>
struct WeightedBlend {
    static constexpr int kShift = 63 - 8 * int(sizeof(T));
    static constexpr uint64_t kLargest = (uint64_t(1) << (8 * sizeof(T) % 64)) - 1;

    int64_t wa, wb, total;
    uint64_t factor;
    bool byProduct;

    WeightedBlend(int64_t weightA, int64_t weightB)
        : wa(weightA), wb(weightB), total(weightA + weightB),
          factor(((uint64_t(1) << kShift) + uint64_t(total) - 1) / uint64_t(total)),
          byProduct(total < (int64_t(1) << 31) &&
                    uint64_t(total) * uint64_t(total - 1) < (uint64_t(1) << kShift) / kLargest) {}

    T operator()(T a, T b) const {
        if constexpr (std::is_floating_point_v<T>) {
            return (a * float(wa) + b * float(wb)) / float(total);
        } else {
            const uint64_t n = uint64_t(a) * uint64_t(wa) + uint64_t(b) * uint64_t(wb);
            return T(byProduct ? (n * factor) >> kShift : n / uint64_t(total));
        }
    }
};

}  // namespace morvane
