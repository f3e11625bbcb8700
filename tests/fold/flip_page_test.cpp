// FlipPage through the plug-in: the hand-worked page, copies, wedges and
// spine of 1920x1080 clips with 25 overlap frames in both halves and both
// turns, in every sample kind with the dark values of YUV, RGB and Gray;
// whole small, odd-sized and long-overlap frames against the steps painted
// one after the other; the lines no step writes; the frames that are a
// source's own; and the switch.
#include "plane_model.h"

#include <held_clip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// One plane of a transition frame along the axis across the spine (rows of
// the vertical turn, columns of the horizontal one), as the steps paint it.
struct Layout {
    int lines;
    int aFirst, aEnd;  // clip A's own lines
    int bFirst, bEnd;  // clip B's own lines, copied after (first half) or before clip A's
    bool pageFromB;
    int pageCentre, pageSource, pageCount;
    double factor;
    std::vector<std::pair<int, char>> filled;  // lines no step writes: 'A', 'B' (own line), or 'p' (next page line)
    struct Band {
        int first, count;
        bool shrinking;
    };
    std::vector<Band> wedges;
    int depth;
    int spine;
};

// The source of line `line` before the wedges and spine: 'A' or 'B' with the
// line it shows, or 'x' for none.
std::pair<char, int> paintedFrom(const Layout &g, int line) {
    std::pair<char, int> s{'x', -1};
    const bool second = g.pageFromB;
    auto inA = [&] { return line >= g.aFirst && line < g.aEnd; };
    auto inB = [&] { return line >= g.bFirst && line < g.bEnd; };
    if (second ? inA() : inB())
        s = {second ? 'A' : 'B', line};
    else if (second ? inB() : inA())
        s = {second ? 'B' : 'A', line};
    const int d = line - g.pageCentre;
    if (std::abs(d) < g.pageCount / 2) {
        const int p = int(g.factor * std::abs(d));
        s = {g.pageFromB ? 'B' : 'A', d < 0 ? g.pageSource - p : g.pageSource + p};
    }
    return s;
}

// The expected line across the axis at position `cross` (a column of the
// vertical turn, a row of the horizontal one).
LineSamples expectedLine(const Layout &g, int cross, int across, const LineSamples &a, const LineSamples &b,
                         double dark) {
    LineSamples out{std::vector<double>(size_t(g.lines), std::nan(""))};
    for (int l = 0; l < g.lines; l++) {
        const auto [clip, from] = paintedFrom(g, l);
        if (clip != 'x')
            out[l] = clip == 'A' ? a[from] : b[from];
    }
    for (const auto &[l, fill] : g.filled) {
        EXPECT_EQ(paintedFrom(g, l).first, 'x') << "line " << l << " is drawn";
        if (fill == 'p') {
            const int half = g.pageCount / 2 - 1;
            const int nearest = std::clamp(l, g.pageCentre - half, g.pageCentre + half);
            out[l] = out[nearest];
        } else {
            out[l] = fill == 'A' ? a[l] : b[l];
        }
    }
    for (const Layout::Band &band : g.wedges)
        for (int i = 0; i < band.count; i++) {
            const int n = int(int64_t(band.shrinking ? band.count - i : i) * g.depth / band.count);
            if (cross < n || cross >= across - n)
                out[band.first + i] = dark;
        }
    out[g.spine] = dark;
    return out;
}

// A line of `length` positions, as positionsOf gives a plane of them: line
// l of clip A as l, of clip B as -l - 1.
LineSamples linePositions(int length, bool clipB) {
    LineSamples line{std::vector<double>(size_t(length))};
    for (int l = 0; l < length; l++)
        line[l] = clipB ? -l - 1 : l;
    return line;
}

struct TurnCase {
    const char *what;
    int left;
    int k;
    Layout luma;      // plane 0 and every plane without subsampling
    double factor16;  // the first half's vertical factor for 16-bit and float samples
};

