// Disco through the plug-in: the grid, growth and roles worked out by hand
// and checked sample by sample at angle 0 in every kind of format; the turn
// of the disc content at right angles, in both senses and past 32 bits; the
// frames that draw nothing; and the option checks with their messages.
#include <plugin_test.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;

namespace {

constexpr int kAbsent = INT_MIN;

// The discs of one frame: centres and radius already aligned down to
// multiples of 4, in drawing order.
struct DiscSet {
    std::vector<std::pair<int, int>> centres;
    int radius;
};

struct GeometryCase {
    const char *what;
    int width, height, overlap;
    int emerge;  // kAbsent or the value given
    int rad;     // kAbsent or the value given
    int k;
    enum { ClipA, Discs, CopyOfB } shows;
    DiscSet discs;
};

// 64 x 48, rad 16: step 25, grid centres 16 and 41 both ways, aligned to 16
// and 40. Growth (k + 1) * 16 / 12 over 10 frames: 1, 2, 4 (k 2), 8 (k 5),
// 13 (k 9). 128 x 96, rad 24: step 38, centres 24, 62, 100 across and 24,
// 62 down, aligned to 24, 60, 100 and 24, 60; growth (k + 1) * 24 / 12.
const std::vector<std::pair<int, int>> kGrid64 = {{16, 16}, {40, 16}, {16, 40}, {40, 40}};
const std::vector<std::pair<int, int>> kGrid128 = {{24, 24}, {60, 24}, {100, 24}, {24, 60}, {60, 60}, {100, 60}};

const GeometryCase kGeometry[] = {
    {"growth 1 is clip A", 64, 48, 10, kAbsent, 16, 0, GeometryCase::ClipA, {}},
    {"growth 2 is clip A", 64, 48, 10, kAbsent, 16, 1, GeometryCase::ClipA, {}},
    {"emerging discs of radius 4", 64, 48, 10, kAbsent, 16, 2, GeometryCase::Discs, {kGrid64, 4}},
    {"emerging discs of radius 8", 64, 48, 10, 1, 16, 5, GeometryCase::Discs, {kGrid64, 8}},
    {"emerging discs of radius 13, aligned to 12", 64, 48, 10, 7, 16, 9, GeometryCase::Discs, {kGrid64, 12}},
    {"shrinking: growth 2 is still clip A", 64, 48, 10, 0, 16, 1, GeometryCase::ClipA, {}},
    {"shrinking discs of radius 16 - 4", 64, 48, 10, 0, 16, 2, GeometryCase::Discs, {kGrid64, 12}},
    {"shrinking discs of radius 16 - 8", 64, 48, 10, 0, 16, 5, GeometryCase::Discs, {kGrid64, 8}},
    {"shrinking discs of radius 3 draw nothing", 64, 48, 10, 0, 16, 9, GeometryCase::CopyOfB, {}},
    // Radius 20: the discs about x = 24 and x = 60 share columns 40 .. 43,
    // those about 60 and 100 column 80; the later one wins.
    {"overlapping discs", 128, 96, 10, 1, 24, 9, GeometryCase::Discs, {kGrid128, 20}},
    {"shrinking, radius 24 - 12", 128, 96, 10, 0, 24, 5, GeometryCase::Discs, {kGrid128, 12}},
    // Default rad: max(min(64, 48) / 16, 8) = 8, step 12: centres 8, 20, 32,
    // 44, 56 across, 8, 20, 32, 44 down. Growth (k + 1) * 8 / 12: 6 at k 8,
    // aligned to 4.
    {"default rad",
     64,
     48,
     10,
     kAbsent,
     kAbsent,
     8,
     GeometryCase::Discs,
     {{{8, 8}, {20, 8}, {32, 8}, {44, 8}, {56, 8}, {8, 20}, {20, 20}, {32, 20}, {44, 20}, {56, 20},
       {8, 32}, {20, 32}, {32, 32}, {44, 32}, {56, 32}, {8, 44}, {20, 44}, {32, 44}, {44, 44}, {56, 44}},
      4}},
    // rad >= H: no disc. Growth (k + 1) * 48 / 12 = 20 at k 4.
    {"rad 48 on 48 rows, emerging", 64, 48, 10, 1, 48, 4, GeometryCase::Discs, {{}, 0}},
    {"rad 48 on 48 rows, shrinking", 64, 48, 10, 0, 48, 4, GeometryCase::CopyOfB, {}},
    // 42 x 26 (21 x 13 chroma in 4:2:0), rad 8: step 12, centres 8, 20, 32 across, 8, 20 down.
    // Growth (k + 1) * 8 / 12: 6 at k 8, aligned to 4.
    {"odd size",
     42, 26, 10, 1, 8, 8, GeometryCase::Discs,
     {{{8, 8}, {20, 8}, {32, 8}, {8, 20}, {20, 20}, {32, 20}}, 4}},
};

// Whether first-plane position (x, y) is visited by the disc about c with
// radius r in a w x h plane: the window leaves out row and column 0, the
// last row and column, and the row and column at +r.
bool visited(int x, int y, std::pair<int, int> c, int r, int w, int h) {
    const int x0 = std::max(c.first - r, 1), x1 = std::min(c.first + r, w - 1);
    const int y0 = std::max(c.second - r, 1), y1 = std::min(c.second + r, h - 1);
    const int dx = x - c.first, dy = y - c.second;
    return x >= x0 && x < x1 && y >= y0 && y < y1 && dx * dx + dy * dy <= r * r;
}

// Where a visited position reads at angle 0 in three planes: the offsets
// lose their lowest bit the way trunc(d + 0.5) AND NOT 1 does (pairs of
// columns repeat), rows move one toward the centre above it; sources in the
// window's last column and row or beyond are refused (false).
bool angleZeroSource(int x, int y, std::pair<int, int> c, int r, int w, int h, int &sx, int &sy) {
    const int dx = x - c.first, dy = y - c.second;
    if (dx == 0 && dy == 0) {
        sx = x, sy = y;
        return true;
    }
    const int ox = (dx >= 0 ? dx : dx + 1) & ~1;
    const int oy = dy >= 0 ? dy : dy + 1;
    sx = c.first + ox, sy = c.second + oy;
    const int x0 = std::max(c.first - r, 1), x1 = std::min(c.first + r, w - 1);
    const int y0 = std::max(c.second - r, 1), y1 = std::min(c.second + r, h - 1);
    return sx >= x0 && sx < x1 - 1 && sy >= y0 && sy < y1 - 1;
}

int shiftW(const VSFormat *f, int plane) {
    return plane > 0 ? f->subSamplingW : 0;
}
int shiftH(const VSFormat *f, int plane) {
    return plane > 0 ? f->subSamplingH : 0;
}

// Every sample of out: the disc frame's sample where the last disc drawn
// over it reads one (angle 0), the background's elsewhere.
::testing::AssertionResult showsDiscs(const Frame &out, const Frame &background, const Frame &discFrame,
                                      const DiscSet &discs) {
    const VSFormat *f = out.format();
    const int w = out.width(0), h = out.height(0);
    for (int p = 0; p < f->numPlanes; p++) {
        const int sW = shiftW(f, p), sH = shiftH(f, p);
        for (int v = 0; v < out.height(p); v++)
            for (int u = 0; u < out.width(p); u++) {
                const int x = u << sW, y = v << sH;
                bool fromDisc = false;
                int su = u, sv = v;
                for (const auto &c : discs.centres) {
                    if (!visited(x, y, c, discs.radius, w, h))
                        continue;
                    int sx = x, sy = y;
                    if (f->numPlanes == 3 && !angleZeroSource(x, y, c, discs.radius, w, h, sx, sy))
                        continue;
                    fromDisc = true;
                    su = sx >> sW, sv = sy >> sH;
                }
                const double want = fromDisc ? sampleAt(discFrame, p, su, sv) : sampleAt(background, p, u, v);
                if (sampleAt(out, p, u, v) != want)
                    return ::testing::AssertionFailure()
                           << "plane " << p << " (" << u << ", " << v << ") is " << sampleAt(out, p, u, v)
                           << ", expected " << want << (fromDisc ? " from the disc frame" : " from the background");
            }
    }
    return ::testing::AssertionSuccess();
}

class Disco : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: overlap = 1.0 gives
    // exactly `overlap` transition frames, output frames 2 .. overlap + 1.
    FilterResult disco(const VSFormat *format, int width, int height, int overlap, std::vector<Arg> options, Node &a,
                       Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        for (Arg &option : options)
            args.push_back(std::move(option));
        return callFilter("Disco", args);
    }

