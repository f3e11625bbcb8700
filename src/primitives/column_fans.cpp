// resampleColumnFan: a fan of columns, each squeezed about the middle row by
// a factor of its own, drawn row by row across the fan. Every sample of a
// column comes from a source row of its own, so a row of the fan is a
// gather: eight columns at a time with AVX2, one by one in the plain loop.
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

// The eight samples at src[index[k]], stored side by side from `to`, in
// order or reversed.
template <typename T>
__attribute__((target("avx2"))) inline void gatherEight(const T *src, __m256i index, bool descending, T *to) {
    if constexpr (std::is_same_v<T, float>) {
        __m256 v = _mm256_i32gather_ps(src, index, 4);
        if (descending)
            v = _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
        _mm256_storeu_ps(to, v);
    } else {
        const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int *>(src), index, sizeof(T));
        // Each 32-bit word's low sample to the front of its half, then the
        // two halves together.
        __m256i picks, halves;
        if constexpr (sizeof(T) == 1) {
            picks = descending ? _mm256_setr_epi8(12, 8, 4, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 8, 4,
                                                  0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                               : _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                  12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
            halves = descending ? _mm256_setr_epi32(4, 0, 0, 0, 0, 0, 0, 0) : _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
            const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, picks), halves);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm256_castsi256_si128(v));
        } else {
            picks = descending ? _mm256_setr_epi8(12, 13, 8, 9, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1, 12, 13, 8,
                                                  9, 4, 5, 0, 1, -1, -1, -1, -1, -1, -1, -1, -1)
                               : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5,
                                                  8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
            halves = descending ? _mm256_setr_epi32(4, 5, 0, 1, 0, 0, 0, 0) : _mm256_setr_epi32(0, 1, 4, 5, 0, 0, 0, 0);
            const __m256i v = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, picks), halves);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm256_castsi256_si128(v));
        }
    }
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

}  // namespace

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

#define MORVANE_COLUMN_FANS(T)                                                                                         \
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
template void fanColumnsAvx2<float>(const FanColumn *, int, int, const float *, ptrdiff_t, int, float *, ptrdiff_t);
#endif

}  // namespace morvane
