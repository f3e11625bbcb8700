// rotateDiscOnePlane and rotateDiscThreePlanes, called directly on small
// planes framed by guard samples. Source samples are numbered 1 + x + width
// * y (chroma planes from 1001 and 2001 for 16-bit and float, from 101 and
// 181 for 8-bit), so each sample read tells where it came from; destinations
// start at 0. Source and destination have different strides.
#include "primitives/rotations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {
namespace {

template <typename T>
class GuardedPlane {
public:
    static constexpr int kMargin = 8;
    static constexpr T kGuard = T(77);

    GuardedPlane(int width, int height, int padding)
        : width_(width), height_(height), stride_(width + 2 * kMargin + padding),
          samples_(size_t(stride_) * (height + 2 * kMargin), kGuard) {
        fill(0);
    }

    void fill(int value) {
        for (int y = 0; y < height_; y++)
            for (int x = 0; x < width_; x++)
                at(x, y) = T(value);
    }
    void number(int first) {
        for (int y = 0; y < height_; y++)
            for (int x = 0; x < width_; x++)
                at(x, y) = T(first + x + width_ * y);
    }

    T &at(int x, int y) { return samples_[size_t(y + kMargin) * stride_ + x + kMargin]; }
    T at(int x, int y) const { return samples_[size_t(y + kMargin) * stride_ + x + kMargin]; }
    PlaneView<T> view() { return {&at(0, 0), stride_, width_, height_}; }
    PlaneView<const T> cview() { return {&at(0, 0), stride_, width_, height_}; }
    int width() const { return width_; }
    int height() const { return height_; }

    bool guardsIntact() const {
        for (int y = -kMargin; y < height_ + kMargin; y++)
            for (int x = -kMargin; x < stride_ - kMargin; x++)
                if ((x < 0 || x >= width_ || y < 0 || y >= height_) && at(x, y) != kGuard)
                    return false;
        return true;
    }

private:
    int width_, height_, stride_;
    std::vector<T> samples_;
};

// The source a planar frame of w x h with chroma planes shifted by (sW, sH),
// numbered, and a destination of the same geometry at 0.
template <typename T>
struct PlaneSet {
    PlaneSet(int w, int h, int sW, int sH, int padding)
        : planes{GuardedPlane<T>(w, h, padding), GuardedPlane<T>(w >> sW, h >> sH, padding),
                 GuardedPlane<T>(w >> sW, h >> sH, padding)} {}

    void number() {
        const bool small = sizeof(T) == 1;
        planes[0].number(1);
        planes[1].number(small ? 101 : 1001);
        planes[2].number(small ? 181 : 2001);
    }
    TurnPlanes<T> views() { return {planes[0].view(), planes[1].view(), planes[2].view()}; }
    TurnPlanes<const T> cviews() { return {planes[0].cview(), planes[1].cview(), planes[2].cview()}; }
    bool guardsIntact() const {
        return planes[0].guardsIntact() && planes[1].guardsIntact() && planes[2].guardsIntact();
    }

