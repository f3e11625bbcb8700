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

void pickHingedBytesPlain(const HingedRow<uint8_t> &r) {
    pickHingedRow(r, 0, r.count);
}

void pickMirroredBytesPlain(const MirroredRows<uint8_t> &r) {
    pickMirroredRows(r, 0, r.count);
}

void pickColourBytesPlain(const ColourRun<uint8_t> &r) {
    pickColourRun(r, 0, r.count);
}

#if MORVANE_X86_VECTORS

// The eight int32 lanes of `v`, each 0 .. 255, as the low eight bytes.
__attribute__((target("avx2"))) inline __m128i bytesOf(__m256i v) {
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return _mm_packus_epi16(words, words);
}

// The bytes of the 32 at `window` that `at` (each 0 .. 31) names.
__attribute__((target("avx2"))) inline __m128i pick32(const uint8_t *window, __m128i at) {
    // Indices 0 .. 15 pick from the first half, 16 .. 31 from the second;
    // an index with its top bit set picks a zero.
    const __m128i first = _mm_adds_epu8(at, _mm_set1_epi8(0x70));
    const __m128i second = _mm_sub_epi8(at, _mm_set1_epi8(16));
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + 16));
    return _mm_or_si128(_mm_shuffle_epi8(low, first), _mm_shuffle_epi8(high, second));
}

// True when the eight positions at `sx` and `sy` all read source row `row`
// within the 32 columns from `base`; *at then holds their columns less
// `base`, as bytes for pick32. A skipped position's column, -1, is never in
// the window, whatever row was left beside it.
__attribute__((target("avx2"))) inline bool inRowWindow(const int32_t *sx, const int32_t *sy, int base, int row,
                                                        __m128i *at) {
    const __m256i span = _mm256_set1_epi32(31);
    const __m256i d =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(sx)), _mm256_set1_epi32(base));
    const __m256i rows = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sy));
    const __m256i fits = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(d, span), span),
                                          _mm256_cmpeq_epi32(rows, _mm256_set1_epi32(row)));
    if (_mm256_movemask_epi8(fits) != -1)
        return false;
    *at = bytesOf(d);
    return true;
}

// Eight positions at a time where their source columns lie in a window of
// 32 from the first one's (or from width - 32) and their source rows are
// one row or two neighbours: the leaf's eight samples and the mirrored
// ones are each picked from the window of both rows by a shuffle and a
// blend. Other blocks, and the tail, are picked one at a time.
__attribute__((target("avx2"))) void pickHingedBytesAvx2(const HingedRow<uint8_t> &r) {
    const int w = r.width, h = r.height;
    const ptrdiff_t stride = r.stride;
    const __m256i span = _mm256_set1_epi32(31), one = _mm256_set1_epi32(1);
    const __m128i reversed = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i last = _mm_set1_epi8(31);
    uint8_t *const dst = r.out;
    int x = 0;
    for (; x + 8 <= r.count; x += 8) {
        const int base = std::min(r.sx[x], w - 32);
        if (base >= 0) {
            const int top = std::min(r.sy[x], r.sy[x + 7]);
            const __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(r.sx + x)),
                                               _mm256_set1_epi32(base));
            const __m256i e = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(r.sy + x)),
                                               _mm256_set1_epi32(top));
            // Every column in the window (a skipped one, -1, is not) and
            // every row the top one or the next.
            const __m256i fits = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_max_epu32(d, span), span),
                                                  _mm256_cmpeq_epi32(_mm256_max_epu32(e, one), one));
            if (_mm256_movemask_epi8(fits) == -1) {
                const uint8_t *const upper = r.picture + top * stride;
                // At the last row every position reads it.
                const uint8_t *const lower = top + 1 < h ? upper + stride : upper;
                if (top + kRowsAhead < h) {
                    __builtin_prefetch(upper + kRowsAhead * stride + base);
                    __builtin_prefetch(upper + kRowsAhead * stride + (w - 32 - base));
                }
                const __m128i at = bytesOf(d);
                const __m128i below = _mm_sub_epi8(_mm_setzero_si128(), bytesOf(e));
                const __m128i own = _mm_blendv_epi8(pick32(upper + base, at), pick32(lower + base, at), below);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + x), own);
                // The mirrored columns w - 1 - sx lie in the window that
                // ends at w - 1 - base, the mirrored positions run the
                // other way.
                const uint8_t *const mirrorWindow = upper + (w - 32 - base);
                const __m128i mirrorAt = _mm_sub_epi8(last, _mm_shuffle_epi8(at, reversed));
                const __m128i mirrorBelow = _mm_shuffle_epi8(below, reversed);
                const __m128i mirror = _mm_blendv_epi8(pick32(mirrorWindow, mirrorAt),
                                                       pick32(mirrorWindow + (lower - upper), mirrorAt), mirrorBelow);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + (w - 8 - x)), mirror);
                continue;
            }
        }
        pickHingedRow(r, x, x + 8);
    }
    pickHingedRow(r, x, r.count);
}