    std::vector<const VSFormat *> geometryFormats() {
        return {preset(pfGray8),     preset(pfGray16),    preset(pfGrayS),   preset(pfYUV420P8),
                preset(pfYUV422P10), preset(pfYUV444PS),  preset(pfRGB24),   preset(pfRGBS),
                preset(pfYUV411P8),  preset(pfYUV444PH),  format(cmYUV, stInteger, 8, 2, 2),
                format(cmYCoCg, stInteger, 8, 1, 1),      format(cmYUV, stFloat, 32, 1, 1)};
    }
};

TEST_F(Disco, GridGrowthAndRolesAtAngleZero) {
    forEachFormat(geometryFormats(), [&](const VSFormat *format) {
        for (const GeometryCase &c : kGeometry) {
            if (c.width % (1 << format->subSamplingW) || c.height % (1 << format->subSamplingH))
                continue;
            SCOPED_TRACE(c.what);
            std::vector<Arg> options;
            if (c.emerge != kAbsent)
                options.push_back({"emerge", c.emerge});
            if (c.rad != kAbsent)
                options.push_back({"rad", c.rad});
            Node a, b;
            FilterResult r = disco(format, c.width, c.height, c.overlap, options, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + c.k);
            Frame fromA = getFrame(a, 2 + c.k);
            Frame fromB = getFrame(b, c.k);
            const bool emerging = c.emerge != 0;
            switch (c.shows) {
            case GeometryCase::ClipA:
                EXPECT_EQ(sourceOf(out), "A:" + std::to_string(2 + c.k));
                EXPECT_TRUE(sameFrame(out, fromA));
                break;
            case GeometryCase::CopyOfB:
                EXPECT_EQ(sourceOf(out), "B:" + std::to_string(c.k));
                EXPECT_TRUE(sameFrame(out, fromB));
                break;
            case GeometryCase::Discs:
                // The frame carries the background's properties.
                EXPECT_EQ(sourceOf(out), emerging ? "A:" + std::to_string(2 + c.k) : "B:" + std::to_string(c.k));
                EXPECT_TRUE(showsDiscs(out, emerging ? fromA : fromB, emerging ? fromB : fromA, c.discs));
                break;
            }
        }
    });
}

