// The line resampling and fold operations called directly, in all three
// sample types: which samples a line writes and where it reads them from,
// which lines the folds shade and crease, and the shaded values.
#include "primitives/folds.h"
#include "primitives/lines.h"
#include "primitives/wedges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using morvane::creaseFoldColumns;
using morvane::fillColumnWedges;
using morvane::fillRowWedges;
using morvane::creaseFoldRows;
using morvane::resampleColumn;
using morvane::resampleColumns;
using morvane::resampleRow;
using morvane::resampleRows;
using morvane::shadeFoldColumns;
using morvane::shadeFoldRows;

template <typename T>
class LinePrimitives : public ::testing::Test {};

using SampleTypes = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(LinePrimitives, SampleTypes);

// ---- resampling -------------------------------------------------------------

constexpr int _ = INT_MIN;  // a destination sample left as it was
constexpr int kCentre = 20;
constexpr int kLine = 2 * kCentre + 1;

// Destination offsets -4 .. +4 and the source offset each one takes.
struct ResampleCase {
    const char *what;
    int count;
    double factor;
    int fromSource[9];
};

const ResampleCase kResampleCases[] = {
    {"count 0 writes nothing", 0, 1.0, {_, _, _, _, _, _, _, _, _}},
    {"count 1 writes nothing", 1, 1.0, {_, _, _, _, _, _, _, _, _}},
    {"a negative count writes nothing", -3, 1.0, {_, _, _, _, _, _, _, _, _}},
    {"count 2 writes the centre only", 2, 1.0, {_, _, _, _, 0, _, _, _, _}},
    {"count 5 writes -1 .. +1", 5, 1.0, {_, _, _, -1, 0, 1, _, _, _}},
    {"an even count stops one short", 8, 1.0, {_, -3, -2, -1, 0, 1, 2, 3, _}},
    {"factor 2 takes every second sample", 8, 2.0, {_, -6, -4, -2, 0, 2, 4, 6, _}},
    {"factor 0 repeats the source centre", 8, 0.0, {_, 0, 0, 0, 0, 0, 0, 0, _}},
    {"factor 0.5 stretches", 10, 0.5, {-2, -1, -1, 0, 0, 0, 1, 1, 2}},
    {"factor 1.5 truncates", 9, 1.5, {_, -4, -3, -1, 0, 1, 3, 4, _}},
};

template <typename T>
T sourceValue(int offset) {
    return T(100 + 3 * offset);
}

template <typename T>
constexpr T kUntouched = T(7);

// dst holds a line of kLine samples every dstStep samples around index
// kCentre * dstStep; everything else, and the unwritten line samples, must
// keep kUntouched.
template <typename T>
::testing::AssertionResult lineMatches(const std::vector<T> &dst, int dstStep, const ResampleCase &c) {
    for (size_t i = 0; i < dst.size(); i++) {
        T expected = kUntouched<T>;
        const int offset = int(i) / dstStep - kCentre;
        if (int(i) % dstStep == 0 && offset >= -4 && offset <= 4 && c.fromSource[offset + 4] != _)
            expected = sourceValue<T>(c.fromSource[offset + 4]);
        if (dst[i] != expected)
            return ::testing::AssertionFailure() << "sample " << i << " (line offset " << offset << ") is "
                                                 << double(dst[i]) << ", expected " << double(expected);
    }
    return ::testing::AssertionSuccess();
}

// A source line every srcStep samples, other samples far from any value.
template <typename T>
std::vector<T> sourceLine(int srcStep) {
    std::vector<T> src(size_t(kLine) * srcStep, T(250));
    for (int o = -kCentre; o <= kCentre; o++)
        src[size_t(kCentre + o) * srcStep] = sourceValue<T>(o);
    return src;
}

// The two forms of a single line: a column, whose steps differ for the two
// lines so that a swapped step shows, and a row.
template <typename T>
struct LineForm {
    const char *name;
    int dstStep;
    int srcStep;
    void (*resample)(int count, T *dstCentre, int dstStep, const T *srcCentre, int srcStep, double factor);
};

