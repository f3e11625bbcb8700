// Fold shading: the even folds of a band shaded, creased on their first
// line, or pleated (both in one pass, in plain loops or on AVX2 vectors).
#include "primitives/folds.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/line_kernels.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace morvane {

namespace {

// Calls fn(first, end) with the lines [first, end) of every even fold, in
// order. The boundaries m * extent / folds are walked exactly by carrying the
// remainder, so no line pays for a division.
template <typename Fn>
inline void forEachEvenFold(int folds, int extent, Fn &&fn) {
    if (folds <= 0 || extent <= 0)
        return;
    const int quotient = extent / folds;
    const int remainder = extent % folds;
    int line = 0;
    int carried = 0;
    auto nextBoundary = [&] {
        line += quotient;
        carried += remainder;
        if (carried >= folds) {
            carried -= folds;
            line++;
        }
    };
    for (int m = 0; m < folds; m += 2) {
        const int first = line;
        nextBoundary();
        fn(first, line);
        nextBoundary();  // past the odd fold
    }
}

// Integer samples keep the truncated product formed in double precision, so
// a float factor such as 0.9f (0.89999998) takes 1000 to 899.
template <typename T>
inline T shaded(T v, float factor) {
    if constexpr (std::is_floating_point_v<T>)
        return v * factor;
    else
        return static_cast<T>(static_cast<int32_t>(static_cast<double>(factor) * v));
}

// An unsigned integer as wide as a sample, for picking samples bit for bit.
template <typename T>
using SampleBits = std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>>;

// Lines first .. first + n - 1 of a band marked with all bits set where they
// lie in an even fold (or, for the crease form, where an even fold starts),
// 0 elsewhere. A mask lets the column forms treat each row of the band as one
// contiguous run.
constexpr int kMaskChunk = 512;

template <typename M>
inline void markEvenFolds(int folds, int extent, int first, int n, M *mask) {
    std::fill_n(mask, n, M(0));
    forEachEvenFold(folds, extent, [&](int begin, int end) {
        for (int l = std::max(begin, first); l < std::min(end, first + n); l++)
            mask[l - first] = M(~M(0));
    });
}

template <typename M>
inline void markFoldStarts(int folds, int extent, int first, int n, M *mask) {
    std::fill_n(mask, n, M(0));
    forEachEvenFold(folds, extent, [&](int begin, int) {
        if (begin >= first && begin < first + n)
            mask[begin - first] = M(~M(0));
    });
}

// The column forms walk a band of columns row by row, each row as runs of
// at most kMaskChunk lines. Calls draw(first, n, shaded, creased) for each
// stretch of lines first .. first + n - 1 with its masks: the lines in even
// folds, and the lines even folds start on.
template <typename T, typename Draw>
[[gnu::always_inline]] inline void forEachMaskedStretch(int folds, int extent, Draw &&draw) {
    SampleBits<T> shaded[kMaskChunk];
    SampleBits<T> creased[kMaskChunk];
    for (int first = 0; first < extent; first += kMaskChunk) {
        const int n = std::min(kMaskChunk, extent - first);
        markEvenFolds(folds, extent, first, n, shaded);
        markFoldStarts(folds, extent, first, n, creased);
        draw(first, n, static_cast<const SampleBits<T> *>(shaded), static_cast<const SampleBits<T> *>(creased));
    }
}

// A run of samples replaced by product(sample).
template <typename T, typename Product>
inline void replaceRun(T *samples, int n, Product product) {
    for (int r = 0; r < n; r++)
        samples[r] = product(samples[r]);
}

// The same where the mask is set. The product is formed for every sample and
// picked by the mask's bits, so that the loop has no branch and runs on whole
// vectors, and unshaded samples keep their exact bits.
template <typename T, typename Product>
inline void replaceMaskedRun(T *samples, const SampleBits<T> *mask, int n, Product product) {
    using Bits = SampleBits<T>;
    for (int r = 0; r < n; r++) {
        const auto kept = std::bit_cast<Bits>(samples[r]);
        const auto changed = std::bit_cast<Bits>(product(samples[r]));
        samples[r] = std::bit_cast<T>(Bits((changed & mask[r]) | (kept & Bits(~mask[r]))));
    }
}

// Shading and creasing at once: creased samples take `dark`, the others of
// the shaded lines their product, the rest keep their bits.
template <typename T, typename Product>
inline void pleatMaskedRun(T *samples, const SampleBits<T> *shadeMask, const SampleBits<T> *creaseMask, int n,
                           Product product, T dark) {
    using Bits = SampleBits<T>;
    const auto darkBits = std::bit_cast<Bits>(dark);
    for (int r = 0; r < n; r++) {
        const auto kept = std::bit_cast<Bits>(samples[r]);
        const auto changed = std::bit_cast<Bits>(product(samples[r]));
        const auto shadedBits = Bits((changed & shadeMask[r]) | (kept & Bits(~shadeMask[r])));
        samples[r] = std::bit_cast<T>(Bits((darkBits & creaseMask[r]) | (shadedBits & Bits(~creaseMask[r]))));
    }
}

template <typename T>
struct Shader {
    float factor;
    explicit Shader(float f) : factor(f) {}
    void run(T *samples, int n) const {
        replaceRun(samples, n, [this](T v) { return shaded(v, factor); });
    }
    void runMasked(T *samples, const SampleBits<T> *mask, int n) const {
        replaceMaskedRun(samples, mask, n, [this](T v) { return shaded(v, factor); });
    }
    void runPleated(T *samples, const SampleBits<T> *shadeMask, const SampleBits<T> *creaseMask, int n, T dark) const {
        pleatMaskedRun(
            samples, shadeMask, creaseMask, n, [this](T v) { return shaded(v, factor); }, dark);
    }
};

// Bytes: when factor * 2^24 is a whole number F from 0 to 2^24 (every float
// factor from 0.5 to 1, so every caller), trunc(factor * v) is
// (v * F) >> 24 exactly. With F = high * 2^16 + low that is
// (v * high + ((v * low) >> 16)) >> 8, whose terms all fit 16 bits, so the
// loops run on whole vectors of samples. Any other factor looks its results
// up in a table of all 256 values made with the same arithmetic.
template <>
struct Shader<uint8_t> {
    bool exact;
    uint16_t high = 0;
    uint16_t low = 0;
    uint8_t table[256];