// 128 x 96, rad 40, 11 frames: step 64, discs about (40, 40) and (104, 40);
// growth (k + 1) * 40 / 13 is 9 at k 2 (aligned to 8), 18 at k 5 (16), 27
// at k 8 (24). Angle (k + 1) * nturns * 360 / 12: 90 at k 2, 180 at k 5, 270
// at k 8; with nturns -1 the negatives. One plane takes the right angles
// exactly: at 90 degrees the sample right of a centre shows the disc frame's
// sample below it.
struct TurnCase {
    int nturns;
    int k;
    int radius;
    // Destination offsets from the centre and the source offsets they show.
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> offsets;
};

const TurnCase kTurns[] = {
    {1, 2, 8, {{{1, 0}, {0, 1}}, {{0, -3}, {3, 0}}, {{-2, 2}, {-2, -2}}}},
    {1, 5, 16, {{{1, 0}, {-1, 0}}, {{0, -3}, {0, 3}}, {{-2, 5}, {2, -5}}}},
    {1, 8, 24, {{{1, 0}, {0, -1}}, {{0, -3}, {-3, 0}}, {{-2, 5}, {5, 2}}}},
    {-1, 2, 8, {{{1, 0}, {0, -1}}, {{0, -3}, {-3, 0}}}},  // -90 is 270
    {-1, 5, 16, {{{1, 0}, {-1, 0}}}},
    {-1, 8, 24, {{{1, 0}, {0, 1}}}},  // -270 is 90
};

