// How a circular wave moves the positions of a ring about its origin, and
// the walk that visits each position of the ring with where the wave moves
// it, for the wave operations (waves.cpp).
#pragma once

#include "primitives/roots.h"
#include "primitives/waves.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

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
            const double *f = factor;
            const double di = double(i);
            forDistancesAlongRow(wave, i, j0, count, [=](int t, int j, int d) {
                ddx[t] = int(double(j) * f[d]);
                ddy[t] = int(di * f[d]);
            });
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

// Calls visit(x, y, sx, sy) for every plane position whose offset from the
// origin is at most `reach` in each coordinate and whose squared distance
// lies in [r0 * r0, r * r], with (sx, sy) the position the wave displaces it
// to. The displacement is odd in each coordinate, so it is worked out once,
// a stretch of a row at a time, for the up to four positions that mirror one
// offset about the origin; the four stretches are then visited one by one.
// Each position is visited once; the order does not matter, as every
// operation reads only its sources. Everything here is held by value: the
// visits store samples, which the compiler must otherwise take as possibly
// changing whatever they reach through a reference.
// Where a visit of the chroma planes is made: the first-plane positions on
// multiples of 2^shiftW and 2^shiftH; NoChroma for operations without one.
struct ChromaGrid {
    int shiftW, shiftH;
};
struct NoChroma {
    void operator()(int, int, int, int) const {}
};

template <typename Displace, typename Visit, typename ChromaVisit = NoChroma>
void visitRing(const Wave wave, int r0, int r, int reach, const Displace displace, const Visit visit,
               const ChromaGrid grid = {0, 0}, const ChromaVisit chromaVisit = {}) {
    if (r < 0 || reach < 0)
        return;
    constexpr bool withChroma = !std::is_same_v<ChromaVisit, NoChroma>;
    constexpr int kStretch = 256;
    int ddx[kStretch], ddy[kStretch];
    const int ox = wave.ox, oy = wave.oy, w = wave.w, h = wave.h;
    const int stepW = 1 << grid.shiftW, maskW = stepW - 1, maskH = (1 << grid.shiftH) - 1;
    const int64_t inner = int64_t(r0) * r0;
    const int64_t outer = int64_t(r) * r;
    const int reachX = std::min(reach, std::max(ox, w - 1 - ox));
    const int reachY = std::min(reach, std::max(oy, h - 1 - oy));
    for (int i = 0; i <= reachY; i++) {
        const int64_t ii = int64_t(i) * i;
        if (ii > outer)
            break;
        const int jFirst = ii >= inner ? 0 : int(ceilSqrt(inner - ii));
        const int jLast = int(std::min<int64_t>(reachX, floorSqrt(outer - ii)));
        const int below = oy + i;
        const int above = oy - i;
        const bool rowBelow = below < h;
        const bool rowAbove = i > 0 && above >= 0;
        // Offsets j to the right of the origin stay in the plane up to
        // w - 1 - ox, to the left up to ox; j = 0 is one position.
        const int lastRight = std::min(jLast, w - 1 - ox);
        const int lastLeft = std::min(jLast, ox);
        for (int j0 = jFirst; j0 <= jLast; j0 += kStretch) {
            const int count = std::min(kStretch, jLast - j0 + 1);
            displace(i, j0, count, ddx, ddy);
            const int rightCount = std::min(count, lastRight - j0 + 1);
            const int leftFirst = j0 == 0 ? 1 : 0;
            const int leftCount = std::min(count, lastLeft - j0 + 1);
            for (int side = 0; side < 4; side++) {
                const bool down = side < 2;
                if (!(down ? rowBelow : rowAbove))
                    continue;
                const int y = down ? below : above;
                const int sign = down ? 1 : -1;
                const bool chromaRow = withChroma && (y & maskH) == 0;
                if (side % 2 == 0) {
                    for (int t = 0; t < rightCount; t++) {
                        const int x = ox + j0 + t;
                        visit(x, y, x + ddx[t], y + sign * ddy[t]);
                    }
                    if (chromaRow)
                        for (int t = (-(ox + j0)) & maskW; t < rightCount; t += stepW) {
                            const int x = ox + j0 + t;
                            chromaVisit(x, y, x + ddx[t], y + sign * ddy[t]);
                        }
                } else {
                    for (int t = leftFirst; t < leftCount; t++) {
                        const int x = ox - j0 - t;
                        visit(x, y, x - ddx[t], y + sign * ddy[t]);
                    }
                    if (chromaRow)
                        for (int t = leftFirst + ((ox - j0 - leftFirst) & maskW); t < leftCount; t += stepW) {
                            const int x = ox - j0 - t;
                            chromaVisit(x, y, x - ddx[t], y + sign * ddy[t]);
                        }
                }
            }
        }
    }
}

}  // namespace morvane