template <typename T>
const LineForm<T> kLineForms[] = {
    {"column", 3, 5,
     [](int count, T *dst, int dstStep, const T *src, int srcStep, double factor) {
         resampleColumn<T>(count, dst, dstStep, src, srcStep, factor);
     }},
    {"row", 1, 1,
     [](int count, T *dst, int, const T *src, int, double factor) { resampleRow<T>(count, src, dst, factor); }},
};

TYPED_TEST(LinePrimitives, ResampleColumnAndRowWriteTheSymmetricLine) {
    using T = TypeParam;
    for (const LineForm<T> &form : kLineForms<T>) {
        const std::vector<T> src = sourceLine<T>(form.srcStep);
        for (const ResampleCase &c : kResampleCases) {
            std::vector<T> dst(size_t(kLine) * form.dstStep, kUntouched<T>);
            form.resample(c.count, dst.data() + kCentre * form.dstStep, form.dstStep,
                          src.data() + kCentre * form.srcStep, form.srcStep, c.factor);
            EXPECT_TRUE(lineMatches(dst, form.dstStep, c)) << form.name << ": " << c.what;
        }
    }
}

// ---- batch resampling ------------------------------------------------------

// A plane of samples that differ from each other (in every sample type), and
// a pointer to its middle sample.
template <typename T>
struct TestPlane {
    static constexpr int kWidth = 2401;
    static constexpr int kHeight = 41;
    std::vector<T> samples;

    explicit TestPlane(bool pattern) : samples(size_t(kWidth) * kHeight, kUntouched<T>) {
        if (pattern)
            for (size_t i = 0; i < samples.size(); i++)
                samples[i] = T(10 + i % 241 + i / 241 % 7);
    }
    T *middle() { return samples.data() + size_t(kHeight / 2) * kWidth + kWidth / 2; }
};

// Lines of a block: count, factor, lines in the block, and the steps the
// callers use (down or up the plane, one row apart or more).
struct BatchCase {
    int count;
    double factor;
    int lines;
    int lineStep;  // rows between the block's lines (resampleRows)
    int step;      // rows between a line's samples (resampleColumns)
};

const BatchCase kBatchCases[] = {
    {0, 1.0, 3, 1, 1},   {1, 1.0, 3, 1, 1},  {2, 2.0, 3, 1, 1},   {5, 1.5, 4, 2, 1},  {9, 2.0, 1, 1, -1},
    {14, 0.5, 5, -1, 2}, {17, 1.92, 0, 1, 1}, {20, 0.0, 2, 3, -2}, {12, 1.0, 7, -2, 1}, {-4, 1.0, 3, 1, 1},
};

// The batch forms against their single-line forms, one line at a time:
// columns side by side, `step` rows between a line's samples, or rows
// `lineStep` rows apart.
template <typename T>
struct BatchForm {
    const char *name;
    void (*batch)(const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst);
    void (*oneAtATime)(const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst);
};

template <typename T>
const BatchForm<T> kBatchForms[] = {
    {"columns",
     [](const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst) {
         const ptrdiff_t step = ptrdiff_t(c.step) * TestPlane<T>::kWidth;
         resampleColumns<T>(c.count, dst.middle(), step, src.middle(), step, c.lines, c.factor);
     },
     [](const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst) {
         const ptrdiff_t step = ptrdiff_t(c.step) * TestPlane<T>::kWidth;
         for (int x = 0; x < c.lines; x++)
             resampleColumn<T>(c.count, dst.middle() + x, int(step), src.middle() + x, int(step), c.factor);
     }},
    {"rows",
     [](const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst) {
         const ptrdiff_t stride = ptrdiff_t(c.lineStep) * TestPlane<T>::kWidth;
         resampleRows<T>(c.count, src.middle(), stride, dst.middle(), stride, c.lines, c.factor);
     },
     [](const BatchCase &c, TestPlane<T> &src, TestPlane<T> &dst) {
         const ptrdiff_t stride = ptrdiff_t(c.lineStep) * TestPlane<T>::kWidth;
         for (int y = 0; y < c.lines; y++)
             resampleRow<T>(c.count, src.middle() + y * stride, dst.middle() + y * stride, c.factor);
     }},
};