// 1920x1080, 25 overlap frames. Vertical turn, k = 5: turnH 249 -> 248,
// wedgeW 22; the lower half squeezed into rows 541 .. 831 around row 686,
// clip B in rows 831 .. 1078, row 1079 written by no step. k = 20: turnH
// 332, wedgeW 19; clip B's upper half squeezed into rows 209 .. 539 around
// row 374, clip A in rows 0 .. 207, row 208 written by no step. Horizontal
// turn: turnW 443 -> 440, wedgeH 12 at k = 5; 588, 11 at k = 20.
const TurnCase kTurns[] = {
    {"vertical turn, first half", 0, 5,
     {1080, 0, 540, 831, 1079, false, 686, 810, 292, 1080.0 / 584, {{1079, 'B'}},
      {{0, 540, false}, {540, 292, true}, {831, 248, true}}, 22, 540},
     1079.0 / 584},
    {"vertical turn, second half", 0, 20,
     {1080, 0, 208, 540, 1080, true, 374, 270, 332, 1080.0 / 664, {{208, 'A'}},
      {{0, 208, false}, {208, 332, false}, {540, 540, true}}, 19, 540},
     1080.0 / 664},
    {"horizontal turn, first half", 1, 5,
     {1920, 0, 960, 1479, 1919, false, 1220, 1440, 520, 1920.0 / 1040, {{1919, 'B'}},
      {{0, 960, false}, {960, 520, true}, {1479, 440, true}}, 12, 960},
     1920.0 / 1040},
    {"horizontal turn, second half", 1, 20,
     {1920, 0, 372, 960, 1920, true, 666, 480, 588, 1920.0 / 1176, {{372, 'A'}},
      {{0, 372, false}, {372, 588, false}, {960, 960, true}}, 11, 960},
     1920.0 / 1176},
};

class FlipPage : public PluginTest {
protected:
    // Held clips of `frames` frames at `frames` fps (the default overlap is
    // `frames` transition frames); long clips repeat their first frames.
    FilterResult flipPage(const VSFormat *format, int width, int height, int frames, std::vector<Arg> options = {}) {
        const int made = std::min(frames, 4);
        a = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "A"), frames));
        b = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "B"), frames));
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("FlipPage", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

double darkOf(const VSFormat *f, int plane) {
    if (f->sampleType == stFloat || plane == 0 || f->colorFamily != cmYUV)
        return 0.0;
    return double(1 << (f->bitsPerSample - 1));
}

TEST_F(FlipPage, HandWorkedTurnsInEverySampleKindAndColourFamily) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                   format(cmYUV, stFloat, 32, 1, 1), preset(pfRGB24),
                                                   preset(pfRGBS), preset(pfGray16)};
    for (const TurnCase &c : kTurns) {
        for (const VSFormat *f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f->name);
            FilterResult r = flipPage(f, 1920, 1080, 25, {{"left", c.left}});
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, c.k);
            Frame fromA = getFrame(a, c.k);
            Frame fromB = getFrame(b, c.k);
            EXPECT_EQ(standin::test::sourceOf(out), standin::test::sourceOf(fromA)) << "clip A's properties";
            const bool rows = c.left == 0;  // the vertical turn's lines run down the columns
            const bool bytes = f->sampleType == stInteger && f->bitsPerSample == 8;
            Layout g = c.luma;
            if (rows && !bytes && !c.luma.pageFromB)
                g.factor = c.factor16;
            for (int p = 0; p < f->numPlanes; p++) {
                // Planes 1 and 2 of 4:2:0 (960x540) follow plane 0: line l
                // shows what plane-0 line 2l shows, at the plane-0 sample
                // at the top-left of each sample's block across the lines.
                const int shift = p > 0 ? f->subSamplingW : 0;
                const int across = rows ? out.width(p) : out.height(p);
                for (int cross : {0, 1, 5, g.depth - 1, g.depth, across / 2, across - g.depth, across - 1}) {
                    // A column of the vertical turn is a line along the axis.
                    const LineSamples fromPlane0 =
                        expectedLine(g, cross << shift, across << shift, linePositions(g.lines, false),
                                     linePositions(g.lines, true), kNoClip);
                    const LineSamples ownA = lineSamples(fromA, p, !rows, cross);
                    const LineSamples ownB = lineSamples(fromB, p, !rows, cross);
                    LineSamples expected = ownA;
                    for (int l = 0; l < expected.length(); l++) {
                        const double v = fromPlane0[l << shift];
                        expected[l] = v == kNoClip ? darkOf(f, p)
                                      : v >= 0     ? ownA[int(v) >> shift]
                                                   : ownB[int(-v - 1) >> shift];
                    }
                    EXPECT_TRUE(sameLine(lineSamples(out, p, !rows, cross), expected))
                        << "plane " << p << (rows ? " column " : " row ") << cross;
                }
            }
        }
    }
}

