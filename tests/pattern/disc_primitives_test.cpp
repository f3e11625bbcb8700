// copyDisc and copyDiscPlanes, called directly on small planes framed by
// guard samples. Source samples are numbered 1 + x + width * y (chroma
// planes from 101 and 171), so every sample read tells where it came from;
// destinations start at 0.
#include "primitives/discs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace morvane {
namespace {

// A plane inside a larger buffer whose margins and row padding hold a guard
// value that no drawing may change.
template <typename T>
class GuardedPlane {
public:
    static constexpr int kMargin = 8;
    static constexpr T kGuard = T(255);

    GuardedPlane(int width, int height)
        : width_(width), height_(height), stride_(width + 2 * kMargin + 3),
          samples_(size_t(stride_) * (height + 2 * kMargin), kGuard) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                at(x, y) = T(0);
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

    // True when every sample outside the plane still holds the guard value.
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

// Written out from the rules the primitives follow, one position at a time:
// whether the source position (x, y) of a one-to-one disc is drawn.
bool drawnBySource(const Disc &d, int x, int y, int srcW, int srcH, int dstW, int dstH) {
    const int j = x - d.srcX, i = y - d.srcY;
    const int64_t d2 = int64_t(i) * i + int64_t(j) * j;
    const int64_t hole = d.ringWidth > 0 ? d.radius - d.ringWidth : 0;
    const int dx = d.dstX + j, dy = d.dstY + i;
    return d2 <= int64_t(d.radius) * d.radius && d2 >= hole * hole && x >= 1 && x < srcW - 1 && y >= 1 &&
           y < srcH - 1 && j < d.radius && i < d.radius && dx >= 0 && dx < dstW && dy >= 0 && dy < dstH;
}

// The destination a one-to-one disc should leave on one plane.
template <typename T>
std::vector<T> expectedCopy(const GuardedPlane<T> &src, const GuardedPlane<T> &dst, const Disc &d) {
    std::vector<T> out(size_t(dst.width()) * dst.height(), T(0));
    for (int y = 0; y < src.height(); y++)
        for (int x = 0; x < src.width(); x++)
            if (drawnBySource(d, x, y, src.width(), src.height(), dst.width(), dst.height()))
                out[size_t(d.dstY + y - d.srcY) * dst.width() + d.dstX + x - d.srcX] = src.at(x, y);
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

template <typename T>
int countWritten(const GuardedPlane<T> &plane) {
    int n = 0;
    for (int y = 0; y < plane.height(); y++)
        for (int x = 0; x < plane.width(); x++)
            n += plane.at(x, y) != T(0);
    return n;
}

std::string describe(const Disc &d) {
    return "r " + std::to_string(d.radius) + " t " + std::to_string(d.ringWidth) + " src (" + std::to_string(d.srcX) +
           ", " + std::to_string(d.srcY) + ") dst (" + std::to_string(d.dstX) + ", " + std::to_string(d.dstY) +
           ") m " + std::to_string(d.magnification);
}

template <typename T>
class DiscPrimitives : public ::testing::Test {
protected:
    // 16 x 15 keeps every number of an 8-bit plane distinct.
    static constexpr int kW = 16, kH = 15;

    // Draws d from a numbered source into a fresh destination.
    GuardedPlane<T> draw(const Disc &d, int dstW = kW, int dstH = kH) {
        src.number(1);
        GuardedPlane<T> dst(dstW, dstH);
        copyDisc<T>(src.cview(), dst.view(), d);
        return dst;
    }

    GuardedPlane<T> src{kW, kH};
};

using SampleTypes = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(DiscPrimitives, SampleTypes);

TYPED_TEST(DiscPrimitives, RejectedDiscsDrawNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Disc cases[] = {
        {0, 8, 7, 8, 7},                 // radius 0: the column range is empty
        {-3, 8, 7, 8, 7},                // negative radius
        {5, 8, 7, 8, 7, 6},              // ring wider than the radius
        {5, 8, 7, 8, 7, 0, nan},         // magnification not a number
        {5, 8, 7, 8, 7, 0, inf, true},   // infinite graded lens has no factor
        {5, -1, 7, 8, 7},                // source centre left of the plane
        {5, 16, 7, 8, 7},                // ... right of it
        {5, 8, -1, 8, 7},                // ... above it
        {5, 8, 15, 8, 7},                // ... below it
        {5, 8, 7, -5, 7},                // destination disc wholly left of the plane
        {5, 8, 7, 21, 7},                // ... wholly right of it
        {5, 8, 7, 8, -5},                // ... wholly above it
        {5, 8, 7, 8, 20},                // ... wholly below it
        {5, 8, 7, -5, 7, 0, 4.0, true},  // the same for a lens
    };
    for (const Disc &d : cases) {
        SCOPED_TRACE(describe(d));
        const auto dst = this->draw(d);
        EXPECT_EQ(countWritten(dst), 0);
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TYPED_TEST(DiscPrimitives, RingWidths) {
    // Radius 5 at (8, 7): the full disc covers 79 positions once column 13
    // and row 12 (centre + radius) are left out; a ring of width 1 keeps the
    // 34 of them whose squared distance is at least 16.
    struct Case {
        int ringWidth;
        int count;
        bool centreDrawn;
    } cases[] = {{0, 79, true}, {5, 79, true}, {1, 34, false}, {3, 70, false}};
    for (const Case &c : cases) {
        const Disc d{5, 8, 7, 8, 7, c.ringWidth};
        SCOPED_TRACE(describe(d));
        const auto dst = this->draw(d);
        EXPECT_EQ(countWritten(dst), c.count);
        EXPECT_EQ(dst.at(8, 7) != 0, c.centreDrawn);
        EXPECT_TRUE(planeEquals(dst, expectedCopy(this->src, dst, d)));
    }
}

TYPED_TEST(DiscPrimitives, MovedAndClippedAtEverySourceAndDestinationEdge) {
    const Disc cases[] = {
        {5, 3, 7, 3, 7},    // touches source column 0, which stays untouched
        {5, 12, 7, 12, 7},  // passes the last column, which stays untouched
        {5, 8, 2, 8, 2},    // row 0
        {5, 8, 12, 8, 12},  // last row
        {7, 7, 7, 7, 7},    // touches all four source edges at once
        {5, 8, 7, 0, 7},    // moved onto destination column 0: cut off there
        {5, 8, 7, 15, 7},   // onto the last destination column
        {5, 8, 7, 8, 0},    // onto destination row 0
        {5, 8, 7, 8, 14},   // onto the last destination row
        {5, 8, 7, 1, 13},   // into a corner
        {5, 8, 7, 4, 5, 2}, // a moved ring
    };
    for (const Disc &d : cases) {
        SCOPED_TRACE(describe(d));
        const auto dst = this->draw(d);
        EXPECT_TRUE(planeEquals(dst, expectedCopy(this->src, dst, d)));
    }
    // Hand-counted: at destination column 0 only the offsets j = 0 .. 4 of
    // the 79 remain, 44 positions; the centre lands on (0, 7).
    const auto edge = this->draw({5, 8, 7, 0, 7});
    EXPECT_EQ(countWritten(edge), 44);
    EXPECT_EQ(edge.at(0, 7), this->src.at(8, 7));
    // The last column of the plane and row 0 are never drawn from the source.
    const auto right = this->draw({5, 12, 7, 12, 7});
    EXPECT_EQ(right.at(14, 7), this->src.at(14, 7));
    EXPECT_EQ(right.at(15, 7), 0);
}

TYPED_TEST(DiscPrimitives, DestinationOfAnotherSize) {
    // A narrower and lower destination cuts the disc at its own edges.
    const Disc d{6, 8, 7, 9, 8};
    SCOPED_TRACE(describe(d));
    const auto dst = this->draw(d, 11, 10);
    EXPECT_GT(countWritten(dst), 0);
    EXPECT_TRUE(planeEquals(dst, expectedCopy(this->src, dst, d)));
}

TYPED_TEST(DiscPrimitives, LensCentreRimAndMagnifiedSamples) {
    // Offsets (j, i) from the centre (8, 7) and the source offset each one
    // shows, worked out by hand from v = m (uniform) or v = m - d (m - 1) / r.
    struct Case {
        int radius;
        double m;
        bool graded;
        int j, i;
        int readJ, readI;
    } cases[] = {
        {7, 4.0, false, 0, 0, 0, 0},    // the centre is copied as it is
        {7, 4.0, false, -7, 0, -7, 0},  // so are the samples on the rim
        {5, 4.0, false, 0, -5, 0, -5},
        {5, 4.0, true, -3, -4, -3, -4},
        {5, 4.0, true, 3, 4, 3, 4},
        {7, 4.0, false, 1, 0, 0, 0},    // 0.25 rounds to 0
        {7, 4.0, false, 2, 0, 1, 0},    // 0.5 rounds away from zero
        {7, 4.0, false, -2, 0, -1, 0},
        {7, 4.0, false, 6, 0, 2, 0},    // 1.5
        {7, 4.0, false, -6, 0, -2, 0},
        {7, 4.0, false, 0, 6, 0, 2},
        {7, 4.0, true, 3, 0, 1, 0},     // v = 2.714: 1.105
        {7, 4.0, true, 5, 0, 3, 0},     // v = 1.857: 2.69
        {7, 4.0, true, 6, 0, 4, 0},     // v = 1.429: 4.2
        {7, 4.0, true, -6, 0, -4, 0},
        {7, 4.0, true, 0, -6, 0, -4},
        {7, 4.0, true, 3, 4, 2, 2},     // v = 1.857: 1.62, 2.15
        {7, 4.0, true, 5, 2, 3, 1},     // v = 1.692: 2.95, 1.18, in all eight directions
        {7, 4.0, true, -5, 2, -3, 1},
        {7, 4.0, true, 5, -2, 3, -1},
        {7, 4.0, true, -5, -2, -3, -1},
        {7, 4.0, true, 2, 5, 1, 3},
        {7, 4.0, true, -2, 5, -1, 3},
        {7, 4.0, true, 2, -5, 1, -3},
        {7, 4.0, true, -2, -5, -1, -3},
        {7, 1.5, false, 3, 0, 2, 0},    // any factor above 1 is a lens
        {7, 1.0, false, 3, 0, 3, 0},    // exactly 1 is a plain copy
    };
    for (const Case &c : cases) {
        const Disc d{c.radius, 8, 7, 8, 7, 0, c.m, c.graded};
        SCOPED_TRACE(describe(d) + (c.graded ? " graded" : " uniform") + " at (" + std::to_string(c.j) + ", " +
                     std::to_string(c.i) + ")");
        const auto dst = this->draw(d);
        EXPECT_EQ(dst.at(8 + c.j, 7 + c.i), this->src.at(8 + c.readJ, 7 + c.readI));
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TYPED_TEST(DiscPrimitives, ADestinationEdgeOnlyCutsTheDiscOff) {
    // Each disc drawn where a destination edge cuts it equals the same disc
    // drawn in place, inside the plane, on the part that is left.
    struct Case {
        Disc disc;
        int dstW, dstH;
    } cases[] = {
        {{6, 8, 7, 1, 7, 0, 4.0, true}, 16, 15},  {{6, 8, 7, 14, 7, 0, 4.0, true}, 16, 15},
        {{6, 8, 7, 8, 1, 0, 4.0, true}, 16, 15},  {{6, 8, 7, 8, 13, 0, 4.0, true}, 16, 15},
        {{7, 8, 7, 0, 0, 0, 4.0, false}, 16, 15}, {{7, 8, 7, 15, 14, 0, 2.0, true}, 16, 15},
        {{7, 8, 7, 2, 2, 0, 4.0, true}, 5, 5},    {{6, 8, 7, 1, 13, 2}, 16, 15},
        // Centres off the destination plane: only the part that reaches in.
        {{6, 8, 7, -2, 7, 0, 4.0, true}, 16, 15}, {{6, 8, 7, 18, 7, 0, 4.0, true}, 16, 15},
        {{6, 8, 7, 8, -3, 0, 4.0, true}, 16, 15}, {{6, 8, 7, 8, 17, 0, 4.0, false}, 16, 15},
        {{7, 8, 7, -1, -1, 0, 4.0, true}, 5, 5},  {{6, 8, 7, -3, 16, 2}, 16, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.disc));
        const auto cut = this->draw(c.disc, c.dstW, c.dstH);
        Disc inPlace = c.disc;
        inPlace.dstX = inPlace.srcX;
        inPlace.dstY = inPlace.srcY;
        const auto whole = this->draw(inPlace);
        EXPECT_TRUE(cut.guardsIntact());
        const int shiftX = c.disc.srcX - c.disc.dstX, shiftY = c.disc.srcY - c.disc.dstY;
        for (int y = 0; y < c.dstH; y++)
            for (int x = 0; x < c.dstW; x++) {
                const int wx = x + shiftX, wy = y + shiftY;
                const bool inside = wx >= 0 && wx < whole.width() && wy >= 0 && wy < whole.height();
                ASSERT_EQ(cut.at(x, y), inside ? whole.at(wx, wy) : TypeParam(0)) << x << ", " << y;
            }
    }
}

// The destination a lens should leave on one plane, written out from the
// rule one source position at a time.
template <typename T>
std::vector<T> expectedLens(const GuardedPlane<T> &src, int dstW, int dstH, const Disc &d) {
    auto near = [](double q) { return int(q < 0 ? q - 0.5 : q + 0.5); };
    std::vector<T> out(size_t(dstW) * dstH, T(0));
    for (int y = 0; y < src.height(); y++)
        for (int x = 0; x < src.width(); x++) {
            if (!drawnBySource(d, x, y, src.width(), src.height(), dstW, dstH))
                continue;
            const int j = x - d.srcX, i = y - d.srcY;
            const int d2 = i * i + j * j;
            T value = src.at(x, y);
            if (d2 != 0 && d2 != d.radius * d.radius) {
                const double v = d.graded ? d.magnification + std::sqrt(double(d2)) * (1.0 - d.magnification) / d.radius
                                          : d.magnification;
                value = src.at(d.srcX + near(j / v), d.srcY + near(i / v));
            }
            out[size_t(d.dstY + i) * dstW + d.dstX + j] = value;
        }
    return out;
}

// A lens drawn from its table gives what the lens gives when it works its
// offsets out as it draws, and both follow the rule sample by sample: whole,
// moved, as rings, and cut by every edge.
TYPED_TEST(DiscPrimitives, TabledLensesEqualComputedOnes) {
    const Disc lenses[] = {
        {6, 8, 7, 8, 7, 0, 4.0, true},  {7, 8, 7, 8, 7, 0, 4.0, true},   {5, 8, 7, 8, 7, 0, 2.5, false},
        {1, 8, 7, 8, 7, 0, 4.0, true},  {6, 10, 9, 4, 4, 0, 4.0, true},  {7, 2, 2, 2, 2, 0, 4.0, true},
        {7, 14, 13, 14, 13, 0, 4.0, true}, {6, 8, 7, -2, 7, 0, 4.0, true}, {6, 8, 7, 8, 17, 0, 4.0, true},
        {9, 8, 7, 8, 7, 0, 1.5, true},
        // Centres on the last source column or row, or one past the last
        // destination column or row: the centre column or row is not drawn.
        {6, 15, 7, 15, 7, 0, 4.0, true}, {6, 8, 14, 8, 14, 0, 4.0, true}, {6, 8, 7, 16, 7, 0, 4.0, true},
        {6, 8, 7, 8, 15, 0, 4.0, true},  {6, 8, 7, 0, 7, 0, 4.0, true},   {6, 8, 7, 8, 0, 0, 4.0, true},
        // Rings: the hole is left alone.
        {6, 8, 7, 8, 7, 2, 4.0, true},   {6, 8, 7, 3, 4, 3, 2.0, false},  {7, 8, 7, 9, 6, 7, 4.0, true},
    };
    for (const Disc &lens : lenses) {
        SCOPED_TRACE(describe(lens));
        std::vector<LensOffset> table(lensTableSize(lens.radius));
        fillLensTable(lens.radius, lens.magnification, lens.graded, table.data());
        Disc tabled = lens;
        tabled.lensTable = table.data();
        const auto computed = this->draw(lens);
        const auto fromTable = this->draw(tabled);
        EXPECT_TRUE(fromTable.guardsIntact());
        EXPECT_GT(countWritten(computed), 0);
        for (int y = 0; y < this->kH; y++)
            for (int x = 0; x < this->kW; x++)
                ASSERT_EQ(fromTable.at(x, y), computed.at(x, y)) << x << ", " << y;
        EXPECT_TRUE(planeEquals(computed, expectedLens(this->src, this->kW, this->kH, lens)));
    }
}

TYPED_TEST(DiscPrimitives, MovedLensReadsAroundItsSourceCentre) {
    // Drawn at (4, 4) from around (10, 9): every written sample comes from
    // the source disc, and the magnified centre region repeats the centre.
    const Disc d{4, 10, 9, 4, 4, 0, 4.0, true};
    const auto dst = this->draw(d);
    EXPECT_EQ(dst.at(4, 4), this->src.at(10, 9));
    EXPECT_EQ(dst.at(5, 4), this->src.at(10, 9));  // v = 3.25: 0.31 rounds to 0
    EXPECT_EQ(dst.at(0, 4), this->src.at(6, 9));   // the rim, unchanged
    EXPECT_EQ(dst.at(8, 4), 0);                    // centre + radius is never drawn
    EXPECT_TRUE(dst.guardsIntact());
}

// Three planes with 4:2:0 chroma: 16 x 14 and 8 x 7.
template <typename T>
struct Frame420 {
    GuardedPlane<T> plane[3] = {{16, 14}, {8, 7}, {8, 7}};

    void number() {
        plane[0].number(1);
        plane[1].number(101);
        plane[2].number(171);
    }
    DiscPlanes<const T> cviews() { return {plane[0].cview(), plane[1].cview(), plane[2].cview()}; }
    DiscPlanes<T> views() { return {plane[0].view(), plane[1].view(), plane[2].view()}; }
};

TYPED_TEST(DiscPrimitives, PlainCopyCarriesEvenPositionsToChroma) {
    using T = TypeParam;
    const Disc cases[] = {{5, 8, 6, 8, 6}, {5, 7, 7, 6, 8}, {4, 8, 6, 1, 12}, {6, 7, 6, 9, 7, 2}};
    for (const Disc &d : cases) {
        SCOPED_TRACE(describe(d));
        Frame420<T> src, dst;
        src.number();
        copyDiscPlanes<T>(src.cviews(), dst.views(), 1, 1, d);
        EXPECT_TRUE(planeEquals(dst.plane[0], expectedCopy(src.plane[0], dst.plane[0], d)));
        // Every drawn first-plane source position with an even row and an even
        // column carries its chroma over, to the destination position halved.
        std::vector<T> chroma[2] = {std::vector<T>(56, T(0)), std::vector<T>(56, T(0))};
        for (int y = 0; y < 14; y += 2)
            for (int x = 0; x < 16; x += 2)
                if (drawnBySource(d, x, y, 16, 14, 16, 14))
                    for (int p = 0; p < 2; p++)
                        chroma[p][size_t((d.dstY + y - d.srcY) >> 1) * 8 + ((d.dstX + x - d.srcX) >> 1)] =
                            src.plane[p + 1].at(x >> 1, y >> 1);
        EXPECT_TRUE(planeEquals(dst.plane[1], chroma[0]));
        EXPECT_TRUE(planeEquals(dst.plane[2], chroma[1]));
    }
}

TYPED_TEST(DiscPrimitives, LensChromaShowsWhatItsBlocksTopLeftSampleShows) {
    using T = TypeParam;
    // Centre (7, 5), odd on both axes, radius 5, drawn in place.
    const Disc d{5, 7, 5, 7, 5, 0, 4.0, true};
    Frame420<T> src, dst;
    src.number();
    copyDiscPlanes<T>(src.cviews(), dst.views(), 1, 1, d);
    EXPECT_EQ(dst.plane[0].at(10, 4), src.plane[0].at(8, 5));  // v = 2.103: 1.43, -0.48
    for (int p = 1; p < 3; p++) {
        SCOPED_TRACE("plane " + std::to_string(p));
        // (10, 4) reads (8, 5): its block's colour is that of (8, 5)'s block.
        EXPECT_EQ(dst.plane[p].at(5, 2), src.plane[p].at(4, 2));
        // The rim samples (2, 5) and (3, 2) lie in blocks whose top-left
        // samples (2, 4) and (2, 2) are outside the lens: no colour of it.
        EXPECT_EQ(dst.plane[p].at(1, 2), 0);
        EXPECT_EQ(dst.plane[p].at(1, 1), 0);
        EXPECT_TRUE(dst.plane[p].guardsIntact());
    }

    // A lens of radius 1 is its centre (7, 5) and the rim samples (6, 5) and
    // (7, 4). Moved by (1, 1), only the centre lands at the top-left of a
    // block, (8, 6), and carries over its chroma (3, 2).
    Frame420<T> small;
    copyDiscPlanes<T>(src.cviews(), small.views(), 1, 1, {1, 7, 5, 8, 6, 0, 4.0, true});
    EXPECT_EQ(countWritten(small.plane[0]), 3);
    for (int p = 1; p < 3; p++) {
        EXPECT_EQ(small.plane[p].at(4, 3), src.plane[p].at(3, 2));
        EXPECT_EQ(countWritten(small.plane[p]), 1);
    }
}

// The chroma of lenses written out one chroma sample at a time: the sample
// whose top-left first-plane sample the lens draws takes the chroma of the
// block holding the position that sample reads. Lenses moved by even and odd
// offsets and cut by the edges, as rings and plain lenses, drawn from their
// tables and worked out as they are drawn.
TYPED_TEST(DiscPrimitives, LensChromaFollowsTheFirstPlane) {
    using T = TypeParam;
    auto near = [](double q) { return int(q < 0 ? q - 0.5 : q + 0.5); };
    const Disc lenses[] = {
        {5, 7, 5, 7, 5, 0, 4.0, true}, {5, 7, 5, 8, 6, 0, 4.0, true}, {5, 8, 6, 7, 7, 0, 4.0, true},
        {4, 8, 6, 11, 9, 0, 4.0, true}, {6, 8, 7, 8, 7, 0, 2.0, false}, {3, 3, 3, 12, 4, 0, 4.0, true},
        {6, 7, 6, 1, 12, 0, 4.0, true}, {2, 9, 9, 4, 2, 0, 4.0, true},  {6, 8, 7, 9, 6, 2, 4.0, true},
        {7, 8, 7, 8, 7, 0, 4.0, true},
    };
    for (const Disc &lens : lenses) {
        std::vector<LensOffset> table(lensTableSize(lens.radius));
        fillLensTable(lens.radius, lens.magnification, lens.graded, table.data());
        Disc tabled = lens;
        tabled.lensTable = table.data();
        for (const Disc &d : {lens, tabled}) {
            SCOPED_TRACE(describe(d) + (d.lensTable ? " tabled" : ""));
            Frame420<T> src, dst;
            src.number();
            copyDiscPlanes<T>(src.cviews(), dst.views(), 1, 1, d);
            EXPECT_TRUE(planeEquals(dst.plane[0], expectedLens(src.plane[0], 16, 14, d)));
            std::vector<T> chroma[2] = {std::vector<T>(56, T(0)), std::vector<T>(56, T(0))};
            for (int cy = 0; cy < 7; cy++)
                for (int cx = 0; cx < 8; cx++) {
                    // The source position drawn to the block's top-left sample.
                    const int x = 2 * cx - d.dstX + d.srcX, y = 2 * cy - d.dstY + d.srcY;
                    if (!drawnBySource(d, x, y, 16, 14, 16, 14))
                        continue;
                    const int j = x - d.srcX, i = y - d.srcY;
                    const int d2 = i * i + j * j;
                    int rx = x, ry = y;
                    if (d2 != 0 && d2 != d.radius * d.radius) {
                        const double v = d.graded ? d.magnification +
                                                        std::sqrt(double(d2)) * (1.0 - d.magnification) / d.radius
                                                  : d.magnification;
                        rx = d.srcX + near(j / v);
                        ry = d.srcY + near(i / v);
                    }
                    for (int p = 0; p < 2; p++)
                        chroma[p][size_t(cy) * 8 + cx] = src.plane[p + 1].at(rx >> 1, ry >> 1);
                }
            EXPECT_TRUE(planeEquals(dst.plane[1], chroma[0]));
            EXPECT_TRUE(planeEquals(dst.plane[2], chroma[1]));
        }
    }
}

TYPED_TEST(DiscPrimitives, UnsubsampledPlanesAreDrawnAlike) {
    using T = TypeParam;
    GuardedPlane<T> src[3] = {{16, 15}, {16, 15}, {16, 15}}, dst[3] = {{16, 15}, {16, 15}, {16, 15}};
    for (int p = 0; p < 3; p++)
        src[p].number(1 + 2 * p);
    const Disc d{6, 8, 7, 7, 8, 0, 4.0, true};
    copyDiscPlanes<T>({src[0].cview(), src[1].cview(), src[2].cview()}, {dst[0].view(), dst[1].view(), dst[2].view()},
                      0, 0, d);
    GuardedPlane<T> single(16, 15);
    copyDisc<T>(src[0].cview(), single.view(), d);
    EXPECT_GT(countWritten(single), 0);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 16; x++) {
            ASSERT_EQ(dst[0].at(x, y), single.at(x, y)) << x << ", " << y;
            // The other planes are numbered 2 and 4 higher and magnified
            // alike (an RGB lens shows all three colours from one place).
            for (int p = 1; p < 3; p++)
                ASSERT_EQ(dst[p].at(x, y), single.at(x, y) == 0 ? T(0) : T(single.at(x, y) + 2 * p))
                    << "plane " << p << " at " << x << ", " << y;
        }
    for (int p = 0; p < 3; p++)
        EXPECT_TRUE(dst[p].guardsIntact());
}

}  // namespace
}  // namespace morvane