    GuardedPlane<T> planes[3];
};

// ---- the rules, written out one position at a time ----------------------

constexpr int kKeep = -1;  // a destination position that is left as it was

struct Source {
    int x, y;
};

// Where destination (x, y) of the first plane reads, or {kKeep, kKeep}.
// `exact` selects the right-angle mappings of the one-plane form.
Source referenceSource(const DiscTurn &t, int x, int y, bool exact) {
    const Source none{kKeep, kKeep};
    const int64_t cx0 = t.centreX, cy0 = t.centreY, r0 = t.radius;
    if (cx0 + r0 < 0 || cx0 - r0 >= t.width || cy0 + r0 < 0 || cy0 - r0 >= t.height)
        return none;
    const int64_t cx = cx0 & ~int64_t(3), cy = cy0 & ~int64_t(3), r = r0 & ~int64_t(3);
    const int64_t x0 = std::max<int64_t>(cx - r, 1), y0 = std::max<int64_t>(cy - r, 1);
    const int64_t x1 = cx + r >= t.width ? t.width - 1 : cx + r;
    const int64_t y1 = cy + r >= t.height ? t.height - 1 : cy + r;
    if (x < x0 || x >= x1 || y < y0 || y >= y1)
        return none;
    const int64_t dx = x - cx, dy = y - cy;
    if (dx == 0 && dy == 0)
        return {x, y};
    if (dx * dx + dy * dy > r * r)
        return none;
    int m = t.angle % 360;
    if (m < 0)
        m += 360;
    if (exact && (m == 0 || m == 90 || m == 180 || m == 270)) {
        int64_t sx = x, sy = y;
        if (m == 90)
            sx = cx - dy, sy = cy + dx;
        else if (m == 180)
            sx = cx - dx, sy = cy - dy;
        else if (m == 270)
            sx = cx + dy, sy = cy - dx;
        if (m != 0 && (sx < x0 || sx > x1 || sy < y0 || sy > y1))
            return none;
        return {int(sx), int(sy)};
    }
    const double theta = m * 3.1415 / 180;
    const double s = std::sin(theta), c = std::cos(theta);
    const double px = double(dx) * c;
    const double py = double(dy) * s;
    int64_t ox = static_cast<int64_t>(px - py + 0.5);
    ox &= ~int64_t(1);
    const double qx = double(dx) * s;
    const double qy = double(dy) * c;
    const int64_t oy = static_cast<int64_t>(qx + qy + 0.5);
    const int64_t sx = cx + ox, sy = cy + oy;
    if (sx < x0 || sx >= x1 - 1 || sy < y0 || sy >= y1 - 1)
        return none;
    return {int(sx), int(sy)};
}

template <typename T>
std::vector<T> referenceOnePlane(const GuardedPlane<T> &src, const GuardedPlane<T> &dst, const DiscTurn &t) {
    std::vector<T> out(size_t(dst.width()) * dst.height());
    for (int y = 0; y < dst.height(); y++)
        for (int x = 0; x < dst.width(); x++) {
            const Source s = y < t.height && x < t.width ? referenceSource(t, x, y, true) : Source{kKeep, kKeep};
            out[size_t(y) * dst.width() + x] = s.x == kKeep ? dst.at(x, y) : src.at(s.x, s.y);
        }
    return out;
}

// All three planes; chroma samples outside a plane are left out.
template <typename T>
std::vector<std::vector<T>> referenceThreePlanes(const PlaneSet<T> &src, const PlaneSet<T> &dst, int sW, int sH,
                                                 const DiscTurn &t) {
    std::vector<std::vector<T>> out(3);
    for (int p = 0; p < 3; p++)
        for (int y = 0; y < dst.planes[p].height(); y++)
            for (int x = 0; x < dst.planes[p].width(); x++)
                out[p].push_back(dst.planes[p].at(x, y));
    auto chromaInside = [&](int x, int y) {
        return x < dst.planes[1].width() && y < dst.planes[1].height();
    };
    int64_t cx = t.centreX & ~int64_t(3), cy = t.centreY & ~int64_t(3);
    for (int y = 0; y < t.height; y++)
        for (int x = 0; x < t.width; x++) {
            const Source s = referenceSource(t, x, y, false);
            if (s.x == kKeep)
                continue;
            out[0][size_t(y) * dst.planes[0].width() + x] = src.planes[0].at(s.x, s.y);
            const bool centre = x == cx && y == cy;
            const bool onMultiple = (x & ((1 << sW) - 1)) == 0 && (y & ((1 << sH) - 1)) == 0;
            if (!centre && !onMultiple)
                continue;
            const int dcx = (centre ? int(cx) : x) >> sW, dcy = (centre ? int(cy) : y) >> sH;
            const int scx = s.x >> sW, scy = s.y >> sH;
            if (!chromaInside(dcx, dcy) || !chromaInside(scx, scy))
                continue;
            for (int p = 1; p < 3; p++)
                out[p][size_t(dcy) * dst.planes[p].width() + dcx] = src.planes[p].at(scx, scy);
        }
    return out;
}

template <typename T>
::testing::AssertionResult planeEquals(const GuardedPlane<T> &plane, const std::vector<T> &expected) {
    for (int y = 0; y < plane.height(); y++)
        for (int x = 0; x < plane.width(); x++)
            if (const T want = expected[size_t(y) * plane.width() + x]; plane.at(x, y) != want)
                return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") is "
                                                     << double(plane.at(x, y)) << ", expected " << double(want);
    if (!plane.guardsIntact())
        return ::testing::AssertionFailure() << "a sample outside the plane was written";
    return ::testing::AssertionSuccess();
}

std::string describe(const DiscTurn &t) {
    return std::to_string(t.width) + "x" + std::to_string(t.height) + " centre (" + std::to_string(t.centreX) + ", " +
           std::to_string(t.centreY) + ") r " + std::to_string(t.radius) + " angle " + std::to_string(t.angle);
}

template <typename T>
class RotationPrimitives : public ::testing::Test {
protected:
    // 16 x 15 keeps every number of an 8-bit first plane distinct.
    static constexpr int kW = 16, kH = 15;

    GuardedPlane<T> turnOnePlane(const DiscTurn &t, int w = kW, int h = kH) {
        GuardedPlane<T> src(w, h, 3);
        src.number(1);
        GuardedPlane<T> dst(w, h, 7);
        rotateDiscOnePlane<T>(src.cview(), dst.view(), t);
        return dst;
    }

