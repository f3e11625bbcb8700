// resampleSingleRow: rows with a count and factor of their own, picked 16
// bytes of samples at a time with AVX2 byte shuffles where the processor
// has them.
#include "primitives/lines.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/line_loops.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <type_traits>

namespace morvane {

// Rows drawn once each with byte shuffles where the processor has AVX2: a
// block of 16 bytes of destination samples of one half of the line at a
// time (16 bytes or 8 words), from a window of 32 (or 64) source bytes that
// holds all their samples and lies within the offsets -reach .. +reach the
// line reads anyway. Every sample is the one the plain loop picks; only the way
// to it differs. The kernels are written for floats too, but the table of
// kernels leaves floats to the plain loop, which is quicker for them.
template <typename T>
void singleRowPlain(int half, const T *src, T *dst, double factor) {
    resampleRowTail(0, half, src, 0, dst, 0, 1, factor);
}

#if MORVANE_X86_VECTORS
namespace {

// Samples per 16-byte block, per window of 32 bytes (64 bytes when wide),
// and per run (half a block).
template <typename T>
constexpr int kBlock = 16 / int(sizeof(T));
template <typename T, bool Wide>
constexpr int kWindow = (Wide ? 64 : 32) / int(sizeof(T));
template <typename T>
constexpr int kRun = kBlock<T> / 2;

// The window of the upper half's samples +p (lowest .. highest), or of the
// lower half's -p; false when they lie too far apart for one.
template <typename T, bool Wide>
inline bool windowOf(bool upperHalf, int lowest, int highest, int reach, int &window) {
    window = std::min(upperHalf ? lowest : -highest, reach - (kWindow<T, Wide> - 1));
    const int far = upperHalf ? highest - window : -lowest - window;
    return window >= -reach && far <= kWindow<T, Wide> - 1;
}

// The source offsets trunc(factor * i) of four i from `i` on, each product
// formed in double precision as the plain loop forms it.
__attribute__((target("avx2"))) inline __m128i fourOffsets(__m256d factor, __m256d i) {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(factor, i));
}

// Window-relative picks of offsets: +p - window, or -p - window.
__attribute__((target("avx2"))) inline __m128i relativeTo(bool upperHalf, __m128i offsets, int window) {
    return upperHalf ? _mm_sub_epi32(offsets, _mm_set1_epi32(window)) : _mm_sub_epi32(_mm_set1_epi32(-window), offsets);
}

// The bytes of window-relative sample picks, four per 32-bit lane in q[0 ..
// kBlock / 4 - 1], as byte shuffles take them: each sample's bytes in turn.
template <typename T>
__attribute__((target("avx2"))) inline __m128i bytePicks(const __m128i *q) {
    if constexpr (sizeof(T) == 1) {
        return _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
    } else if constexpr (sizeof(T) == 2) {
        const __m128i words = _mm_packs_epi32(q[0], q[1]);
        return _mm_add_epi16(_mm_mullo_epi16(words, _mm_set1_epi16(0x0202)), _mm_set1_epi16(0x0100));
    } else {
        return _mm_add_epi32(_mm_mullo_epi32(q[0], _mm_set1_epi32(0x04040404)), _mm_set1_epi32(0x03020100));
    }
}

// The samples of a block in reverse order: the lower half is stored from
// its far end.
template <typename T>
__attribute__((target("avx2"))) inline __m128i reversed(__m128i v) {
    if constexpr (sizeof(T) == 1)
        return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    else if constexpr (sizeof(T) == 2)
        return _mm_shuffle_epi8(v, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
    else
        return _mm_shuffle_epi32(v, 0x1b);
}

// The samples of a run (the first 8 bytes) in reverse order.
template <typename T>
__attribute__((target("avx2"))) inline __m128i reversedRun(__m128i v) {
    if constexpr (sizeof(T) == 1)
        return _mm_shuffle_epi8(v, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15));
    else if constexpr (sizeof(T) == 2)
        return _mm_shuffle_epi8(v, _mm_setr_epi8(6, 7, 4, 5, 2, 3, 0, 1, 8, 9, 10, 11, 12, 13, 14, 15));
    else
        return _mm_shuffle_epi32(v, 0xe1);
}

// The bytes at window + picks[j] (each pick 0 .. 31).
__attribute__((target("avx2"))) inline __m128i pickBytes(const void *window, __m128i picks) {
    const auto *bytes = static_cast<const uint8_t *>(window);
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + 16));
    return _mm_blendv_epi8(_mm_shuffle_epi8(low, picks), _mm_shuffle_epi8(high, picks),
                           _mm_cmpgt_epi8(picks, _mm_set1_epi8(15)));
}

// The bytes at window + picks[j], each pick below 32, or below 64 in a wide
// window.
template <bool Wide>
__attribute__((target("avx2"))) inline __m128i pickWindow(const void *window, __m128i picks) {
    if constexpr (!Wide) {
        return pickBytes(window, picks);
    } else {
        const __m128i low = pickBytes(window, picks);
        const __m128i high =
            pickBytes(static_cast<const uint8_t *>(window) + 32, _mm_sub_epi8(picks, _mm_set1_epi8(32)));
        return _mm_blendv_epi8(low, high, _mm_cmpgt_epi8(picks, _mm_set1_epi8(31)));
    }
}

