// The leaf row kernels: the plain loop, two single-precision divisions a
// position, and an AVX2 form that maps eight positions at once by the same
// operations in the same order, so that every result is the same float.
// Where the leaf's matrix makes u the same down every column, or v the same
// along every row, the kernels work that coordinate out once and keep one
// division a position.
#include "rotate/leaf_kernels.h"

#include "primitives/x86_vectors.h"

#include <algorithm>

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

// The positions of a row from `done` on, left to the plain loop after the
// vector blocks.
LeafRow tailOf(const LeafRow &r, int done) {
    LeafRow tail = r;
    tail.first = r.first + done;
    tail.count = r.count - done;
    tail.sx = r.sx + done;
    tail.sy = r.sy + done;
    return tail;
}

// trunc(f) lies in 0 .. end - 1 exactly when f lies strictly between -1
// and end; tested in float, before any conversion.
inline bool within(float f, float end) {
    return f > -1.0f && f < end;
}

void mapRowOverColumnsPlain(const LeafRow &r, const LeafColumns &c) {
    const float vx = r.vx, rowY = r.rowY, sv = r.sv, vEnd = r.vEnd;
    for (int i = 0; i < r.count; i++) {
        r.sx[i] = -1;
        if (c.sx[i] < 0)
            continue;
        const float fv = (float(r.first + i) * vx + rowY) / c.z[i] * sv;
        if (within(fv, vEnd)) {
            r.sx[i] = c.sx[i];
            r.sy[i] = int32_t(fv);
        }
    }
}

// v at the row's first position: with no part of x in v and z, every
// position's v is this same float.
inline float rowV(const LeafRow &r) {
    const float fx = float(r.first);
    return (fx * r.vx + r.rowY) / (fx * r.zx + r.rowZ) * r.sv;
}

void mapRowAlongRowPlain(const LeafRow &r) {
    const float fv = rowV(r);
    const bool rowInside = within(fv, r.vEnd);
    const float ux = r.ux, zx = r.zx, rowX = r.rowX, rowZ = r.rowZ, su = r.su, uEnd = r.uEnd;
    for (int i = 0; i < r.count; i++) {
        const float fx = float(r.first + i);
        const float z = fx * zx + rowZ;
        r.sx[i] = -1;
        if (!rowInside || (z > -1e-10f && z < 1e-10f))
            continue;
        const float fu = (fx * ux + rowX) / z * su;
        if (within(fu, uEnd)) {
            r.sx[i] = int32_t(fu);
            r.sy[i] = int32_t(fv);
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
    if (i < r.count)
        mapRowPlain(tailOf(r, i));
}

__attribute__((target("avx2"))) void mapRowOverColumnsAvx2(const LeafRow &r, const LeafColumns &c) {
    const __m256 vx = _mm256_set1_ps(r.vx), rowY = _mm256_set1_ps(r.rowY), sv = _mm256_set1_ps(r.sv);
    const __m256 vEnd = _mm256_set1_ps(r.vEnd), minusOne = _mm256_set1_ps(-1.0f);
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i skipped = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(r.first + i)), lanes);
        const __m256 z = _mm256_loadu_ps(c.z + i);
        const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(c.sx + i));
        const __m256 fv = _mm256_mul_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(fx, vx), rowY), z), sv);
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(fv, minusOne, _CMP_GT_OQ), _mm256_cmp_ps(fv, vEnd, _CMP_LT_OQ));
        const __m256i drawn = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), columns),
                                                  _mm256_castps_si256(inside));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sx + i), _mm256_blendv_epi8(skipped, columns, drawn));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sy + i), _mm256_cvttps_epi32(fv));
    }
    if (i < r.count)
        mapRowOverColumnsPlain(tailOf(r, i), {c.z + i, c.sx + i});
}

__attribute__((target("avx2"))) void mapRowAlongRowAvx2(const LeafRow &r) {
    const float rowFv = rowV(r);
    if (!within(rowFv, r.vEnd)) {
        std::fill_n(r.sx, r.count, -1);
        return;
    }
    const __m256 ux = _mm256_set1_ps(r.ux), zx = _mm256_set1_ps(r.zx);
    const __m256 rowX = _mm256_set1_ps(r.rowX), rowZ = _mm256_set1_ps(r.rowZ);
    const __m256 su = _mm256_set1_ps(r.su), uEnd = _mm256_set1_ps(r.uEnd);
    const __m256 minusOne = _mm256_set1_ps(-1.0f);
    const __m256 nearLow = _mm256_set1_ps(-1e-10f), nearHigh = _mm256_set1_ps(1e-10f);
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i skipped = _mm256_set1_epi32(-1);
    const __m256i sy = _mm256_set1_epi32(int32_t(rowFv));
    int i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const __m256 fx = _mm256_add_ps(_mm256_set1_ps(float(r.first + i)), lanes);
        const __m256 z = _mm256_add_ps(_mm256_mul_ps(fx, zx), rowZ);
        const __m256 nearZero =
            _mm256_and_ps(_mm256_cmp_ps(z, nearLow, _CMP_GT_OQ), _mm256_cmp_ps(z, nearHigh, _CMP_LT_OQ));
        const __m256 fu = _mm256_mul_ps(_mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(fx, ux), rowX), z), su);
        const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(fu, minusOne, _CMP_GT_OQ), _mm256_cmp_ps(fu, uEnd, _CMP_LT_OQ));
        const __m256i drawn = _mm256_castps_si256(_mm256_andnot_ps(nearZero, inside));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sx + i),
                            _mm256_blendv_epi8(skipped, _mm256_cvttps_epi32(fu), drawn));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(r.sy + i), sy);
    }
    if (i < r.count)
        mapRowAlongRowPlain(tailOf(r, i));
}

constexpr LeafKernels kAvx2Kernels{CpuLevel::Avx2, mapRowAvx2, mapRowOverColumnsAvx2, mapRowAlongRowAvx2};
#else
constexpr LeafKernels kAvx2Kernels{CpuLevel::Plain, mapRowPlain, mapRowOverColumnsPlain, mapRowAlongRowPlain};
#endif

constexpr LeafKernels kPlainKernels{CpuLevel::Plain, mapRowPlain, mapRowOverColumnsPlain, mapRowAlongRowPlain};

// No SSSE3 form: below AVX2 the plain loop maps every row.
constexpr KernelLevels<LeafKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const LeafKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

void leafColumns(const LeafRow &r, float *z, int32_t *sx) {
    for (int i = 0; i < r.count; i++) {
        const float fx = float(r.first + i);
        z[i] = fx * r.zx + r.rowZ;
        sx[i] = -1;
        if (z[i] > -1e-10f && z[i] < 1e-10f)
            continue;
        const float fu = (fx * r.ux + r.rowX) / z[i] * r.su;
        if (within(fu, r.uEnd))
            sx[i] = int32_t(fu);
    }
}

const LeafKernels &leafKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const LeafKernels &leafKernels() {
    return kChosenKernels;
}

}  // namespace morvane
