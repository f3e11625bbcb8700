// Roll: a roll band (straight directions) or a curl along a triangle's edge
// (diagonal directions) shows the moving picture mirrored. The rows below
// are worked by hand; the small pictures are the frames where the band or
// curl reaches past a plane edge, whose positions are left alone.
#include "plain_frames.h"
#include "primitives/mirror_run.h"
#include "slide_cases.h"

#include <algorithm>
#include <limits>
#include <type_traits>

using namespace slidetest;
using morvane::mirrorRun;
using morvane::MirrorRunSpan;
using morvane::mirrorRunCover;

namespace {

constexpr Planes Y = Planes::Luma;
constexpr Planes C = Planes::Chroma;
constexpr Planes All = Planes::All;

// Columns [x, x + w) of row y, from (sx, y) of the source on, or turned back
// to front from sx down.
Region span(int y, int x, int w, char from, int sx) { return {All, x, y, w, 1, from, sx, y}; }
Region curl(int y, int x, int w, char from, int sx) { return {All, x, y, w, 1, from, sx, y, Flip::Columns}; }
// Row y of a triangle of clip B over clip A: B in place up to curlFrom, the
// curl mirrored from curlTo down, A after it.
std::vector<Region> cornerRow(Planes p, int y, int curlFrom, int curlTo) {
    return {{p, 0, y, curlFrom, 1, 'B', 0, y},
            {p, curlFrom, y, curlTo - curlFrom + 1, 1, 'B', curlTo, y, Flip::Columns},
            {p, curlTo + 1, y, kToEdge, 1, 'A', curlTo + 1, y}};
}

std::vector<Region> operator+(std::vector<Region> a, const std::vector<Region> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Case> kRollCases = {
    // 1920x1080 4:2:0, N = 8. The straight shapes with rollin 1 copy clip B
    // and roll clip A away. Each case names plane 0's regions; the chroma
    // planes follow them (withColourFollowingPlaneZero).
    {"south k=0: v = 120, r = 60", 1920, 1080, 8, {{"dir", 5}, {"rollin", 1}}, 0, 0,
     {rows(Y, 0, 121, 'B', 0), mirroredRows(Y, 121, 59, 'A', 89), rows(Y, 180, 900, 'A', 180)},
     'B'},
    {"south k=7: r = 64, then 60 for the 120 rows left", 1920, 1080, 8, {{"dir", 5}}, 7, 0,
     {rows(Y, 0, 961, 'B', 0), mirroredRows(Y, 961, 59, 'A', 929), rows(Y, 1020, 60, 'A', 1020)},
     'B'},
    {"defaults k=0: north, rolled up from the bottom", 1920, 1080, 8, {}, 0, 0,
     {rows(Y, 0, 900, 'A', 0), mirroredRows(Y, 900, 59, 'A', 1048), rows(Y, 959, 121, 'B', 959)},
     'B'},
    {"east k=0: u = 208 > 128, r = 64, chroma rh = 32", 1920, 1080, 8, {{"dir", 3}}, 0, 0,
     {columns(Y, 0, 214, 'B', 0), mirroredColumns(Y, 214, 63, 'A', 180), columns(Y, 277, 1643, 'A', 277)},
     'B'},
    {"west rollin 0 k=0: clip B unrolled from the left", 1920, 1080, 8, {{"dir", 7}, {"rollin", 0}}, 0, 0,
     {columns(Y, 0, 1708, 'A', 0), mirroredColumns(Y, 1708, 63, 'B', 1674), columns(Y, 1771, 149, 'B', 1771)}},

    // 32x24 4:2:0 (chroma 16x12), N = 8. At k = 2, v = 8 but the 16 rows
    // left make r = 8: the band's source starts above row 0.
    {"small south k=2: band source above the top row", 32, 24, 8, {{"dir", 5}}, 2, 0,
     {rows(Y, 0, 9, 'B', 0), mirroredRows(Y, 9, 4, 'A', 3), rows(Y, 13, 3, 'B', 13), rows(Y, 16, 8, 'A', 16)},
     'B'},
    {"small south k=7: band past the bottom row", 32, 24, 8, {{"dir", 5}}, 7, 0,
     {rows(Y, 0, 22, 'B', 0), mirroredRows(Y, 22, 2, 'A', 18)},
     'B'},
    {"small north rollin 0 k=7: band source above the top row", 32, 24, 8, {{"dir", 1}, {"rollin", 0}}, 7, 0,
     {rows(Y, 0, 4, 'A', 0), mirroredRows(Y, 4, 1, 'B', 0), rows(Y, 5, 2, 'A', 5), rows(Y, 7, 17, 'B', 7)}},
    {"small south rollin 0 k=7: band source below the bottom row", 32, 24, 8, {{"dir", 5}, {"rollin", 0}}, 7, 0,
     {rows(Y, 0, 17, 'B', 0), rows(Y, 17, 2, 'A', 17), mirroredRows(Y, 19, 1, 'B', 23), rows(Y, 20, 4, 'A', 20)}},
    // 24x16 4:2:0 (chroma 12x8), N = 8, the same at the right and left edges.
    {"small east k=7: band past the last column", 24, 16, 8, {{"dir", 3}}, 7, 0,
     {columns(Y, 0, 22, 'B', 0), mirroredColumns(Y, 22, 2, 'A', 18)},
     'B'},
    {"small west rollin 0 k=7: band source left of column 0", 24, 16, 8, {{"dir", 7}, {"rollin", 0}}, 7, 0,
     {columns(Y, 0, 4, 'A', 0), mirroredColumns(Y, 4, 1, 'B', 0), columns(Y, 5, 2, 'A', 5),
      columns(Y, 7, 17, 'B', 7)}},
    {"small k=1: v = 0", 32, 24, 8, {{"dir", 5}}, 1, 'A', {}},
    {"32x20 k=7: 4 rows left, r = 2", 32, 20, 8, {{"dir", 1}}, 7, 'B', {}},

    // Diagonals on 24x8 RGB, N = 8: b = (k + 1) * 16 / 9, spans of
    // q = (b - t) * 3 samples, curls of z / 2 samples at the span's end.
    {"south-east k=3: b = 7, curls inside the rows", 24, 8, 8, {{"dir", 4}}, 3, 0,
     {rows(All, 0, 2, 'A', 0),
      span(2, 0, 13, 'B', 0), curl(2, 13, 5, 'B', 17), span(2, 18, 6, 'A', 18),
      span(3, 0, 10, 'B', 0), curl(3, 10, 5, 'B', 14), span(3, 15, 9, 'A', 15),
      span(4, 0, 8, 'B', 0), curl(4, 8, 3, 'B', 10), span(4, 11, 13, 'A', 11),
      span(5, 0, 6, 'B', 0), span(5, 6, 18, 'A', 6),  // z = 6: no curl
      span(6, 0, 3, 'B', 0), span(6, 3, 21, 'A', 3),
      rows(All, 7, 1, 'A', 7)},
     'A', Family::Rgb},
    {"north-west rollin 0 k=3: b = 9, curls past the row end", 24, 8, 8, {{"dir", 8}, {"rollin", 0}}, 3, 0,
     {rows(All, 0, 2, 'B', 0),
      span(2, 0, 19, 'A', 0), curl(2, 19, 5, 'A', 23),
      span(3, 0, 15, 'A', 0), curl(3, 15, 7, 'A', 21), span(3, 22, 2, 'B', 22),
      span(4, 0, 13, 'A', 0), curl(4, 13, 5, 'A', 17), span(4, 18, 6, 'B', 18),
      span(5, 0, 10, 'A', 0), curl(5, 10, 5, 'A', 14), span(5, 15, 9, 'B', 15),
      span(6, 0, 8, 'A', 0), curl(6, 8, 3, 'A', 10), span(6, 11, 13, 'B', 11),
      rows(All, 7, 1, 'B', 7)},
     'B', Family::Rgb},
    {"south-east k=7: 23-sample spans, curls cut at the row end", 24, 8, 8, {{"dir", 4}}, 7, 0,
     {rows(All, 0, 2, 'A', 0), rows(All, 2, 5, 'B', 2), rows(All, 7, 1, 'A', 7)}, 'A', Family::Rgb},
    {"south-west k=7: curls cut at the row start", 24, 8, 8, {{"dir", 6}}, 7, 0,
     {rows(All, 0, 2, 'A', 0), {All, 0, 2, 23, 5, 'B', 0, 2}, {All, 23, 2, 1, 5, 'A', 23, 2}, rows(All, 7, 1, 'A', 7)},
     'A', Family::Rgb},
    // 48x16 4:2:0 (chroma 24x8), N = 8, k = 3: b = 14 (chroma 7), spans of
    // q = (b - t) * 3. Curls are drawn from z = 9 on.
    {"4:2:0 south-east k=3: the smallest curls", 48, 16, 8, {{"dir", 4}}, 3, 0,
     std::vector<Region>{rows(Y, 0, 2, 'A', 0), rows(Y, 14, 2, 'A', 14)} +
         cornerRow(Y, 2, 28, 44) + cornerRow(Y, 3, 26, 40) + cornerRow(Y, 4, 24, 36) + cornerRow(Y, 5, 22, 32) +
         cornerRow(Y, 6, 19, 29) + cornerRow(Y, 7, 17, 25) + cornerRow(Y, 8, 15, 21) + cornerRow(Y, 9, 13, 17) +
         cornerRow(Y, 10, 10, 14) + cornerRow(Y, 11, 8, 10) + cornerRow(Y, 12, 6, 5) + cornerRow(Y, 13, 3, 2)},
    // 1920x1080 4:2:0, N = 8, rows picked across the three curl sizes: z = q
    // near the right angle, z = rollSize in the middle, z = w - q near the far
    // edge of the picture.
    {"south-east k=0: a = 426, b = 240", 1920, 1080, 8, {{"dir", 4}}, 0, 0,
     std::vector<Region>{rows(Y, 0, 2, 'A', 0), rows(Y, 1079, 1, 'A', 1079)} +
         cornerRow(Y, 2, 392, 454) + cornerRow(Y, 200, 55, 87),
     'A', Family::Yuv420, false},
    {"south-east k=7: b = 1920", 1920, 1080, 8, {{"dir", 4}}, 7, 0,
     std::vector<Region>{rows(Y, 0, 2, 'A', 0), rows(Y, 1079, 1, 'A', 1079)} + cornerRow(Y, 2, 1919, 1918) +
         cornerRow(Y, 880, 1831, 1865) + cornerRow(Y, 1078, 1465, 1527),
     'A', Family::Yuv420, false},
    // 32x24 4:2:0, N = 40: at k = 2 the chroma triangle is 1 row high.
    {"diagonal k=2: chroma b = 1", 32, 24, 40, {{"dir", 2}}, 2, 'A', {}},
    {"diagonal rollin 0 k=2: still clip A", 32, 24, 40, {{"dir", 2}, {"rollin", 0}}, 2, 'A', {}},
};

class RollTest : public SlideTest, public ::testing::WithParamInterface<Case> {};

// One axis of a plane-0 region taken to 4:2:0 chroma: the chroma samples whose
// top-left luma sample lies in it, each from the chroma sample of its luma
// sample's source.
void colourAxis(int first, int length, int source, bool flipped, int &ownFirst, int &ownLength, int &ownSource) {
    ownFirst = (first + 1) >> 1;
    ownLength = length == kToEdge ? kToEdge : ((first + length + 1) >> 1) - ownFirst;
    ownSource = flipped ? ((source + first) >> 1) - ownFirst : ownFirst + ((source - first) >> 1);
}

// A 4:2:0 case's chroma regions as colour follows plane 0: a chroma sample
// shows what the luma sample at the top-left of its block shows.
Case withColourFollowingPlaneZero(Case c) {
    if (c.family != Family::Yuv420)
        return c;
    std::vector<Region> regions;
    for (const Region &r : c.regions) {
        if (r.planes == C)
            continue;
        Region luma = r, colour = r;
        luma.planes = Y;
        colour.planes = C;
        colourAxis(r.x, r.w, r.sx, r.flip == Flip::Columns, colour.x, colour.w, colour.sx);
        colourAxis(r.y, r.h, r.sy, r.flip == Flip::Rows, colour.y, colour.h, colour.sy);
        regions.push_back(luma);
        if (colour.w != 0 && colour.h != 0)
            regions.push_back(colour);
    }
    c.regions = regions;
    return c;
}

TEST_P(RollTest, TransitionFrameComesFromTheNamedRowsAndColumns) {
    checkCase("Roll", withColourFollowingPlaneZero(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Geometry, RollTest, ::testing::ValuesIn(kRollCases));

using RollOptionsTest = SlideTest;

TEST_F(RollOptionsTest, DirOutsideOneToEightIsRejectedAndRollinTakesAnyValue) {
    const std::string message =
        "Roll: valid values for dir are 1 to 8.  1 for north to 8 for nw in clockwise direction";
    EXPECT_EQ(creationError("Roll", {{"dir", 0}}), message);
    EXPECT_EQ(creationError("Roll", {{"dir", 9}}), message);
    EXPECT_EQ(creationError("Roll", {{"dir", 9}, {"rollin", 5}}), message);
    EXPECT_EQ(creationError("Roll", {{"rollin", 2}}), "");
    EXPECT_EQ(creationError("Roll", {{"rollin", -7}}), "");
    EXPECT_EQ(creationError("Roll", {{"dir", 9}}, 0.2),
              "Roll: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap ");
}

TEST_F(RollOptionsTest, AnyNonZeroRollinRollsClipAAway) {
    const VSFormat *f = preset(pfYUV420P8);
    Setup one = join("Roll", f, 64, 48, 8, {{"dir", 3}, {"rollin", 1}});
    Setup two = join("Roll", f, 64, 48, 8, {{"dir", 3}, {"rollin", 2}});
    Setup zero = join("Roll", f, 64, 48, 8, {{"dir", 3}, {"rollin", 0}});
    Frame a = getFrame(one.clip, 4);
    Frame b = getFrame(two.clip, 4);
    Frame c = getFrame(zero.clip, 4);
    EXPECT_TRUE(sameFrame(a, b));
    EXPECT_FALSE(sameFrame(a, c));
}

TEST_F(RollOptionsTest, HalfFloatClipsAreRejected) {
    Node a = makeClip(format(cmYUV, stFloat, 16, 0, 0), 64, 48, 30, 25, 1, "A");
    Node b = makeClip(format(cmYUV, stFloat, 16, 0, 0), 64, 48, 30, 25, 1, "B");
    FilterResult r = callFilter("Roll", {{"clip", a.get()}, {"clipb", b.get()}});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.rfind("Roll: ", 0), 0u) << r.error;
}

// Small, odd-sized and subsampled planes with long overlaps: every band and
// curl position off a plane is left alone, so the guard zones stay intact.
TEST_F(RollOptionsTest, EveryTransitionFrameStaysInsideItsPlanes) {
    std::vector<Options> sets;
    for (int dir = 1; dir <= 8; dir++)
        for (int rollin = 0; rollin <= 1; rollin++)
            sets.push_back({{"dir", dir}, {"rollin", rollin}});
    const std::vector<const VSFormat *> subsampled = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                      format(cmYUV, stFloat, 32, 1, 1)};
    renderAll("Roll", subsampled, 32, 24, 8, sets);
    renderAll("Roll", subsampled, 34, 26, 40, sets);
    renderAll("Roll", subsampled, 200, 140, 30, sets);
    renderAll("Roll", {preset(pfYUV444P8), preset(pfGrayS)}, 17, 13, 30, sets);
}

// ---- float samples below 0 in the band and curl ----------------------------

class RollBelowZeroTest : public SlideTest {
protected:
    // A clip of one flat colour, overlap + 1 frames at overlap fps.
    Node flatClip(const VSFormat *f, int width, int height, int overlap, const char *name, const float (&colour)[3]) {
        standin::ClipSpec clipSpec;
        clipSpec.format = f;
        clipSpec.width = width;
        clipSpec.height = height;
        clipSpec.numFrames = overlap + 1;
        clipSpec.fpsNum = overlap;
        clipSpec.name = name;
        const float c0 = colour[0], c1 = colour[1], c2 = colour[2];
        clipSpec.fill = [c0, c1, c2](int, VSFrameRef *frame, const VSAPI *api) {
            const float values[3] = {c0, c1, c2};
            for (int p = 0; p < api->getFrameFormat(frame)->numPlanes; p++)
                for (int y = 0; y < api->getFrameHeight(frame, p); y++) {
                    float *row = reinterpret_cast<float *>(api->getWritePtr(frame, p) + y * api->getStride(frame, p));
                    std::fill_n(row, api->getFrameWidth(frame, p), values[p]);
                }
        };
        return makeClip(clipSpec);
    }

    // Every transition frame of every direction, both ways: each sample of
    // plane p is clip A's or clip B's colour, or 0 where the plane clamps and
    // the band or curl turned a negative value into it; frames that are drawn
    // show some 0 in the planes that clamp a negative colour of the moving
    // picture, and none elsewhere.
    void expectColours(const VSFormat *f, int width, int height, const float (&a)[3], const float (&b)[3],
                       const bool (&clamps)[3]) {
        const int overlap = 10;
        Node clipA = flatClip(f, width, height, overlap, "A", a);
        Node clipB = flatClip(f, width, height, overlap, "B", b);
        for (int dir = 1; dir <= 8; dir++) {
            for (int rollin = 0; rollin <= 1; rollin++) {
                SCOPED_TRACE(std::string(f->name) + " dir " + std::to_string(dir) + " rollin " +
                             std::to_string(rollin));
                FilterResult r =
                    callFilter("Roll", {{"clip", clipA.get()}, {"clipb", clipB.get()}, {"dir", dir}, {"rollin", rollin}});
                ASSERT_TRUE(r.ok()) << r.error;
                const bool diagonal = dir % 2 == 0;
                const float *moving = diagonal == (rollin != 0) ? b : a;
                for (int k = 0; k < overlap; k++) {
                    Frame out = getFrame(r.clip, k + 1);
                    ASSERT_TRUE(out.get());
                    const std::string source = sourceOf(out);
                    const bool drawn = source != "A:" + std::to_string(k + 1) && source != "B:" + std::to_string(k);
                    for (int p = 0; p < f->numPlanes; p++) {
                        int zeros = 0;
                        for (int y = 0; y < out.height(p); y++)
                            for (int x = 0; x < out.width(p); x++) {
                                const float v = float(sampleAt(out, p, x, y));
                                ASSERT_TRUE(v == a[p] || v == b[p] || (clamps[p] && v == 0))
                                    << "k = " << k << " plane " << p << " (" << x << ", " << y << ") is " << v;
                                zeros += v == 0;
                            }
                        if (drawn) {
                            EXPECT_EQ(zeros > 0, clamps[p] && moving[p] < 0) << "k = " << k << " plane " << p;
                        }
                    }
                }
            }
        }
    }
};

// Negative chroma of a YUV float clip, (0.5, -0.2, 0.3), shows in the band
// and curl as it is; luma keeps its clamp.
TEST_F(RollBelowZeroTest, YuvFloatChromaKeepsItsNegativeValues) {
    const float a[3] = {0.5f, -0.2f, 0.3f};
    const float b[3] = {0.25f, 0.1f, -0.4f};
    for (const VSFormat *f : {preset(pfYUV444PS), format(cmYUV, stFloat, 32, 1, 1)})
        expectColours(f, 64, 48, a, b, {false, false, false});
    const float darkA[3] = {-0.1f, -0.2f, 0.3f};
    expectColours(preset(pfYUV444PS), 64, 48, darkA, b, {true, false, false});
}

// In RGB every plane starts at 0, and a negative value in the band becomes 0.
TEST_F(RollBelowZeroTest, RgbFloatKeepsTheClampInEveryPlane) {
    const float a[3] = {-0.1f, 0.6f, -0.3f};
    const float b[3] = {-0.5f, 0.2f, 0.9f};
    expectColours(preset(pfRGBS), 64, 48, a, b, {true, true, true});
}

// ---- mirrorRun, directly ---------------------------------------------------

// (destination position, source position) pairs a run must write.
using Writes = std::vector<std::pair<int, int>>;

struct RunCase {
    const char *label;
    MirrorRunSpan span;  // on a line of 20 positions
    Writes writes;
};

const std::vector<RunCase> kRunCases = {
    {"inside the line", {5, 12, 6, 20}, {{10, 7}, {11, 6}, {12, 5}, {13, 4}, {14, 3}}},
    {"odd length drops the last sample", {5, 12, 7, 20}, {{10, 7}, {11, 6}, {12, 5}, {13, 4}, {14, 3}}},
    {"length 1 writes nothing", {5, 12, 1, 20}, {}},
    {"centres equal: a curl", {10, 10, 8, 20}, {{7, 13}, {8, 12}, {9, 11}, {10, 10}, {11, 9}, {12, 8}, {13, 7}}},
    {"destination past the end", {3, 18, 8, 20}, {{15, 6}, {16, 5}, {17, 4}, {18, 3}, {19, 2}}},
    {"destination before the start", {10, 1, 8, 20}, {{0, 11}, {1, 10}, {2, 9}, {3, 8}, {4, 7}}},
    {"source before the start", {1, 10, 8, 20}, {{7, 4}, {8, 3}, {9, 2}, {10, 1}, {11, 0}}},
    {"source past the end", {18, 5, 8, 20}, {{4, 19}, {5, 18}, {6, 17}, {7, 16}, {8, 15}}},
    {"both centres off the line, one pair on it", {-3, 22, 8, 20}, {{19, 0}}},
    {"long run: the whole line turned", {9, 10, 20, 20},
     {{1, 18}, {2, 17}, {3, 16}, {4, 15}, {5, 14}, {6, 13}, {7, 12}, {8, 11},
      {9, 10}, {10, 9}, {11, 8}, {12, 7}, {13, 6}, {14, 5}, {15, 4}, {16, 3},
      {17, 2}, {18, 1}, {19, 0}}},
};

template <typename T>
class MirrorRunTest : public ::testing::Test {
protected:
    static constexpr int kLine = 20;
    static constexpr int kMargin = 8;  // samples on each side of the line that must stay as they are

    // Source sample at position i: distinct, and negative for odd i in float.
    static T source(int i) {
        if constexpr (std::is_floating_point_v<T>)
            return T(i % 2 ? -0.25 - i : 0.5 + i);
        else
            return T(std::numeric_limits<T>::max() - 3 * (i + kMargin));
    }
    // What a written sample of source position i holds.
    static T written(int i) {
        const T v = source(i);
        if constexpr (std::is_floating_point_v<T>)
            return v < 0 ? T(0) : v;
        return v;
    }
    static constexpr T kUntouched = T(7);
};

using SampleTypes = ::testing::Types<uint8_t, uint16_t, float>;
TYPED_TEST_SUITE(MirrorRunTest, SampleTypes);

// Along a row and down one or three columns, each run writes exactly its pairs, reads no source off the line, and the
// float instance writes negative samples as 0.
TYPED_TEST(MirrorRunTest, WritesExactlyThePairsOnTheLine) {
    using T = TypeParam;
    constexpr int kLine = TestFixture::kLine;
    constexpr int kMargin = TestFixture::kMargin;
    for (const RunCase &c : kRunCases) {
        SCOPED_TRACE(c.label);
        // A row; one column of a plane with a stride of 5; three columns at once.
        for (const auto &[lanes, step] : {std::pair<int, ptrdiff_t>{1, 1}, {1, 5}, {3, 5}}) {
            const int size = int((kLine + 2 * kMargin) * step);
            std::vector<T> src(size), dst(size, TestFixture::kUntouched);
            for (int pos = -kMargin; pos < kLine + kMargin; pos++)
                for (int lane = 0; lane < lanes; lane++)
                    src[(pos + kMargin) * step + lane] = TestFixture::source(pos);
            const ptrdiff_t origin = kMargin * step;
            mirrorRun<T>(src.data() + origin, step, dst.data() + origin, step, c.span, lanes);

            std::vector<T> want(size, TestFixture::kUntouched);
            for (const auto &[to, from] : c.writes)
                for (int lane = 0; lane < lanes; lane++)
                    want[(to + kMargin) * step + lane] = TestFixture::written(from);
            EXPECT_EQ(dst, want) << lanes << " lanes, step " << step;
        }
    }
}

// With Keep, every instance copies its samples unchanged, negative floats
// included; the pairs written are the same.
TYPED_TEST(MirrorRunTest, KeepCopiesNegativeFloatsUnchanged) {
    using T = TypeParam;
    constexpr int kLine = TestFixture::kLine;
    constexpr int kMargin = TestFixture::kMargin;
    for (const RunCase &c : kRunCases) {
        SCOPED_TRACE(c.label);
        std::vector<T> src(kLine + 2 * kMargin), dst(kLine + 2 * kMargin, TestFixture::kUntouched);
        for (int pos = -kMargin; pos < kLine + kMargin; pos++)
            src[pos + kMargin] = TestFixture::source(pos);
        mirrorRun<T>(src.data() + kMargin, 1, dst.data() + kMargin, 1, c.span, 1, morvane::BelowZero::Keep);
        std::vector<T> want(kLine + 2 * kMargin, TestFixture::kUntouched);
        for (const auto &[to, from] : c.writes)
            want[to + kMargin] = TestFixture::source(from);
        EXPECT_EQ(dst, want);
    }
}

// Along a row, the one-pass run writes what mirrorRun writes, on the short
// lines above and on longer ones whose runs take the vector path.
TYPED_TEST(MirrorRunTest, AlongARowMatchesTheRun) {
    using T = TypeParam;
    std::vector<MirrorRunSpan> spans;
    for (const RunCase &c : kRunCases)
        spans.push_back(c.span);
    for (const MirrorRunSpan &s : {MirrorRunSpan{20, 40, 50, 64}, MirrorRunSpan{60, 3, 40, 64},
                                   MirrorRunSpan{30, 30, 64, 64}, MirrorRunSpan{10, 50, 37, 64},
                                   MirrorRunSpan{-5, 70, 90, 64}})
        spans.push_back(s);
    constexpr int kMargin = TestFixture::kMargin;
    for (const MirrorRunSpan &span : spans) {
        for (morvane::BelowZero belowZero : {morvane::BelowZero::Clamp, morvane::BelowZero::Keep}) {
            const int size = span.extent + 2 * kMargin;
            std::vector<T> src(size), run(size, TestFixture::kUntouched), row(size, TestFixture::kUntouched);
            for (int pos = -kMargin; pos < span.extent + kMargin; pos++)
                src[pos + kMargin] = TestFixture::source(pos);
            mirrorRun<T>(src.data() + kMargin, 1, run.data() + kMargin, 1, span, 1, belowZero);
            morvane::mirrorRunAlongRow<T>(src.data() + kMargin, row.data() + kMargin, span, belowZero);
            EXPECT_EQ(row, run) << span.srcCentre << " " << span.dstCentre << " " << span.length << " "
                                << span.extent;
        }
    }
}

// ---- every frame against the plain copy-then-overwrite ---------------------

// Whether the plain roll writes a float sample below 0 as 0 in plane p: in
// luma and RGB planes, not in the colour-difference planes.
bool plainClamps(const VSFormat *f, int p) {
    return f->sampleType == stFloat && !(p > 0 && (f->colorFamily == cmYUV || f->colorFamily == cmYCoCg));
}

// Sample `to` of a line of the plain frame takes sample `from` of the moving
// picture's line; off the line nothing happens. A line is a column x
// (vertical) or a row y.
struct PlainLine {
    const VSAPI *api;
    PlainFrame &frame;
    const VSFrameRef *moving;
    int p;
    bool vertical;
    int at;  // the column or row
    int extent;
    bool clamp;

    void put(int to, int from) const {
        if (to < 0 || to >= extent || from < 0 || from >= extent)
            return;
        const int x = vertical ? at : to, y = vertical ? to : at;
        putSample(api, frame, p, x, y, moving, vertical ? at : from, vertical ? from : at);
        if (clamp) {
            float v;
            std::memcpy(&v, frame.at(p, x, y), 4);
            if (v < 0) {
                v = 0;
                std::memcpy(frame.at(p, x, y), &v, 4);
            }
        }
    }
    // The run around dstCentre takes the run around srcCentre back to front.
    void mirror(int srcCentre, int dstCentre, int length) const {
        for (int i = 0; i < length / 2; i++) {
            put(dstCentre + i, srcCentre - i);
            put(dstCentre - i, srcCentre + i);
        }
    }
};

Expected plainRoll(const VSAPI *api, const VSFrameRef *a, const VSFrameRef *b, int k, int n, int dir, bool rollin) {
    const VSFormat *f = api->getFrameFormat(a);
    const int R = 128;
    const bool diagonal = dir % 2 == 0;
    const bool vertical = dir == 1 || dir == 5;
    int r = 0;
    if (!diagonal) {
        const int extent = vertical ? api->getFrameHeight(a, 0) : api->getFrameWidth(a, 0);
        const int v = int(int64_t(k + 1) * extent / (n + 1)) & ~7;
        if (v < 8)
            return {'A', {}};
        r = v / 2;
        if (v > R)
            r = R / 2;
        if (extent - v < R)
            r = (extent - v) / 2;
        if (r < 4)
            return {'B', {}};
    }
    // Straight rolls with rollin and diagonals without start from clip B.
    const bool fromB = diagonal != rollin;
    const VSFrameRef *moving = fromB ? a : b;
    Expected want;
    want.frame = plainCopy(api, fromB ? b : a);
    for (int p = 0; p < f->numPlanes; p++) {
        const int w = api->getFrameWidth(a, p);
        const int h = api->getFrameHeight(a, p);
        const int ssW = p > 0 ? f->subSamplingW : 0;
        const int ssH = p > 0 ? f->subSamplingH : 0;
        const bool clamp = plainClamps(f, p);
        const auto inPlace = [&](int x, int y) { putSample(api, want.frame, p, x, y, moving, x, y); };
        const auto column = [&](int x) { return PlainLine{api, want.frame, moving, p, true, x, h, clamp}; };
        const auto row = [&](int y) { return PlainLine{api, want.frame, moving, p, false, y, w, clamp}; };
        if (!diagonal) {
            int x = int(int64_t(k + 1) * w / (n + 1));
            int y = int(int64_t(k + 1) * h / (n + 1));
            if (!rollin) {
                x = w - x;
                y = h - y;
            }
            const int rv = r >> ssH, rh = r >> ssW;
            // Down, up, right or left, after the side the roll travels towards.
            const int shape = (dir == 5) == rollin && vertical    ? 0
                              : vertical                          ? 1
                              : (dir == 3) == rollin              ? 2
                                                                  : 3;
            for (int j = 0; j < h; j++)
                for (int i = 0; i < w; i++)
                    if ((shape == 0 && j >= y + rv) || (shape == 1 && j < h - y - rv) ||
                        (shape == 2 && i >= x + rh) || (shape == 3 && i < w - x - rh))
                        inPlace(i, j);
            for (int i = 0; i < (vertical ? w : h); i++) {
                if (shape == 0)
                    column(i).mirror(y - rv, y + rv / 2, rv);
                else if (shape == 1)
                    column(i).mirror(h - 1 - y + rv, h - 1 - y - rv / 2, rv);
                else if (shape == 2)
                    row(i).mirror(x - rh, x + rh / 2, rh);
                else
                    row(i).mirror(w - 1 - x + rh, w - 1 - x - rh / 2, rh);
            }
            continue;
        }
        const int ta = int(int64_t(k + 1) * w * 2 / (n + 1));
        int tb = int(int64_t(k + 1) * h * 2 / (n + 1));
        if (ta < 2 || tb < 2)
            return {'A', {}};
        if (!rollin)
            tb = 2 * h - tb;
        // The corner of the right angle: top-left, top-right, bottom-left, bottom-right.
        const int corner = (dir == 4) == rollin && (dir == 4 || dir == 8)   ? 0
                           : (dir == 6) == rollin && (dir == 6 || dir == 2) ? 1
                           : dir == 2 || dir == 6                           ? 2
                                                                            : 3;
        for (int t = 0; t < tb; t++) {
            const int y = corner < 2 ? t : corner == 2 ? h - t : h - tb + t;
            const int64_t legRows = corner == 3 ? t : tb - t;
            const int q = int(std::clamp<int64_t>(legRows * w / h, 0, w - 1));
            const int first = corner == 0 || corner == 2 ? 0 : w - 1 - q;
            const int centre = corner == 0 || corner == 2 ? q : w - 1 - q;
            if (y < 2 || y > h - 2)
                continue;
            for (int i = first; i < first + q; i++)
                inPlace(i, y);
            const int z = q < R ? q : q > w - R ? w - q : R;
            if (z > (8 >> ssW))
                row(y).mirror(centre, centre, z / 2);
        }
    }
    colourFollowsPlaneZero(api, want.frame);
    return want;
}

using RollPlainTest = PlainFrameTest;

// Every frame of every direction, rolling in and out, on small and odd
// planes and on pictures wide and high enough for the full roll size,
// equals the plain copy with the flat part and the band or curl copied over
// it, properties included.
TEST_F(RollPlainTest, EveryFrameEqualsThePlainCopyThenOverwrite) {
    std::vector<Config> configs;
    for (int dir = 1; dir <= 8; dir++) {
        for (int rollin = 0; rollin <= 1; rollin++) {
            const Options o = {{"dir", dir}, {"rollin", rollin}};
            configs.push_back({Family::Yuv420, 64, 48, 8, o});
            configs.push_back({Family::Yuv420, 34, 26, 10, o});   // chroma 17 x 13
            configs.push_back({Family::Yuv420, 32, 24, 40, o});   // degenerate frames
            configs.push_back({Family::Yuv420, 320, 280, 8, o});  // bands of 64, curls of 128
            configs.push_back({Family::Rgb, 33, 25, 8, o});
            configs.push_back({Family::Rgb, 301, 271, 9, o});
        }
    }
    compareEveryFrame("Roll", configs, [&](const VSFrameRef *a, const VSFrameRef *b, int k, int n, const Options &o) {
        return plainRoll(api(), a, b, k, n, option(o, "dir", 1), option(o, "rollin", 1) != 0);
    });
}

// The cover of a run is the interval of the destinations it writes.
TEST(MirrorRunCover, IsTheIntervalOfTheWrittenPositions) {
    for (const RunCase &c : kRunCases) {
        const morvane::RunCover cover = mirrorRunCover(c.span);
        int first = 0, end = 0;
        if (!c.writes.empty()) {
            first = c.writes.front().first;
            end = c.writes.back().first + 1;
        }
        EXPECT_EQ(cover.first, first) << c.label;
        EXPECT_EQ(cover.end, end) << c.label;
        EXPECT_EQ(size_t(end - first), c.writes.size()) << c.label;
    }
}

}  // namespace