// The steps for any plane, painted in their order onto a plane of NaN.
PlaneSamples flipModel(const PlaneSamples &a, const PlaneSamples &b, bool left, bool second, int t, int d,
                       bool byteScale, double dark) {
    PlaneSamples out = a;
    std::fill(out.v.begin(), out.v.end(), std::nan(""));
    std::vector<bool> written(size_t(left ? out.width : out.height), false);
    const int lines = int(written.size());
    const int across = left ? out.height : out.width;
    auto put = [&](int line, int cross, double v) {
        (left ? out.at(line, cross) : out.at(cross, line)) = v;
    };
    auto get = [&](const PlaneSamples &s, int line, int cross) { return left ? s.at(line, cross) : s.at(cross, line); };
    auto copy = [&](const PlaneSamples &s, int first, int end) {
        for (int l = first; l < end; l++) {
            for (int c = 0; c < across; c++)
                put(l, c, get(s, l, c));
            written[size_t(l)] = true;
        }
    };
    const int half = lines / 2;
    int count, centre, source;
    double factor;
    if (!second) {
        copy(a, 0, half);
        if (t > 0)
            copy(b, lines - t - 1, lines - 1);
        count = half - t;
        centre = (3 * lines) / 4 - t / 2;
        source = (3 * lines) / 4;
        factor = double(left || byteScale ? lines : lines - 1) / (lines - 2 * t);
    } else {
        copy(b, half, 2 * half);
        copy(a, 0, std::max(half - t, 0));
        count = t;
        centre = half - t / 2;
        source = lines / 4;
        factor = double(lines) / (2 * t);
    }
    for (int i = 0; i < count / 2; i++) {
        const int p = int(factor * i);
        for (int c = 0; c < across; c++) {
            put(centre + i, c, get(second ? b : a, source + p, c));
            put(centre - i, c, get(second ? b : a, source - p, c));
        }
        written[size_t(centre + i)] = written[size_t(centre - i)] = true;
    }
    // The lines no step writes: inside the page's extent the nearest page
    // line, elsewhere the own line of clip B (first half), of clip A above
    // the spine and clip B below it (second half).
    const int pageFirst = second ? half - t + 1 : half + 1;
    const int pageLast = second ? half - 1 : lines - t - 1;
    for (int l = 0; l < lines; l++) {
        if (written[size_t(l)] || l == half)
            continue;
        for (int c = 0; c < across; c++) {
            if (count / 2 >= 1 && l >= pageFirst && l <= pageLast)
                put(l, c, get(out, std::clamp(l, centre - (count / 2 - 1), centre + (count / 2 - 1)), c));
            else
                put(l, c, get(second && l < half ? a : b, l, c));
        }
    }
    auto wedge = [&](int first, int n, bool shrinking) {
        for (int i = 0; i < n; i++) {
            const int depth = std::min<int>(int(int64_t(shrinking ? n - i : i) * d / n), across);
            for (int c = 0; c < depth; c++) {
                put(first + i, c, dark);
                put(first + i, across - 1 - c, dark);
            }
        }
    };
    if (!second) {
        wedge(0, half, false);
        wedge(half, half - t, true);
        wedge(lines - t - 1, t, true);
    } else {
        wedge(0, half - t, false);
        wedge(half - t, t, false);
        wedge(half, half, true);
    }
    for (int c = 0; c < across; c++)
        put(half, c, dark);
    return out;
}

