// Paint through the plug-in. The pickets, strokes and rings are placed by an
// order drawn with rand() when the filter is created, and the library never
// seeds it: a test seeds it, draws the same order itself, seeds it again and
// creates the filter.
#include "../slide/plain_frames.h"
#include "pattern/random_draw.h"
#include "pattern_checks.h"

#include <held_clip.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;
using pattern_checks::FormatOfCase;
using pattern_checks::followsRule;
using pattern_checks::shiftH;
using pattern_checks::shiftW;

namespace {

constexpr int kAbsent = INT_MIN;

// The order the filter draws after srand(seed), with its three extra entries.
std::vector<int> paintOrder(unsigned seed, int n) {
    std::srand(seed);
    std::vector<int> order;
    std::vector<char> seen(size_t(n), 0);
    while (int(order.size()) < n) {
        // rand() % n, from as many draws as n needs where RAND_MAX stops
        // short of it (Windows), as the plug-in draws.
        const int c = morvane::randomBelow(n);
        if (!seen[size_t(c)])
            order.push_back(c);
        seen[size_t(c)] = 1;
    }
    for (int i = 0; i < 3; i++)
        order.push_back(order[size_t(i)]);
    return order;
}

class PaintTest : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: transition frame k is
    // output frame k + 2. Seeds rand() just before the filter is created.
    FilterResult paint(const VSFormat *format, int width, int height, int overlap, int style, unsigned seed, Node &a,
                       Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (style != kAbsent)
            args.push_back({"style", style});
        std::srand(seed);
        return callFilter("Paint", args);
    }

    struct Frames {
        Frame out, fromA, fromB;
    };
    Frames framesAt(const FilterResult &r, const Node &a, const Node &b, int k) {
        return {getFrame(r.clip, 2 + k), getFrame(a, 2 + k), getFrame(b, k)};
    }
};

// 96 x 40 over 8 frames, k = 0: the rails only. Rail rows start at 40 / 4 +
// c mod 3 and 3 * 40 / 4 + c mod 2, and are max(40 / 16, 8) + c mod 4 long:
// the lower rail runs past the last row and is cut there. In 4:2:0 chroma
// the rails are 4 + c mod 2 rows long from rows 5 and 15 (the moduli 3 and 2
// become 1, 4 becomes 2).
bool onRail(int x, int y, bool halved) {
    if (halved) {
        const int len = 4 + x % 2;
        return (y >= 5 && y < 5 + len) || (y >= 15 && y < 15 + len);
    }
    const int len = 8 + x % 4;
    const int upper = 10 + x % 3, lower = 30 + x % 2;
    return (y >= upper && y < upper + len) || (y >= lower && y < lower + len);
}

TEST_F(PaintTest, FirstFrameOfEachStyle) {
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8), preset(pfYUV420P16), preset(pfRGBS),
                                                preset(pfGray8)};
    forEachFormat(formats, [&](const VSFormat *format) {
        Node a, b;
        // Fence: rails only.
        FilterResult fence = paint(format, 96, 40, 8, kAbsent, 1, a, b);
        ASSERT_TRUE(fence.ok()) << fence.error;
        Frames f = framesAt(fence, a, b, 0);
        EXPECT_TRUE(followsRule(f.out, f.fromA, f.fromB, [&](int p, int x, int y) {
            return onRail(x, y, shiftH(format, p) == 1);
        }));
        // Bricks: nothing yet.
        FilterResult bricks = paint(format, 96, 40, 8, 4, 1, a, b);
        ASSERT_TRUE(bricks.ok()) << bricks.error;
        Frames g = framesAt(bricks, a, b, 0);
        EXPECT_TRUE(sameFrame(g.out, g.fromA));
    });
}

// A brick wall on 160 x 1080 over 8 frames: bricks 160 / 8 + 1 = 21 wide
// and 1080 / 8 = 135 high, the last column and row of each the mortar.
// k = 1: one row of two bricks, first-plane rows 810 to 943 and columns 0
// to 19 and 21 to 40. k = 7: seven rows from row 0, rows 945 to 1079 still
// clip A; odd rows start half a brick (10 columns) in, and every row reaches
// past the right edge.
bool inWall(int x, int y, int k) {
    if (k == 1)
        return y >= 810 && y <= 943 && ((x >= 0 && x <= 19) || (x >= 21 && x <= 40));
    if (y >= 945 || y % 135 > 133)
        return false;
    const int xs = (y / 135) % 2 == 1 ? 10 : 0;
    return x >= xs && (x - xs) % 21 <= 19;
}

