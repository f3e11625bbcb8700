// The vector kernels of each processor level held against the plain loops,
// sample for sample, on random samples and odd sizes: squeezes of lines of
// 1 to 67 samples (and a few long ones), single rows of as many, bands of 1
// to 67 columns, fans of 1 to 64 columns, blocks of mirrored pieces, rows
// gathered through tables of columns, odd strides, every sample type. Levels the processor lacks, or the build caps
// away, are skipped.
#include "primitives/gathers.h"
#include "primitives/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace morvane {
// Levels by name in gtest's messages.
void PrintTo(CpuLevel level, std::ostream *os) {
    *os << cpuLevelName(level);
}
}  // namespace morvane

namespace {

using morvane::CpuLevel;
using morvane::LineKernels;

// Random samples over the whole range of integer kinds; finite floats.
template <typename T>
void fillRandom(std::vector<T> &samples, std::mt19937 &rng) {
    for (T &s : samples) {
        if constexpr (std::is_floating_point_v<T>)
            s = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
        else
            s = static_cast<T>(rng());
    }
}

template <typename T>
::testing::AssertionResult sameSamples(const std::vector<T> &got, const std::vector<T> &plain) {
    for (size_t i = 0; i < got.size(); i++)
        if (std::memcmp(&got[i], &plain[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << +got[i] << ", the plain loop gives " << +plain[i];
    return ::testing::AssertionSuccess();
}

class LineKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
    const LineKernels &kernels() const { return morvane::lineKernelsAt(GetParam()); }
    const LineKernels &plain() const { return morvane::lineKernelsAt(CpuLevel::Plain); }
};

// A squeeze of `count` samples drawn on `rows` rows with each level's plan,
// the source and destination rows `srcPad` and `dstPad` samples longer than
// the lines need (an even pad makes an odd stride).
template <typename T>
::testing::AssertionResult squeezeMatches(const LineKernels &kernels, const LineKernels &plain, int count,
                                          double factor, int rows, int srcPad, int dstPad, std::mt19937 &rng) {
    const int half = count / 2;
    const int reach = half > 0 ? static_cast<int>(factor * (half - 1)) : 0;
    const ptrdiff_t srcStride = 2 * reach + 1 + srcPad;
    const ptrdiff_t dstStride = 2 * half + 1 + dstPad;
    std::vector<T> src(size_t(srcStride) * rows);
    std::vector<T> got(size_t(dstStride) * rows);
    fillRandom(src, rng);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    morvane::RowResampling<T>(count, factor, kernels)
        .draw(src.data() + reach, srcStride, got.data() + half, dstStride, rows);
    morvane::RowResampling<T>(count, factor, plain)
        .draw(src.data() + reach, srcStride, expected.data() + half, dstStride, rows);
    return sameSamples(got, expected);
}

template <typename T>
void checkSqueezes(const LineKernels &kernels, const LineKernels &plain) {
    std::mt19937 rng(17 + sizeof(T));
    std::vector<int> counts;
    for (int c = 1; c <= 67; c++)
        counts.push_back(c);
    // Lines longer than one plan holds, for every sample size.
    for (int c : {100, 257, 1031, 2100, 4099})
        counts.push_back(c);
    const double factors[] = {0.5, 0.9, 1.0, 1.37, 1.9, 2.0, 2.6, 3.3};
    for (int count : counts)
        for (double factor : factors) {
            const int rows = 1 + int(rng() % 11);
            const int srcPad = 2 * int(rng() % 4);
            const int dstPad = 2 * int(rng() % 4);
            ASSERT_TRUE(squeezeMatches<T>(kernels, plain, count, factor, rows, srcPad, dstPad, rng))
                << "count " << count << ", factor " << factor << ", " << rows << " rows";
        }
    // Random factors from stretching to squeezing by four.
    for (int i = 0; i < 200; i++) {
        const int count = 1 + int(rng() % 300);
        const double factor = std::uniform_real_distribution<double>(0.25, 4.0)(rng);
        ASSERT_TRUE(squeezeMatches<T>(kernels, plain, count, factor, 1 + int(rng() % 9), 2, 5, rng))
            << "count " << count << ", factor " << factor;
    }
}

TEST_P(LineKernelLevel, SqueezesEqualThePlainLoops) {
    checkSqueezes<uint8_t>(kernels(), plain());
    checkSqueezes<uint16_t>(kernels(), plain());
    checkSqueezes<float>(kernels(), plain());
}

// Rows gathered through a table of `n` nondecreasing columns with each
// level's plan, against gathering them sample by sample: the columns step
// by 0 to `spread` samples (so 16 of them span up to 32, 64 or more bytes),
// on source rows exactly as long as the table reaches, or longer.
template <typename T>
::testing::AssertionResult gatherMatches(const LineKernels &kernels, int n, int spread, int rows, std::mt19937 &rng) {
    std::vector<uint16_t> column(static_cast<size_t>(n));
    int at = int(rng() % 5);
    for (int i = 0; i < n; i++) {
        column[size_t(i)] = uint16_t(at);
        at += int(rng() % uint32_t(spread + 1));
    }
    const int srcLength = column[size_t(n - 1)] + 1 + (rng() % 2 ? 0 : int(rng() % 40));
    const ptrdiff_t srcStride = srcLength + int(rng() % 3), dstStride = n + 1 + int(rng() % 3);
    std::vector<T> src(size_t(srcStride) * rows);
    std::vector<T> got(size_t(dstStride) * rows);
    fillRandom(src, rng);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    morvane::RowGather<T>(column.data(), n, srcLength, kernels)
        .draw(src.data(), srcStride, got.data(), dstStride, rows);
    for (int y = 0; y < rows; y++)
        morvane::gatherSamples(expected.data() + y * dstStride, src.data() + y * srcStride, column.data(), n);
    return sameSamples(got, expected);
}

template <typename T>
void checkGathers(const LineKernels &kernels) {
    std::mt19937 rng(61 + sizeof(T));
    for (int n : {1, 15, 16, 17, 31, 32, 33, 47, 100, 257, 1001})
        for (int spread : {0, 1, 2, 3, 4, 5, 8})
            ASSERT_TRUE(gatherMatches<T>(kernels, n, spread, 1 + int(rng() % 5), rng))
                << n << " columns stepping by up to " << spread;
}

TEST_P(LineKernelLevel, RowGathersEqualTheSampleBySampleGather) {
    checkGathers<uint8_t>(kernels());
    checkGathers<uint16_t>(kernels());
    checkGathers<float>(kernels());
}

// One row squeezed by each level's single-row kernel over random samples,
// the source line exactly as long as the squeeze reads, the destination
// line with samples beyond both ends that must keep their bits.
template <typename T>
::testing::AssertionResult singleRowMatches(const LineKernels &kernels, const LineKernels &plain, int count,
                                            double factor, std::mt19937 &rng) {
    const int half = count / 2;
    const int reach = half > 0 ? static_cast<int>(factor * (half - 1)) : 0;
    std::vector<T> src(size_t(2 * reach + 1));
    std::vector<T> got(size_t(2 * half + 3));
    fillRandom(src, rng);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    morvane::resampleSingleRow<T>(count, src.data() + reach, got.data() + half + 1, factor, kernels);
    morvane::resampleSingleRow<T>(count, src.data() + reach, expected.data() + half + 1, factor, plain);
    return sameSamples(got, expected);
}

template <typename T>
void checkSingleRows(const LineKernels &kernels, const LineKernels &plain) {
    std::mt19937 rng(37 + sizeof(T));
    std::vector<int> counts;
    for (int c = 1; c <= 67; c++)
        counts.push_back(c);
    for (int c : {100, 257, 1031, 2100})
        counts.push_back(c);
    // Around the spreads at which a block, or half a block, stops fitting
    // one window, for each sample size.
    const double factors[] = {0.0, 0.5, 0.9, 1.0, 1.37, 1.9, 2.0, 2.07, 2.2, 2.3, 2.6, 3.3, 4.4, 4.6, 5.0, 9.5, 16.5};
    for (int count : counts)
        for (double factor : factors)
            ASSERT_TRUE(singleRowMatches<T>(kernels, plain, count, factor, rng))
                << "count " << count << ", factor " << factor;
    for (int i = 0; i < 400; i++) {
        const int count = 1 + int(rng() % 400);
        const double factor = std::uniform_real_distribution<double>(0.2, 12.0)(rng);
        ASSERT_TRUE(singleRowMatches<T>(kernels, plain, count, factor, rng))
            << "count " << count << ", factor " << factor;
    }
}

TEST_P(LineKernelLevel, SingleRowsEqualThePlainLoops) {
    checkSingleRows<uint8_t>(kernels(), plain());
    checkSingleRows<uint16_t>(kernels(), plain());
    checkSingleRows<float>(kernels(), plain());
}

// A band of `extent` columns pleated over `length` rows, with samples on
// both sides of it in every row that must keep their bits.
template <typename T>
::testing::AssertionResult pleatMatches(const LineKernels &kernels, const LineKernels &plain, int extent, int length,
                                        int folds, float factor, T dark, std::mt19937 &rng) {
    const int left = 1 + int(rng() % 5);
    const int step = (left + extent + 1 + int(rng() % 6)) | 1;  // odd
    std::vector<T> got(size_t(step) * length);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    kernels.pleatColumns(got.data() + left, step, folds, extent, length, factor, dark);
    plain.pleatColumns(expected.data() + left, step, folds, extent, length, factor, dark);
    return sameSamples(got, expected);
}

template <typename T>
void checkPleats(const LineKernels &kernels, const LineKernels &plain) {
    std::mt19937 rng(29 + sizeof(T));
    std::vector<int> extents;
    for (int e = 1; e <= 67; e++)
        extents.push_back(e);
    extents.push_back(1030);  // more lines than one stretch of the fold masks
    // Factors of the callers (0.75 to 1) and others: below a half, and ones
    // no 16-bit multiplier gives exactly for bytes.
    const float factors[] = {0.5f, 0.75f, 0.9f, 1.0f, 0.3f, 0.6180339f, 0.8123f};
    for (int extent : extents)
        for (float factor : factors) {
            const int length = 1 + int(rng() % 9);
            const int choices[] = {0, 1, 2, 3, extent / 2, extent, extent + 3, 1 + int(rng() % (extent + 1))};
            const int folds = choices[rng() % 8];
            std::vector<T> one(1);
            fillRandom(one, rng);
            ASSERT_TRUE(pleatMatches<T>(kernels, plain, extent, length, folds, factor, one[0], rng))
                << "extent " << extent << ", factor " << factor << ", " << folds << " folds, " << length << " rows";
        }
}

TEST_P(LineKernelLevel, PleatsEqualThePlainLoops) {
    checkPleats<uint8_t>(kernels(), plain());
    checkPleats<uint16_t>(kernels(), plain());
    checkPleats<float>(kernels(), plain());
}

// A fan of `n` columns squeezed about the middle rows of two planes of odd
// strides, drawn with each level's kernel over random samples: the columns
// side by side rising or falling, or with gaps, their sources anywhere in
// the row up to its last sample, steep and shallow factors, reaches growing
// by random steps (equal ones too), on planes whose rows stand for 1, 2 or
// 4 rows.
template <typename T>
::testing::AssertionResult fanMatches(const LineKernels &kernels, const LineKernels &plain, int n, int shift,
                                      int layout, std::mt19937 &rng) {
    const int width = n + 3 + int(rng() % 40);
    const ptrdiff_t stride = width + 1 + 2 * int(rng() % 3);  // odd when width is even
    std::vector<morvane::FanColumn> fan(static_cast<size_t>(n));
    // Destinations rising or falling side by side, or anywhere.
    std::vector<int> anywhere(static_cast<size_t>(width));
    for (int x = 0; x < width; x++)
        anywhere[size_t(x)] = x;
    std::shuffle(anywhere.begin(), anywhere.end(), rng);
    int reach = int(rng() % 3);
    const int start = layout == 1 ? width - 1 - int(rng() % 3) : int(rng() % 3);
    for (int j = 0; j < n; j++) {
        morvane::FanColumn &c = fan[size_t(j)];
        c.to = layout == 0 ? start + j : layout == 1 ? start - j : anywhere[size_t(j)];
        c.from = j % 17 == 5 ? width - 1 - int(rng() % 4) : int(rng() % uint32_t(width));
        c.factor = std::uniform_real_distribution<double>(0.3, j % 7 == 0 ? 30.0 : 3.0)(rng);
        reach += int(rng() % 3);
        c.reach = reach;
    }
    int rows = 1;  // source rows either side of the middle
    for (const morvane::FanColumn &c : fan)
        rows = std::max(rows, std::abs(static_cast<int>(c.factor * (c.reach << shift)) >> shift) + 1);
    const int height = 2 * rows + 1;
    const int dstHeight = 2 * (reach + 1) + 1;
    std::vector<T> src(size_t(stride) * height);
    std::vector<T> got(size_t(stride) * dstHeight);
    fillRandom(src, rng);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    const T *middle = src.data() + rows * stride;
    morvane::resampleColumnFan(fan.data(), n, shift, middle, stride, width, got.data() + (reach + 1) * stride, stride,
                               kernels);
    morvane::resampleColumnFan(fan.data(), n, shift, middle, stride, width, expected.data() + (reach + 1) * stride,
                               stride, plain);
    return sameSamples(got, expected);
}

template <typename T>
void checkFans(const LineKernels &kernels, const LineKernels &plain) {
    std::mt19937 rng(43 + sizeof(T));
    for (int n = 1; n <= morvane::kMostFanColumns; n++)
        for (int shift : {0, 1, 2})
            for (int layout : {0, 1, 2})
                ASSERT_TRUE(fanMatches<T>(kernels, plain, n, shift, layout, rng))
                    << n << " columns, shift " << shift << ", layout " << layout;
}

TEST_P(LineKernelLevel, FansEqualThePlainLoops) {
    checkFans<uint8_t>(kernels(), plain());
    checkFans<uint16_t>(kernels(), plain());
    checkFans<float>(kernels(), plain());
}

// A block of `n` mirrored pieces drawn with each level's kernel over random
// samples, on a plane whose samples stand for 1 << shiftW by 1 << shiftH
// plane-0 samples: pieces at columns side by side from a random start,
// with a gap now and then, each where its four pieces lie inside the plane
// as Crumple places them, about mirrors at the plane's last column and row
// or one past them. Scattered pieces read rows far apart; flap-like ones
// (one factor, rows creeping along the block, as Crumple's flaps are) read
// a few neighbouring rows at a time.
template <typename T>
::testing::AssertionResult mirroredMatches(const LineKernels &kernels, const LineKernels &plain, int n, int shiftW,
                                           int shiftH, bool pastTheEdge, bool flapLike, std::mt19937 &rng) {
    const int bw = 1 << shiftW, bh = 1 << shiftH;
    const int width0 = bw * (2 * n + 20 + int(rng() % 30)), height0 = bh * (24 + int(rng() % 90));
    const int across = pastTheEdge ? width0 : width0 - bw, down = pastTheEdge ? height0 : height0 - bh;
    auto inside = [&](int x, int half, int d, int sr, double factor) {
        const int reach = half - 1;
        const int sourceReach = int(factor * reach);
        return x >= 0 && 2 * x < across && across - x < width0 && d - reach >= 0 && d + reach < down - d - reach &&
               down - d + reach < height0 && sr - sourceReach >= 0 && sr + sourceReach < height0 &&
               down - sr - sourceReach >= 0 && down - sr + sourceReach < height0;
    };
    const double flapFactor = std::uniform_real_distribution<double>(1.0, 1.6)(rng);
    std::vector<morvane::MirroredPiece> pieces;
    int x = bw * int(1 + rng() % 4);
    int firstRow = INT32_MAX, lastRow = -1, endBefore = 0;
    for (int tries = 0; int(pieces.size()) < n && tries < 100 * n; tries++) {
        const int j = int(pieces.size());
        const int half = flapLike ? 1 + j / 9 + int(rng() % 2) : 1 + int(rng() % uint32_t(height0 / 6));
        const int d = flapLike ? j / 5 + int(rng() % 2) : int(rng() % uint32_t(height0 / 2));
        const int sr = flapLike ? j / 4 + int(rng() % 2) : int(rng() % uint32_t(height0));
        const double factor = flapLike ? flapFactor : std::uniform_real_distribution<double>(0.2, 2.5)(rng);
        if (!inside(x, half, d, sr, factor))
            continue;
        endBefore = std::max(endBefore, d + half);
        pieces.push_back({x, d, sr, half, endBefore, factor});
        firstRow = std::min(firstRow, d - (half - 1));
        lastRow = std::max(lastRow, d + half - 1);
        x += bw * (rng() % 9 == 0 ? 2 : 1);
    }
    if (pieces.empty())
        return ::testing::AssertionSuccess() << "no piece fits";
    const int width = width0 >> shiftW, height = height0 >> shiftH;
    const ptrdiff_t stride = width + 1 + 2 * int(rng() % 3);
    std::vector<T> src(size_t(stride) * height);
    std::vector<T> got(size_t(stride) * height);
    fillRandom(src, rng);
    fillRandom(got, rng);
    std::vector<T> expected = got;
    const morvane::MirroredPlanes planes{stride,         stride, width,  height, across >> shiftW,
                                         down >> shiftH, down,   shiftW, shiftH, (firstRow + bh - 1) >> shiftH,
                                         lastRow};
    morvane::drawMirroredPieces(pieces.data(), int(pieces.size()), planes, src.data(), got.data(), kernels);
    morvane::drawMirroredPieces(pieces.data(), int(pieces.size()), planes, src.data(), expected.data(), plain);
    return sameSamples(got, expected);
}

template <typename T>
void checkMirroredPieces(const LineKernels &kernels, const LineKernels &plain) {
    std::mt19937 rng(53 + sizeof(T));
    for (int n : {1, 7, 8, 9, 16, 23, 40, 64, 200, morvane::kMostMirroredPieces})
        for (int shiftW : {0, 1, 2})
            for (int shiftH : {0, 1})
                for (bool pastTheEdge : {false, true})
                    for (bool flapLike : {false, true})
                        ASSERT_TRUE(mirroredMatches<T>(kernels, plain, n, shiftW, shiftH, pastTheEdge, flapLike, rng))
                            << n << " pieces, shifts " << shiftW << " and " << shiftH
                            << (pastTheEdge ? ", mirrors past the edges" : "") << (flapLike ? ", flap-like" : "");
}

TEST_P(LineKernelLevel, MirroredPiecesEqualThePlainLoops) {
    checkMirroredPieces<uint8_t>(kernels(), plain());
    checkMirroredPieces<uint16_t>(kernels(), plain());
    checkMirroredPieces<float>(kernels(), plain());
}

TEST_P(LineKernelLevel, IsTheLevelAskedFor) {
    EXPECT_EQ(kernels().level, GetParam());
    EXPECT_EQ(kernels().shuffleRows == nullptr, GetParam() == CpuLevel::Plain);
}

INSTANTIATE_TEST_SUITE_P(Levels, LineKernelLevel, ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

// The renderers draw with the best set the processor and the build allow,
// chosen when the library was loaded.
TEST(LineKernels, TheChosenSetIsTheBestAvailable) {
    EXPECT_EQ(morvane::lineKernels().level, morvane::availableCpuLevel());
    EXPECT_EQ(&morvane::lineKernels(), &morvane::lineKernelsAt(CpuLevel::Avx2));
}

}  // namespace