    // The source each position of a one-plane result came from, as x + width
    // * y, or kKeep.
    static int sourceIndex(const GuardedPlane<T> &dst, int x, int y) {
        const int v = int(dst.at(x, y));
        return v == 0 ? kKeep : v - 1;
    }
};

using SampleTypes = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(RotationPrimitives, SampleTypes);

// Worked out by hand on 16 x 15, centre (8, 8), radius 4: the window is
// columns 4 .. 11 and rows 4 .. 11, and dx^2 + dy^2 <= 16 leaves this disc.
// At angle 0 the one-plane form copies it exactly; column 12 and row 12
// (dx, dy = +4) are not visited.
const char *const kDiscAt8x8Radius4[] = {
    // columns 4 .. 11
    "....#...",  // row 4, dy = -4
    "..#####.",  // row 5
    ".#######",  // row 6
    ".#######",  // row 7
    "########",  // row 8, the centre row
    ".#######",  // row 9
    ".#######",  // row 10
    "..#####.",  // row 11
};

TYPED_TEST(RotationPrimitives, AngleZeroCopiesTheDiscExactlyInOnePlane) {
    using T = TypeParam;
    for (int angle : {0, 360, -360, 720}) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        // Unaligned centre and radius: (9, 11) and 7 align to (8, 8) and 4.
        const GuardedPlane<T> dst = this->turnOnePlane({16, 15, 9, 11, 7, angle});
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 16; x++) {
                const bool inDisc = x >= 4 && x < 12 && y >= 4 && y < 12 && kDiscAt8x8Radius4[y - 4][x - 4] == '#';
                EXPECT_EQ(this->sourceIndex(dst, x, y), inDisc ? x + 16 * y : kKeep) << x << ", " << y;
            }
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TYPED_TEST(RotationPrimitives, RadiusBelowFourDrawsNothingNotEvenTheCentre) {
    using T = TypeParam;
    for (int radius : {0, 1, 3, -4})
        for (int angle : {0, 45, 90}) {
            SCOPED_TRACE("radius " + std::to_string(radius) + " angle " + std::to_string(angle));
            const GuardedPlane<T> one = this->turnOnePlane({16, 15, 8, 8, radius, angle});
            PlaneSet<T> src(16, 16, 1, 1, 3), dst(16, 16, 1, 1, 5);
            src.number();
            rotateDiscThreePlanes<T>(src.cviews(), dst.views(), 1, 1, {16, 16, 8, 8, radius, angle});
            for (int p = 0; p < 3; p++)
                for (int y = 0; y < dst.planes[p].height(); y++)
                    for (int x = 0; x < dst.planes[p].width(); x++) {
                        ASSERT_EQ(dst.planes[p].at(x, y), T(0)) << "plane " << p << " " << x << ", " << y;
                        if (p == 0 && y < 15) {
                            ASSERT_EQ(one.at(x, y), T(0)) << x << ", " << y;
                        }
                    }
            EXPECT_TRUE(one.guardsIntact());
            EXPECT_TRUE(dst.guardsIntact());
        }
}

// Hand-worked sources of single positions: (angle, destination, source),
// source kKeep for a position left as it was. Centre (8, 8), radius 4 on
// 16 x 15, window columns 4 .. 11, rows 4 .. 11; the right angles may read
// column 12 and row 12, the floating-point mapping only up to 10.
struct PositionCase {
    const char *what;
    int angle;
    int x, y;
    int sx, sy;
};

const PositionCase kOnePlanePositions[] = {
    {"90: right of the centre takes below it", 90, 9, 8, 8, 9},
    {"90: the top of the disc reads column x1", 90, 8, 4, 12, 8},
    {"90: the left end reads the top row", 90, 4, 8, 8, 4},
    {"180: the top of the disc reads row y1", 180, 8, 4, 8, 12},
    {"180: the left end reads column x1", 180, 4, 8, 12, 8},
    {"270: the top of the disc reads the left end", 270, 8, 4, 4, 8},
    {"270: the left end reads row y1", 270, 4, 8, 8, 12},
    {"-90 is 270", -90, 8, 4, 4, 8},
    {"-270 is 90", -270, 8, 4, 12, 8},
    {"450 is 90", 450, 9, 8, 8, 9},
    {"the centre takes itself", 123, 8, 8, 8, 8},
    // 45 degrees: sin 0.7070904, cos 0.7071232. (2, 0): ox = trunc(1.914) & ~1 = 0, oy = trunc(1.914) = 1.
    {"45: (2, 0) reads (0, 1)", 45, 10, 8, 8, 9},
    // (-3, 0): ox = trunc(-1.621) = -1, lowest bit cleared: -2; oy = trunc(-1.621) = -1.
    {"45: (-3, 0) reads (-2, -1)", 45, 5, 8, 6, 7},
    // (0, -3): ox = trunc(2.621) & ~1 = 2; oy = trunc(-1.621) = -1.
    {"45: (0, -3) reads (2, -1)", 45, 8, 5, 10, 7},
    // (3, 1): ox = trunc(1.914) & ~1 = 0, oy = trunc(3.328) = 3: row 11 = y1 - 1 is outside the test.
    {"45: (3, 1) would read row 11", 45, 11, 9, kKeep, kKeep},
    // 90 by the floating-point mapping is not reached in one plane; 89 is:
    // sin 0.99985, cos 0.01750. (0, -4): ox = trunc(4.499) & ~1 = 4 -> column 12, refused.
    {"89: (0, -4) would read column 12", 89, 8, 4, kKeep, kKeep},
    // (2, 0): ox = trunc(0.535) = 0, oy = trunc(2.4997) = 2.
    {"89: (2, 0) reads (0, 2)", 89, 10, 8, 8, 10},
    {"outside the disc", 90, 4, 4, kKeep, kKeep},
    {"column 12 is never visited", 90, 12, 8, kKeep, kKeep},
};

TYPED_TEST(RotationPrimitives, OnePlanePositionsWorkedByHand) {
    for (const PositionCase &c : kOnePlanePositions) {
        SCOPED_TRACE(c.what);
        const auto dst = this->turnOnePlane({16, 15, 8, 8, 4, c.angle});
        EXPECT_EQ(this->sourceIndex(dst, c.x, c.y), c.sx == kKeep ? kKeep : c.sx + 16 * c.sy);
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TYPED_TEST(RotationPrimitives, ThreePlanesAtAngleZeroRepeatPairsOfColumns) {
    using T = TypeParam;
    // 4:4:4 so that chroma follows plane 0 position for position. Row 8 of
    // the disc about (8, 8), radius 4: ox = dx AND NOT 1 for dx >= 0 and
    // (dx + 1) AND NOT 1 below, so columns 4 .. 11 read 4, 6, 6, 8, 8, 8, 10, 10.
    // Rows: oy = dy for dy >= 0 and dy + 1 below, so rows 4 .. 10 read 5, 6,
    // 7, 8, 8, 9, 10, and row 11 would read row 11 and is refused.
    const int expectedColumns[] = {4, 6, 6, 8, 8, 8, 10, 10};
    const int expectedRows[] = {5, 6, 7, 8, 8, 9, 10, kKeep};
    PlaneSet<T> src(16, 15, 0, 0, 3), dst(16, 15, 0, 0, 6);
    src.number();
    rotateDiscThreePlanes<T>(src.cviews(), dst.views(), 0, 0, {16, 15, 8, 8, 4, 0});
    for (int p = 0; p < 3; p++) {
        SCOPED_TRACE("plane " + std::to_string(p));
        for (int i = 0; i < 8; i++) {
            const int x = 4 + i;
            EXPECT_EQ(dst.planes[p].at(x, 8), src.planes[p].at(expectedColumns[i], 8)) << "column " << x;
            const int y = 4 + i;
            const T want = expectedRows[i] == kKeep ? T(0) : src.planes[p].at(8, expectedRows[i]);
            EXPECT_EQ(dst.planes[p].at(8, y), want) << "row " << y;
        }
    }
    EXPECT_TRUE(dst.guardsIntact());
}

TYPED_TEST(RotationPrimitives, ThreePlanesTurnRightAnglesByTheMapping) {
    using T = TypeParam;
    // 4:2:0, 90 degrees: sin 0.999999999, cos 0.0000463. Plane 0 (2, 0)
    // reads (0, 2): destination (10, 8) takes (8, 10), and its chroma (5, 4)
    // takes (4, 5). The top of the disc, (0, -4), reads ox = trunc(4.4999) = 4
    // AND NOT 1 = 4, column 12, which the floating-point test refuses (the
    // one-plane form takes it).
    PlaneSet<T> src(16, 16, 1, 1, 3), dst(16, 16, 1, 1, 6);
    src.number();
    rotateDiscThreePlanes<T>(src.cviews(), dst.views(), 1, 1, {16, 16, 8, 8, 4, 90});
    const int c1 = sizeof(T) == 1 ? 101 : 1001, c2 = sizeof(T) == 1 ? 181 : 2001;
    EXPECT_EQ(int(dst.planes[0].at(10, 8)), 1 + 8 + 16 * 10);
    EXPECT_EQ(int(dst.planes[1].at(5, 4)), c1 + 4 + 8 * 5);
    EXPECT_EQ(int(dst.planes[2].at(5, 4)), c2 + 4 + 8 * 5);
    EXPECT_EQ(int(dst.planes[0].at(8, 4)), 0);
    // The centre carries its own chroma sample.
    EXPECT_EQ(int(dst.planes[0].at(8, 8)), 1 + 8 + 16 * 8);
    EXPECT_EQ(int(dst.planes[1].at(4, 4)), c1 + 4 + 8 * 4);
    // Odd positions write no chroma: the chroma sample (6, 4) of (12, 8) is
    // not in the disc's window, nor is any other odd-column partner.
    EXPECT_EQ(int(dst.planes[1].at(6, 4)), 0);
    EXPECT_TRUE(dst.guardsIntact());
}

TYPED_TEST(RotationPrimitives, FullAnglesAndTheirNegativesAgree) {
    using T = TypeParam;
    const int pairs[][2] = {{0, 360}, {0, -360}, {270, -90}, {90, -270}, {33, 393}, {33, -327}, {180, -180}};
    for (const auto &pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " and " + std::to_string(pair[1]));
        const auto a = this->turnOnePlane({16, 15, 8, 8, 8, pair[0]});
        const auto b = this->turnOnePlane({16, 15, 8, 8, 8, pair[1]});
        std::vector<T> expected;
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 16; x++)
                expected.push_back(a.at(x, y));
        EXPECT_TRUE(planeEquals(b, expected));
        PlaneSet<T> src(16, 16, 1, 1, 3), one(16, 16, 1, 1, 5), two(16, 16, 1, 1, 5);
        src.number();
        rotateDiscThreePlanes<T>(src.cviews(), one.views(), 1, 1, {16, 16, 8, 8, 8, pair[0]});
        rotateDiscThreePlanes<T>(src.cviews(), two.views(), 1, 1, {16, 16, 8, 8, 8, pair[1]});
        for (int p = 0; p < 3; p++) {
            std::vector<T> want;
            for (int y = 0; y < one.planes[p].height(); y++)
                for (int x = 0; x < one.planes[p].width(); x++)
                    want.push_back(one.planes[p].at(x, y));
            EXPECT_TRUE(planeEquals(two.planes[p], want)) << "plane " << p;
        }
    }
}

// Discs of every kind, checked against the rules written out above: whole,
// clipped at each edge, off the area, unaligned, far-off centres with large
// radii whose squares pass 32 bits, in sub-rectangles of larger planes.
const DiscTurn kDiscs[] = {
    {16, 15, 8, 8, 4, 30},
    {16, 15, 2, 2, 8, 0},      // clipped top-left: row 0 and column 0 kept
    {16, 15, 14, 13, 4, 90},   // clipped bottom-right: last row and column kept
    {16, 15, 15, 14, 8, 180},
    {16, 15, 1, 14, 12, 270},
    {16, 15, 20, 7, 5, 200},   // centre right of the area, disc reaching in
    {16, 15, -4, 7, 6, 300},   // centre left of the area
    {16, 15, -7, 7, 6, 0},     // misses: -7 + 6 < 0
    {16, 15, 8, 21, 6, 10},    // misses: 21 - 6 >= 15
    {16, 15, 7, 6, 50000, 0},  // radius^2 beyond 32 bits: everything in the window
    {16, 15, 7, 6, 50000, 45},
    {16, 15, -40000, -40000, 60000, 0},  // far centre, squares near 3.2e9
    {16, 15, -40000, -40000, 56580, 0},  // r^2 = 3.2013e9: the corner where x + y < 17 only
    {16, 15, 8, 8, 2147483647, 0},
    {16, 15, 8, 8, 2147483647, 135},
    {12, 9, 6, 4, 9, 45},  // a 12 x 9 area of a 16 x 15 plane
    {12, 9, 11, 8, 12, 315},
    {1, 1, 0, 0, 8, 0},
    {2, 2, 0, 0, 8, 0},
};

TYPED_TEST(RotationPrimitives, OnePlaneFollowsTheRules) {
    using T = TypeParam;
    for (const DiscTurn &t : kDiscs)
        for (int angle : {t.angle, 0, 90, 180, 270, 17, -45}) {
            DiscTurn turn = t;
            turn.angle = angle;
            SCOPED_TRACE(describe(turn));
            GuardedPlane<T> src(16, 15, 3);
            src.number(1);
            GuardedPlane<T> dst(16, 15, 7);
            dst.fill(0);
            const std::vector<T> expected = referenceOnePlane(src, dst, turn);
            rotateDiscOnePlane<T>(src.cview(), dst.view(), turn);
            ASSERT_TRUE(planeEquals(dst, expected));
        }
}

TYPED_TEST(RotationPrimitives, ThreePlanesFollowTheRulesInEverySubsampling) {
    using T = TypeParam;
    const int shifts[][2] = {{0, 0}, {1, 1}, {1, 0}, {2, 0}, {2, 2}};
    for (const auto &shift : shifts)
        for (const DiscTurn &t : kDiscs)
            for (int angle : {t.angle, 0, 90, 77}) {
                // 16 x 16 planes: every subsampling divides them.
                DiscTurn turn = t;
                turn.angle = angle;
                turn.height = std::min(turn.height, 16);
                SCOPED_TRACE(describe(turn) + " shifts " + std::to_string(shift[0]) + ", " + std::to_string(shift[1]));
                PlaneSet<T> src(16, 16, shift[0], shift[1], 3), dst(16, 16, shift[0], shift[1], 6);
                src.number();
                const auto expected = referenceThreePlanes(src, dst, shift[0], shift[1], turn);
                rotateDiscThreePlanes<T>(src.cviews(), dst.views(), shift[0], shift[1], turn);
                for (int p = 0; p < 3; p++)
                    ASSERT_TRUE(planeEquals(dst.planes[p], expected[p])) << "plane " << p;
            }
}

TYPED_TEST(RotationPrimitives, ChromaStaysInsidePlanesNotAMultipleOfTheSubsampling) {
    using T = TypeParam;
    // 42 x 26 with chroma shifts of 2: the chroma planes are 10 x 6, but the
    // window reaches column 40 and row 24, multiples of 4 whose chroma
    // samples (10, 6) lie one past the planes. Those are left out; the rest
    // follows the rules.
    const int shifts[][2] = {{2, 0}, {0, 2}, {2, 2}, {1, 1}};
    const DiscTurn discs[] = {{42, 26, 36, 20, 8, 0}, {42, 26, 40, 24, 12, 30}, {42, 26, 21, 13, 40, 270},
                              {42, 26, 41, 25, 100000, 5}};
    for (const auto &shift : shifts)
        for (const DiscTurn &turn : discs) {
            SCOPED_TRACE(describe(turn) + " shifts " + std::to_string(shift[0]) + ", " + std::to_string(shift[1]));
            PlaneSet<T> src(42, 26, shift[0], shift[1], 3), dst(42, 26, shift[0], shift[1], 6);
            src.number();
            const auto expected = referenceThreePlanes(src, dst, shift[0], shift[1], turn);
            rotateDiscThreePlanes<T>(src.cviews(), dst.views(), shift[0], shift[1], turn);
            for (int p = 0; p < 3; p++)
                EXPECT_TRUE(planeEquals(dst.planes[p], expected[p])) << "plane " << p;
        }
}

// An area inside a frame, at an origin off the subsampling (Swing's doors):
// the chroma planes follow the frame's blocks. A chroma sample is drawn when
// the first-plane sample at the top-left of its block in the frame is, from
// the frame's chroma sample whose block holds that sample's source.
TYPED_TEST(RotationPrimitives, ChromaFollowsTheFrameAroundAnAreaWithAnOrigin) {
    using T = TypeParam;
    const int shifts[][2] = {{1, 1}, {2, 0}, {0, 2}, {2, 2}, {1, 0}};
    const int origins[][2] = {{5, 3}, {6, 1}, {3, 2}, {0, 0}};
    for (const auto &shift : shifts)
        for (const auto &origin : origins)
            for (int angle : {0, 33, 90, -140}) {
                const int sW = shift[0], sH = shift[1], ox = origin[0], oy = origin[1];
                DiscTurn turn{30, 20, 17, 2, 40, angle};
                turn.originX = ox;
                turn.originY = oy;
                SCOPED_TRACE(describe(turn) + " origin " + std::to_string(ox) + ", " + std::to_string(oy) +
                             " shifts " + std::to_string(sW) + ", " + std::to_string(sH));
                PlaneSet<T> src(40, 24, sW, sH, 3), dst(40, 24, sW, sH, 6);
                src.number();
                auto offset = [](auto v, int x, int y, int w, int h) {
                    return decltype(v){v.data + ptrdiff_t(y) * v.stride + x, v.stride, w, h};
                };
                // The area's views: the first plane from its origin, the
                // chroma planes from the sample that holds it to their end.
                const int cx = ox >> sW, cy = oy >> sH;
                const TurnPlanes<const T> from{offset(src.planes[0].cview(), ox, oy, 30, 20),
                                               offset(src.planes[1].cview(), cx, cy, (40 >> sW) - cx, (24 >> sH) - cy),
                                               offset(src.planes[2].cview(), cx, cy, (40 >> sW) - cx, (24 >> sH) - cy)};
                const TurnPlanes<T> to{offset(dst.planes[0].view(), ox, oy, 30, 20),
                                       offset(dst.planes[1].view(), cx, cy, (40 >> sW) - cx, (24 >> sH) - cy),
                                       offset(dst.planes[2].view(), cx, cy, (40 >> sW) - cx, (24 >> sH) - cy)};
                std::vector<std::vector<T>> expected(3);
                for (int p = 0; p < 3; p++)
                    expected[p].assign(size_t(dst.planes[p].width()) * dst.planes[p].height(), T(0));
                for (int y = 0; y < 20; y++)
                    for (int x = 0; x < 30; x++) {
                        const Source s = referenceSource(turn, x, y, false);
                        if (s.x == kKeep)
                            continue;
                        expected[0][size_t(oy + y) * 40 + ox + x] = src.planes[0].at(ox + s.x, oy + s.y);
                        const int fx = ox + x, fy = oy + y;
                        if ((fx & ((1 << sW) - 1)) != 0 || (fy & ((1 << sH) - 1)) != 0)
                            continue;
                        for (int p = 1; p < 3; p++)
                            expected[p][size_t(fy >> sH) * (40 >> sW) + (fx >> sW)] =
                                src.planes[p].at((ox + s.x) >> sW, (oy + s.y) >> sH);
                    }
                rotateDiscThreePlanes<T>(from, to, sW, sH, turn);
                for (int p = 0; p < 3; p++)
                    ASSERT_TRUE(planeEquals(dst.planes[p], expected[p])) << "plane " << p;
            }
}

// Over a background, a band of a turn inside an area with an origin draws
// what copying the background's samples of the area and the band and then
// turning over them draws: of the first plane the area's rows of the band,
// of the chroma planes the samples whose blocks start there, nothing else
// (neighbouring areas and rows outside the band stay 0). Discs that miss
// the area or draw nothing still lay the background.
TYPED_TEST(RotationPrimitives, OverABackgroundAsIfCopiedFirst) {
    using T = TypeParam;
    const int shifts[][2] = {{1, 1}, {2, 0}, {0, 0}, {2, 2}};
    const int origins[][2] = {{5, 3}, {0, 0}, {6, 1}};
    const int bands[][2] = {{INT_MIN, INT_MAX}, {-2, 7}, {4, 13}, {17, 40}};
    const DiscTurn turns[] = {{30, 20, 17, 2, 40, 33},
                              {30, 20, 0, 19, 37, -140},
                              {30, 20, 12, 9, 8, 0},
                              {30, 20, 12, 9, 3, 10},
                              {30, 20, -30, 9, 6, 45}};
    for (const auto &shift : shifts)
        for (const auto &origin : origins)
            for (const auto &band : bands)
                for (DiscTurn turn : turns) {
                    const int sW = shift[0], sH = shift[1], ox = origin[0], oy = origin[1];
                    turn.originX = ox, turn.originY = oy, turn.firstRow = band[0], turn.endRow = band[1];
                    SCOPED_TRACE(describe(turn) + " origin " + std::to_string(ox) + ", " + std::to_string(oy) +
                                 " shifts " + std::to_string(sW) + ", " + std::to_string(sH) + " rows " +
                                 std::to_string(band[0]) + " to " + std::to_string(band[1]));
                    PlaneSet<T> src(40, 24, sW, sH, 3), back(40, 24, sW, sH, 2);
                    PlaneSet<T> copied(40, 24, sW, sH, 6), over(40, 24, sW, sH, 4);
                    src.number();
                    for (int p = 0; p < 3; p++)
                        back.planes[p].number(40 + 29 * p);
                    auto offset = [](auto v, int x, int y, int w, int h) {
                        return decltype(v){v.data + ptrdiff_t(y) * v.stride + x, v.stride, w, h};
                    };
                    // The area's views: the first plane from its origin, the
                    // chroma planes from the sample that holds it to their end.
                    auto areaOf = [&](auto views) {
                        const int cx = ox >> sW, cy = oy >> sH, cw = (40 >> sW) - cx, ch = (24 >> sH) - cy;
                        return decltype(views){offset(views[0], ox, oy, 30, 20), offset(views[1], cx, cy, cw, ch),
                                               offset(views[2], cx, cy, cw, ch)};
                    };
                    for (int y = std::max(0, band[0]); y < std::min(20, band[1]); y++)
                        for (int x = 0; x < 30; x++) {
                            const int fx = ox + x, fy = oy + y;
                            copied.planes[0].at(fx, fy) = back.planes[0].at(fx, fy);
                            if ((fx & ((1 << sW) - 1)) != 0 || (fy & ((1 << sH) - 1)) != 0 ||
                                (fx >> sW) >= (40 >> sW) || (fy >> sH) >= (24 >> sH))
                                continue;
                            for (int p = 1; p < 3; p++)
                                copied.planes[p].at(fx >> sW, fy >> sH) = back.planes[p].at(fx >> sW, fy >> sH);
                        }
                    rotateDiscThreePlanes<T>(areaOf(src.cviews()), areaOf(copied.views()), sW, sH, turn);
                    rotateDiscThreePlanesOver<T>(areaOf(src.cviews()), areaOf(back.cviews()), areaOf(over.views()), sW,
                                                 sH, turn);
                    ASSERT_TRUE(over.guardsIntact());
                    for (int p = 0; p < 3; p++) {
                        std::vector<T> expected;
                        for (int y = 0; y < copied.planes[p].height(); y++)
                            for (int x = 0; x < copied.planes[p].width(); x++)
                                expected.push_back(copied.planes[p].at(x, y));
                        ASSERT_TRUE(planeEquals(over.planes[p], expected)) << "plane " << p;
                    }
                }
}

TYPED_TEST(RotationPrimitives, BandsOfRowsTogetherDrawTheWholeTurn) {
    using T = TypeParam;
    // Bands of 3 rows, whatever the subsampling; and a band of its own that
    // leaves every other row as it was.
    for (const DiscTurn &t : kDiscs)
        for (int angle : {t.angle, 0, 90, 77}) {
            DiscTurn whole = t;
            whole.angle = angle;
            whole.height = std::min(whole.height, 16);
            SCOPED_TRACE(describe(whole));
            GuardedPlane<T> src(16, 16, 3), one(16, 16, 5), banded(16, 16, 5), band(16, 16, 5);
            src.number(1);
            PlaneSet<T> srcs(16, 16, 1, 1, 3), ones(16, 16, 1, 1, 5), bandeds(16, 16, 1, 1, 5);
            srcs.number();
            rotateDiscOnePlane<T>(src.cview(), one.view(), whole);
            rotateDiscThreePlanes<T>(srcs.cviews(), ones.views(), 1, 1, whole);
            for (int first = -2; first < 18; first += 3) {
                DiscTurn part = whole;
                part.firstRow = first;
                part.endRow = first + 3;
                rotateDiscOnePlane<T>(src.cview(), banded.view(), part);
                rotateDiscThreePlanes<T>(srcs.cviews(), bandeds.views(), 1, 1, part);
            }
            DiscTurn rows5to8 = whole;
            rows5to8.firstRow = 5;
            rows5to8.endRow = 9;
            rotateDiscOnePlane<T>(src.cview(), band.view(), rows5to8);
            std::vector<T> expectedBand;
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++)
                    expectedBand.push_back(y >= 5 && y < 9 ? one.at(x, y) : T(0));
            EXPECT_TRUE(planeEquals(band, expectedBand));
            for (int p = 0; p < 4; p++) {
                const GuardedPlane<T> &a = p == 0 ? one : ones.planes[p - 1];
                const GuardedPlane<T> &b = p == 0 ? banded : bandeds.planes[p - 1];
                std::vector<T> expected;
                for (int y = 0; y < a.height(); y++)
                    for (int x = 0; x < a.width(); x++)
                        expected.push_back(a.at(x, y));
                EXPECT_TRUE(planeEquals(b, expected)) << (p == 0 ? "one plane" : "plane " + std::to_string(p - 1));
            }
        }
}