// Whole frames of small and odd-sized planes, down to 4:1:0 chroma planes
// of 3 lines, and long overlaps. With odd plane heights the squeezes of
// odd counts leave lines inside the page and the last line of the second
// half unwritten too.
TEST_F(FlipPage, SmallOddAndLongOverlapFramesMatchTheStepsSampleBySample) {
    struct Case {
        const VSFormat *format;
        int width, height, frames;
    };
    const Case cases[] = {
        {preset(pfYUV420P8), 44, 26, 9},    {preset(pfYUV420P16), 26, 46, 8},
        {preset(pfYUV410P8), 12, 20, 8},    {preset(pfYUV410P8), 40, 60, 33},
        {preset(pfGray8), 15, 15, 8},       {preset(pfRGB24), 21, 13, 9},
        {format(cmYUV, stFloat, 32, 1, 1), 30, 30, 61},
        {format(cmYCoCg, stInteger, 10, 1, 1), 42, 26, 10}, {preset(pfYUV444PH), 21, 13, 12},
        // The smallest planes that draw a page: one sample across the turn.
        {preset(pfGray8), 1, 12, 8},        {preset(pfGray8), 12, 1, 8},
        {preset(pfYUV420P8), 2, 16, 8},     {preset(pfYUV420P8), 16, 2, 8},
        {preset(pfGray8), 1, 1, 8},
    };
    for (const Case &c : described(cases)) {
        for (int left : {0, 1}) {
            SCOPED_TRACE(std::string(c.format->name) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + " overlap " + std::to_string(c.frames) + " left " +
                         std::to_string(left));
            FilterResult r = flipPage(c.format, c.width, c.height, c.frames, {{"left", left}});
            ASSERT_TRUE(r.ok()) << r.error;
            const int n = c.frames, W = c.width, H = c.height;
            for (int k = 0; k < n; k++) {
                Frame out = getFrame(r.clip, k);
                Frame fromA = getFrame(a, k);
                Frame fromB = getFrame(b, k);
                int turnW = int(int64_t(k + 1) * W / (n + 1)), turnH = int(int64_t(k + 1) * H / (n + 1));
                int wedgeW = (W / 20) * (k + 1) / (n + 1), wedgeH = (H / 20) * (k + 1) / (n + 1);
                const bool second = k > n / 2;
                if (!second && (left ? turnW : turnH) <= 4) {
                    EXPECT_TRUE(sameFrameObject(api(), out, fromA)) << "k " << k;
                    continue;
                }
                if (second) {
                    turnW -= W / 2, turnH -= H / 2, wedgeW = W / 20 - wedgeW, wedgeH = H / 20 - wedgeH;
                    if (left ? turnH > H / 2 - 4 : turnW > W / 2 - 4) {
                        EXPECT_TRUE(sameFrameObject(api(), out, fromB)) << "k " << k;
                        continue;
                    }
                }
                const VSFormat *f = c.format;
                const int t = left ? turnW & ~3 : turnH & ~3;
                const int d = left ? wedgeH : wedgeW;
                const bool bytes = f->sampleType == stInteger && f->bitsPerSample == 8;
                for (int p = 0; p < f->numPlanes; p++) {
                    const int sw = p ? f->subSamplingW : 0, sh = p ? f->subSamplingH : 0;
                    PlaneSamples expected;
                    try {
                        // Colour planes of subsampled formats follow plane 0.
                        expected = sw == 0 && sh == 0
                                       ? flipModel(planeSamples(fromA, p), planeSamples(fromB, p), left, second, t, d,
                                                   bytes, darkOf(f, p))
                                       : colourFollowingPlaneZero(flipModel(positionsOf(W, H, false),
                                                                            positionsOf(W, H, true), left, second, t,
                                                                            d, bytes, kNoClip),
                                                                  planeSamples(fromA, p), planeSamples(fromB, p), sw,
                                                                  sh, darkOf(f, p));
                    } catch (const std::out_of_range &e) {
                        ADD_FAILURE() << "k " << k << " plane " << p << ": the steps reach " << e.what();
                        continue;
                    }
                    EXPECT_TRUE(samePlane(planeSamples(out, p), expected)) << "k " << k << " plane " << p;
                }
            }
        }
    }
}