    explicit Shader(float factor) {
        const double scaled = static_cast<double>(factor) * 16777216.0;
        exact = scaled >= 0 && scaled <= 16777216.0 && scaled == static_cast<double>(static_cast<int64_t>(scaled));
        if (exact) {
            const auto f = static_cast<uint32_t>(scaled);
            high = static_cast<uint16_t>(f >> 16);
            low = static_cast<uint16_t>(f & 0xffff);
        } else {
            for (int v = 0; v < 256; v++)
                table[v] = shaded(static_cast<uint8_t>(v), factor);
        }
    }
    // 16-bit words, so that the multiplies are ones of 16 bits.
    uint8_t fixedPoint(uint16_t v) const {
        const auto carry = static_cast<uint16_t>((uint32_t(v) * low) >> 16);
        return static_cast<uint8_t>(static_cast<uint16_t>(v * high + carry) >> 8);
    }
    // Calls loop(product) with the product of the chosen way.
    template <typename Loop>
    void withProduct(Loop &&loop) const {
        if (exact)
            loop([this](uint8_t v) { return fixedPoint(v); });
        else
            loop([this](uint8_t v) { return table[v]; });
    }
    void run(uint8_t *samples, int n) const {
        withProduct([&](auto product) { replaceRun(samples, n, product); });
    }
    void runMasked(uint8_t *samples, const uint8_t *mask, int n) const {
        withProduct([&](auto product) { replaceMaskedRun(samples, mask, n, product); });
    }
    void runPleated(uint8_t *samples, const uint8_t *shadeMask, const uint8_t *creaseMask, int n, uint8_t dark) const {
        withProduct([&](auto product) { pleatMaskedRun(samples, shadeMask, creaseMask, n, product, dark); });
    }
};

}  // namespace

template <typename T>
void shadeFoldRows(T *bandStart, int step, int folds, int extent, int length, float factor) {
    const Shader<T> shade(factor);
    forEachEvenFold(folds, extent, [&](int first, int end) {
        for (int l = first; l < end; l++)
            shade.run(bandStart + static_cast<ptrdiff_t>(l) * step, length);
    });
}

