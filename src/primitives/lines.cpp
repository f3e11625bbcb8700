#include "primitives/lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// On x86 processors, byte shuffles (SSSE3) and wider vectors (AVX2) are
// chosen when the library is loaded where the processor has them (the tables
// of kernels at the end); elsewhere the plain loops do all the work.
#include "primitives/x86_vectors.h"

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

// R rows resampled side by side from offset `from` of each half on: each
// source offset, worked out as the single-line form does, serves all R rows.
template <int R, typename T>
inline void resampleRowGroup(int from, int half, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride,
                             double factor) {
    for (int i = from; i < half; i++) {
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
inline void resampleRowTail(int from, int half, const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride,
                            int rows, double factor) {
    if (from >= half)
        return;
    int y = 0;
    for (; y + kRowsTogether <= rows; y += kRowsTogether)
        resampleRowGroup<kRowsTogether>(from, half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride,
                                        factor);
    for (; y < rows; y++)
        resampleRowGroup<1>(from, half, src + y * srcStride, srcStride, dst + y * dstStride, dstStride, factor);
}

#if MORVANE_X86_VECTORS

// Picking samples with byte shuffles: 16 bytes of destination samples are
// gathered from 32 consecutive source bytes with two SSSE3 shuffles, one
// per half of the source bytes. A plan of such blocks, worked out once, serves
// every row of a squeeze, and rows are what the squeeze spends its time on.
// The plain loops above remain the reference, and draw whatever the plan
// cannot (samples too far apart, and the last ones of each half).

// Rows go in chunks, block by block within a chunk, so that each block's
// shuffle masks stay in registers while the chunk's rows stay in the cache.
constexpr int kShuffledRowsTogether = 32;

__attribute__((target("ssse3"))) void shuffleRows(const ShuffleBlock *plan, int blocks, const uint8_t *src,
                                                  ptrdiff_t srcStride, uint8_t *dst, ptrdiff_t dstStride, int rows) {
    for (int y0 = 0; y0 < rows; y0 += kShuffledRowsTogether) {
        const int chunk = std::min(kShuffledRowsTogether, rows - y0);
        // Each load asks for what the same block reads a chunk further
        // down, so that the rows arrive before they are drawn.
        const int ahead = std::min(chunk, rows - y0 - chunk);
        for (int b = 0; b < blocks; b++) {
            const ShuffleBlock &block = plan[b];
            const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i *>(block.low));
            const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i *>(block.high));
            const uint8_t *from = src + y0 * srcStride + block.srcByte;
            uint8_t *to = dst + y0 * dstStride + block.dstByte;
            for (int y = 0; y < chunk; y++, from += srcStride, to += dstStride) {
                if (y < ahead)
                    __builtin_prefetch(from + chunk * srcStride);
                const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
                const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                                 _mm_or_si128(_mm_shuffle_epi8(left, low), _mm_shuffle_epi8(right, high)));
            }
        }
    }
}

// Plans the block of destination offsets i0 .. i0 + L - 1 (sign +1) or
// -(i0 + L - 1) .. -i0 (sign -1), L samples making 16 bytes. The 32 bytes
// loaded stay within the source offsets -reach .. +reach that the line reads
// anyway, so planning fails when the samples lie more than 32 bytes apart or
// the line reads fewer than 32 bytes.
template <typename T>
bool planBlock(int i0, int sign, double factor, ptrdiff_t reach, ShuffleBlock &block) {
    constexpr int L = 16 / sizeof(T);
    constexpr ptrdiff_t S = sizeof(T);
    ptrdiff_t source[L];  // source offset of destination sample j of the block
    for (int j = 0; j < L; j++) {
        const int i = sign > 0 ? i0 + j : i0 + L - 1 - j;
        source[j] = sign * static_cast<ptrdiff_t>(static_cast<int>(factor * i));
    }
    const ptrdiff_t first = *std::min_element(source, source + L) * S;
    const ptrdiff_t end = (*std::max_element(source, source + L) + 1) * S;
    const ptrdiff_t lowest = -reach * S;
    const ptrdiff_t highest = (reach + 1) * S - 32;
    if (end - first > 32 || highest < lowest)
        return false;
    block.dstByte = (sign > 0 ? i0 : -(i0 + L - 1)) * S;
    block.srcByte = std::clamp(first, lowest, highest);
    for (int j = 0; j < L; j++)
        for (int c = 0; c < S; c++) {
            const auto byte = static_cast<uint8_t>(source[j] * S + c - block.srcByte);
            block.low[j * S + c] = byte < 16 ? byte : 0x80;
            block.high[j * S + c] = byte < 16 ? 0x80 : byte - 16;
        }
    return true;
}

