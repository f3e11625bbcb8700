// The ring kernels of each processor level, and the set chosen for this
// processor when the library is loaded.
#include "primitives/ring_kernels.h"

#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

void turnedSourcesPlain(const RingRow *runs, int runCount, int32_t *sxs, int32_t *sys) {
    for (int i = 0; i < runCount; i++) {
        const RingRow r = runs[i];
        const int c0 = r.c0, count = r.count;
        int32_t *sx = sxs + r.at, *sy = sys + r.at;
        if (r.xHi <= r.xLo) {
            std::fill(sy, sy + count, -1);
            continue;
        }
        for (int t = 0; t < count; t++) {
            const double dx = double((int64_t(c0 + t) << r.shiftW) - r.centreX);
            const float turnedX = float(dx * r.cos - r.dySin);
            const float turnedY = float(dx * r.sin + r.dyCos);
            const int64_t x = r.centreX + (static_cast<int64_t>(double(turnedX) + 0.5) & ~int64_t(1));
            const int64_t y = r.centreY + static_cast<int64_t>(double(turnedY) + 0.5);
            const bool inside = x >= r.xLo && x < r.xHi && y >= r.yLo && y < r.yHi;
            sx[t] = inside ? int32_t(x) : 0;
            sy[t] = inside ? int32_t(y) : -1;
        }
    }
}

#if MORVANE_X86_VECTORS
// Four positions at a time (the last four may reach past the run), lane for
// lane the arithmetic of the plain loop: the same double products and sums
// (no fused multiply-add), the same rounding to single precision and back,
// truncation toward zero. Offsets stay far inside 32 bits, where the 32-bit
// truncation agrees with the 64-bit one.
__attribute__((target("avx2"))) __m128i offsetsOf(__m256d dx, __m256d factor, __m256d rowTerm, bool add) {
    const __m256d product = _mm256_mul_pd(dx, factor);
    const __m256d sum = add ? _mm256_add_pd(product, rowTerm) : _mm256_sub_pd(product, rowTerm);
    const __m256d rounded = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
    return _mm256_cvttpd_epi32(_mm256_add_pd(rounded, _mm256_set1_pd(0.5)));
}

__attribute__((target("avx2"))) void turnedSourcesAvx2(const RingRow *runs, int runCount, int32_t *sxs, int32_t *sys) {
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i evenMask = _mm_set1_epi32(~1);
    const __m128i none = _mm_set1_epi32(-1);
    for (int i = 0; i < runCount; i++) {
        const RingRow r = runs[i];
        const int c0 = r.c0, count = r.count;
        int32_t *sx = sxs + r.at, *sy = sys + r.at;
        if (r.xHi <= r.xLo) {
            for (int t = 0; t < count; t += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(sy + t), none);
            continue;
        }
        const __m256d cosA = _mm256_set1_pd(r.cos), sinA = _mm256_set1_pd(r.sin);
        const __m256d dySin = _mm256_set1_pd(r.dySin), dyCos = _mm256_set1_pd(r.dyCos);
        const __m128i centreX = _mm_set1_epi32(r.centreX), centreY = _mm_set1_epi32(r.centreY);
        const __m128i xLo = _mm_set1_epi32(r.xLo - 1), xHi = _mm_set1_epi32(r.xHi);
        const __m128i yLo = _mm_set1_epi32(r.yLo - 1), yHi = _mm_set1_epi32(r.yHi);
        const __m128i shift = _mm_cvtsi32_si128(r.shiftW);
        for (int t = 0; t < count; t += 4) {
            const __m128i x = _mm_sll_epi32(_mm_add_epi32(_mm_set1_epi32(c0 + t), lanes), shift);
            const __m256d dx = _mm256_cvtepi32_pd(_mm_sub_epi32(x, centreX));
            const __m128i px = _mm_add_epi32(centreX, _mm_and_si128(offsetsOf(dx, cosA, dySin, false), evenMask));
            const __m128i py = _mm_add_epi32(centreY, offsetsOf(dx, sinA, dyCos, true));
            const __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(px, xLo), _mm_cmpgt_epi32(xHi, px)),
                                                 _mm_and_si128(_mm_cmpgt_epi32(py, yLo), _mm_cmpgt_epi32(yHi, py)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sx + t), _mm_and_si128(px, inside));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sy + t),
                             _mm_or_si128(_mm_and_si128(py, inside), _mm_andnot_si128(inside, none)));
        }
    }
}
#endif

constexpr RingKernels kPlainKernels{CpuLevel::Plain, turnedSourcesPlain};
#if MORVANE_X86_VECTORS
constexpr RingKernels kAvx2Kernels{CpuLevel::Avx2, turnedSourcesAvx2};
#else
constexpr RingKernels kAvx2Kernels = kPlainKernels;
#endif

const RingKernels &kernelsOfLevel(CpuLevel level) {
    return level == CpuLevel::Avx2 ? kAvx2Kernels : kPlainKernels;
}

// Chosen once, when the library is loaded.
const RingKernels &kChosenKernels = kernelsOfLevel(availableCpuLevel());

}  // namespace

const RingKernels &ringKernelsAt(CpuLevel level) {
    return kernelsOfLevel(cappedCpuLevel(level));
}

const RingKernels &ringKernels() {
    return kChosenKernels;
}

}  // namespace morvane