__attribute__((target("avx2"))) inline __m256d indicesFrom(int first) {
    return _mm256_add_pd(_mm256_set1_pd(double(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
}

// Offsets first .. first + kRun - 1 of both halves (8 bytes of samples
// each): each half's samples from a window, or one by one where they lie
// further apart.
template <typename T, bool Wide>
__attribute__((target("avx2"))) inline void resampleRun(int first, int reach, const T *src, T *dst, double factor) {
    constexpr int R = kRun<T>;
    const int lowest = static_cast<int>(factor * first);
    const int highest = static_cast<int>(factor * (first + R - 1));
    const __m256d f = _mm256_set1_pd(factor);
    const __m256d i = indicesFrom(first);
    const __m128i offsets[2] = {fourOffsets(f, i), fourOffsets(f, _mm256_add_pd(i, _mm256_set1_pd(4.0)))};
    for (const bool upperHalf : {true, false}) {
        int window;
        if (!windowOf<T, Wide>(upperHalf, lowest, highest, reach, window)) {
            for (int n = first; n < first + R; n++) {
                const int p = static_cast<int>(factor * n);
                if (upperHalf)
                    dst[n] = src[p];
                else
                    dst[-n] = src[-p];
            }
            continue;
        }
        const __m128i q[4] = {relativeTo(upperHalf, offsets[0], window), relativeTo(upperHalf, offsets[1], window),
                              _mm_setzero_si128(), _mm_setzero_si128()};
        const __m128i picked = pickWindow<Wide>(src + window, bytePicks<T>(q));
        if (upperHalf)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + first), picked);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst - first - (R - 1)), reversedRun<T>(picked));
    }
}

// Both halves of the line, a block at a time, the last block moved inward
// to end at the half's last offset; blocks whose samples do not fit one
// window go as two runs.
template <typename T, bool Wide>
__attribute__((target("avx2"))) void resampleBlocks(int half, int reach, const T *src, T *dst, double factor) {
    constexpr int L = kBlock<T>;
    constexpr int R = kRun<T>;
    const __m256d f = _mm256_set1_pd(factor);
    const __m256d four = _mm256_set1_pd(4.0);
    for (int done = 0; done < half;) {
        const int first = std::min(done, half - L);
        done = first + L;
        const int lowest = static_cast<int>(factor * first);
        const int highest = static_cast<int>(factor * (first + L - 1));
        int upper, lower;
        if (!windowOf<T, Wide>(true, lowest, highest, reach, upper) ||
            !windowOf<T, Wide>(false, lowest, highest, reach, lower)) {
            resampleRun<T, Wide>(first, reach, src, dst, factor);
            resampleRun<T, Wide>(first + R, reach, src, dst, factor);
            continue;
        }
        __m256d i = indicesFrom(first);
        __m128i offsets[4];
        for (int q = 0; q < L / 4; q++, i = _mm256_add_pd(i, four))
            offsets[q] = fourOffsets(f, i);
        __m128i up[4] = {}, down[4] = {};
        for (int q = 0; q < L / 4; q++) {
            up[q] = relativeTo(true, offsets[q], upper);
            down[q] = relativeTo(false, offsets[q], lower);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + first), pickWindow<Wide>(src + upper, bytePicks<T>(up)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst - first - (L - 1)),
                         reversed<T>(pickWindow<Wide>(src + lower, bytePicks<T>(down))));
    }
}

// Lines whose blocks spread over at most 32 bytes go through narrow
// windows, those spread over at most 64 through wide ones (two more loads
// and a blend a block); further apart, in runs from wide windows from the
// start, and further still sample by sample.
template <typename T>
__attribute__((target("avx2"))) void resampleRowShuffled(int half, const T *src, T *dst, double factor) {
    constexpr int L = kBlock<T>;
    constexpr int R = kRun<T>;
    const int reach = static_cast<int>(factor * (half - 1));
    if ((L - 1) * factor <= kWindow<T, false>) {
        resampleBlocks<T, false>(half, reach, src, dst, factor);
    } else if ((L - 1) * factor <= kWindow<T, true>) {
        resampleBlocks<T, true>(half, reach, src, dst, factor);
    } else if ((R - 1) * factor <= kWindow<T, true>) {
        for (int done = 0; done < half;) {
            const int first = std::min(done, half - R);
            resampleRun<T, true>(first, reach, src, dst, factor);
            done = first + R;
        }
    } else {
        resampleRowTail(0, half, src, 0, dst, 0, 1, factor);
    }
}

}  // namespace

// Offsets in int range and growing with i: the windows rely on it.
template <typename T>
void singleRowAvx2(int half, const T *src, T *dst, double factor) {
    if (half >= kBlock<T> && factor >= 0.0 && factor * half < 1e9)
        resampleRowShuffled(half, src, dst, factor);
    else
        singleRowPlain(half, src, dst, factor);
}
#endif

template <typename T>
void resampleSingleRow(int count, const T *srcCentre, T *dstCentre, double factor, const LineKernels &kernels) {
    kernels.singleRow(count / 2, srcCentre, dstCentre, factor);
}

#define MORVANE_SINGLE_ROWS(T)                                                                                         \
    template void resampleSingleRow<T>(int, const T *, T *, double, const LineKernels &);                              \
    template void singleRowPlain<T>(int, const T *, T *, double);
MORVANE_SINGLE_ROWS(uint8_t)
MORVANE_SINGLE_ROWS(uint16_t)
MORVANE_SINGLE_ROWS(float)
#undef MORVANE_SINGLE_ROWS
#if MORVANE_X86_VECTORS
template void singleRowAvx2<uint8_t>(int, const uint8_t *, uint8_t *, double);
template void singleRowAvx2<uint16_t>(int, const uint16_t *, uint16_t *, double);
#endif

}  // namespace morvane