TYPED_TEST(RotationPrimitives, RowsWiderThanTheChunksOfOffsets) {
    using T = TypeParam;
    // Rows are worked on in chunks of offsets; 300-sample rows hold several.
    const int shifts[][2] = {{0, 0}, {1, 1}, {2, 0}};
    for (int angle : {13, 77, 200, 330})
        for (const auto &shift : shifts) {
            const DiscTurn turn{300, 32, 150, 16, 148, angle};
            SCOPED_TRACE(describe(turn) + " shifts " + std::to_string(shift[0]) + ", " + std::to_string(shift[1]));
            GuardedPlane<T> src(300, 32, 3), dst(300, 32, 9);
            src.number(1);
            const std::vector<T> expected = referenceOnePlane(src, dst, turn);
            rotateDiscOnePlane<T>(src.cview(), dst.view(), turn);
            EXPECT_TRUE(planeEquals(dst, expected));
            PlaneSet<T> srcs(300, 32, shift[0], shift[1], 3), dsts(300, 32, shift[0], shift[1], 6);
            srcs.number();
            const auto expectedPlanes = referenceThreePlanes(srcs, dsts, shift[0], shift[1], turn);
            rotateDiscThreePlanes<T>(srcs.cviews(), dsts.views(), shift[0], shift[1], turn);
            for (int p = 0; p < 3; p++)
                EXPECT_TRUE(planeEquals(dsts.planes[p], expectedPlanes[p])) << "plane " << p;
        }
}