// The next block of one half, from offset `done` outward; the last block is
// moved inward to end at the half's last offset, drawing a few samples twice
// with the same values. Half is at least L.
template <typename T>
bool planNextBlock(int half, int sign, double factor, ptrdiff_t reach, int &done, ShuffleBlock &block) {
    constexpr int L = 16 / sizeof(T);
    if (done >= half)
        return false;
    const int i0 = std::min(done, half - L);
    if (!planBlock<T>(i0, sign, factor, reach, block))
        return false;
    done = i0 + L;
    return true;
}

// Plans the next blocks of each half, from where the reach stands outward,
// at most kPlannedBlocks per half, for as long as blocks can be planned.
// Returns the number of blocks planned.
template <typename T>
int planSegment(int half, double factor, typename RowResampling<T>::Reach &reach, ShuffleBlock *plan) {
    constexpr int kMost = RowResampling<T>::kPlannedBlocks;
    const ptrdiff_t extent = std::abs(static_cast<ptrdiff_t>(static_cast<int>(factor * (half - 1))));
    int blocks = 0;
    for (int b = 0; b < kMost && reach.upperOpen; b++) {
        reach.upperOpen = planNextBlock<T>(half, +1, factor, extent, reach.upper, plan[blocks]);
        blocks += reach.upperOpen;
    }
    for (int b = 0; b < kMost && reach.lowerOpen; b++) {
        reach.lowerOpen = planNextBlock<T>(half, -1, factor, extent, reach.lower, plan[blocks]);
        blocks += reach.lowerOpen;
    }
    return blocks;
}

#endif  // MORVANE_X86_VECTORS

}  // namespace

// The first blocks of each half are planned here; half lines shorter than
// 16 samples, and kernels without byte shuffles, are all plain loop.
template <typename T>
RowResampling<T>::RowResampling(int count, double factor, const LineKernels &kernels)
    : count_(count), factor_(factor), shuffle_(kernels.shuffleRows) {
    reach_.upperOpen = reach_.lowerOpen = false;
#if MORVANE_X86_VECTORS
    const int half = count / 2;
    if (half >= 16 && shuffle_) {
        reach_ = Reach{};
        blocks_ = planSegment<T>(half, factor, reach_, plan_);
    }
#endif
}