TYPED_TEST(LinePrimitives, BatchResamplingEqualsOneLineAtATime) {
    using T = TypeParam;
    TestPlane<T> src(true);
    for (const BatchForm<T> &form : kBatchForms<T>) {
        for (const BatchCase &c : kBatchCases) {
            TestPlane<T> batch(false), single(false);
            form.batch(c, src, batch);
            form.oneAtATime(c, src, single);
            EXPECT_TRUE(batch.samples == single.samples)
                << form.name << ": count " << c.count << ", " << c.lines << " lines";
        }
    }
}

// A squeeze planned once and drawn block by block of rows, lines longer
// than the plan among them, gives what one call for all the rows gives.
TYPED_TEST(LinePrimitives, PlannedRowsDrawnInBlocksEqualOneCall) {
    using T = TypeParam;
    TestPlane<T> src(true);
    const ptrdiff_t stride = TestPlane<T>::kWidth;
    for (const int count : {33, 500, 2 * 1100 + 1}) {
        for (const double factor : {0.5, 1.0, 1.92}) {
            if (int(factor * (count / 2)) > TestPlane<T>::kWidth / 2)
                continue;
            TestPlane<T> whole(false), blocks(false);
            resampleRows<T>(count, src.middle() - 10 * stride, stride, whole.middle() - 10 * stride, stride, 20,
                            factor);
            const morvane::RowResampling<T> planned(count, factor);
            for (int y = -10; y < 10; y += 7)
                planned.draw(src.middle() + y * stride, stride, blocks.middle() + y * stride, stride,
                             std::min(7, 10 - y));
            EXPECT_TRUE(blocks.samples == whole.samples) << "count " << count << ", factor " << factor;
        }
    }
}

// Long rows, more than a plan holds, over enough rows to be planned: every
// sample of both halves, far from the centre too, comes from
// trunc(factor * i).
TYPED_TEST(LinePrimitives, LongRowsTakeEverySampleFromItsOwnOffset) {
    using T = TypeParam;
    TestPlane<T> src(true);
    for (const double factor : {0.75, 1.0}) {
        TestPlane<T> dst(false);
        const int count = 2 * 1100 + 1;
        const ptrdiff_t stride = TestPlane<T>::kWidth;
        resampleRows<T>(count, src.middle() - 4 * stride, stride, dst.middle() - 4 * stride, stride, 9, factor);
        for (int y = -4; y < 5; y++) {
            const T *s = src.middle() + y * stride;
            const T *d = dst.middle() + y * stride;
            int wrong = 0;
            for (int i = 0; i < count / 2; i++) {
                const int p = int(factor * i);
                wrong += d[i] != s[p] || d[-i] != s[-p];
            }
            EXPECT_EQ(wrong, 0) << "factor " << factor << ", row " << y;
            EXPECT_EQ(d[count / 2], kUntouched<T>);
            EXPECT_EQ(d[-(count / 2)], kUntouched<T>);
        }
    }
}

// A row squeezed or stretched by many factors, through both forms that draw
// a single row: a squeeze planned as those of many rows are, though for one
// row, and a line drawn once with its own factor. The source row is exactly
// as long as the offsets the line reads (so that a read beyond them is
// caught by the address checks of the sanitising build), every destination
// sample is checked against trunc(factor * i) and nothing is written at
// +-half. Planned rows that are long go block by block on processors with
// byte shuffles, short ones and the ends of long ones sample by sample;
// single 8-bit rows go 16 or 8 samples at a time wherever they come from
// within 32 source bytes (factors up to about 2 and 4) on processors with
// AVX2, and sample by sample elsewhere.
template <typename T>
struct SingleRowForm {
    const char *name;
    void (*resample)(int count, const T *srcCentre, T *dstCentre, double factor);
};

