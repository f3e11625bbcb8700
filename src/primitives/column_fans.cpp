// Column pieces drawn row by row across a block of them, where every sample
// of a piece comes from a source row of its own, so that a row of the block
// is a gather: eight pieces at a time with AVX2, one by one in the plain
// loop. resampleColumnFan: a fan of columns, each squeezed about the middle
// row by a factor of its own. drawMirroredPieces: pieces in mirrored fours,
// each source position serving four samples.
#include "primitives/lines.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace morvane {

namespace {

// Column j of the fan on the rows +-d: what the plain loop does for each.
template <typename T>
inline void fanSample(const FanColumn &c, int d, int shift, const T *src, ptrdiff_t srcStride, T *below, T *above) {
    const int offset = static_cast<int>(c.factor * (d << shift));
    below[c.to] = src[c.from + ptrdiff_t(offset >> shift) * srcStride];
    above[c.to] = src[c.from + ptrdiff_t(-offset >> shift) * srcStride];
}

}  // namespace

// Row by row, each row read and written in order: a column walked on its
// own touches a new cache line on every row. The reaches grow along the
// fan, so the columns reaching a row are its last.
template <typename T>
void fanColumnsPlain(const FanColumn *c, int n, int shift, const T *src, ptrdiff_t srcStride, int, T *dst,
                     ptrdiff_t dstStride) {
    if (n <= 0)
        return;
    int reaching = 0;
    for (int d = 0; d <= c[n - 1].reach; d++) {
        while (c[reaching].reach < d)
            reaching++;
        T *below = dst + d * dstStride;
        T *above = dst - d * dstStride;
        for (int j = reaching; j < n; j++)
            fanSample(c[j], d, shift, src, srcStride, below, above);
    }
}

namespace {

// One mirrored four on the rows y and down - y (plane-0 row r): what the
// plain loop does for each piece that reaches the row.
template <bool Subsampled, typename T>
inline void mirroredFour(const MirroredPiece &c, int r, const MirroredPlanes &g, const T *src, T *upper, T *lower) {
    const int shiftW = Subsampled ? g.shiftW : 0;
    const int shiftH = Subsampled ? g.shiftH : 0;
    const int i = r - c.d;
    const int offset = i < 0 ? -i : i;
    if (offset >= c.half)
        return;
    const int p = int(c.factor * offset);
    const int s = i < 0 ? c.sr - p : c.sr + p;
    const T *const upperSource = src + (s >> shiftH) * g.srcStride;
    const T *const lowerSource = src + ((g.down0 - s) >> shiftH) * g.srcStride;
    const int x = c.x >> shiftW;
    // Byte samples may alias anything, so all four are read first.
    const T v0 = upperSource[x];
    const T v1 = upperSource[g.across - x];
    const T v2 = lowerSource[x];
    const T v3 = lowerSource[g.across - x];
    upper[x] = v0;
    upper[g.across - x] = v1;
    lower[x] = v2;
    lower[g.across - x] = v3;
}

// The pieces reach further down as they go: those that end above row r,
// with all before them, are left out from its start.
template <bool Subsampled, typename T>
void mirroredRowsPlain(const MirroredPiece *c, int n, const MirroredPlanes &g, const T *src, T *dst) {
    const int shiftH = Subsampled ? g.shiftH : 0;
    int first = 0;
    for (int y = g.firstRow; (y << shiftH) <= g.lastRow; y++) {
        const int r = y << shiftH;
        T *const upper = dst + y * g.dstStride;
        T *const lower = dst + (g.down - y) * g.dstStride;
        while (first < n && c[first].endBefore <= r)
            first++;
        for (int j = first; j < n; j++)
            mirroredFour<Subsampled>(c[j], r, g, src, upper, lower);
    }
}

}  // namespace

// Plane 0 and unsubsampled planes without the shifts in the loop.
template <typename T>
void mirroredPiecesPlain(const MirroredPiece *c, int n, const MirroredPlanes &g, const T *src, T *dst) {
    if (g.shiftW == 0 && g.shiftH == 0)
        mirroredRowsPlain<false>(c, n, g, src, dst);
    else
        mirroredRowsPlain<true>(c, n, g, src, dst);
}

#if MORVANE_X86_VECTORS