TYPED_TEST(RotationPrimitives, EveryAngleFollowsTheRules) {
    using T = TypeParam;
    // A disc inside the plane, one about a corner that covers it (as a door
    // turns), and one about a centre off the plane; chroma shifts of 2 on a
    // width that is not a multiple of 4.
    const DiscTurn discs[] = {{42, 24, 21, 12, 11, 0}, {42, 24, 0, 0, 48, 0}, {42, 24, 41, 23, 48, 0},
                              {42, 24, 50, -6, 30, 0}};
    const int shifts[][2] = {{1, 1}, {2, 0}};
    for (const DiscTurn &disc : discs)
        for (int angle = -30; angle < 360; angle++) {
            DiscTurn turn = disc;
            turn.angle = angle;
            SCOPED_TRACE(describe(turn));
            GuardedPlane<T> src(42, 24, 3), dst(42, 24, 9);
            src.number(1);
            const std::vector<T> expected = referenceOnePlane(src, dst, turn);
            rotateDiscOnePlane<T>(src.cview(), dst.view(), turn);
            ASSERT_TRUE(planeEquals(dst, expected));
            for (const auto &shift : shifts) {
                PlaneSet<T> srcs(42, 24, shift[0], shift[1], 3), dsts(42, 24, shift[0], shift[1], 6);
                srcs.number();
                const auto expectedPlanes = referenceThreePlanes(srcs, dsts, shift[0], shift[1], turn);
                rotateDiscThreePlanes<T>(srcs.cviews(), dsts.views(), shift[0], shift[1], turn);
                for (int p = 0; p < 3; p++)
                    ASSERT_TRUE(planeEquals(dsts.planes[p], expectedPlanes[p]))
                        << "plane " << p << " shifts " << shift[0] << ", " << shift[1];
            }
        }
}