template <typename T>
const SingleRowForm<T> kSingleRowForms[] = {
    {"planned",
     [](int count, const T *src, T *dst, double factor) {
         morvane::RowResampling<T>(count, factor).draw(src, 0, dst, 0, 1);
     }},
    {"drawn alone",
     [](int count, const T *src, T *dst, double factor) { morvane::resampleSingleRow<T>(count, src, dst, factor); }},
};

TYPED_TEST(LinePrimitives, RowsTakeEverySampleFromItsOwnOffsetWhateverTheFactor) {
    using T = TypeParam;
    const double factors[] = {0.0, 0.3, 0.5, 1.0, 1.5, 1.92, 2.0, 2.07, 2.2, 3.0, 4.4, 4.6, 13.5, 2073600.0 / 306461.5};
    const int counts[] = {2, 31, 32, 33, 34, 40, 47, 66, 100, 501, 1001, 3407};
    for (const SingleRowForm<T> &form : kSingleRowForms<T>) {
        for (const double factor : factors) {
            for (const int count : counts) {
                const int half = count / 2;
                const int reach = int(factor * (half - 1));
                const std::unique_ptr<T[]> src(new T[size_t(2 * reach + 1)]);
                std::vector<T> dst(size_t(2 * half + 1), kUntouched<T>);
                for (int x = 0; x <= 2 * reach; x++)
                    src[x] = T(11 + x * 7 % 239);
                form.resample(count, src.get() + reach, dst.data() + half, factor);
                const T *s = src.get() + reach;
                const T *d = dst.data() + half;
                int wrong = 0;
                for (int i = 0; i < half; i++) {
                    const int p = int(factor * i);
                    wrong += d[i] != s[p] || d[-i] != s[-p];
                }
                SCOPED_TRACE(std::string(form.name) + ", factor " + std::to_string(factor) + ", count " +
                             std::to_string(count));
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(d[half], kUntouched<T>);
                EXPECT_EQ(d[-half], kUntouched<T>);
            }
        }
    }
}

// ---- folds --------------------------------------------------------------------

// One character per line of the band and one beyond it: 's' shaded,
// 'c' creased, '.' untouched.
struct FoldCase {
    const char *what;
    int folds;
    int extent;
    const char *shaded;
    const char *creased;
};

const FoldCase kFoldCases[] = {
    {"one fold is the whole band", 1, 9, "sssssssss.", "c........."},
    {"three folds over nine lines", 3, 9, "sss...sss.", "c.....c..."},
    {"two folds: only the first half", 2, 9, "ssss......", "c........."},
    {"four folds over ten lines", 4, 10, "ss...ss....", "c....c....."},
    // Fold 0 is empty; creases land on lines the shading leaves alone, and
    // two on line 0.
    {"more folds than lines", 12, 5, "ss....", "ccccc."},
    {"no folds", 0, 9, "..........", ".........."},
    {"negative folds", -2, 9, "..........", ".........."},
    {"an empty band", 3, 0, ".", "."},
};

// A sample value shaded by a factor, in the sample type's own arithmetic.
template <typename T>
struct ShadeExample {
    T value;
    float factor;
    T expected;
};

template <typename T>
std::vector<ShadeExample<T>> shadeExamples();
// 0.88f is 0.87999999: 200 becomes 175.
template <>
std::vector<ShadeExample<uint8_t>> shadeExamples() {
    return {{255, 0.75f, 191}, {200, 0.88f, 175}, {200, 1.0f, 200}, {1, 0.75f, 0}};
}
// 0.9f is 0.89999998: the product is truncated to 899.
template <>
std::vector<ShadeExample<uint16_t>> shadeExamples() {
    return {{1000, 0.9f, 899}, {65535, 0.75f, 49151}, {1023, 1.0f, 1023}};
}
template <>
std::vector<ShadeExample<float>> shadeExamples() {
    return {{0.5f, 0.75f, 0.375f}, {-0.5f, 0.75f, -0.375f}, {0.25f, 0.88f, 0.22f}};
}