// Eight positions at a time where they read one source row and their
// source columns lie in a window of 32 from the first one's (or from
// width - 32): with hinges at the top and bottom v is the same along a
// row and u moves by little more than a column a position, so nearly
// every block does. The leaf's eight samples are picked from the window
// of the source row by a shuffle, the mirrored ones from the same window
// of the mirrored source row. Other blocks, and the tail, are picked one
// at a time.
__attribute__((target("avx2"))) void pickMirroredBytesAvx2(const MirroredRows<uint8_t> &r) {
    const int w = r.width, h = r.height;
    const ptrdiff_t stride = r.stride;
    int x = 0;
    for (; x + 8 <= r.count; x += 8) {
        const int base = std::min(r.sx[x], w - 32);
        if (base >= 0) {
            const int sy = r.sy[x];
            __m128i at;
            if (inRowWindow(r.sx + x, r.sy + x, base, sy, &at)) {
                const uint8_t *const source = r.picture + sy * stride + base;
                const uint8_t *const mirror = r.picture + (h - 1 - sy) * stride + base;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(r.out + x), pick32(source, at));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(r.mirrorOut + x), pick32(mirror, at));
                continue;
            }
        }
        pickMirroredRows(r, x, x + 8);
    }
    pickMirroredRows(r, x, r.count);
}

// Eight positions at a time where they read one source row and their
// source columns lie in a window of 32 from the lower of the first and
// last one's (or from width - 32): columns that rise along the run and
// columns that fall (a mirrored leaf's) alike. Both planes' samples are
// picked from the window of the row by the same shuffle. Other blocks,
// and the tail, are picked one at a time.
__attribute__((target("avx2"))) void pickColourBytesAvx2(const ColourRun<uint8_t> &r) {
    int i = 0;
    for (; i + 8 <= r.count; i += 8) {
        const int base = std::min({r.sx[i], r.sx[i + 7], r.width - 32});
        if (base >= 0) {
            const int sy = r.sy[i];
            __m128i at;
            if (inRowWindow(r.sx + i, r.sy + i, base, sy, &at)) {
                const __m128i first = pick32(r.picture1 + sy * r.stride1 + base, at);
                const __m128i second = pick32(r.picture2 + sy * r.stride2 + base, at);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(r.out1 + i), first);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(r.out2 + i), second);
                continue;
            }
        }
        pickColourRun(r, i, i + 8);
    }
    pickColourRun(r, i, r.count);
}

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

constexpr LeafKernels kAvx2Kernels{CpuLevel::Avx2,      mapRowAvx2,         mapRowOverColumnsAvx2,
                                   mapRowAlongRowAvx2, pickHingedBytesAvx2, pickMirroredBytesAvx2,
                                   pickColourBytesAvx2};
#else
constexpr LeafKernels kAvx2Kernels{CpuLevel::Plain,      mapRowPlain,          mapRowOverColumnsPlain,
                                   mapRowAlongRowPlain, pickHingedBytesPlain, pickMirroredBytesPlain,
                                   pickColourBytesPlain};
#endif

constexpr LeafKernels kPlainKernels{CpuLevel::Plain,      mapRowPlain,          mapRowOverColumnsPlain,
                                    mapRowAlongRowPlain, pickHingedBytesPlain, pickMirroredBytesPlain,
                                   pickColourBytesPlain};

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
