// Square roots of squared distances: the exact integer roots that bound the
// rows of discs and rings, and the single-precision root that sizes a few
// circles and diagonals.
#pragma once

#include <cmath>
#include <cstdint>

namespace morvane {

// floor(sqrt(n)) for 0 <= n < 2^62, exact: the double root is corrected by
// a step or two where it rounds across a whole number.
inline int64_t floorSqrt(int64_t n) {
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s * s > n)
        s--;
    while ((s + 1) * (s + 1) <= n)
        s++;
    return s;
}

// The smallest s >= 0 with s * s >= n (0 for n <= 0).
inline int64_t ceilSqrt(int64_t n) {
    if (n <= 0)
        return 0;
    const int64_t s = floorSqrt(n);
    return s * s < n ? s + 1 : s;
}

// The square root rounded to single precision, then truncated: the length
// of a diagonal or the reach of a circle as the filters size them.
inline int floatRoot(int64_t n) {
    return int(float(std::sqrt(double(n))));
}

// The least n whose floatRoot is r or more (0 for r <= 0): above (r - 1)^2,
// as the root of that is exactly r - 1, and at most r^2.
inline int64_t leastWithFloatRoot(int r) {
    if (r <= 0)
        return 0;
    int64_t low = int64_t(r - 1) * (r - 1) + 1, high = int64_t(r) * r;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (floatRoot(mid) >= r)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

}  // namespace morvane