TEST(RotationPrimitivesKinds, EverySampleKindWritesTheSamePositions) {
    for (const DiscTurn &turn : kDiscs) {
        SCOPED_TRACE(describe(turn));
        GuardedPlane<uint8_t> s8(16, 15, 3), d8(16, 15, 3);
        GuardedPlane<uint16_t> s16(16, 15, 5), d16(16, 15, 5);
        GuardedPlane<float> sf(16, 15, 1), df(16, 15, 1);
        s8.number(1);
        s16.number(1);
        sf.number(1);
        rotateDiscOnePlane<uint8_t>(s8.cview(), d8.view(), turn);
        rotateDiscOnePlane<uint16_t>(s16.cview(), d16.view(), turn);
        rotateDiscOnePlane<float>(sf.cview(), df.view(), turn);
        for (int y = 0; y < 15; y++)
            for (int x = 0; x < 16; x++) {
                ASSERT_EQ(int(d8.at(x, y)), int(d16.at(x, y))) << x << ", " << y;
                ASSERT_EQ(int(d8.at(x, y)), int(df.at(x, y))) << x << ", " << y;
            }
    }
}

TEST(RotationPrimitivesWindow, AlignmentAndWindow) {
    // (9, 11) radius 7 on 16 x 15: aligned (8, 8) radius 4, window [4, 12) x [4, 12).
    TurnWindow w = turnWindowOf({16, 15, 9, 11, 7, 0});
    EXPECT_EQ(w.centreX, 8);
    EXPECT_EQ(w.centreY, 8);
    EXPECT_EQ(w.radius, 4);
    EXPECT_EQ(w.x0, 4);
    EXPECT_EQ(w.x1, 12);
    EXPECT_EQ(w.y0, 4);
    EXPECT_EQ(w.y1, 12);
    // (-3, 14) radius 9: centre aligned toward minus infinity to (-4, 12),
    // radius 8; x0 raised to 1, y1 lowered to the last row, 14.
    w = turnWindowOf({16, 15, -3, 14, 9, 0});
    EXPECT_EQ(w.centreX, -4);
    EXPECT_EQ(w.centreY, 12);
    EXPECT_EQ(w.x0, 1);
    EXPECT_EQ(w.x1, 4);
    EXPECT_EQ(w.y0, 4);
    EXPECT_EQ(w.y1, 14);
    EXPECT_TRUE(turnWindowOf({16, 15, 8, 8, 3, 0}).empty());
    EXPECT_TRUE(turnWindowOf({16, 15, -10, 8, 9, 0}).empty());

    EXPECT_EQ(turnAngleOf(-90).degrees, 270);
    EXPECT_EQ(turnAngleOf(-360).degrees, 0);
    EXPECT_EQ(turnAngleOf(725).degrees, 5);
    EXPECT_EQ(turnAngleOf(-2147483647 - 1).degrees, 232);  // -2^31 = -5965232 * 360 - 128
    // The factor is 3.1415, not pi: at 180 degrees the sine is 9.27e-5.
    EXPECT_NEAR(turnAngleOf(180).sin, 9.2654e-5, 1e-8);
}

}  // namespace
}  // namespace morvane
