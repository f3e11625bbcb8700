// The turning and scaling copy called directly, in all three sample types,
// against the plain model of the drawing: every sample of every plane, on
// planes whose rows end in guard samples. Plane-0 sizes that are not a
// multiple of the subsampling (no host hands such frames out, but the copy
// must not rely on it) put the last colour position one column or row past
// the colour planes; it is read from their last column or row.
#include "primitives/rotate_scale.h"
#include "primitives/turn_kernels.h"

#include "turn_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace morvane {
// Levels by name in gtest's messages.
void PrintTo(CpuLevel level, std::ostream *os) {
    *os << cpuLevelName(level);
}
}  // namespace morvane

namespace {

using morvane::PlaneView;
using morvane::RotateScale;

// A plane with two guard samples after every row and a guard row below.
template <typename T>
struct GuardedPlane {
    static constexpr T kGuard = T(77);
    int width;
    int height;
    int stride;
    std::vector<T> samples;

    GuardedPlane(int w, int h, uint32_t seed) : width(w), height(h), stride(w + 2), samples(size_t(stride) * (h + 1)) {
        for (size_t i = 0; i < samples.size(); i++)
            samples[i] = kGuard;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                samples[size_t(y) * stride + x] = T((x * 7 + y * 13 + seed * 31) % 61);
    }
    PlaneView<T> view() { return {samples.data(), stride, width, height}; }
    PlaneView<const T> read() const { return {samples.data(), stride, width, height}; }
    turnmodel::Plane model() const {
        turnmodel::Plane p{width, height, {}};
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                p.v.push_back(double(samples[size_t(y) * stride + x]));
        return p;
    }
    ::testing::AssertionResult guardsIntact() const {
        for (int y = 0; y <= height; y++)
            for (int x = y < height ? width : 0; x < stride; x++)
                if (samples[size_t(y) * stride + x] != kGuard)
                    return ::testing::AssertionFailure() << "guard at (" << x << ", " << y << ") written";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult equals(const turnmodel::Plane &expected) const {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (double(samples[size_t(y) * stride + x]) != expected.at(x, y))
                    return ::testing::AssertionFailure()
                           << "(" << x << ", " << y << ") is " << double(samples[size_t(y) * stride + x])
                           << ", expected " << expected.at(x, y);
        return ::testing::AssertionSuccess();
    }
};

template <typename T>
class RotateScaleCopy : public ::testing::Test {};

using SampleTypes = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(RotateScaleCopy, SampleTypes);

struct Turning {
    int angle;
    double zoom;
};
const Turning kTurnings[] = {{0, 1.0}, {0, 1.7}, {30, 1.0}, {90, 0.8}, {187, 2.125}, {-45, 1.3}, {359, 0.6}};

// Plane-0 size, subsampling and the turned picture's size.
struct Layout {
    int width;
    int height;
    int shiftW;
    int shiftH;
    int srcW;
    int srcH;
};
const Layout kLayouts[] = {
    {42, 12, 2, 0, 42, 12},  // 4:1:1 at a width of 42: colour planes of 10 columns
    {42, 22, 2, 2, 42, 22},  // 4:1:0: 10 x 5
    {38, 22, 2, 2, 29, 17},  // a picture smaller than the plane, from its origin
    {36, 20, 2, 2, 36, 20},  // multiples of the subsampling
    {30, 18, 1, 1, 30, 18},  // 4:2:0
    {31, 17, 0, 0, 31, 17},  // 4:4:4 at odd sizes
};

TYPED_TEST(RotateScaleCopy, ThreePlanesMatchTheModelAndStayInsideTheirPlanes) {
    using T = TypeParam;
    for (const Layout &l : kLayouts) {
        for (const Turning &t : kTurnings) {
            SCOPED_TRACE(std::to_string(l.width) + "x" + std::to_string(l.height) + " shifts " +
                         std::to_string(l.shiftW) + "," + std::to_string(l.shiftH) + " angle " +
                         std::to_string(t.angle) + " zoom " + std::to_string(t.zoom));
            std::vector<GuardedPlane<T>> dst, back, src;
            std::vector<turnmodel::Plane> expected, source;
            for (int p = 0; p < 3; p++) {
                const int w = p ? l.width >> l.shiftW : l.width;
                const int h = p ? l.height >> l.shiftH : l.height;
                dst.emplace_back(w, h, 0);
                back.emplace_back(w, h, 1 + p);
                src.emplace_back(w, h, 5 + p);
                expected.push_back(back.back().model());
                source.push_back(src.back().model());
            }
            PlaneView<T> d[3] = {dst[0].view(), dst[1].view(), dst[2].view()};
            PlaneView<const T> b[3] = {back[0].read(), back[1].read(), back[2].read()};
            PlaneView<const T> s[3] = {src[0].read(), src[1].read(), src[2].read()};
            morvane::rotateScaleThreePlanes(d, b, s, l.shiftW, l.shiftH, RotateScale{l.srcW, l.srcH, t.angle, t.zoom});
            turnmodel::turn(expected, source, l.srcW, l.srcH, l.shiftW, l.shiftH, t.angle, t.zoom);
            for (int p = 0; p < 3; p++) {
                EXPECT_TRUE(dst[p].equals(expected[p])) << "plane " << p;
                EXPECT_TRUE(dst[p].guardsIntact()) << "plane " << p;
            }
        }
    }
}

TYPED_TEST(RotateScaleCopy, OnePlaneMatchesTheModel) {
    using T = TypeParam;
    for (auto [w, h, srcW, srcH] :
         {std::tuple{31, 17, 31, 17}, std::tuple{40, 9, 23, 7}, std::tuple{1, 1, 1, 1}, std::tuple{2, 3, 2, 3}}) {
        for (const Turning &t : kTurnings) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " angle " + std::to_string(t.angle));
            GuardedPlane<T> dst(w, h, 0), back(w, h, 1), src(w, h, 2);
            std::vector<turnmodel::Plane> expected{back.model()};
            morvane::rotateScaleOnePlane(dst.view(), back.read(), src.read(), RotateScale{srcW, srcH, t.angle, t.zoom});
            turnmodel::turn(expected, {src.model()}, srcW, srcH, 0, 0, t.angle, t.zoom);
            EXPECT_TRUE(dst.equals(expected[0]));
            EXPECT_TRUE(dst.guardsIntact());
        }
    }
}

