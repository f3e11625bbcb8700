// The turning and scaling copy called directly, in all three sample types,
// against the plain model of the drawing: every sample of every plane, on
// planes whose rows end in guard samples. Plane-0 sizes that are not a
// multiple of the subsampling (no host hands such frames out, but the copy
// must not rely on it) put the last colour position one column or row past
// the colour planes; it is read from their last column or row.
#include "primitives/rotate_scale.h"

#include "turn_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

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

}  // namespace