TEST_F(Disco, DiscContentTurnsByRightAnglesInBothSenses) {
    forEachFormat({preset(pfGray8), preset(pfGray16), preset(pfGrayS)}, [&](const VSFormat *format) {
        for (const TurnCase &c : kTurns) {
            SCOPED_TRACE("nturns " + std::to_string(c.nturns) + " k " + std::to_string(c.k));
            Node a, b;
            FilterResult r = disco(format, 128, 96, 11, {{"rad", 40}, {"nturns", c.nturns}}, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + c.k);
            Frame fromB = getFrame(b, c.k);
            Frame fromA = getFrame(a, 2 + c.k);
            for (const int cx : {40, 104})
                for (const auto &[dst, src] : c.offsets)
                    EXPECT_EQ(sampleAt(out, 0, cx + dst.first, 40 + dst.second),
                              sampleAt(fromB, 0, cx + src.first, 40 + src.second))
                        << "centre " << cx << " offset (" << dst.first << ", " << dst.second << ")";
            // Outside the discs: clip A.
            EXPECT_EQ(sampleAt(out, 0, 72, 40), sampleAt(fromA, 0, 72, 40));
            EXPECT_EQ(sampleAt(out, 0, 40, 40 + c.radius + 1), sampleAt(fromA, 0, 40, 40 + c.radius + 1));
        }
    });
}

TEST_F(Disco, AngleOfLongOverlapsIsFormedWithoutOverflow) {
    // 8000 overlap frames and 1000 turns: at k 7826, 7827 * 1000 * 360 passes
    // 32 bits; the angle is 2817720000 / 8001 = 352170, which is 90 mod 360.
    // Growth 7827 * 16 / 8002 = 15, aligned to 12; discs about (16, 16) and (40, 16).
    Node a, b;
    FilterResult r = disco(preset(pfGray8), 64, 48, 8000, {{"rad", 16}, {"nturns", 1000}}, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2 + 7826);
    Frame fromB = getFrame(b, 7826);
    for (const int cx : {16, 40}) {
        EXPECT_EQ(sampleAt(out, 0, cx + 1, 16), sampleAt(fromB, 0, cx, 17));
        EXPECT_EQ(sampleAt(out, 0, cx, 13), sampleAt(fromB, 0, cx + 3, 16));
    }
}

TEST_F(Disco, RadiusBeyondThirtyTwoBitProducts) {
    // (k + 1) * rad passes 32 bits at once; the growth is far above 2 from
    // k 0 on, and no disc fits the 48 rows: the shrinking transition shows
    // clip B's frames from the start, the emerging one clip A's.
    for (int emerge : {0, 1}) {
        SCOPED_TRACE("emerge " + std::to_string(emerge));
        Node a, b;
        FilterResult r = disco(preset(pfYUV420P8), 64, 48, 10, {{"rad", INT_MAX}, {"emerge", emerge}}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k = 0; k < 10; k++) {
            Frame out = getFrame(r.clip, 2 + k);
            Frame own = emerge ? getFrame(a, 2 + k) : getFrame(b, k);
            EXPECT_TRUE(sameFrame(out, own)) << "k " << k;
            EXPECT_EQ(sourceOf(out), emerge ? "A:" + std::to_string(2 + k) : "B:" + std::to_string(k));
        }
    }
}

TEST_F(Disco, LongOverlapTurningEveryFrame) {
    // Every frame of 200, eight turns a frame apart in each sense, in odd and
    // subsampled sizes: drawn inside the planes (the fixture's guard check).
    forEachFormat({preset(pfYUV420P8), preset(pfYUV411P8), preset(pfGray16), preset(pfRGBS)},
                  [&](const VSFormat *format) {
                      for (int nturns : {25, -25}) {
                          const int width = format->subSamplingW == 2 ? 68 : 66;
                          Node a, b;
                          FilterResult r = disco(format, width, 38, 200, {{"rad", 9}, {"nturns", nturns}}, a, b);
                          ASSERT_TRUE(r.ok()) << r.error;
                          for (int k = 0; k < 200; k += 3)
                              ASSERT_TRUE(getFrame(r.clip, 2 + k).get()) << k;
                      }
                  });
}

