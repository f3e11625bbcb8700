// Whole-plane fills and blends shared by the transitions that fade colour.
#pragma once

#include "plugin/samples.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace morvane {

// Sets the first `rows` rows of `samples` samples of a plane to value.
template <typename T>
void fillPlane(const PlaneView<T> &plane, int rows, int samples, T value) {
    for (int y = 0; y < rows; y++)
        std::fill_n(plane.row(y), samples, value);
}

// (a * wa + b * wb) / (wa + wb): truncating integer arithmetic for integer
// samples, formed in 64 bits as the weights count frames; single precision
// for float samples. The weights are never negative and never both 0.
template <typename T>
inline T blendSamples(T a, int64_t wa, T b, int64_t wb) {
    if constexpr (std::is_floating_point_v<T>)
        return (a * float(wa) + b * float(wb)) / float(wa + wb);
    else
        return T((int64_t(a) * wa + int64_t(b) * wb) / (wa + wb));
}

}  // namespace morvane