// The row kernels of each processor level against the plain loop, sample
// for sample: every row of windows over pictures of odd sizes, turned by
// angles and zooms that put many positions on or next to whole numbers
// (zooms of 1, 1.5 and 2, angles next to the quarter turns) and by random
// ones, in each subsampling, on random samples.
class TurnKernelLevel : public ::testing::TestWithParam<morvane::CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

template <typename T>
::testing::AssertionResult rowsMatchPlain(const morvane::TurnKernels &kernels, int width, int height, int shiftW,
                                          int shiftH, int angle, double zoom, std::mt19937 &rng) {
    const morvane::TurnKernels &plain = morvane::turnKernelsAt(morvane::CpuLevel::Plain);
    const int planeW = width >> shiftW, planeH = height >> shiftH;
    const ptrdiff_t stride = planeW + 3;
    std::vector<T> source(size_t(stride) * planeH), back(size_t(planeW) + 8);
    for (T &v : source)
        v = T(rng());
    for (T &v : back)
        v = T(rng());
    const double theta = double(((angle % 360) + 360) % 360) * 3.1415 / 180;
    const int reach = int(std::sqrt(double(width) * width + double(height) * height) / zoom);
    for (int y = -reach; y <= reach; y += 1 << shiftH) {
        // Rows that start anywhere, of every length up to the plane's.
        const int begin = int(rng() % unsigned(planeW));
        const int end = begin + int(rng() % unsigned(planeW - begin + 1));
        std::vector<T> got(size_t(planeW) + 8, T(0)), expected(size_t(planeW) + 8, T(0));
        morvane::TurnedRow<T> row{
            got.data(), back.data(),     begin,           end,        (begin << shiftW) - width / 2,
            y,          std::sin(theta), std::cos(theta), zoom,       width / 2,
            height / 2, source.data(),   stride,          planeW - 1, planeH - 1,
            width / 2,  height / 2,      shiftW,          shiftH};
        kernels.draw(row);
        row.out = expected.data();
        plain.draw(row);
        for (size_t q = 0; q < got.size(); q++)
            if (std::memcmp(&got[q], &expected[q], sizeof(T)) != 0)
                return ::testing::AssertionFailure() << "row " << y << " sample " << q << " of [" << begin << ", "
                                                     << end << ") differs from the plain loop's";
    }
    return ::testing::AssertionSuccess();
}

TEST_P(TurnKernelLevel, RowsMatchThePlainLoop) {
    const morvane::TurnKernels &kernels = morvane::turnKernelsAt(GetParam());
    std::mt19937 rng(25);
    std::vector<std::pair<int, double>> turns = {{1, 1.0},   {89, 1.0},          {90, 1.5},  {91, 2.0},
                                                 {179, 1.0}, {180, 1.5},         {181, 2.0}, {270, 1.0},
                                                 {359, 1.5}, {187, 1.923076923}, {-45, 25.0}};
    for (int i = 0; i < 12; i++)
        turns.push_back({int(rng() % 720) - 360, 0.5 + double(rng() % 4000) / 1000});
    for (auto [width, height] : {std::pair{203, 117}, std::pair{64, 300}, std::pair{1920, 36}})
        for (auto [shiftW, shiftH] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 0}})
            for (auto [angle, zoom] : turns) {
                SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " shifts " +
                             std::to_string(shiftW) + "," + std::to_string(shiftH) + " angle " + std::to_string(angle) +
                             " zoom " + std::to_string(zoom));
                EXPECT_TRUE(rowsMatchPlain<uint8_t>(kernels, width, height, shiftW, shiftH, angle, zoom, rng));
                EXPECT_TRUE(rowsMatchPlain<uint16_t>(kernels, width, height, shiftW, shiftH, angle, zoom, rng));
                EXPECT_TRUE(rowsMatchPlain<float>(kernels, width, height, shiftW, shiftH, angle, zoom, rng));
            }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, TurnKernelLevel,
                         ::testing::Values(morvane::CpuLevel::Plain, morvane::CpuLevel::Ssse3, morvane::CpuLevel::Avx2),
                         [](const auto &info) { return std::string(morvane::cpuLevelName(info.param)); });

}  // namespace