TEST_F(PaintTest, BrickWall) {
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8), preset(pfYUV422P10), preset(pfRGBS),
                                                preset(pfGray16)};
    forEachFormat(formats, [&](const VSFormat *format) {
        Node a, b;
        FilterResult r = paint(format, 160, 1080, 8, 4, 1, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k : {1, 7}) {
            Frames f = framesAt(r, a, b, k);
            // A chroma sample is painted when a first-plane position behind it is.
            EXPECT_TRUE(followsRule(f.out, f.fromA, f.fromB, [&](int p, int x, int y) {
                const int sW = shiftW(format, p), sH = shiftH(format, p);
                for (int dy = 0; dy < (1 << sH); dy++)
                    for (int dx = 0; dx < (1 << sW); dx++)
                        if (inWall((x << sW) + dx, (y << sH) + dy, k))
                            return true;
                return false;
            })) << "k = " << k;
        }
    });
}

// The fence of frame k as its rules give it, in a plane of pw x ph samples
// whose horizontal shift is sW, of a frame w x h over n frames, from the
// order the test draws. Moduli of the first plane, 4, 3, 2 and 10, are
// shifted too; where that leaves 0 the term is 0.
std::vector<std::vector<char>> fence(int w, int h, int n, int pw, int ph, int sW, int sH,
                                     const std::vector<int> &order, int k) {
    auto mod = [&](int v, int m) { return (m >> sW) > 0 ? v % (m >> sW) : 0; };
    std::vector<std::vector<char>> painted(size_t(ph), std::vector<char>(size_t(pw), 0));
    auto paint = [&](int x, int y) {
        if (x >= 0 && x < pw && y >= 0 && y < ph)
            painted[size_t(y)][size_t(x)] = 1;
    };
    const int base = std::max(h / 16, 8) >> sH;
    for (int c = 0; c < pw; c++)
        for (int r = 0; r < base + mod(c, 4); r++) {
            paint(c, ph / 4 + mod(c, 3) + r);
            paint(c, (3 * ph) / 4 + mod(c, 2) + r);
        }
    const float stepP = std::max(float(w) / float(n), 4.0f) / float(1 << sW);
    const float slant = (float(pw) - stepP) / float(n);
    const int height = (8 * ph) / 9;
    for (int q = 0; q < k; q++) {
        const int x = int(stepP * float(order[size_t(q)]));
        const int r0 = order[size_t(q) + 1] % 10;
        for (int t = 0; t < height; t++) {
            const int s = int(float(x) + float(t) * slant / float(height));
            for (int j = 0; float(j) < stepP; j++)
                if (r0 + t + mod(j, 10) < ph - 1 && s + j < pw - 1)
                    paint(s + j, r0 + t + mod(j, 10));
        }
    }
    return painted;
}

TEST_F(PaintTest, PicketsFollowTheOrder) {
    // 96 x 80 over 8 frames: pickets 12 wide, slanting 10.5 columns over
    // 71 rows. 192 x 360: 24 wide, 21 columns over 320 rows, so that runs
    // of rows keep their left edge.
    struct Size {
        int w, h;
    };
    const std::vector<int> order = paintOrder(11, 8);
    for (Size size : {Size{96, 80}, Size{192, 360}})
        forEachFormat({preset(pfGray8), preset(pfYUV420P16), preset(pfRGBS), preset(pfYUV411P8)},
                      [&](const VSFormat *format) {
                          Node a, b;
                          FilterResult r = paint(format, size.w, size.h, 8, 1, 11, a, b);
                          ASSERT_TRUE(r.ok()) << r.error;
                          for (int k : {1, 5, 7}) {
                              Frames f = framesAt(r, a, b, k);
                              std::vector<std::vector<std::vector<char>>> planes;
                              for (int p = 0; p < format->numPlanes; p++)
                                  planes.push_back(fence(size.w, size.h, 8, f.out.width(p), f.out.height(p),
                                                         shiftW(format, p), shiftH(format, p), order, k));
                              EXPECT_TRUE(followsRule(f.out, f.fromA, f.fromB, [&](int p, int x, int y) {
                                  return planes[size_t(p)][size_t(y)][size_t(x)] != 0;
                              })) << size.w << "x" << size.h << ", k = " << k;
                          }
                      });
}

