// Sums and products of frame counts. An overlap may be as long as a clip,
// 2^31 - 1 frames: N + 1 already leaves an int there, 2k does once k passes
// 2^30, 7N past N = 306,783,378, and nturns (k + 1) 360 leaves 64 bits. A
// filter forms every such value through these few functions, so the widening
// shows where it happens and the value is the one the plain expression has
// on integers wide enough (divisions truncate toward zero, as C's do):
//
//   wide(n) + 1                              N + 1, in 64 bits
//   2 * wide(k) >= n                         2k, in 64 bits
//   mulDiv(wide(k) + 1, length, wide(n) + 1) (k + 1) length / (N + 1)
//   mulDiv(nturns, wide(k) + 1, 360, wide(n) + 1)
//
// The products of mulDiv are formed in 128 bits. A quotient beyond 64 bits,
// which no frame count reaches, throws std::overflow_error: the frame fails
// with a message rather than showing a wrapped value.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace morvane {

// A frame count or index as 64 bits: a sum of a few of them and small
// constants, or a product of one with a value of 32 bits, cannot overflow.
constexpr int64_t wide(int count) {
    return count;
}

namespace detail {

constexpr int64_t quotientOf(__int128 product, int64_t divisor) {
    const __int128 q = product / divisor;
    if (q < INT64_MIN || q > INT64_MAX)
        throw std::overflow_error("frame arithmetic passes 64 bits");
    return int64_t(q);
}

}  // namespace detail

// a * b / divisor, the product in 128 bits.
constexpr int64_t mulDiv(int64_t a, int64_t b, int64_t divisor) {
    return detail::quotientOf(__int128(a) * b, divisor);
}

// a * b * c / divisor, the product in 128 bits (left to right, as written);
// a product past 128 bits throws like a quotient past 64.
constexpr int64_t mulDiv(int64_t a, int64_t b, int64_t c, int64_t divisor) {
    __int128 product = 0;
    if (__builtin_mul_overflow(__int128(a) * b, __int128(c), &product))
        throw std::overflow_error("frame arithmetic passes 128 bits");
    return detail::quotientOf(product, divisor);
}

}  // namespace morvane
