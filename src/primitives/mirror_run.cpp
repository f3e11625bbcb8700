#include "primitives/mirror_run.h"

#include "plugin/cpu_level.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// On x86 processors with SSSE3 the runs along a row are turned around 16
// bytes at a time, chosen once when the library is loaded; elsewhere, and in
// builds capped at plain, the plain loops do it.
#include "primitives/x86_vectors.h"

namespace morvane {

namespace {

// The steps i in [lo, hi) that keep a position on the line.
struct StepRange {
    int lo;
    int hi;
};

// Position `from + i` (sign +1) or `from - i` (sign -1) stays in 0 .. extent - 1.
StepRange stepsOnLine(int from, int sign, int extent) {
    return sign > 0 ? StepRange{-from, extent - from} : StepRange{from - extent + 1, from + 1};
}

StepRange intersect(StepRange a, StepRange b) {
    return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

// The value a run writes: with Clamp, samples below 0 become 0.
template <bool Clamp, typename T>
inline T put(T v) {
    if constexpr (Clamp)
        return v < T(0) ? T(0) : v;
    else
        return v;
}

template <bool Clamp, typename T>
inline void putLanes(T *dst, const T *src, int lanes) {
    if constexpr (Clamp) {
        for (int j = 0; j < lanes; j++)
            dst[j] = put<Clamp>(src[j]);
    } else {
        std::copy_n(src, lanes, dst);
    }
}

#if MORVANE_X86_VECTORS

const bool kByteShuffles = availableCpuLevel() >= CpuLevel::Ssse3;

// The byte shuffle that turns 16 bytes of samples of sampleBytes bytes around.
struct TurnOrder {
    alignas(16) uint8_t bytes[16];
};

constexpr TurnOrder turnOrder(int sampleBytes) {
    TurnOrder order{};
    const int lanes = 16 / sampleBytes;
    for (int i = 0; i < 16; i++)
        order.bytes[i] = uint8_t((lanes - 1 - i / sampleBytes) * sampleBytes + i % sampleBytes);
    return order;
}

template <typename T>
constexpr TurnOrder kTurnOrder = turnOrder(int(sizeof(T)));

// to[at + i] = from[-at - i] for the 16 bytes of samples from `at` on.
template <bool Clamp, typename T>
__attribute__((target("ssse3"))) inline void turnBlockSsse3(T *to, const T *from, int at, __m128i turn) {
    constexpr int lanes = 16 / int(sizeof(T));
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from - at - (lanes - 1)));
    v = _mm_shuffle_epi8(v, turn);
    if constexpr (Clamp)
        v = _mm_castps_si128(_mm_max_ps(_mm_setzero_ps(), _mm_castsi128_ps(v)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at), v);
}

// to[j] = from[-j] for as many whole 16-byte blocks as fit: each block of
// samples ending at from - j is loaded at once and turned around with one
// byte shuffle, then clamped at 0 where asked (max(0, v) keeps -0 and NaN as
// the plain loop does). count is at least one block.
template <bool Clamp, typename T>
__attribute__((target("ssse3"))) int reverseBlocksSsse3(T *to, const T *from, int count) {
    constexpr int lanes = 16 / int(sizeof(T));
    const __m128i turn = _mm_load_si128(reinterpret_cast<const __m128i *>(kTurnOrder<T>.bytes));
    int j = 0;
    for (; j + lanes <= count; j += lanes)
        turnBlockSsse3<Clamp>(to, from, j, turn);
    // The last samples as one more block that ends with the run, over some
    // already written with the same values.
    if (j < count)
        turnBlockSsse3<Clamp>(to, from, count - lanes, turn);
    return count;
}

#endif

// to[j] = from[-j]; the two lie in different planes.
template <bool Clamp, typename T>
void reverseInto(T *__restrict to, const T *__restrict from, int count) {
    int j = 0;
#if MORVANE_X86_VECTORS
    if (count >= 16 / int(sizeof(T)) && kByteShuffles)
        j = reverseBlocksSsse3<Clamp>(to, from, count);
#endif
    if constexpr (sizeof(T) == 1) {
        // Bytes are turned eight at a time: a byte swap of a 64-bit word.
        for (; j + 8 <= count; j += 8) {
            uint64_t word;
            std::memcpy(&word, from - j - 7, 8);
            word = __builtin_bswap64(word);
            std::memcpy(to + j, &word, 8);
        }
    }
    for (; j < count; j++)
        to[j] = put<Clamp>(from[-j]);
}

// Destination positions dstFirst, dstFirst + 1, ... take source positions
// srcFirst, srcFirst - 1, ...: count steps, all on the line.
template <bool Clamp, typename T>
void copyReversed(const T *src, ptrdiff_t srcStep, ptrdiff_t srcFirst, T *dst, ptrdiff_t dstStep, ptrdiff_t dstFirst,
                  int count, int lanes) {
    if (lanes == 1 && srcStep == 1 && dstStep == 1) {
        // Along a row: a plain loop the compiler can vectorise.
        reverseInto<Clamp>(dst + dstFirst, src + srcFirst, count);
        return;
    }
    for (int j = 0; j < count; j++)
        putLanes<Clamp>(dst + (dstFirst + j) * dstStep, src + (srcFirst - j) * srcStep, lanes);
}

// Both halves run the destination forwards and the source backwards; they
// share only the destination sample at the centre, which both give the
// source centre, so drawing one after the other changes nothing.
template <bool Clamp, typename T>
void mirrorRunOf(const T *src, ptrdiff_t srcStep, T *dst, ptrdiff_t dstStep, const MirrorRunSpan &span, int lanes) {
    const int half = span.length / 2;
    if (half <= 0 || lanes <= 0)
        return;
    const int s = span.srcCentre;
    const int c = span.dstCentre;
    // i steps after c take the samples i steps before s.
    StepRange after = intersect({0, half}, stepsOnLine(c, +1, span.extent));
    after = intersect(after, stepsOnLine(s, -1, span.extent));
    if (after.lo < after.hi)
        copyReversed<Clamp>(src, srcStep, ptrdiff_t(s) - after.lo, dst, dstStep, ptrdiff_t(c) + after.lo,
                            after.hi - after.lo, lanes);
    // i steps before c take the samples i steps after s, drawn from the far end.
    StepRange before = intersect({0, half}, stepsOnLine(c, -1, span.extent));
    before = intersect(before, stepsOnLine(s, +1, span.extent));
    if (before.lo < before.hi)
        copyReversed<Clamp>(src, srcStep, ptrdiff_t(s) + before.hi - 1, dst, dstStep, ptrdiff_t(c) - before.hi + 1,
                            before.hi - before.lo, lanes);
}

}  // namespace

