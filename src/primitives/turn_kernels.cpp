// The row kernels of the turning copy: the plain loop, which works every
// position out in double precision as the turn is written, and an AVX2 form
// that steps the positions along the row in fixed point, eight at a time,
// and goes back to the plain arithmetic wherever fixed point cannot tell
// which side of a whole number a position falls on. Both move the samples
// one by one.
#include "primitives/turn_kernels.h"

#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

// The positions of one row in double precision, each the same product of
// the same values as the turn is written; x runs as a double, which holds
// every offset exactly.
template <typename T>
struct ExactTurn {
    const TurnedRow<T> &r;
    double sinY;
    double cosY;

    explicit ExactTurn(const TurnedRow<T> &row) : r(row), sinY(row.s * row.y), cosY(row.c * row.y) {}

    // Destination sample q at plane-0 offset x. Byte samples may alias
    // anything, so the values come from locals.
    void draw(int q, double x) const {
        const double s = r.s, c = r.c, zoom = r.zoom;
        const int sx = int(0.5 + zoom * (c * x - sinY));
        const int sy = int(0.5 + zoom * (s * x + cosY));
        if (sx > -r.limitX && sx < r.limitX && sy > -r.limitY && sy < r.limitY) {
            const int column = std::min((r.centreX + sx) >> r.shiftW, r.lastColumn);
            const int row = std::min((r.centreY + sy) >> r.shiftH, r.lastRow);
            r.out[q] = r.source[row * r.stride + column];
        } else {
            r.out[q] = r.back[q];
        }
    }

    // Samples [from, to) of the row.
    void drawRun(int from, int to) const {
        const double step = double(1 << r.shiftW);
        double x = double(r.x0) + double(from - r.begin) * step;
        for (int q = from; q < to; q++, x += step)
            draw(q, x);
    }
};

template <typename T>
void copyRun(T *to, const T *from, int begin, int end) {
    if (end > begin)
        std::memcpy(to + begin, from + begin, size_t(end - begin) * sizeof(T));
}

template <typename T>
void turnRowPlain(const TurnedRow<T> &row) {
    ExactTurn<T>(row).drawRun(row.begin, row.end);
}

#if MORVANE_X86_VECTORS

// Fixed point with 16 fraction bits in 32-bit lanes. A lane's value is the
// real position to within 5 units of the last bit (the row's start rounded,
// its steps rounded, the double arithmetic of the plain loop far below
// that), so a value more than 8 units from a whole number truncates as the
// plain loop's does; a block with a value nearer goes the plain way.
constexpr int kFractionBits = 16;
constexpr int kUndecided = 8;
// Positions up to this size keep every lane, and the block steps of the
// row start, clear of 32 bits.
constexpr double kLargestPosition = 16384.0;
// Row starts carry 32 fraction bits, so the rounding of a block's step adds
// up to less than a unit of the lanes' last bit over this many blocks.
constexpr int kMostBlocks = 1 << 15;

// A real value scaled by 2^bits, to the nearest whole number, in extended
// precision.
long long scaledToFixed(long double v, int bits) {
    const long double scaled = v * (long double)(1LL << bits);
    return (long long)(scaled + (scaled < 0 ? -0.5L : 0.5L));
}

// The real value 0.5 + zoom * (a * x + b * y), from the doubles themselves.
long double realPosition(double zoom, double a, double x, double b, double y) {
    return 0.5L + (long double)zoom * ((long double)a * x + (long double)b * y);
}

// The steps t = 0 .. count - 1 of a position start + t * step that lie
// inside (-reach, reach), widened by two steps either side, far more than
// the rounding of the double arithmetic moves them: [first, end).
void stepsWithin(double start, double step, double reach, int count, int &first, int &end) {
    if (step == 0) {
        if (!(start > -reach && start < reach))
            end = first;
        return;
    }
    double from = (-reach - start) / step;
    double to = (reach - start) / step;
    if (from > to)
        std::swap(from, to);
    first = std::max(first, int(std::clamp(from - 2, 0.0, double(count))));
    end = std::min(end, int(std::clamp(to + 3, 0.0, double(count))));
}

// The values a lane's position truncates to, and the lanes whose position
// lies too near a whole number to say (all bits set).
__attribute__((target("avx2"))) inline __m256i truncated(__m256i fixed) {
    return _mm256_sub_epi32(_mm256_srai_epi32(fixed, kFractionBits), _mm256_cmpgt_epi32(_mm256_setzero_si256(), fixed));
}

__attribute__((target("avx2"))) inline __m256i undecided(__m256i fixed) {
    const __m256i fraction = _mm256_and_si256(_mm256_add_epi32(fixed, _mm256_set1_epi32(kUndecided)),
                                              _mm256_set1_epi32((1 << kFractionBits) - 1));
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * kUndecided), fraction);
}

// How many rows below a turned row its source samples are asked for.
constexpr int kRowsAhead = 4;

// Asks for the line of the source sample at + offset; the address is only
// worked out as a number, never read, so it may lie off the plane (a lane
// outside the picture gives any index).
template <typename T>
inline void prefetchAhead(const T *source, int at, ptrdiff_t offset) {
    __builtin_prefetch(reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(source) +
                                                      uintptr_t((at + offset) * ptrdiff_t(sizeof(T)))));
}