template <typename T>
void RowResampling<T>::draw(const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride, int rows) const {
    if (rows <= 0)
        return;
    const int half = count_ / 2;
    Reach reach = reach_;
#if MORVANE_X86_VECTORS
    constexpr ptrdiff_t S = sizeof(T);
    const auto *srcBytes = reinterpret_cast<const uint8_t *>(src);
    auto *dstBytes = reinterpret_cast<uint8_t *>(dst);
    if (blocks_ > 0)
        shuffle_(plan_, blocks_, srcBytes, srcStride * S, dstBytes, dstStride * S, rows);
    // Lines longer than the plan: the rest planned block by block here.
    while (reach.upperOpen || reach.lowerOpen) {
        ShuffleBlock more[2 * kPlannedBlocks];
        const int blocks = planSegment<T>(half, factor_, reach, more);
        shuffle_(more, blocks, srcBytes, srcStride * S, dstBytes, dstStride * S, rows);
    }
#endif
    // Where one half got further, the plain loop draws a few of its samples
    // again, with the same values.
    resampleRowTail(std::min(reach.upper, reach.lower), half, src, srcStride, dst, dstStride, rows, factor_);
}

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
    void runPleated(T *samples, const SampleBits<T> *shadeMask, const SampleBits<T> *creaseMask, int n,
                    T dark) const {
        pleatMaskedRun(samples, shadeMask, creaseMask, n, [this](T v) { return shaded(v, factor); }, dark);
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
    void runPleated(uint8_t *samples, const uint8_t *shadeMask, const uint8_t *creaseMask, int n,
                    uint8_t dark) const {
        withProduct([&](auto product) { pleatMaskedRun(samples, shadeMask, creaseMask, n, product, dark); });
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

// Planning a squeeze costs about what drawing a few rows of it sample by
// sample does, so a single row and short blocks go sample by sample.
constexpr int kRowsWorthPlanning = 8;

template <typename T>
void resampleRow(int count, const T *srcCentre, T *dstCentre, double factor) {
    resampleRowTail(0, count / 2, srcCentre, 0, dstCentre, 0, 1, factor);
}

template <typename T>
void resampleRows(int count, const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows,
                  double factor) {
    if (rows < kRowsWorthPlanning)
        resampleRowTail(0, count / 2, srcCentre, srcStride, dstCentre, dstStride, rows, factor);
    else
        RowResampling<T>(count, factor).draw(srcCentre, srcStride, dstCentre, dstStride, rows);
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
template <typename T>
[[gnu::always_inline]] inline void pleatRows(T *bandStart, int step, int folds, int extent, int length,
                                             float factor, T dark) {
    const Shader<T> shade(factor);
    forEachMaskedStretch<T>(folds, extent,
                            [&](int first, int n, const SampleBits<T> *shaded, const SampleBits<T> *creased) {
                                for (int r = 0; r < length; r++)
                                    shade.runPleated(bandStart + static_cast<ptrdiff_t>(r) * step + first, shaded,
                                                     creased, n, dark);
                            });
}

template <typename T>
void pleatColumnsPlain(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) {
    if (folds > 0)
        pleatRows(bandStart, step, folds, extent, length, factor, dark);
}

#if MORVANE_X86_VECTORS
// The same loops on vectors twice as wide, where the processor has them.
template <typename T>
__attribute__((target("avx2"))) void pleatRowsAvx2(T *bandStart, int step, int folds, int extent, int length,
                                                   float factor, T dark) {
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

// The kernels of each level; a level this build has no vectors for draws
// with the plain loops.
constexpr LineKernels kPlainKernels{CpuLevel::Plain, nullptr, pleatColumnsPlain<uint8_t>, pleatColumnsPlain<uint16_t>,
                                    pleatColumnsPlain<float>};
#if MORVANE_X86_VECTORS
constexpr LineKernels kSsse3Kernels{CpuLevel::Ssse3, shuffleRows, pleatColumnsPlain<uint8_t>,
                                    pleatColumnsPlain<uint16_t>, pleatColumnsPlain<float>};
constexpr LineKernels kAvx2Kernels{CpuLevel::Avx2, shuffleRows, pleatColumnsAvx2<uint8_t>,
                                   pleatColumnsAvx2<uint16_t>, pleatColumnsAvx2<float>};
#else
constexpr LineKernels kSsse3Kernels = kPlainKernels;
constexpr LineKernels kAvx2Kernels = kPlainKernels;
#endif

const LineKernels &kernelsOfLevel(CpuLevel level) {
    switch (level) {
    case CpuLevel::Avx2:
        return kAvx2Kernels;
    case CpuLevel::Ssse3:
        return kSsse3Kernels;
    default:
        return kPlainKernels;
    }
}

// Chosen once, when the library is loaded.
const LineKernels &kChosenKernels = kernelsOfLevel(availableCpuLevel());

}  // namespace

const LineKernels &lineKernelsAt(CpuLevel level) {
    return kernelsOfLevel(cappedCpuLevel(level));
}

const LineKernels &lineKernels() {
    return kChosenKernels;
}

template <typename T>
void pleatFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) {
    lineKernels().pleatColumns(bandStart, step, folds, extent, length, factor, dark);
}

template class RowResampling<uint8_t>;
template class RowResampling<uint16_t>;
template class RowResampling<float>;

#define MORVANE_LINE_PRIMITIVES(T)                                                                                  \
    template void resampleColumn<T>(int, T *, int, const T *, int, double);                                        \
    template void resampleColumns<T>(int, T *, ptrdiff_t, const T *, ptrdiff_t, int, double);                       \
    template void resampleRow<T>(int, const T *, T *, double);                                                      \
    template void resampleRows<T>(int, const T *, ptrdiff_t, T *, ptrdiff_t, int, double);                          \
    template void shadeFoldRows<T>(T *, int, int, int, int, float);                                                 \
    template void shadeFoldColumns<T>(T *, int, int, int, int, float);                                              \
    template void creaseFoldRows<T>(T *, int, int, int, int, T);                                                    \
    template void creaseFoldColumns<T>(T *, int, int, int, int, T);                                                \
    template void pleatFoldColumns<T>(T *, int, int, int, int, float, T);

MORVANE_LINE_PRIMITIVES(uint8_t)
MORVANE_LINE_PRIMITIVES(uint16_t)
MORVANE_LINE_PRIMITIVES(float)

#undef MORVANE_LINE_PRIMITIVES

namespace {

// One half of a bounded line, sign +1 or -1: destination index
// dstCentre + sign * i takes source index srcCentre + sign * trunc(factor * i)
// for i < half, wherever both lie on their lines. The destination bounds
// give a range of i at once; with factor >= 0 the source index moves away
// from its centre as i grows, so its bounds cut a few offsets off either
// end of that range, and the samples between are copied without checks.
template <typename T>
inline void resampleHalfWithin(int sign, int half, T *dst, ptrdiff_t dstStep, int dstCentre, int dstLength,
                               const T *src, ptrdiff_t srcStep, int srcCentre, int srcLength, double factor) {
    const int towardEnd = sign > 0 ? dstLength - dstCentre : dstCentre + 1;  // offsets before the line's far end
    const int fromStart = sign > 0 ? -dstCentre : dstCentre - dstLength + 1;
    int begin = std::max(0, fromStart);
    int end = std::min(half, towardEnd);
    auto from = [&](int i) { return srcCentre + sign * static_cast<int>(factor * i); };
    auto onSource = [&](int i) { return from(i) >= 0 && from(i) < srcLength; };
    if (factor < 0) {
        for (int i = begin; i < end; i++)
            if (onSource(i))
                dst[(dstCentre + sign * i) * dstStep] = src[from(i) * srcStep];
        return;
    }
    while (begin < end && !onSource(begin))
        begin++;
    while (end > begin && !onSource(end - 1))
        end--;
    T *to = dst + (dstCentre + sign * begin) * dstStep;
    const ptrdiff_t step = sign * dstStep;
    for (int i = begin; i < end; i++, to += step)
        *to = src[from(i) * srcStep];
}

// The bounded line: each half in turn. The halves meet only at the centre,
// which both give the same value.
template <typename T>
inline void resampleLineWithin(int count, T *dst, ptrdiff_t dstStep, int dstCentre, int dstLength, const T *src,
                               ptrdiff_t srcStep, int srcCentre, int srcLength, double factor) {
    const int half = count / 2;
    resampleHalfWithin(+1, half, dst, dstStep, dstCentre, dstLength, src, srcStep, srcCentre, srcLength, factor);
    resampleHalfWithin(-1, half, dst, dstStep, dstCentre, dstLength, src, srcStep, srcCentre, srcLength, factor);
}

// The depth of line i of a band of wedges, at most `most`.
inline int wedgeDepth(int i, int count, int depth, bool shrinking, int most) {
    const int64_t n = int64_t(shrinking ? count - i : i) * depth / count;
    return int(std::min<int64_t>(n, most));
}

}  // namespace

template <typename T>
void resampleColumnWithin(int count, T *dstLine, int dstStep, int dstCentre, int dstLength, const T *srcLine,
                          int srcStep, int srcCentre, int srcLength, double factor) {
    resampleLineWithin(count, dstLine, dstStep, dstCentre, dstLength, srcLine, srcStep, srcCentre, srcLength, factor);
}

template <typename T>
void resampleRowWithin(int count, const T *srcLine, int srcCentre, int srcLength, T *dstLine, int dstCentre,
                       int dstLength, double factor) {
    resampleLineWithin(count, dstLine, 1, dstCentre, dstLength, srcLine, 1, srcCentre, srcLength, factor);
}

#define MORVANE_BOUNDED_LINES(T)                                                                                       \
    template void resampleColumnWithin<T>(int, T *, int, int, int, const T *, int, int, int, double);                  \
    template void resampleRowWithin<T>(int, const T *, int, int, T *, int, int, double);

MORVANE_BOUNDED_LINES(uint8_t)
MORVANE_BOUNDED_LINES(uint16_t)
MORVANE_BOUNDED_LINES(float)

#undef MORVANE_BOUNDED_LINES

template <typename T>
void fillRowWedges(T *start, ptrdiff_t step, int count, int width, int depth, bool shrinking, T value) {
    if (count <= 0 || depth <= 0 || width <= 0)
        return;
    for (int i = 0; i < count; i++) {
        const int n = wedgeDepth(i, count, depth, shrinking, width);
        T *row = start + i * step;
        std::fill_n(row, n, value);
        std::fill_n(row + width - n, n, value);
    }
}

// Row r of the band lies in the wedge of every column i whose depth is
// above r. The depths grow (or shrink) with i, so those columns are one run:
// i >= first for growing wedges, i < count - first + 1 for shrinking ones,
// where first is the least i with i * depth >= (r + 1) * count.
template <typename T>
void fillColumnWedges(T *start, ptrdiff_t step, int count, int height, int depth, bool shrinking, T value) {
    if (count <= 0 || depth <= 0 || height <= 0)
        return;
    const int deepest = std::max(wedgeDepth(0, count, depth, shrinking, height),
                                 wedgeDepth(count - 1, count, depth, shrinking, height));
    for (int r = 0; r < deepest; r++) {
        const int64_t first = ((int64_t(r) + 1) * count + depth - 1) / depth;
        const int begin = shrinking ? 0 : int(std::min<int64_t>(first, count));
        const int end = shrinking ? int(std::max<int64_t>(count - first + 1, 0)) : count;
        if (end <= begin)
            continue;
        std::fill(start + r * step + begin, start + r * step + end, value);
        std::fill(start + (height - 1 - r) * step + begin, start + (height - 1 - r) * step + end, value);
    }
}

#define MORVANE_WEDGE_FILLS(T)                                                                                      \
    template void fillRowWedges<T>(T *, ptrdiff_t, int, int, int, bool, T);                                         \
    template void fillColumnWedges<T>(T *, ptrdiff_t, int, int, int, bool, T);

MORVANE_WEDGE_FILLS(uint8_t)
MORVANE_WEDGE_FILLS(uint16_t)
MORVANE_WEDGE_FILLS(float)

#undef MORVANE_WEDGE_FILLS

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