namespace {

// Eight columns side by side, gathered together: their factors, their source
// columns, and where the eight samples go in a row.
struct FanGroup {
    int first;        // the group's first column in the fan
    bool gathered;    // false: drawn one by one
    bool descending;  // `to` falls by one along the group
    int lowest;       // the lowest `to`, where the eight samples are stored
    __m256d factor[2];
    __m256i from;
};

// Whether columns first .. first + 7 can be gathered: destinations side by
// side, every 32-bit load inside the source rows (a byte gather loads the
// three bytes after its sample too), and every sample's index within 32 bits.
template <typename T>
bool gatherable(const FanColumn *c, int first, ptrdiff_t srcStride, int srcWidth, int shift, bool &descending) {
    constexpr int kTail = 4 / int(sizeof(T)) - 1;
    const int step = c[first + 1].to - c[first].to;
    if (step != 1 && step != -1)
        return false;
    descending = step < 0;
    double most = 0;
    int farthest = 0;
    for (int j = first; j < first + 8; j++) {
        if (c[j].to != c[first].to + step * (j - first) || c[j].from < 0 || c[j].from + kTail >= srcWidth)
            return false;
        most = std::max(most, std::abs(c[j].factor));
        farthest = std::max(farthest, c[j].from);
    }
    // The furthest source row any of them reads, with a row to spare.
    const double rows = most * (double(c[first + 7].reach) * (1 << shift)) / (1 << shift) + 2;
    return rows * double(srcStride < 0 ? -srcStride : srcStride) + farthest < double(INT32_MAX);
}

// Eight gathered 32-bit words as the eight samples they start with, side by
// side in the low 8 * sizeof(T) bytes, in order or reversed.
template <typename T>
__attribute__((target("avx2"))) inline __m256i samplesOf(__m256i words, bool descending) {
    if constexpr (sizeof(T) == 4) {
        return descending ? _mm256_permutevar8x32_epi32(words, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)) : words;
    } else {
        // Each word's low sample to the front of its half, then the two
        // halves together.
        __m256i picks, halves;
        if constexpr (sizeof(T) == 1) {
            picks = descending ? _mm256_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 8, 4,
                                                  0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                               : _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                  12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            halves = descending ? _mm256_setr_epi32(4, 0, 0, 0, 0, 0, 0, 0) : _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
        } else {
            picks = descending ? _mm256_setr_epi8(12, 13, 8, 9, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 13, 8,
                                                  9, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1)
                               : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5,
                                                  8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
            halves = descending ? _mm256_setr_epi32(4, 5, 0, 1, 0, 0, 0, 0) : _mm256_setr_epi32(0, 1, 4, 5, 0, 0, 0, 0);
        }
        return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, picks), halves);
    }
}

// Eight samples (samplesOf's low bytes) stored side by side from `to`.
template <typename T>
__attribute__((target("avx2"))) inline void storeEight(T *to, __m256i v) {
    if constexpr (sizeof(T) == 1)
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm256_castsi256_si128(v));
    else if constexpr (sizeof(T) == 2)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm256_castsi256_si128(v));
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), v);
}

// The same for the samples whose bytes are set in `keep`, the others left
// as they are.
template <typename T>
__attribute__((target("avx2"))) inline void storeEightWhere(T *to, __m256i v, __m256i keep) {
    __m256i old;
    if constexpr (sizeof(T) == 1)
        old = _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(to)));
    else if constexpr (sizeof(T) == 2)
        old = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(to)));
    else
        old = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(to));
    storeEight(to, _mm256_blendv_epi8(old, v, keep));
}

// The eight samples at src[index[k]], stored side by side from `to`, in
// order or reversed.
template <typename T>
__attribute__((target("avx2"))) inline void gatherEight(const T *src, __m256i index, bool descending, T *to) {
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int *>(src), index, sizeof(T));
    storeEight(to, samplesOf<T>(words, descending));
}