enum class Lines { Rows, RowsUpward, Columns };

// A band of extent + 1 lines of length + 1 samples, in a buffer with padding
// between lines, seen through line and sample numbers.
template <typename T>
struct Band {
    Lines lines;
    int extent;
    int length;
    int step;
    std::vector<T> samples;

    Band(Lines l, int e, int len, T fill) : lines(l), extent(e), length(len) {
        step = (l == Lines::Columns ? extent + 1 : length + 1) + 2;
        const int across = l == Lines::Columns ? length + 1 : extent + 1;
        samples.assign(size_t(step) * across, fill);
    }
    size_t index(int line, int r) const {
        switch (lines) {
        case Lines::Rows:
            return size_t(line) * step + r;
        case Lines::RowsUpward:
            return size_t(extent - line) * step + r;
        default:
            return size_t(line) + size_t(r) * step;
        }
    }
    T *start() { return samples.data() + index(0, 0); }
    int signedStep() const { return lines == Lines::RowsUpward ? -step : step; }

    // Every sample of the buffer: `changed` on line l (for r < length) where
    // pattern[l] is mark, `fill` everywhere else.
    ::testing::AssertionResult matches(const char *pattern, char mark, T fill, T changed) const {
        std::vector<T> expected(samples.size(), fill);
        for (int l = 0; pattern[l]; l++)
            for (int r = 0; r < length && pattern[l] == mark; r++)
                expected[index(l, r)] = changed;
        for (size_t i = 0; i < samples.size(); i++)
            if (samples[i] != expected[i])
                return ::testing::AssertionFailure()
                       << "buffer sample " << i << " is " << double(samples[i]) << ", expected " << double(expected[i]);
        return ::testing::AssertionSuccess();
    }
};

template <typename T>
void shadeBand(Band<T> &band, int folds, float factor) {
    if (band.lines == Lines::Columns)
        shadeFoldColumns<T>(band.start(), band.signedStep(), folds, band.extent, band.length, factor);
    else
        shadeFoldRows<T>(band.start(), band.signedStep(), folds, band.extent, band.length, factor);
}

template <typename T>
void creaseBand(Band<T> &band, int folds, T dark) {
    if (band.lines == Lines::Columns)
        creaseFoldColumns<T>(band.start(), band.signedStep(), folds, band.extent, band.length, dark);
    else
        creaseFoldRows<T>(band.start(), band.signedStep(), folds, band.extent, band.length, dark);
}

const char *nameOf(Lines l) {
    return l == Lines::Rows ? "rows" : l == Lines::RowsUpward ? "rows walked upward" : "columns";
}

TYPED_TEST(LinePrimitives, ShadingTouchesEveryLineOfTheEvenFolds) {
    using T = TypeParam;
    const ShadeExample<T> e = shadeExamples<T>().front();
    for (Lines lines : {Lines::Rows, Lines::RowsUpward, Lines::Columns}) {
        for (const FoldCase &c : kFoldCases) {
            Band<T> band(lines, c.extent, 3, e.value);
            shadeBand(band, c.folds, e.factor);
            EXPECT_TRUE(band.matches(c.shaded, 's', e.value, e.expected)) << nameOf(lines) << ": " << c.what;
        }
    }
}