TEST_F(PaintTest, StrokesFollowTheOrder) {
    // 96 x 40 over 8 frames: strokes 40 / 8 = 5 rows thick, len0 = 6,
    // amp = 9; k + 1 strokes, mirrored about the centre line.
    const std::vector<int> order = paintOrder(5, 8);
    forEachFormat({preset(pfGray8), preset(pfGrayS)}, [&](const VSFormat *format) {
        Node a, b;
        FilterResult r = paint(format, 96, 40, 8, 2, 5, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k : {0, 3}) {
            std::vector<std::vector<char>> painted(40, std::vector<char>(96, 0));
            for (int i = 0; i <= k; i++) {
                const int x0 = (order[size_t(i)] * 96 / 80) & ~1;
                const int y0 = 5 * order[size_t(i) + 1];
                for (int t = 0; t < 5; t++)
                    for (int x = x0; x < x0 + 6 + (t % 4) * 9 && x < 96; x++) {
                        const int row = int(float(y0) + 5.0f * 2.0f * float(x) / 6.0f) + t;
                        if (row > 0 && row < 40) {
                            painted[size_t(row)][size_t(x)] = 1;
                            if (x > 0)
                                painted[size_t(row)][size_t(96 - x)] = 1;
                        }
                    }
            }
            Frames f = framesAt(r, a, b, k);
            EXPECT_TRUE(followsRule(f.out, f.fromA, f.fromB,
                                    [&](int, int x, int y) { return painted[size_t(y)][size_t(x)] != 0; }))
                << "k = " << k;
        }
    });
    // On 4:2:0 at 60 x 40 the chroma planes are 30 wide: len0 = 0 there, so
    // no stroke reaches them, while the first plane is painted.
    Node a, b;
    FilterResult r = paint(preset(pfYUV420P8), 60, 40, 8, 2, 5, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frames f = framesAt(r, a, b, 7);
    EXPECT_FALSE(sameRect(f.out, 0, 0, 0, f.fromA, 0, 0, 60, 40));
    for (int p = 1; p < 3; p++)
        EXPECT_TRUE(sameRect(f.out, p, 0, 0, f.fromA, 0, 0, 30, 20)) << "plane " << p;
}

TEST_F(PaintTest, RingsAccumulateAndKeepTheirInsides) {
    // 128 x 96 over 8 frames: rings 2 * 128 / 8 = 32 wide, radius
    // O[i] * 96 / 32 + 64, centred at (O[i + 1] * 16, O[i + 2] * 12).
    const std::vector<int> order = paintOrder(3, 8);
    forEachFormat({preset(pfYUV444P8), preset(pfYUV420P10), preset(pfRGBS), preset(pfGray8)},
                  [&](const VSFormat *format) {
                      Node a, b;
                      FilterResult r = paint(format, 128, 96, 8, 3, 3, a, b);
                      ASSERT_TRUE(r.ok()) << r.error;
                      for (int k : {0, 4}) {
                          Frames f = framesAt(r, a, b, k);
                          EXPECT_TRUE(followsRule(f.out, f.fromA, f.fromB, [&](int p, int x, int y) {
                              // The ring copies the first-plane positions inside
                              // the plane but off its first and last row and
                              // column and off the row and column cx + r, cy + r.
                              const int sW = shiftW(format, p), sH = shiftH(format, p);
                              for (int i = 0; i <= k; i++) {
                                  const int cx = order[size_t(i) + 1] * 16, cy = order[size_t(i) + 2] * 12;
                                  const int radius = order[size_t(i)] * 3 + 64, inner = radius - 32;
                                  // Only positions on the subsampling grid carry chroma.
                                  const int X = x << sW, Y = y << sH;
                                  const int d2 = (X - cx) * (X - cx) + (Y - cy) * (Y - cy);
                                  if (X >= 1 && X < 127 && Y >= 1 && Y < 95 && X < cx + radius && Y < cy + radius &&
                                      d2 >= inner * inner && d2 <= radius * radius)
                                      return true;
                              }
                              return false;
                          })) << "k = " << k;
                      }
                  });
}

TEST_F(PaintTest, TwoInstancesDrawDifferentOrdersAndFramesDoNotDependOnTheRequestOrder) {
    Node a, b;
    FilterResult first = paint(preset(pfYUV420P8), 96, 80, 12, 1, 21, a, b);
    ASSERT_TRUE(first.ok()) << first.error;
    // Not reseeded: the second instance draws the next numbers.
    Node a2 = makeClip(preset(pfYUV420P8), 96, 80, 14, 12, 1, "A");
    Node b2 = makeClip(preset(pfYUV420P8), 96, 80, 14, 12, 1, "B");
    FilterResult second = callFilter("Paint", {{"clip", a2.get()}, {"clipb", b2.get()}});
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_FALSE(sameFrame(getFrame(first.clip, 2 + 11), getFrame(second.clip, 2 + 11)));

    for (int style = 1; style <= 4; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        FilterResult r = paint(preset(pfYUV420P8), 98, 66, 12, style, 4, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        expectAnyOrderGivesTheSameFrames(r.clip, 9);
    }
}

TEST_F(PaintTest, StyleOption) {
    Node a, b;
    for (int bad : {0, 5, -1}) {
        FilterResult r = paint(preset(pfYUV420P8), 64, 48, 8, bad, 1, a, b);
        EXPECT_EQ(r.error, "Paint: valid values for style are 1 for fence, 2 for paint, 3 for rings and 4 for bricks ")
            << "style = " << bad;
    }
    // Absent is the fence.
    FilterResult absent = paint(preset(pfYUV420P8), 64, 48, 8, kAbsent, 1, a, b);
    FilterResult fence = paint(preset(pfYUV420P8), 64, 48, 8, 1, 1, a, b);
    ASSERT_TRUE(absent.ok() && fence.ok());
    EXPECT_TRUE(sameFrame(getFrame(absent.clip, 2 + 6), getFrame(fence.clip, 2 + 6)));
}

// Every style drawn the plain way, sample by sample, for frame k of a w x h
// clip over n frames, in each plane of the format: 1 where clip B shows.
// Styles 1 and 2 are drawn in each plane at its own size; rings and bricks
// are drawn in the first plane, and a sample of another plane shows clip B
// when the first-plane position on its subsampling grid (rings) or any
// first-plane position behind it (bricks) does.
using Masks = std::vector<std::vector<std::vector<char>>>;

Masks paintModel(int style, const VSFormat *format, int w, int h, int n, const std::vector<int> &order, int k) {
    using Plane = std::vector<std::vector<char>>;
    // Rings and bricks in the first plane.
    Plane first(size_t(h), std::vector<char>(size_t(w), 0));
    if (style == 3) {
        const int ringW = int(2.0 * w / n);
        for (int i = 0; i <= k; i++) {
            const int cx = order[size_t(i) + 1] * w / n, cy = order[size_t(i) + 2] * h / n;
            const int radius = order[size_t(i)] * h / (4 * n) + 2 * ringW;
            const int inner = ringW > 0 ? radius - ringW : 0;
            // Past radius from the centre nothing is painted.
            for (int Y = std::max(1, cy - radius); Y < h - 1 && Y < cy + radius && ringW <= radius; Y++)
                for (int X = std::max(1, cx - radius); X < w - 1 && X < cx + radius; X++) {
                    const int d2 = (X - cx) * (X - cx) + (Y - cy) * (Y - cy);
                    if (d2 >= inner * inner && d2 <= radius * radius)
                        first[size_t(Y)][size_t(X)] = 1;
                }
        }
    } else if (style == 4) {
        const int bw = w / n + 1, bh = h / n;
        for (int j = 0; j < k; j++) {
            const int xs = ((j % 2) * bw) / 2;
            for (int x = xs; x < xs + bw * (k + 1 + j) - 1; x += bw)
                for (int c = x; c <= x + bw - 2 && c < w; c++)
                    for (int r = j * bh; r <= j * bh + bh - 2; r++)
                        first[size_t(h - (k + 1) * bh + r)][size_t(c)] = 1;
        }
    }
    Masks planes;
    for (int p = 0; p < format->numPlanes; p++) {
        const int sW = shiftW(format, p), sH = shiftH(format, p);
        const int pw = w >> sW, ph = h >> sH;
        if (style == 1) {
            planes.push_back(fence(w, h, n, pw, ph, sW, sH, order, k));
            continue;
        }
        Plane painted(size_t(ph), std::vector<char>(size_t(pw), 0));
        if (style == 2) {
            const float hs = float(ph) / float(n);
            const int len0 = (pw / 16) & ~1, amp = pw / 10, m4 = 4 >> sW;
            for (int i = 0; i <= k && len0 > 0; i++) {
                const int x0 = (order[size_t(i)] * pw / (10 * n)) & ~1;
                const int y0 = int(hs * float(order[size_t(i) + 1]));
                for (int t = 0; float(t) < hs; t++)
                    for (int x = x0; x < x0 + len0 + (m4 > 0 ? t % m4 : 0) * amp && x < pw; x++) {
                        const int row = int(float(y0) + hs * 2.0f * float(x) / float(len0)) + t;
                        if (row > 0 && row < ph) {
                            painted[size_t(row)][size_t(x)] = 1;
                            if (x > 0)
                                painted[size_t(row)][size_t(pw - x)] = 1;
                        }
                    }
            }
        }
        for (int y = 0; y < ph && style >= 3; y++)
            for (int x = 0; x < pw; x++) {
                if (style == 3) {
                    painted[size_t(y)][size_t(x)] = first[size_t(y << sH)][size_t(x << sW)];
                    continue;
                }
                for (int dy = 0; dy < (1 << sH); dy++)
                    for (int dx = 0; dx < (1 << sW); dx++)
                        if (first[size_t((y << sH) + dy)][size_t((x << sW) + dx)])
                            painted[size_t(y)][size_t(x)] = 1;
            }
        planes.push_back(painted);
    }
    return planes;
}

// One clip size of one format in one style, over its overlap, with the seed
// its order is drawn from.
struct PlainDrawingCase {
    FormatOfCase format;
    int width, height, overlap, style;
    unsigned seed;
};

void PrintTo(const PlainDrawingCase &c, std::ostream *out) {
    *out << c.format.name << " " << c.width << "x" << c.height << " overlap " << c.overlap << " style " << c.style
         << " seed " << c.seed;
}

std::string plainDrawingName(const ::testing::TestParamInfo<PlainDrawingCase> &info) {
    static const char *const styles[] = {"", "Fence", "Strokes", "Rings", "Bricks"};
    const PlainDrawingCase &c = info.param;
    return std::string(c.format.name) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_over" +
           std::to_string(c.overlap) + "_" + styles[c.style] + "_seed" + std::to_string(c.seed);
}

std::vector<PlainDrawingCase> plainDrawingCases() {
    struct Sizes {
        std::vector<FormatOfCase> formats;
        int width, height, overlap;
    };
    std::vector<PlainDrawingCase> cases;
    // Ragged stroke ends in every plane (320 x 180), odd sizes, planes of a
    // sample or two, and a long overlap whose bricks are a sample wide; each
    // format and style with an order of its own.
    using namespace pattern_checks;
    const std::vector<FormatOfCase> yuv420{kYUV420P8, kYUV420P16, kYUV420PS};
    const std::vector<FormatOfCase> rgb{kRGB24, kRGB48, kRGBS};
    const Sizes sizes[] = {{yuv420, 320, 180, 24}, {rgb, 320, 180, 24}, {yuv420, 98, 38, 13}, {rgb, 99, 37, 13},
                           {yuv420, 6, 4, 9},      {yuv420, 2, 2, 8},   {rgb, 3, 5, 10},      {rgb, 1, 1, 8},
                           {yuv420, 100, 200, 100}, {rgb, 101, 203, 100}};
    unsigned seed = 30;
    for (const Sizes &c : sizes)
        for (const FormatOfCase &f : c.formats)
            for (int style = 1; style <= 4; style++)
                cases.push_back({f, c.width, c.height, c.overlap, style, ++seed});
    // Planes narrower than a picket, whose pickets slant to the left (3 x 5,
    // 4:2:0 on 2 x 2 with 1 x 1 chroma planes, 4:1:1 on 12 x 10 with 3 x 10
    // chroma planes), planes subsampled by 4, 8 and 16 across, whose moduli
    // 3 >> sW, 2 >> sW and 4 >> sW become 0 and their terms 0, rails that
    // run past the last row, a subsampled YCoCg clip (API 3 only), and an
    // overlap of 300 frames on a small clip; every style from seed 2.
    const std::pair<FormatOfCase, std::array<int, 3>> odd[] = {
        {kYUV420P8, {2, 2, 8}},
        {kGray8, {1, 1, 8}},
        {{"YUV411P8", cmYUV, stInteger, 8, 2, 0}, {12, 10, 9}},
        {kYUV420P16, {6, 4, 300}},
        {kRGBS, {3, 5, 10}},
        {{"YUV8ss2x2", cmYUV, stInteger, 8, 2, 2}, {12, 8, 8}},
        {{"YUV16ss3x1", cmYUV, stInteger, 16, 3, 1}, {48, 40, 8}},
        {{"YUVSss4x4", cmYUV, stFloat, 32, 4, 4}, {96, 48, 11}},
        {{"YUV422P8", cmYUV, stInteger, 8, 1, 0}, {99 * 2, 37, 13}},
        {{"YCoCg8ss1x1", cmYCoCg, stInteger, 8, 1, 1}, {40, 30, 8}}};
    for (const auto &[f, size] : odd)
        for (int style = 1; style <= 4; style++)
            cases.push_back({f, size[0], size[1], size[2], style, 2});
    return cases;
}

class PaintEveryFrame : public PaintTest, public ::testing::WithParamInterface<PlainDrawingCase> {};

// Every transition frame against the plain drawing: a copy of clip A's
// frame, the samples the model paints overwritten from clip B's, compared
// sample for sample and property for property. New frames start as the
// host's junk, so a sample left unwritten shows; the host counts the source
// planes copied for a write pointer, and a frame built from its sources
// copies none; its guard bytes catch a sample written outside its plane and
// its ledger a reference left over. Before the first brick the frame is
// clip A's own.
TEST_P(PaintEveryFrame, IsThePlainDrawingAndCopiesNoPlane) {
    const PlainDrawingCase &c = GetParam();
    const VSFormat *f = format(c.format.family, c.format.sampleType, c.format.bits, c.format.ssW, c.format.ssH);
    if (!apiHasFormat(f))
        GTEST_SKIP() << c.format.name << " exists only in API 3";
    host().setJunkFill(true);
    const std::vector<int> order = paintOrder(c.seed, c.overlap);
    Node a = heldClip(host(), makeClip(f, c.width, c.height, c.overlap + 2, c.overlap, 1, "A"));
    Node b = heldClip(host(), makeClip(f, c.width, c.height, c.overlap + 2, c.overlap, 1, "B"));
    std::srand(c.seed);
    FilterResult r = callFilter("Paint", {{"clip", a.get()}, {"clipb", b.get()}, {"style", c.style}});
    ASSERT_TRUE(r.ok()) << r.error;
    for (int k = 0; k < c.overlap; k++) {
        const int64_t copiedBefore = host().copiedPlanes();
        Frame out = getFrame(r.clip, 2 + k);
        EXPECT_EQ(host().copiedPlanes(), copiedBefore) << "k = " << k << ": a source plane was copied";
        Frame fromA = getFrame(a, 2 + k), fromB = getFrame(b, k);
        ASSERT_TRUE(out.get() && fromA.get() && fromB.get()) << "k = " << k;
        if (c.style == 4 && k == 0) {
            ASSERT_TRUE(sameFrameObject(api(), out, fromA)) << "not clip A's own frame";
            continue;
        }
        slidetest::PlainFrame want = slidetest::plainCopy(api(), fromA);
        const Masks painted = paintModel(c.style, f, c.width, c.height, c.overlap, order, k);
        for (int p = 0; p < f->numPlanes; p++)
            for (int y = 0; y < want.height(p); y++)
                for (int x = 0; x < want.width(p); x++)
                    if (painted[size_t(p)][size_t(y)][size_t(x)])
                        slidetest::putSample(api(), want, p, x, y, fromB, x, y);
        ASSERT_TRUE(slidetest::matchesPlain(api(), out, want)) << "k = " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaintEveryFrame, ::testing::ValuesIn(plainDrawingCases()), plainDrawingName);

// Long overlaps against the plain drawing, at frames far into them: by then
// most pickets, strokes and rings land on samples painted already, and the
// first frames of the samples take two bytes (3000 frames) or four (70,000).
TEST_F(PaintTest, LongOverlapsFollowThePlainDrawingToTheLastFrame) {
    struct Case {
        const VSFormat *format;
        int width, height, overlap;
    };
    const Case cases[] = {{preset(pfYUV420P8), 320, 180, 3000}, {preset(pfRGBS), 40, 30, 70000},
                          {preset(pfYUV420P16), 40, 30, 70000}};
    for (const Case &c : cases)
        for (int style = 1; style <= 3; style++) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " overlap " +
                         std::to_string(c.overlap) + " style " + std::to_string(style));
            const std::vector<int> order = paintOrder(40 + unsigned(style), c.overlap);
            Node a, b;
            FilterResult r = paint(c.format, c.width, c.height, c.overlap, style, 40 + unsigned(style), a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k : {c.overlap / 2, c.overlap - 2, c.overlap - 1}) {
                const Masks painted = paintModel(style, c.format, c.width, c.height, c.overlap, order, k);
                Frames f = framesAt(r, a, b, k);
                EXPECT_TRUE(
                    followsRule(f.out, f.fromA, f.fromB,
                                [&](int p, int x, int y) { return painted[size_t(p)][size_t(y)][size_t(x)] != 0; }))
                    << "k = " << k;
            }
        }
}

#if defined(__GLIBC__)
// The bytes the process holds from malloc.
size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}
#endif

