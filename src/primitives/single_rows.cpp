// resampleSingleRow: rows with a count and factor of their own, 8-bit ones
// picked 16 samples at a time with AVX2 byte shuffles where the processor
// has them.
#include "primitives/lines.h"

#include "plugin/cpu_level.h"
#include "primitives/line_loops.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <type_traits>

namespace morvane {

#if MORVANE_X86_VECTORS
namespace {

// Byte rows drawn once each, with byte shuffles: n = 16 or 8 destination
// samples of one half of the line at a time, from a window of 32 source
// bytes that holds all their samples and lies within the offsets -reach ..
// +reach the line reads anyway.

// The window of the upper half's samples +p (lowest .. highest), or of the
// lower half's -p; false when they lie too far apart for one.
inline bool windowOf(bool upperHalf, int lowest, int highest, int reach, int &window) {
    window = std::min(upperHalf ? lowest : -highest, reach - 31);
    const int far = upperHalf ? highest - window : -lowest - window;
    return window >= -reach && far <= 31;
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

// The bytes at window + picks[j] (each pick 0 .. 31).
__attribute__((target("avx2"))) inline __m128i pickBytes(const uint8_t *window, __m128i picks) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(window + 16));
    return _mm_blendv_epi8(_mm_shuffle_epi8(low, picks), _mm_shuffle_epi8(high, picks),
                           _mm_cmpgt_epi8(picks, _mm_set1_epi8(15)));
}

__attribute__((target("avx2"))) inline __m256d indicesFrom(int first) {
    return _mm256_add_pd(_mm256_set1_pd(double(first)), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
}

// Offsets first .. first + 7 of both halves: each half's 8 samples from a
// window, or one by one where they lie further apart.
__attribute__((target("avx2"))) inline void resampleByteRun8(int first, int reach, const uint8_t *src, uint8_t *dst,
                                                             double factor) {
    const int lowest = static_cast<int>(factor * first);
    const int highest = static_cast<int>(factor * (first + 7));
    const __m256d f = _mm256_set1_pd(factor);
    const __m256d i = indicesFrom(first);
    const __m128i a = fourOffsets(f, i);
    const __m128i b = fourOffsets(f, _mm256_add_pd(i, _mm256_set1_pd(4.0)));
    for (const bool upperHalf : {true, false}) {
        int window;
        if (!windowOf(upperHalf, lowest, highest, reach, window)) {
            for (int n = first; n < first + 8; n++) {
                const int p = static_cast<int>(factor * n);
                if (upperHalf)
                    dst[n] = src[p];
                else
                    dst[-n] = src[-p];
            }
            continue;
        }
        const __m128i picks = _mm_packus_epi16(
            _mm_packs_epi32(relativeTo(upperHalf, a, window), relativeTo(upperHalf, b, window)), _mm_setzero_si128());
        const __m128i picked = pickBytes(src + window, picks);
        if (upperHalf)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + first), picked);
        else
            _mm_storel_epi64(
                reinterpret_cast<__m128i *>(dst - first - 7),
                _mm_shuffle_epi8(picked, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11, 12, 13, 14, 15)));
    }
}

// Both halves of the line, 16 offsets at a time, the last block moved
// inward to end at the half's last offset; blocks whose samples do not fit
// one window go as two runs of 8. Lines squeezed by more than about 2 go in
// runs of 8 from the start, by more than about 4 sample by sample.
__attribute__((target("avx2"))) void resampleByteRowAvx2(int half, const uint8_t *src, uint8_t *dst, double factor) {
    const int reach = static_cast<int>(factor * (half - 1));
    if (7 * factor > 32) {
        resampleRowTail(0, half, src, 0, dst, 0, 1, factor);
        return;
    }
    if (15 * factor > 32) {
        for (int done = 0; done < half;) {
            const int first = std::min(done, half - 8);
            resampleByteRun8(first, reach, src, dst, factor);
            done = first + 8;
        }
        return;
    }
    const __m256d f = _mm256_set1_pd(factor);
    const __m256d four = _mm256_set1_pd(4.0);
    const __m128i reverse = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    for (int done = 0; done < half;) {
        const int first = std::min(done, half - 16);
        done = first + 16;
        const int lowest = static_cast<int>(factor * first);
        const int highest = static_cast<int>(factor * (first + 15));
        int upper, lower;
        if (!windowOf(true, lowest, highest, reach, upper) || !windowOf(false, lowest, highest, reach, lower)) {
            resampleByteRun8(first, reach, src, dst, factor);
            resampleByteRun8(first + 8, reach, src, dst, factor);
            continue;
        }
        __m256d i = indicesFrom(first);
        __m128i offsets[4];
        for (int q = 0; q < 4; q++, i = _mm256_add_pd(i, four))
            offsets[q] = fourOffsets(f, i);
        const __m128i up =
            _mm_packus_epi16(_mm_packs_epi32(relativeTo(true, offsets[0], upper), relativeTo(true, offsets[1], upper)),
                             _mm_packs_epi32(relativeTo(true, offsets[2], upper), relativeTo(true, offsets[3], upper)));
        const __m128i down = _mm_packus_epi16(
            _mm_packs_epi32(relativeTo(false, offsets[0], lower), relativeTo(false, offsets[1], lower)),
            _mm_packs_epi32(relativeTo(false, offsets[2], lower), relativeTo(false, offsets[3], lower)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + first), pickBytes(src + upper, up));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst - first - 15),
                         _mm_shuffle_epi8(pickBytes(src + lower, down), reverse));
    }
}

}  // namespace
#endif

namespace {

// The single-row byte kernel of the processor's level, chosen once when the
// library is loaded; null where the plain loops draw.
using SingleByteRow = void (*)(int half, const uint8_t *src, uint8_t *dst, double factor);
#if MORVANE_X86_VECTORS
const SingleByteRow kSingleByteRow = availableCpuLevel() >= CpuLevel::Avx2 ? resampleByteRowAvx2 : nullptr;
#else
const SingleByteRow kSingleByteRow = nullptr;
#endif

}  // namespace

template <typename T>
void resampleSingleRow(int count, const T *srcCentre, T *dstCentre, double factor) {
    if constexpr (std::is_same_v<T, uint8_t>) {
        // Offsets in int range and growing with i: the windows rely on it.
        if (kSingleByteRow && count / 2 >= 16 && factor >= 0.0 && factor * (count / 2) < 1e9) {
            kSingleByteRow(count / 2, srcCentre, dstCentre, factor);
            return;
        }
    }
    resampleRow(count, srcCentre, dstCentre, factor);
}

template void resampleSingleRow<uint8_t>(int, const uint8_t *, uint8_t *, double);
template void resampleSingleRow<uint16_t>(int, const uint16_t *, uint16_t *, double);
template void resampleSingleRow<float>(int, const float *, float *, double);

}  // namespace morvane