// Walked row by row, so that every row of the band is read once, each row
// as one run through the mask of its even folds.
template <typename T>
void shadeFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor) {
    if (folds <= 0)
        return;
    const Shader<T> shade(factor);
    forEachMaskedStretch<T>(folds, extent, [&](int first, int n, const SampleBits<T> *shaded, const SampleBits<T> *) {
        for (int r = 0; r < length; r++)
            shade.runMasked(bandStart + static_cast<ptrdiff_t>(r) * step + first, shaded, n);
    });
}

template <typename T>
void creaseFoldRows(T *bandStart, int step, int folds, int extent, int length, T dark) {
    forEachEvenFold(folds, extent, [&](int first, int) {
        if (length > 0)
            std::fill_n(bandStart + static_cast<ptrdiff_t>(first) * step, length, dark);
    });
}

template <typename T>
void creaseFoldColumns(T *bandStart, int step, int folds, int extent, int length, T dark) {
    if (folds <= 0)
        return;
    forEachMaskedStretch<T>(folds, extent, [&](int first, int n, const SampleBits<T> *, const SampleBits<T> *creased) {
        for (int r = 0; r < length; r++)
            replaceMaskedRun(bandStart + static_cast<ptrdiff_t>(r) * step + first, creased, n,
                             [dark](T) { return dark; });
    });
}

namespace {

// Both passes on each row while it is in the cache.
template <typename T, typename Shade = Shader<T>>
[[gnu::always_inline]] inline void pleatRows(T *bandStart, int step, int folds, int extent, int length, float factor,
                                             T dark) {
    const Shade shade(factor);
    forEachMaskedStretch<T>(
        folds, extent, [&](int first, int n, const SampleBits<T> *shaded, const SampleBits<T> *creased) {
            for (int r = 0; r < length; r++)
                shade.runPleated(bandStart + static_cast<ptrdiff_t>(r) * step + first, shaded, creased, n, dark);
        });
}

#if MORVANE_X86_VECTORS
// Words on AVX2: with factor * 2^24 a whole number F = high * 2^16 + low as
// for bytes, trunc(factor * v) is (v * high + ((v * low) >> 16)) >> 8
// exactly, in 32-bit terms, so the loops run on vectors of integers rather
// than of doubles (32-bit multiplies, which plain x86-64 vectors lack).
// Other factors keep the double product.
struct WordShader {
    float factor;
    bool exact;
    uint32_t high = 0;
    uint32_t low = 0;

    explicit WordShader(float f) : factor(f) {
        const double scaled = static_cast<double>(factor) * 16777216.0;
        exact = scaled >= 0 && scaled <= 16777216.0 && scaled == static_cast<double>(static_cast<int64_t>(scaled));
        if (exact) {
            const auto fixed = static_cast<uint32_t>(scaled);
            high = fixed >> 16;
            low = fixed & 0xffff;
        }
    }
    uint16_t fixedPoint(uint16_t v) const {
        return static_cast<uint16_t>((uint32_t(v) * high + ((uint32_t(v) * low) >> 16)) >> 8);
    }
    template <typename Loop>
    void withProduct(Loop &&loop) const {
        if (exact)
            loop([this](uint16_t v) { return fixedPoint(v); });
        else
            loop([this](uint16_t v) { return shaded(v, factor); });
    }
    void runPleated(uint16_t *samples, const uint16_t *shadeMask, const uint16_t *creaseMask, int n,
                    uint16_t dark) const {
        withProduct([&](auto product) { pleatMaskedRun(samples, shadeMask, creaseMask, n, product, dark); });
    }
};

// The same loops on vectors twice as wide, where the processor has them.
template <typename T>
__attribute__((target("avx2"))) void pleatRowsAvx2(T *bandStart, int step, int folds, int extent, int length,
                                                   float factor, T dark) {
    if constexpr (std::is_same_v<T, uint16_t>)
        pleatRows<uint16_t, WordShader>(bandStart, step, folds, extent, length, factor, dark);
    else
        pleatRows(bandStart, step, folds, extent, length, factor, dark);
}

// A multiplier m for which (v * m) >> 16 is trunc(factor * v) for every
// byte v, or 0 when neither neighbour of factor * 2^16 is one.
uint16_t byteMultiplier(float factor) {
    for (const double m : {std::floor(double(factor) * 65536.0), std::ceil(double(factor) * 65536.0)}) {
        if (m < 1 || m > 65535)
            continue;
        bool every = true;
        for (uint32_t v = 0; v < 256 && every; v++)
            every = ((v * uint32_t(m)) >> 16) == uint32_t(shaded(static_cast<uint8_t>(v), factor));
        if (every)
            return static_cast<uint16_t>(m);
    }
    return 0;
}

// Bytes pleated 32 at a time: each shaded by one 16-bit multiply, then the
// shaded ones picked by the fold mask and the creased ones set to dark.
__attribute__((target("avx2"))) void pleatByteRowsAvx2(uint8_t *bandStart, int step, int length,
                                                       const uint8_t *shadeMask, const uint8_t *creaseMask, int n,
                                                       uint16_t multiplier, uint8_t dark) {
    const __m256i m = _mm256_set1_epi16(static_cast<short>(multiplier));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i darkBytes = _mm256_set1_epi8(static_cast<char>(dark));
    for (int r = 0; r < length; r++) {
        uint8_t *row = bandStart + static_cast<ptrdiff_t>(r) * step;
        int x = 0;
        for (; x + 32 <= n; x += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(row + x));
            const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(v, zero), m);
            const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(v, zero), m);
            const __m256i shadedBytes = _mm256_packus_epi16(low, high);
            const __m256i fold = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(shadeMask + x));
            const __m256i crease = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(creaseMask + x));
            const __m256i pleated = _mm256_blendv_epi8(_mm256_blendv_epi8(v, shadedBytes, fold), darkBytes, crease);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(row + x), pleated);
        }
        for (; x < n; x++) {
            const auto shadedByte = static_cast<uint8_t>((uint32_t(row[x]) * multiplier) >> 16);
            row[x] = creaseMask[x] ? dark : shadeMask[x] ? shadedByte : row[x];
        }
    }
}