// The plain loop's rows, the groups of eight counted from the fan's end so
// that only the first group is ever partly short of a row; the offsets of
// eight columns are worked out together, in double precision as the plain
// loop works them out.
template <typename T>
__attribute__((target("avx2"))) void fanColumnsGathered(const FanColumn *c, int n, int shift, const T *src,
                                                        ptrdiff_t srcStride, int srcWidth, T *dst,
                                                        ptrdiff_t dstStride) {
    if (n <= 0)
        return;
    FanGroup groups[kMostFanColumns / 8 + 1];
    int count = 0;
    for (int first = n - 8; first > -8; first -= 8) {
        FanGroup &g = groups[count++];
        g.first = first;
        g.gathered = first >= 0 && gatherable<T>(c, first, srcStride, srcWidth, shift, g.descending);
        if (!g.gathered)
            continue;
        g.lowest = g.descending ? c[first + 7].to : c[first].to;
        g.factor[0] = _mm256_setr_pd(c[first].factor, c[first + 1].factor, c[first + 2].factor, c[first + 3].factor);
        g.factor[1] =
            _mm256_setr_pd(c[first + 4].factor, c[first + 5].factor, c[first + 6].factor, c[first + 7].factor);
        g.from = _mm256_setr_epi32(c[first].from, c[first + 1].from, c[first + 2].from, c[first + 3].from,
                                   c[first + 4].from, c[first + 5].from, c[first + 6].from, c[first + 7].from);
    }
    const __m128i shiftBy = _mm_cvtsi32_si128(shift);
    const __m256i stride = _mm256_set1_epi32(int(srcStride));
    int reaching = 0;
    for (int d = 0; d <= c[n - 1].reach; d++) {
        while (c[reaching].reach < d)
            reaching++;
        T *below = dst + d * dstStride;
        T *above = dst - d * dstStride;
        const __m256d along = _mm256_set1_pd(double(d << shift));
        for (int k = 0; k < count && groups[k].first + 8 > reaching; k++) {
            const FanGroup &g = groups[k];
            if (!g.gathered || g.first < reaching) {
                for (int j = std::max(g.first, reaching); j < g.first + 8; j++)
                    fanSample(c[j], d, shift, src, srcStride, below, above);
                continue;
            }
            const __m256i offset = _mm256_setr_m128i(_mm256_cvttpd_epi32(_mm256_mul_pd(g.factor[0], along)),
                                                     _mm256_cvttpd_epi32(_mm256_mul_pd(g.factor[1], along)));
            const __m256i down = _mm256_sra_epi32(offset, shiftBy);
            const __m256i up = _mm256_sra_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), offset), shiftBy);
            gatherEight(src, _mm256_add_epi32(g.from, _mm256_mullo_epi32(down, stride)), g.descending,
                        below + g.lowest);
            gatherEight(src, _mm256_add_epi32(g.from, _mm256_mullo_epi32(up, stride)), g.descending, above + g.lowest);
        }
    }
}

// The 32-bit words at the samples words + index[k] (samples of T) where
// `where` is set, zero elsewhere, whose samples are not read.
template <typename T>
__attribute__((target("avx2"))) inline __m256i gatherWhere(const int *words, __m256i index, __m256i where) {
    return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), words, index, where, sizeof(T));
}

// Eight mirrored pieces side by side: their plane columns and mirrors,
// rows, reaches and factors.
struct MirroredGroup {
    bool gathered;  // false: drawn one by one
    int x;          // the plane column of the first
    __m256i columns, mirrors, d, sr, half;
    __m256d factor[2];
};

// Whether pieces first .. first + 7 can be gathered: plane columns side by
// side, every 32-bit load inside the rows, every index within 32 bits.
template <typename T>
bool mirroredGatherable(const MirroredPiece *c, int first, const MirroredPlanes &g) {
    constexpr int kTail = 4 / int(sizeof(T)) - 1;
    const int x = c[first].x >> g.shiftW;
    if (x < 0 || x + 7 + kTail >= g.width || g.across - x + kTail >= g.width || g.across - x - 7 < 0)
        return false;
    for (int j = first; j < first + 8; j++)
        if ((c[j].x >> g.shiftW) != x + (j - first))
            return false;
    return double(g.height) * double(g.srcStride < 0 ? -g.srcStride : g.srcStride) + g.width < double(INT32_MAX);
}

// Eight samples side by side from `at` in the low bytes.
template <typename T>
__attribute__((target("avx2"))) inline __m256i loadEight(const T *at) {
    if constexpr (sizeof(T) == 1)
        return _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)));
    else if constexpr (sizeof(T) == 2)
        return _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
    else
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

// The lowest and highest of the lanes set in `where` (some are).
__attribute__((target("avx2"))) inline void spanOf(__m256i v, __m256i where, int &lowest, int &highest) {
    __m256i lo = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), v, where);
    __m256i hi = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN), v, where);
    lo = _mm256_min_epi32(lo, _mm256_permute2x128_si256(lo, lo, 1));
    hi = _mm256_max_epi32(hi, _mm256_permute2x128_si256(hi, hi, 1));
    lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0x4e));
    hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0x4e));
    lo = _mm256_min_epi32(lo, _mm256_shuffle_epi32(lo, 0xb1));
    hi = _mm256_max_epi32(hi, _mm256_shuffle_epi32(hi, 0xb1));
    lowest = _mm256_cvtsi256_si32(lo);
    highest = _mm256_cvtsi256_si32(hi);
}

// Rows that eight neighbouring pieces read at once lie no further apart
// than this, as a rule: each of them is read whole, eight samples at the
// pieces' columns and eight at their mirrors, and its samples picked lane by
// lane, which costs less than gathering them.
constexpr int kMostPickedRows = 4;