template <typename T>
void mirrorRun(const T *src, ptrdiff_t srcStep, T *dst, ptrdiff_t dstStep, const MirrorRunSpan &span, int lanes,
               BelowZero belowZero) {
    if constexpr (std::is_floating_point_v<T>) {
        if (belowZero == BelowZero::Clamp) {
            mirrorRunOf<true>(src, srcStep, dst, dstStep, span, lanes);
            return;
        }
    }
    mirrorRunOf<false>(src, srcStep, dst, dstStep, span, lanes);
}

template <typename T>
void mirrorRunAlongRow(const T *src, T *dst, const MirrorRunSpan &span, BelowZero belowZero) {
    const RunCover cover = mirrorRunCover(span);
    const int count = cover.end - cover.first;
    if (count <= 0)
        return;
    // Position x takes source position srcCentre + dstCentre - x.
    const T *from = src + (ptrdiff_t(span.srcCentre) + span.dstCentre - cover.first);
    T *to = dst + cover.first;
    if constexpr (std::is_floating_point_v<T>) {
        if (belowZero == BelowZero::Clamp) {
            reverseInto<true>(to, from, count);
            return;
        }
    }
    reverseInto<false>(to, from, count);
}

template <typename T>
void reverseAlongRow(const T *src, T *dst, int first, int end, int turn, BelowZero belowZero) {
    if (end <= first)
        return;
    if constexpr (std::is_floating_point_v<T>) {
        if (belowZero == BelowZero::Clamp) {
            reverseInto<true>(dst + first, src + (turn - first), end - first);
            return;
        }
    }
    reverseInto<false>(dst + first, src + (turn - first), end - first);
}

template void reverseAlongRow<uint8_t>(const uint8_t *, uint8_t *, int, int, int, BelowZero);
template void reverseAlongRow<uint16_t>(const uint16_t *, uint16_t *, int, int, int, BelowZero);
template void reverseAlongRow<float>(const float *, float *, int, int, int, BelowZero);

template void mirrorRun<uint8_t>(const uint8_t *, ptrdiff_t, uint8_t *, ptrdiff_t, const MirrorRunSpan &, int,
                                 BelowZero);
template void mirrorRun<uint16_t>(const uint16_t *, ptrdiff_t, uint16_t *, ptrdiff_t, const MirrorRunSpan &, int,
                                  BelowZero);
template void mirrorRun<float>(const float *, ptrdiff_t, float *, ptrdiff_t, const MirrorRunSpan &, int, BelowZero);

template void mirrorRunAlongRow<uint8_t>(const uint8_t *, uint8_t *, const MirrorRunSpan &, BelowZero);
template void mirrorRunAlongRow<uint16_t>(const uint16_t *, uint16_t *, const MirrorRunSpan &, BelowZero);
template void mirrorRunAlongRow<float>(const float *, float *, const MirrorRunSpan &, BelowZero);

}  // namespace morvane