// Bytes on AVX2 with a multiplier that gives every product; false when the
// factor has none.
bool pleatBytesWithMultiplier(uint8_t *bandStart, int step, int folds, int extent, int length, float factor,
                              uint8_t dark) {
    const uint16_t multiplier = byteMultiplier(factor);
    if (multiplier == 0)
        return false;
    forEachMaskedStretch<uint8_t>(folds, extent, [&](int first, int n, const uint8_t *shaded, const uint8_t *creased) {
        pleatByteRowsAvx2(bandStart + first, step, length, shaded, creased, n, multiplier, dark);
    });
    return true;
}
#endif  // MORVANE_X86_VECTORS

}  // namespace

// The pleating kernels the tables of line kernels hold: plain loops, and
// the same loops on AVX2 vectors, bytes with one 16-bit multiply where the
// factor has a multiplier that gives every product.
template <typename T>
void pleatColumnsPlain(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) {
    if (folds > 0)
        pleatRows(bandStart, step, folds, extent, length, factor, dark);
}

#if MORVANE_X86_VECTORS
template <typename T>
void pleatColumnsAvx2(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) {
    if (folds <= 0)
        return;
    if constexpr (std::is_same_v<T, uint8_t>)
        if (pleatBytesWithMultiplier(bandStart, step, folds, extent, length, factor, dark))
            return;
    pleatRowsAvx2(bandStart, step, folds, extent, length, factor, dark);
}
#endif  // MORVANE_X86_VECTORS

template <typename T>
void pleatFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) {
    lineKernels().pleatColumns(bandStart, step, folds, extent, length, factor, dark);
}

#define MORVANE_FOLD_SHADING(T)                                                                                        \
    template void shadeFoldRows<T>(T *, int, int, int, int, float);                                                    \
    template void shadeFoldColumns<T>(T *, int, int, int, int, float);                                                 \
    template void creaseFoldRows<T>(T *, int, int, int, int, T);                                                       \
    template void creaseFoldColumns<T>(T *, int, int, int, int, T);                                                    \
    template void pleatFoldColumns<T>(T *, int, int, int, int, float, T);                                              \
    template void pleatColumnsPlain<T>(T *, int, int, int, int, float, T);

MORVANE_FOLD_SHADING(uint8_t)
MORVANE_FOLD_SHADING(uint16_t)
MORVANE_FOLD_SHADING(float)

#undef MORVANE_FOLD_SHADING

#if MORVANE_X86_VECTORS
template void pleatColumnsAvx2<uint8_t>(uint8_t *, int, int, int, int, float, uint8_t);
template void pleatColumnsAvx2<uint16_t>(uint16_t *, int, int, int, int, float, uint16_t);
template void pleatColumnsAvx2<float>(float *, int, int, int, int, float, float);
#endif

}  // namespace morvane