// The samples of eight pieces side by side from the plane rows rows[k],
// where `where` is set: at their columns (m.x on) and at their mirrors
// (`mirror` on, the last piece's first), each side by side in memory order.
template <typename T>
__attribute__((target("avx2"))) inline void pickFromRows(const T *src, ptrdiff_t srcStride, __m256i rows, __m256i where,
                                                         const MirroredGroup &m, int mirror, __m256i &atColumns,
                                                         __m256i &atMirrors) {
    int lowest, highest;
    spanOf(rows, where, lowest, highest);
    if (highest - lowest < kMostPickedRows) {
        atColumns = atMirrors = _mm256_setzero_si256();
        for (int row = lowest; row <= highest; row++) {
            const T *line = src + row * srcStride;
            const __m256i here = _mm256_and_si256(where, _mm256_cmpeq_epi32(rows, _mm256_set1_epi32(row)));
            atColumns = _mm256_blendv_epi8(atColumns, loadEight(line + m.x), samplesOf<T>(here, false));
            atMirrors = _mm256_blendv_epi8(atMirrors, loadEight(line + mirror), samplesOf<T>(here, true));
        }
        return;
    }
    const int *const words = reinterpret_cast<const int *>(src);
    const __m256i at = _mm256_mullo_epi32(rows, _mm256_set1_epi32(int(srcStride)));
    atColumns = samplesOf<T>(gatherWhere<T>(words, _mm256_add_epi32(at, m.columns), where), false);
    atMirrors = samplesOf<T>(gatherWhere<T>(words, _mm256_add_epi32(at, m.mirrors), where), true);
}