// The order is drawn for 2^20 frames at most: an overlap of 10^8 or 2^31 - 1
// frames, which no table of that many entries and no draw of them would
// serve in minutes, is made as one of 2^20 frames is, and keeps nothing of
// its length; frame k shows frame k * 2^20 / N of that overlap. Both clips
// hold one frame each, so that equal transition frames make equal output.
TEST_F(PaintTest, OverlapsPastTwoToTheTwentiethShowTheFramesOfThatOne) {
    constexpr int kDrawn = 1 << 20;
    const VSFormat *format = preset(pfYUV420P8);
    auto transition = [&](int n, int style, Node &a, Node &b) {
        a = Node(standin::holdFrames(host(), makeClip(format, 64, 48, 1, n, 1, "A").get(), n));
        b = Node(standin::holdFrames(host(), makeClip(format, 64, 48, 1, n, 1, "B").get(), n));
        std::srand(17);
        return callFilter("Paint", {{"clip", a.get()}, {"clipb", b.get()}, {"style", style}});
    };
    for (int style = 1; style <= 3; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        Node a, b;
        FilterResult drawn = transition(kDrawn, style, a, b);
        ASSERT_TRUE(drawn.ok()) << drawn.error;
        for (int n : {100'000'000, INT_MAX}) {
            Node longA, longB;
#if defined(__GLIBC__)
            const size_t heapBefore = heapInUse();
#endif
            FilterResult r = transition(n, style, longA, longB);
            ASSERT_TRUE(r.ok()) << r.error;
#if defined(__GLIBC__)
            // The maps of a 64 x 48 clip; n entries would be 400 MB or 8 GB.
            EXPECT_LT(heapInUse(), heapBefore + (1 << 20)) << "overlap " << n;
#endif
            for (int k : {0, 1, n / 3, n / 2, n - 2, n - 1}) {
                const int shown = int(int64_t(k) * kDrawn / n);
                EXPECT_TRUE(sameFrame(getFrame(r.clip, k), getFrame(drawn.clip, shown)))
                    << "overlap " << n << ", k = " << k << " shows k = " << shown;
            }
        }
    }
}

}  // namespace