TEST_F(Disco, OptionChecks) {
    const std::string discs =
        "Disco: too many discs. No more than 16 discs per dimension and each disc radius atleast 8 pixels ";
    const std::string turns = "Disco: too many nturns. Ensure atleast 8 frames per turn ";
    struct OptionCase {
        int width, height, overlap;
        std::vector<std::pair<const char *, int64_t>> options;
        std::string error;  // "" when accepted
    };
    const OptionCase cases[] = {
        {128, 128, 16, {{"rad", 8}}, ""},  // 128 / 16 = 8
        {128, 128, 16, {{"rad", 7}}, discs},
        {64, 48, 16, {{"rad", 7}}, discs},  // 7 is below 8 whatever the size
        {1920, 1080, 16, {{"rad", 119}}, discs},
        {1920, 1080, 16, {{"rad", 120}}, ""},
        {1920, 1080, 16, {}, ""},  // the default, 67, is not held to 1920 / 16
        {96, 200, 16, {{"rad", 12}}, ""},     // a tall frame: 200 / 16 = 12
        {96, 208, 16, {{"rad", 12}}, discs},  // 208 / 16 = 13
        {64, 48, 16, {{"rad", 2147483647}}, ""},  // no upper bound
        {64, 48, 16, {{"rad", int64_t(1) << 32}}, discs},  // narrowed to 32 bits: 0
        {64, 48, 16, {{"nturns", 2}}, ""},
        {64, 48, 16, {{"nturns", -2}}, ""},
        {64, 48, 16, {{"nturns", 3}}, turns},
        {64, 48, 16, {{"nturns", -3}}, turns},
        {64, 48, 23, {{"nturns", 3}}, turns},  // 23 / 8 = 2
        {64, 48, 24, {{"nturns", 3}}, ""},
        {64, 48, 16, {{"nturns", INT_MIN}}, turns},
        {64, 48, 16, {{"rad", 7}, {"nturns", 3}}, discs},  // rad is checked first
        {64, 48, 16, {{"emerge", 5}, {"nturns", -2}}, ""},  // any emerge is a switch
    };
    for (const OptionCase &c : cases) {
        std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        for (const auto &[key, value] : c.options)
            what += std::string(" ") + key + "=" + std::to_string(value);
        SCOPED_TRACE(what);
        std::vector<Arg> options;
        for (const auto &[key, value] : c.options)
            options.push_back({key, value});
        Node a, b;
        FilterResult r = disco(preset(pfYUV420P8), c.width, c.height, c.overlap, options, a, b);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok(), c.error.empty());
    }
}

TEST_F(Disco, EmergeIsASwitch) {
    // Any non-zero value emerges: the same frame as emerge 1.
    Node a, b;
    FilterResult one = disco(preset(pfYUV420P8), 64, 48, 10, {{"rad", 16}, {"emerge", 1}}, a, b);
    FilterResult other = disco(preset(pfYUV420P8), 64, 48, 10, {{"rad", 16}, {"emerge", -7}}, a, b);
    FilterResult absent = disco(preset(pfYUV420P8), 64, 48, 10, {{"rad", 16}}, a, b);
    FilterResult zero = disco(preset(pfYUV420P8), 64, 48, 10, {{"rad", 16}, {"emerge", 0}}, a, b);
    ASSERT_TRUE(one.ok() && other.ok() && absent.ok() && zero.ok());
    Frame f1 = getFrame(one.clip, 2 + 5), f2 = getFrame(other.clip, 2 + 5), f3 = getFrame(absent.clip, 2 + 5);
    Frame f0 = getFrame(zero.clip, 2 + 5);
    EXPECT_TRUE(sameFrame(f1, f2));
    EXPECT_TRUE(sameFrame(f1, f3));
    EXPECT_FALSE(sameFrame(f1, f0));
}

}  // namespace