// The plain loop's rows, eight pieces at a time: each piece's source row
// worked out in double precision as the plain loop works it out, the four
// samples of the pieces that reach the row picked (pickFromRows) and stored
// over the row's samples, the others' samples kept.
template <bool Subsampled, typename T>
__attribute__((target("avx2"))) void mirroredRowsGathered(const MirroredPiece *c, int n, const MirroredPlanes &g,
                                                          const T *src, T *dst) {
    const int shiftH = Subsampled ? g.shiftH : 0;
    MirroredGroup groups[kMostMirroredPieces / 8];
    const int count = (n + 7) / 8;
    for (int k = 0; k < count; k++) {
        MirroredGroup &m = groups[k];
        const int first = 8 * k;
        m.gathered = first + 8 <= n && mirroredGatherable<T>(c, first, g);
        if (!m.gathered)
            continue;
        m.x = c[first].x >> g.shiftW;
        m.columns = _mm256_add_epi32(_mm256_set1_epi32(m.x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        m.mirrors = _mm256_sub_epi32(_mm256_set1_epi32(g.across), m.columns);
        alignas(32) int d[8], sr[8], half[8];
        for (int j = 0; j < 8; j++) {
            d[j] = c[first + j].d;
            sr[j] = c[first + j].sr;
            half[j] = c[first + j].half;
        }
        m.d = _mm256_load_si256(reinterpret_cast<const __m256i *>(d));
        m.sr = _mm256_load_si256(reinterpret_cast<const __m256i *>(sr));
        m.half = _mm256_load_si256(reinterpret_cast<const __m256i *>(half));
        m.factor[0] = _mm256_setr_pd(c[first].factor, c[first + 1].factor, c[first + 2].factor, c[first + 3].factor);
        m.factor[1] =
            _mm256_setr_pd(c[first + 4].factor, c[first + 5].factor, c[first + 6].factor, c[first + 7].factor);
    }
    const __m128i shiftBy = _mm_cvtsi32_si128(shiftH);
    const __m256i down0 = _mm256_set1_epi32(g.down0);
    const __m256i zero = _mm256_setzero_si256();
    int first = 0;
    for (int y = g.firstRow; (y << shiftH) <= g.lastRow; y++) {
        const int r = y << shiftH;
        T *const upper = dst + y * g.dstStride;
        T *const lower = dst + (g.down - y) * g.dstStride;
        while (first < n && c[first].endBefore <= r)
            first++;
        for (int k = first / 8; k < count; k++) {
            const MirroredGroup &m = groups[k];
            if (!m.gathered) {
                for (int j = std::max(8 * k, first); j < std::min(8 * k + 8, n); j++)
                    mirroredFour<Subsampled>(c[j], r, g, src, upper, lower);
                continue;
            }
            const __m256i i = _mm256_sub_epi32(_mm256_set1_epi32(r), m.d);
            const __m256i offset = _mm256_abs_epi32(i);
            const __m256i reaching = _mm256_cmpgt_epi32(m.half, offset);
            if (_mm256_testz_si256(reaching, reaching))
                continue;
            const __m256i p = _mm256_setr_m128i(
                _mm256_cvttpd_epi32(_mm256_mul_pd(m.factor[0], _mm256_cvtepi32_pd(_mm256_castsi256_si128(offset)))),
                _mm256_cvttpd_epi32(
                    _mm256_mul_pd(m.factor[1], _mm256_cvtepi32_pd(_mm256_extracti128_si256(offset, 1)))));
            const __m256i s =
                _mm256_blendv_epi8(_mm256_add_epi32(m.sr, p), _mm256_sub_epi32(m.sr, p), _mm256_cmpgt_epi32(zero, i));
            const __m256i keep = samplesOf<T>(reaching, false);
            const __m256i keepMirrored = samplesOf<T>(reaching, true);
            const int mirror = g.across - m.x - 7;
            __m256i atColumns, atMirrors;
            pickFromRows<T>(src, g.srcStride, _mm256_sra_epi32(s, shiftBy), reaching, m, mirror, atColumns, atMirrors);
            storeEightWhere(upper + m.x, atColumns, keep);
            storeEightWhere(upper + mirror, atMirrors, keepMirrored);
            pickFromRows<T>(src, g.srcStride, _mm256_sra_epi32(_mm256_sub_epi32(down0, s), shiftBy), reaching, m,
                            mirror, atColumns, atMirrors);
            storeEightWhere(lower + m.x, atColumns, keep);
            storeEightWhere(lower + mirror, atMirrors, keepMirrored);
        }
    }
}

}  // namespace

template <typename T>
void mirroredPiecesAvx2(const MirroredPiece *c, int n, const MirroredPlanes &g, const T *src, T *dst) {
    if (g.shiftW == 0 && g.shiftH == 0)
        mirroredRowsGathered<false>(c, n, g, src, dst);
    else
        mirroredRowsGathered<true>(c, n, g, src, dst);
}

template <typename T>
void fanColumnsAvx2(const FanColumn *c, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth, T *dst,
                    ptrdiff_t dstStride) {
    fanColumnsGathered(c, n, shift, src, srcStride, srcWidth, dst, dstStride);
}

#endif  // MORVANE_X86_VECTORS

template <typename T>
void resampleColumnFan(const FanColumn *columns, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth,
                       T *dst, ptrdiff_t dstStride, const LineKernels &kernels) {
    kernels.fanColumns(columns, n, shift, src, srcStride, srcWidth, dst, dstStride);
}

template <typename T>
void drawMirroredPieces(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const T *src, T *dst,
                        const LineKernels &kernels) {
    kernels.mirroredPieces(pieces, n, planes, src, dst);
}

#define MORVANE_COLUMN_FANS(T)                                                                                         \
    template void mirroredPiecesPlain<T>(const MirroredPiece *, int, const MirroredPlanes &, const T *, T *);          \
    template void drawMirroredPieces<T>(const MirroredPiece *, int, const MirroredPlanes &, const T *, T *,            \
                                        const LineKernels &);                                                          \
    template void fanColumnsPlain<T>(const FanColumn *, int, int, const T *, ptrdiff_t, int, T *, ptrdiff_t);          \
    template void resampleColumnFan<T>(const FanColumn *, int, int, const T *, ptrdiff_t, int, T *, ptrdiff_t,         \
                                       const LineKernels &);
MORVANE_COLUMN_FANS(uint8_t)
MORVANE_COLUMN_FANS(uint16_t)
MORVANE_COLUMN_FANS(float)
#undef MORVANE_COLUMN_FANS

#if MORVANE_X86_VECTORS
template void fanColumnsAvx2<uint8_t>(const FanColumn *, int, int, const uint8_t *, ptrdiff_t, int, uint8_t *,
                                      ptrdiff_t);
template void fanColumnsAvx2<uint16_t>(const FanColumn *, int, int, const uint16_t *, ptrdiff_t, int, uint16_t *,
                                       ptrdiff_t);
template void mirroredPiecesAvx2<uint8_t>(const MirroredPiece *, int, const MirroredPlanes &, const uint8_t *,
                                          uint8_t *);
template void mirroredPiecesAvx2<uint16_t>(const MirroredPiece *, int, const MirroredPlanes &, const uint16_t *,
                                           uint16_t *);
template void mirroredPiecesAvx2<float>(const MirroredPiece *, int, const MirroredPlanes &, const float *, float *);
template void fanColumnsAvx2<float>(const FanColumn *, int, int, const float *, ptrdiff_t, int, float *, ptrdiff_t);
#endif

}  // namespace morvane
