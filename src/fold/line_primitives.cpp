#include "fold/line_primitives.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace morvane {

namespace {

// Copies n samples; a single sample without a library call, since the
// single-column form comes through here once per sample.
template <typename T>
inline void copySamples(T *dst, const T *src, int n) {
    if (n == 1)
        *dst = *src;
    else if (n > 1)
        std::memcpy(dst, src, size_t(n) * sizeof(T));
}

// A block of adjacent columns: destination lines +-i take source lines +-p,
// each line a row piece of `columns` samples.
template <typename T>
inline void resampleColumnBlock(int count, T *dst, ptrdiff_t dstStep, const T *src, ptrdiff_t srcStep, int columns,
                                double factor) {
    const int half = count / 2;
    for (int i = 0; i < half; i++) {
        const ptrdiff_t p = static_cast<int>(factor * i);
        copySamples(dst + i * dstStep, src + p * srcStep, columns);
        copySamples(dst - i * dstStep, src - p * srcStep, columns);
    }
}

// R rows resampled side by side: each source offset, worked out as the
// single-line form does, serves all R rows. For each row the samples are
// written in the single-line order.
template <int R, typename T>
inline void resampleRowGroup(int half, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride,
                             double factor) {
    for (int i = 0; i < half; i++) {
        const ptrdiff_t p = static_cast<int>(factor * i);
        for (int r = 0; r < R; r++) {
            dst[r * dstStride + i] = src[r * srcStride + p];
            dst[r * dstStride - i] = src[r * srcStride - p];
        }
    }
}

// Four rows at a time, then one at a time. Loads and stores are what a row
// costs: working the offsets out once per four rows beats both working them
// out per row and reading them from a table.
constexpr int kRowsTogether = 4;

template <typename T>
inline void resampleRowBlock(int count, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride, int rows,
                             double factor) {
    const int half = count / 2;
    int y = 0;
    for (; y + kRowsTogether <= rows; y += kRowsTogether)
        resampleRowGroup<kRowsTogether>(half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride, factor);
    for (; y < rows; y++)
        resampleRowGroup<1>(half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride, factor);
}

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
};

// Bytes: when factor * 2^24 is a whole number F from 0 to 2^24 (every float
// factor from 0.5 to 1, so every caller), trunc(factor * v) is
// (v * F) >> 24 exactly. With F = high * 2^16 + low that is
// (v * high + ((v * low) >> 16)) >> 8, whose terms all fit 16 bits, so the
// loops run on whole vectors of samples. Any other factor looks its results
// up in a table of all 256 values made with the same arithmetic.
template <>
struct Shader<uint8_t> {
    bool fixedPoint;
    uint16_t high = 0;
    uint16_t low = 0;
    uint8_t table[256];

    explicit Shader(float factor) {
        const double scaled = static_cast<double>(factor) * 16777216.0;
        fixedPoint = scaled >= 0 && scaled <= 16777216.0 && scaled == static_cast<double>(static_cast<int64_t>(scaled));
        if (fixedPoint) {
            const auto f = static_cast<uint32_t>(scaled);
            high = static_cast<uint16_t>(f >> 16);
            low = static_cast<uint16_t>(f & 0xffff);
        } else {
            for (int v = 0; v < 256; v++)
                table[v] = shaded(static_cast<uint8_t>(v), factor);
        }
    }
    uint8_t fixed(uint16_t v) const {
        const auto carry = static_cast<uint16_t>((uint32_t(v) * low) >> 16);
        return static_cast<uint8_t>(static_cast<uint16_t>(v * high + carry) >> 8);
    }
    void run(uint8_t *samples, int n) const {
        if (fixedPoint)
            replaceRun(samples, n, [this](uint8_t v) { return fixed(v); });
        else
            replaceRun(samples, n, [this](uint8_t v) { return table[v]; });
    }
    void runMasked(uint8_t *samples, const uint8_t *mask, int n) const {
        if (fixedPoint)
            replaceMaskedRun(samples, mask, n, [this](uint8_t v) { return fixed(v); });
        else
            replaceMaskedRun(samples, mask, n, [this](uint8_t v) { return table[v]; });
    }
};

}  // namespace

template <typename T>
void resampleColumn(int count, T *dstCentre, int dstStep, const T *srcCentre, int srcStep, double factor) {
    resampleColumnBlock(count, dstCentre, dstStep, srcCentre, srcStep, 1, factor);
}

template <typename T>
void resampleColumns(int count, T *dstCentre, ptrdiff_t dstStep, const T *srcCentre, ptrdiff_t srcStep, int columns,
                     double factor) {
    resampleColumnBlock(count, dstCentre, dstStep, srcCentre, srcStep, columns, factor);
}

template <typename T>
void resampleRow(int count, const T *srcCentre, T *dstCentre, double factor) {
    resampleRowBlock(count, srcCentre, 0, dstCentre, 0, 1, factor);
}

template <typename T>
void resampleRows(int count, const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows,
                  double factor) {
    resampleRowBlock(count, srcCentre, srcStride, dstCentre, dstStride, rows, factor);
}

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
    SampleBits<T> mask[kMaskChunk];
    for (int first = 0; first < extent; first += kMaskChunk) {
        const int n = std::min(kMaskChunk, extent - first);
        markEvenFolds(folds, extent, first, n, mask);
        for (int r = 0; r < length; r++)
            shade.runMasked(bandStart + static_cast<ptrdiff_t>(r) * step + first, mask, n);
    }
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
    SampleBits<T> mask[kMaskChunk];
    for (int first = 0; first < extent; first += kMaskChunk) {
        const int n = std::min(kMaskChunk, extent - first);
        markFoldStarts(folds, extent, first, n, mask);
        for (int r = 0; r < length; r++)
            replaceMaskedRun(bandStart + static_cast<ptrdiff_t>(r) * step + first, mask, n, [dark](T) { return dark; });
    }
}

#define MORVANE_LINE_PRIMITIVES(T)                                                                                  \
    template void resampleColumn<T>(int, T *, int, const T *, int, double);                                        \
    template void resampleColumns<T>(int, T *, ptrdiff_t, const T *, ptrdiff_t, int, double);                       \
    template void resampleRow<T>(int, const T *, T *, double);                                                      \
    template void resampleRows<T>(int, const T *, ptrdiff_t, T *, ptrdiff_t, int, double);                          \
    template void shadeFoldRows<T>(T *, int, int, int, int, float);                                                 \
    template void shadeFoldColumns<T>(T *, int, int, int, int, float);                                              \
    template void creaseFoldRows<T>(T *, int, int, int, int, T);                                                    \
    template void creaseFoldColumns<T>(T *, int, int, int, int, T);

MORVANE_LINE_PRIMITIVES(uint8_t)
MORVANE_LINE_PRIMITIVES(uint16_t)
MORVANE_LINE_PRIMITIVES(float)

#undef MORVANE_LINE_PRIMITIVES

}  // namespace morvane
