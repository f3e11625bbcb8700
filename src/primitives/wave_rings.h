// How a circular wave moves the positions of a ring about its origin, a
// stretch of a row at a time, for the wave layers (waves.cpp).
#pragma once

#include "primitives/roots.h"
#include "primitives/wave_kernels.h"
#include "primitives/waves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace morvane {

// Calls fn(t, j, d) for the offsets (j, i), j = j0 .. j0 + count - 1, with
// d the distance that picks their wave value: the float root of j^2 + i^2,
// at least 1. Along a row the root only grows, so it is carried from one
// offset to the next against the table of where each value begins.
template <typename Fn>
void forDistancesAlongRow(const Wave &wave, int i, int j0, int count, Fn &&fn) {
    int64_t q = int64_t(j0) * j0 + int64_t(i) * i;
    int d = floatRoot(q);
    for (int t = 0; t < count; t++) {
        while (q >= wave.distanceStart[d + 1])
            d++;
        fn(t, j0 + t, d > 0 ? d : 1);
        q += 2 * int64_t(j0 + t) + 1;
    }
}

// Displacements of the offsets (j, i), j and i not negative, in whole
// samples: ((j * v) / d, (i * v) / d) with v = trunc(wave * amplitude), in
// integer division. The quotient is a product with the table's reciprocal,
// which is raised just enough above 1 / d that whole quotients come out
// whole; the quotients are below 100 in size, far from where that could
// carry a remainder over.
// With the factors of DistanceFactors at hand the product is taken the
// other way round, j * (v * reciprocal), which truncates alike.
struct IntegerDisplacement {
    Wave wave;
    const double *factor;  // DistanceFactors, or null
    void operator()(int i, int j0, int count, int *ddx, int *ddy) const {
        if (factor) {
            waveKernels().displace({factor, wave.distanceStart, i, j0, count, ddx, ddy});
            return;
        }
        forDistancesAlongRow(wave, i, j0, count, [&](int t, int j, int d) {
            const int v = int(wave.valueAt(d) * float(wave.amplitude));
            const double inverse = wave.inverseOfDistance[d];
            ddx[t] = int(double(int64_t(j) * v) * inverse);
            ddy[t] = int(double(int64_t(i) * v) * inverse);
        });
    }
};

// v / d for the distances d = 1 .. r of one drawing operation, v =
// trunc(wave * amplitude), as v times the raised reciprocal of d: j times
// that truncates to (j * v) / d exactly, as the product of j and v does,
// since the raise stays far above the rounding of either product for
// quotients below 100. Held on the stack for most pictures; past that on
// the heap, and where that fails the displacements are worked out without.
class DistanceFactors {
public:
    DistanceFactors(const Wave &wave, int r) {
        const size_t n = size_t(std::max(r, 1)) + 1;  // d is at least 1
        if (n <= kLocal) {
            data_ = local_;
        } else {
            heap_.reset(new (std::nothrow) double[n]);
            data_ = heap_.get();
            if (!data_)
                return;
        }
        data_[0] = 0;
        for (size_t d = 1; d < n; d++) {
            const int v = int(wave.valueAt(int(d)) * float(wave.amplitude));
            data_[d] = double(v) * wave.inverseOfDistance[d];
        }
    }
    DistanceFactors(const DistanceFactors &) = delete;
    DistanceFactors &operator=(const DistanceFactors &) = delete;

    IntegerDisplacement displacement(const Wave &wave) const { return {wave, data_}; }

private:
    static constexpr size_t kLocal = 4096;
    double local_[kLocal];
    std::unique_ptr<double[]> heap_;
    double *data_ = nullptr;
};

// The same in floating point: trunc(j * v / d) with v = wave * amplitude.
struct ExactDisplacement {
    Wave wave;
    void operator()(int i, int j0, int count, int *ddx, int *ddy) const {
        forDistancesAlongRow(wave, i, j0, count, [&](int t, int j, int d) {
            const float v = wave.valueAt(d) * float(wave.amplitude);
            ddx[t] = int(float(j) * v / float(d));
            ddy[t] = int(float(i) * v / float(d));
        });
    }
};

}  // namespace morvane