TYPED_TEST(LinePrimitives, CreasesDarkenTheFirstLineOfEachEvenFold) {
    using T = TypeParam;
    const T value = shadeExamples<T>().front().value;
    for (Lines lines : {Lines::Rows, Lines::RowsUpward, Lines::Columns}) {
        for (const FoldCase &c : kFoldCases) {
            Band<T> band(lines, c.extent, 3, value);
            creaseBand(band, c.folds, T(0));
            EXPECT_TRUE(band.matches(c.creased, 'c', value, T(0))) << nameOf(lines) << ": " << c.what;
        }
    }
}

TYPED_TEST(LinePrimitives, ShadedValuesFollowTheSampleArithmetic) {
    using T = TypeParam;
    for (const ShadeExample<T> &e : shadeExamples<T>()) {
        for (Lines lines : {Lines::Rows, Lines::Columns}) {
            Band<T> band(lines, 1, 2, e.value);
            shadeBand(band, 1, e.factor);
            EXPECT_TRUE(band.matches("s.", 's', e.value, e.expected))
                << nameOf(lines) << ": " << double(e.value) << " x " << e.factor;
        }
    }
}

// Every byte value shades to trunc(factor * v) in both forms, whichever way
// the shading works it out for the factor.
TEST(ByteShading, EveryValueIsTheTruncatedProduct) {
    for (const float factor : {0.75f, 0.88f, 0.99999994f, 1.0f, 0.5f, 0.3f, 0.1f}) {
        for (Lines lines : {Lines::Rows, Lines::Columns}) {
            Band<uint8_t> band(lines, 1, 256, 0);
            for (int v = 0; v < 256; v++)
                band.samples[band.index(0, v)] = uint8_t(v);
            shadeBand(band, 1, factor);
            int wrong = 0;
            for (int v = 0; v < 256; v++)
                wrong += band.samples[band.index(0, v)] != uint8_t(int(double(factor) * v));
            EXPECT_EQ(wrong, 0) << nameOf(lines) << ", factor " << factor;
        }
    }
}

// A band wider than the stretch of lines the column forms mark at a time.
TYPED_TEST(LinePrimitives, WideBandsKeepTheirFoldsAcrossTheWholeExtent) {
    using T = TypeParam;
    const ShadeExample<T> e = shadeExamples<T>().front();
    const int folds = 7;
    const int extent = 1100;
    std::string shadedLines(extent + 1, '.'), creasedLines(extent + 1, '.');
    for (int m = 0; m < folds; m += 2) {
        creasedLines[m * extent / folds] = 'c';
        for (int l = m * extent / folds; l < (m + 1) * extent / folds; l++)
            shadedLines[l] = 's';
    }
    for (Lines lines : {Lines::Rows, Lines::Columns}) {
        Band<T> shadedBand(lines, extent, 2, e.value);
        shadeBand(shadedBand, folds, e.factor);
        EXPECT_TRUE(shadedBand.matches(shadedLines.c_str(), 's', e.value, e.expected)) << nameOf(lines);
        Band<T> creasedBand(lines, extent, 2, e.value);
        creaseBand(creasedBand, folds, T(0));
        EXPECT_TRUE(creasedBand.matches(creasedLines.c_str(), 'c', e.value, T(0))) << nameOf(lines);
    }
}

// The one-pass pleating of columns gives what shading and then creasing
// give, also on bands wider than the stretch the column forms mark at once.
TYPED_TEST(LinePrimitives, PleatingColumnsIsShadingThenCreasing) {
    using T = TypeParam;
    const ShadeExample<T> e = shadeExamples<T>().front();
    struct Pleats {
        int folds;
        int extent;
    };
    std::vector<Pleats> cases;
    for (const FoldCase &c : kFoldCases)
        cases.push_back({c.folds, c.extent});
    cases.push_back({7, 1100});
    cases.push_back({120, 1000});
    // Factors that the bytes shade by one multiply and by other ways.
    for (const float factor : {e.factor, 0.88f, 0.99999994f, 1.0f, 0.3f}) {
        for (const Pleats &c : cases) {
            Band<T> inTwoPasses(Lines::Columns, c.extent, 3, e.value);
            Band<T> inOnePass(Lines::Columns, c.extent, 3, e.value);
            // Values all over the range, each sample's its own, so that a
            // sample taken from a neighbour shows.
            for (size_t i = 0; i < inTwoPasses.samples.size(); i++)
                inTwoPasses.samples[i] = inOnePass.samples[i] = T(double(e.value) * double(i * 37 % 256) / 256.0);
            shadeBand(inTwoPasses, c.folds, factor);
            creaseBand(inTwoPasses, c.folds, T(3));
            morvane::pleatFoldColumns<T>(inOnePass.start(), inOnePass.step, c.folds, c.extent, inOnePass.length,
                                         factor, T(3));
            EXPECT_TRUE(inOnePass.samples == inTwoPasses.samples)
                << c.folds << " folds over " << c.extent << ", factor " << factor;
        }
    }
}