template <typename T>
__attribute__((target("avx2"))) void turnRowAvx2(const TurnedRow<T> &r) {
    const ExactTurn<T> exact(r);
    const int count = r.end - r.begin;
    const double step = double(1 << r.shiftW);
    const double farX = std::max(std::fabs(double(r.x0)), std::fabs(double(r.x0) + step * (count - 1)));
    const double largest = 1.0 + r.zoom * (farX + std::fabs(double(r.y)));
    // Sample indices are worked out in 32 bits.
    const double lastSample = double(r.lastRow) * double(r.stride) + double(r.lastColumn);
    if (count < 8 || count / 8 > kMostBlocks || !(largest < kLargestPosition) || lastSample >= double(INT32_MAX)) {
        exact.drawRun(r.begin, r.end);
        return;
    }
    // A position whose real value is a whole sample past the limit is
    // outside on either arithmetic: only the steps between those are drawn
    // here, the others show the background.
    const long double startX = realPosition(r.zoom, r.c, r.x0, -r.s, r.y);
    const long double startY = realPosition(r.zoom, r.s, r.x0, r.c, r.y);
    const long double stepX = (long double)r.zoom * (long double)r.c * step;
    const long double stepY = (long double)r.zoom * (long double)r.s * step;
    int first = 0, end = count;
    stepsWithin(double(startX), double(stepX), r.limitX + 1.0, count, first, end);
    stepsWithin(double(startY), double(stepY), r.limitY + 1.0, count, first, end);
    if (first >= end)
        first = end = count;
    copyRun(r.out, r.back, r.begin, r.begin + first);
    copyRun(r.out, r.back, r.begin + end, r.end);

    // The first drawn step and the blocks' steps in 32 fraction bits, the
    // lanes' offsets from them in 16.
    long long fixedX = scaledToFixed(startX + stepX * first, 32);
    long long fixedY = scaledToFixed(startY + stepY * first, 32);
    const long long blockX = scaledToFixed(stepX * 8, 32);
    const long long blockY = scaledToFixed(stepY * 8, 32);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i offsetsX = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(scaledToFixed(stepX, kFractionBits))));
    const __m256i offsetsY = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int(scaledToFixed(stepY, kFractionBits))));

    const __m256i limitX = _mm256_set1_epi32(r.limitX);
    const __m256i limitY = _mm256_set1_epi32(r.limitY);
    const __m256i centreX = _mm256_set1_epi32(r.centreX);
    const __m256i centreY = _mm256_set1_epi32(r.centreY);
    const __m128i shiftW = _mm_cvtsi32_si128(r.shiftW);
    const __m128i shiftH = _mm_cvtsi32_si128(r.shiftH);
    const __m256i lastColumn = _mm256_set1_epi32(r.lastColumn);
    const __m256i lastRow = _mm256_set1_epi32(r.lastRow);
    const __m256i stride = _mm256_set1_epi32(int(r.stride));

    // Where the row kRowsAhead rows below reads, from each block's first
    // sample: a turned row runs across source rows, and the next rows run
    // beside it, where the processor does not look ahead.
    const double below = double(kRowsAhead << r.shiftH);
    const ptrdiff_t ahead = ptrdiff_t(int(r.zoom * r.c * below) >> r.shiftH) * r.stride +
                            ptrdiff_t(int(-r.zoom * r.s * below) >> r.shiftW);
    // Byte samples may alias anything: the pointers are kept in locals.
    T *const out = r.out;
    const T *const back = r.back;
    const T *const source = r.source;
    int q = r.begin + first;
    for (const int last = r.begin + end; q + 8 <= last; q += 8, fixedX += blockX, fixedY += blockY) {
        const __m256i laneX = _mm256_add_epi32(_mm256_set1_epi32(int(fixedX >> (32 - kFractionBits))), offsetsX);
        const __m256i laneY = _mm256_add_epi32(_mm256_set1_epi32(int(fixedY >> (32 - kFractionBits))), offsetsY);
        if (!_mm256_testz_si256(_mm256_or_si256(undecided(laneX), undecided(laneY)), _mm256_set1_epi32(-1))) {
            exact.drawRun(q, q + 8);
            continue;
        }
        const __m256i sx = truncated(laneX);
        const __m256i sy = truncated(laneY);
        const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(limitX, _mm256_abs_epi32(sx)),
                                                _mm256_cmpgt_epi32(limitY, _mm256_abs_epi32(sy)));
        const __m256i column = _mm256_min_epi32(_mm256_sra_epi32(_mm256_add_epi32(centreX, sx), shiftW), lastColumn);
        const __m256i row = _mm256_min_epi32(_mm256_sra_epi32(_mm256_add_epi32(centreY, sy), shiftH), lastRow);
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(row, stride), column);
        // Scalar loads move the samples faster than vector gathers do on
        // the processors timed; the background fills the lanes outside.
        alignas(32) int at8[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(at8), at);
        const int drawnLanes = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
        prefetchAhead(source, at8[0], ahead);
        T *to = out + q;
        if (drawnLanes == 0xFF) {
            for (int j = 0; j < 8; j++)
                to[j] = source[at8[j]];
        } else {
            for (int j = 0; j < 8; j++)
                to[j] = drawnLanes & (1 << j) ? source[at8[j]] : back[q + j];
        }
    }
    exact.drawRun(q, r.begin + end);
}

#endif

constexpr TurnKernels kPlainKernels{CpuLevel::Plain, turnRowPlain<uint8_t>, turnRowPlain<uint16_t>,
                                    turnRowPlain<float>};
#if MORVANE_X86_VECTORS
constexpr TurnKernels kAvx2Kernels{CpuLevel::Avx2, turnRowAvx2<uint8_t>, turnRowAvx2<uint16_t>, turnRowAvx2<float>};
#else
constexpr TurnKernels kAvx2Kernels = kPlainKernels;
#endif

// No SSSE3 form: below AVX2 the plain loop draws every row.
constexpr KernelLevels<TurnKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const TurnKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

const TurnKernels &turnKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const TurnKernels &turnKernels() {
    return kChosenKernels;
}

}  // namespace morvane
