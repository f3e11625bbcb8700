// The leaf row kernels: the plain loop, two single-precision divisions a
// position, and an AVX2 form that maps eight positions at once by the same
// operations in the same order, so that every result is the same float.
#include "rotate/leaf_kernels.h"

#include "primitives/x86_vectors.h"

namespace morvane {

namespace {

void mapRowPlain(const LeafRow &r) {
    const float ux = r.ux, vx = r.vx, zx = r.zx, rowX = r.rowX, rowY = r.rowY, rowZ = r.rowZ;
    const float su = r.su, sv = r.sv, uEnd = r.uEnd, vEnd = r.vEnd;
    int32_t *const sxs = r.sx;
    int32_t *const sys = r.sy;
    for (int i = 0; i < r.count; i++) {
        const float fx = float(r.first + i);
        const float z = fx * zx + rowZ;
        sxs[i] = -1;
        if (z > -1e-10f && z < 1e-10f)
            continue;
        const float fu = (fx * ux + rowX) / z * su;
        const float fv = (fx * vx + rowY) / z * sv;
        // trunc(fu) lies in 0 .. uEnd - 1 exactly when fu lies strictly
        // between -1 and uEnd; tested in float, before any conversion.
        if (fu > -1.0f && fu < uEnd && fv > -1.0f && fv < vEnd) {
            sxs[i] = int32_t(fu);
            sys[i] = int32_t(fv);
        }
    }
}

#if MORVANE_X86_VECTORS

__attribute__((target("avx2"))) void mapRowAvx2(const LeafRow &r) {
    const __m256 ux = _mm256_set1_ps(r.ux), vx = _mm256_set1_ps(r.vx), zx = _mm256_set1_ps(r.zx);
    const __m256 rowX = _mm256_set1_ps(r.rowX), rowY = _mm256_set1_ps(r.rowY), rowZ = _mm256_set1_ps(r.rowZ);
    const __m256 su = _mm256_set1_ps(r.su), sv = _mm256_set1_ps(r.sv);
    const __m256 uEnd = _mm256_set1_ps(r.uEnd), vEnd = _mm256_set1_ps(r.vEnd);
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 nearLow = _mm256_set1_ps(-1e-10f), nearHigh = _mm256_set1_ps(1e-10f);
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i skipped = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= r.count; i += 8) {
        // Whole numbers below 2^24 are exact in single precision, and so
        // are their sums with 0 .. 7.
        const __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(r.first + i)), lanes);
        const __m256 z = _mm256_add_ps(_mm256_mul_ps(fx, zx), rowZ);
        const __m256 nearZero =
            _mm256_and_ps(_mm256_cmp_ps(z, nearLow, _CMP_GT_OQ), _mm256_cmp_ps(z, nearHigh, _CMP_LT_OQ));
        const __m256 fu = _mm256_mul_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(fx, ux), rowX), z), su);
        const __m256 fv = _mm256_mul_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(fx, vx), rowY), z), sv);
        const __m256 inside = _mm256_and_ps(
            _mm256_and_ps(_mm256_cmp_ps(fu, minusOne, _CMP_GT_OQ), _mm256_cmp_ps(fu, uEnd, _CMP_LT_OQ)),
            _mm256_and_ps(_mm256_cmp_ps(fv, minusOne, _CMP_GT_OQ), _mm256_cmp_ps(fv, vEnd, _CMP_LT_OQ)));
        const __m256i drawn = _mm256_castps_si256(_mm256_andnot_ps(nearZero, inside));
        const __m256i sx = _mm256_blendv_epi8(skipped, _mm256_cvttps_epi32(fu), drawn);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sx + i), sx);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sy + i), _mm256_cvttps_epi32(fv));
    }
    if (i < r.count) {
        LeafRow rest = r;
        rest.first = r.first + i;
        rest.count = r.count - i;
        rest.sx = r.sx + i;
        rest.sy = r.sy + i;
        mapRowPlain(rest);
    }
}

constexpr LeafKernels kAvx2Kernels{CpuLevel::Avx2, mapRowAvx2};
#else
constexpr LeafKernels kAvx2Kernels{CpuLevel::Plain, mapRowPlain};
#endif

constexpr LeafKernels kPlainKernels{CpuLevel::Plain, mapRowPlain};

// No SSSE3 form: below AVX2 the plain loop maps every row.
constexpr KernelLevels<LeafKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const LeafKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

const LeafKernels &leafKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const LeafKernels &leafKernels() {
    return kChosenKernels;
}

}  // namespace morvane