// Float creases take the dark value they are given.
TEST(FloatCreases, WriteTheDarkValuePassed) {
    for (Lines lines : {Lines::Rows, Lines::Columns}) {
        Band<float> band(lines, 9, 3, 0.5f);
        creaseBand(band, 3, -0.25f);
        EXPECT_TRUE(band.matches("c.....c...", 'c', 0.5f, -0.25f)) << nameOf(lines);
    }
}

// ---- wedges -------------------------------------------------------------------

// The depth of each of 5 lines, depth 9: growing 0, 1, 3, 5, 7 (9 * 4 / 5
// on the last); shrinking 9, 7, 5, 3, 1 (9 / 5 on the last); 9 deep
// wedges on 6-sample lines fill the whole line.
struct WedgeCase {
    const char *what;
    int length;  // samples per line
    int depth;
    bool shrinking;
    int expected[5];
};

const WedgeCase kWedgeCases[] = {
    {"growing", 24, 9, false, {0, 1, 3, 5, 7}},
    {"shrinking", 24, 9, true, {9, 7, 5, 3, 1}},
    {"deeper than the line", 6, 9, true, {6, 6, 5, 3, 1}},
    {"no depth", 24, 0, true, {0, 0, 0, 0, 0}},
};

template <typename T>
constexpr T kWedgeDark = T(3);

// Line l of 5 within a band of lines (rows or columns) of a 7-line plane
// whose first and last lines are outside the band.
template <typename T>
::testing::AssertionResult wedgesMatch(const std::vector<T> &plane, bool rows, int length, const WedgeCase &c) {
    for (int l = 0; l < 7; l++) {
        for (int s = 0; s < length; s++) {
            const T got = rows ? plane[size_t(l) * length + s] : plane[size_t(s) * 7 + l];
            const int n = l >= 1 && l <= 5 ? c.expected[l - 1] : 0;
            const T want = s < n || s >= length - n ? kWedgeDark<T> : kUntouched<T>;
            if (got != want)
                return ::testing::AssertionFailure() << "line " << l << " sample " << s << " is " << double(got);
        }
    }
    return ::testing::AssertionSuccess();
}

TYPED_TEST(LinePrimitives, WedgesGrowOrShrinkAcrossTheBandAndStayInTheirLines) {
    using T = TypeParam;
    for (const WedgeCase &c : kWedgeCases) {
        std::vector<T> rowsPlane(size_t(7) * c.length, kUntouched<T>);
        fillRowWedges(rowsPlane.data() + c.length, c.length, 5, c.length, c.depth, c.shrinking, kWedgeDark<T>);
        EXPECT_TRUE(wedgesMatch(rowsPlane, true, c.length, c)) << "rows, " << c.what;
        std::vector<T> columnsPlane(size_t(7) * c.length, kUntouched<T>);
        fillColumnWedges(columnsPlane.data() + 1, 7, 5, c.length, c.depth, c.shrinking, kWedgeDark<T>);
        EXPECT_TRUE(wedgesMatch(columnsPlane, false, c.length, c)) << "columns, " << c.what;
    }
}

}  // namespace