// k = 0 of a long overlap draws no page: clip A's own frame. At the end,
// the test for a nearly complete page looks at the other dimension: on
// 64x48 with 20 overlap frames, k = 19 gives turnH 45 - 24 = 21 > 20, so the
// horizontal turn gives clip B's own frame, but turnW 60 - 32 = 28 is not
// above 28 and the vertical turn draws.
TEST_F(FlipPage, ThinAndNearlyCompletePagesGiveTheSourcesOwnFrames) {
    struct Case {
        int width, height, frames, left, k;
        char own;  // 'A', 'B' or '-' (drawn)
    };
    const Case cases[] = {
        {1920, 1080, 300, 0, 0, 'A'}, {1920, 1080, 300, 1, 0, '-'}, {1920, 1080, 500, 1, 0, 'A'},
        {64, 48, 20, 1, 19, 'B'},     {64, 48, 20, 0, 19, '-'},     {64, 48, 20, 1, 18, '-'},
    };
    for (const Case &c : cases) {
        FilterResult r = flipPage(preset(pfYUV420P8), c.width, c.height, c.frames, {{"left", c.left}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, c.k);
        Frame fromA = getFrame(a, c.k);
        Frame fromB = getFrame(b, c.k);
        const std::string what =
            std::to_string(c.width) + "x" + std::to_string(c.height) + " left " + std::to_string(c.left);
        EXPECT_EQ(sameFrameObject(api(), out, fromA), c.own == 'A') << what;
        EXPECT_EQ(sameFrameObject(api(), out, fromB), c.own == 'B') << what;
    }
}

TEST_F(FlipPage, LeftIsASwitchThatDefaultsToTheVerticalTurn) {
    FilterResult absent = flipPage(preset(pfYUV420P8), 64, 48, 10);
    Node x = a.clone(), y = b.clone();
    FilterResult off = callFilter("FlipPage", {{"clip", x}, {"clipb", y}, {"left", 0}});
    FilterResult on = callFilter("FlipPage", {{"clip", x}, {"clipb", y}, {"left", 1}});
    ASSERT_TRUE(absent.ok() && off.ok() && on.ok()) << absent.error << off.error << on.error;
    EXPECT_TRUE(sameFrame(getFrame(absent.clip, 3), getFrame(off.clip, 3)));
    EXPECT_FALSE(sameFrame(getFrame(on.clip, 3), getFrame(off.clip, 3)));
    for (int64_t value : {int64_t(2), int64_t(-1), int64_t(1) << 32}) {
        FilterResult other = callFilter("FlipPage", {{"clip", x}, {"clipb", y}, {"left", value}});
        ASSERT_TRUE(other.ok()) << other.error;
        EXPECT_TRUE(sameFrame(getFrame(other.clip, 3), getFrame(on.clip, 3))) << value;
    }
    FilterResult shortOverlap = callFilter("FlipPage", {{"clip", x}, {"clipb", y}, {"overlap", 0.7}});
    EXPECT_EQ(shortOverlap.error, "FlipPage: overlap must result in atleast 8 frames and clips must have at least "
                                  "frames equal to overlap ");
}

}  // namespace
