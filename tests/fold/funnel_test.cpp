// Funnel through the plug-in: hand-worked funnel lines of 1920x1080 clips
// with 25 overlap frames at all four edges in both halves and every sample
// kind, every frame of small, odd-sized and long-overlap clips against the
// steps worked sample by sample (lines next to the plane's edges included),
// the frames too small to draw, and the option check.
#include "plane_model.h"

#include <held_clip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// The funnel of one plane for frame k of n: its depth `along` the lines
// counted from the edge and its width `across` them, at the plane's scale,
// and how far clip A has slid in (second half).
struct PlaneFunnel {
    bool second;
    float fW, fH;
    int sW, sH;
};

PlaneFunnel funnelOf(int width, int height, int n, int k, int shiftW, int shiftH) {
    float funnelW = float(2.0 * width * (k + 1) / (n + 1));
    float funnelH = float(2.0 * height * (k + 1) / (n + 1));
    const bool second = 2 * k >= n;
    if (second) {
        funnelW = float(2.0 * width * (n - k) / (n + 1));
        funnelH = float(2.0 * height * (n - k) / (n + 1));
    }
    const int slideW = int(int64_t(2 * k - n) * width / n);
    const int slideH = int(int64_t(2 * k - n) * height / n);
    return {second, funnelW / float(1 << shiftW), funnelH / float(1 << shiftH), slideW >> shiftW, slideH >> shiftH};
}

bool verticalEdge(int dir) {
    return dir == 1 || dir == 3;
}

// Line i of the funnel, counted from the edge: the samples it spans and its
// factor. First half: i / depth of the line's length; second half:
// i * width / lines samples.
struct Squeeze {
    int count;
    double factor;
};

Squeeze squeezeOf(const PlaneFunnel &f, bool vertical, int length, int lines, int i) {
    const float along = vertical ? f.fH : f.fW;
    const float across = vertical ? f.fW : f.fH;
    if (!f.second)
        return {int(float(int64_t(i) * length) / along), double(along) / i};
    return {int(float(i) * across / float(lines)), double(float(float(int64_t(length) * lines) / (float(i) * across)))};
}

// The transition frame as its steps go, on one plane: clip B, the funnel
// lines squeezed from clip A, then (first half) clip A's own lines from
// trunc(depth) on. A funnel line whose source line would lie outside the
// plane is not drawn.
PlaneSamples funnelModel(PlaneSamples a, const PlaneSamples &b, int dir, const PlaneFunnel &f) {
    PlaneSamples out = b;
    const bool vertical = verticalEdge(dir);
    const int lines = vertical ? out.height : out.width;
    const int length = vertical ? out.width : out.height;
    const bool mirrored = dir == 2 || dir == 3;
    auto lineOf = [&](int i) { return mirrored ? lines - 1 - i : i; };
    const float along = vertical ? f.fH : f.fW;
    const int slide = vertical ? f.sH : f.sW;
    auto draw = [&](int i, int source) {
        const Squeeze s = squeezeOf(f, vertical, length, lines, i);
        squeezeLine(LineRef{&out, vertical, lineOf(i)}, length / 2, LineRef{&a, vertical, lineOf(source)},
                    length / 2, s.count, s.factor);
    };
    if (!f.second) {
        for (int i = 1; along > 1.0f && float(i) < along && i < lines; i++)
            draw(i, i);
        for (int i = int(along); i < lines; i++)
            copyLine(LineRef{&out, vertical, lineOf(i)}, LineRef{&a, vertical, lineOf(i)});
    } else if (vertical) {
        for (int i = 1; along > 1.0f && float(i) < along && slide + i < lines; i++)
            draw(i, slide + i);
    } else {
        for (int i = 1; i <= lines - slide - 1; i++)
            draw(i, slide + i);
    }
    return out;
}

// A colour plane follows plane 0's funnel: each sample shows the clip and
// the place that the plane-0 sample at the top-left of its block shows,
// taken to the plane. Rows squeezed at the top and bottom edges whose
// plane's centre is the top of a block take the places left of the centre
// rounded toward it, as squeezing the plane's own row about its centre by
// the plane-0 factor does.
PlaneSamples funnelColour(const PlaneSamples &sources, const PlaneSamples &a, const PlaneSamples &b, int dir, int width,
                          int shiftW, int shiftH) {
    const int centre = width / 2;
    ToPlane toPlaneX = nullptr;
    if (verticalEdge(dir) && ((centre >> shiftW) << shiftW) == centre)
        toPlaneX = [centre, shiftW](int sx, int) {
            return sx < centre ? (centre >> shiftW) - ((centre - sx) >> shiftW) : sx >> shiftW;
        };
    return colourFollowingPlaneZero(sources, a, b, shiftW, shiftH, kNoClip, toPlaneX);
}

class Funnel : public PluginTest {
protected:
    // Held clips of `frames` frames at `frames` fps, so that the default
    // overlap of one second is exactly `frames` transition frames. Long
    // clips repeat their first few frames.
    FilterResult funnel(const VSFormat *format, int width, int height, int frames, std::vector<Arg> options = {}) {
        const int made = std::min(frames, 4);
        a = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "A"), frames));
        b = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "B"), frames));
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("Funnel", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    // Every plane of transition frame k against the model; false when the
    // frame is one of the sources itself.
    void expectModelFrame(const Node &clip, int dir, int n, int k) {
        Frame out = getFrame(clip, k);
        Frame fromA = getFrame(a, k);
        Frame fromB = getFrame(b, k);
        const VSFormat *f = fromA.format();
        const int w = fromA.width(), h = fromA.height();
        // Tested on the extent of the first half's formula, in either half.
        if ((verticalEdge(dir) ? float(2.0 * w * (k + 1) / (n + 1)) : float(2.0 * h * (k + 1) / (n + 1))) <= 4.0f) {
            EXPECT_TRUE(sameFrameObject(api(), out, fromA)) << "k " << k << ": clip A's own frame";
            return;
        }
        EXPECT_EQ(sourceOf(out), sourceOf(fromB)) << "k " << k;
        // Colour planes of subsampled formats follow plane 0's funnel.
        const PlaneFunnel lumaFunnel = funnelOf(w, h, n, k, 0, 0);
        const PlaneSamples sources = funnelModel(positionsOf(w, h, false), positionsOf(w, h, true), dir, lumaFunnel);
        for (int p = 0; p < f->numPlanes; p++) {
            const int shiftW = p ? f->subSamplingW : 0;
            const int shiftH = p ? f->subSamplingH : 0;
            PlaneSamples expected;
            try {
                expected =
                    shiftW == 0 && shiftH == 0
                        ? funnelModel(planeSamples(fromA, p), planeSamples(fromB, p), dir, lumaFunnel)
                        : funnelColour(sources, planeSamples(fromA, p), planeSamples(fromB, p), dir, w, shiftW, shiftH);
            } catch (const std::out_of_range &e) {
                ADD_FAILURE() << "k " << k << " plane " << p << ": the model reads " << e.what();
                continue;
            }
            EXPECT_TRUE(samePlane(planeSamples(out, p), expected)) << "k " << k << " plane " << p;
        }
    }

    Node a, b;
};

// One line of a 1920x1080 transition frame with 25 overlap frames: row
// `line` of the top and bottom funnels, column `line` of the side ones.
// kClipB: clip B's own line; kClipA: clip A's own line; otherwise clip A's
// line `from` squeezed into `count` samples about the middle (a count below
// 2 draws nothing, and the line is clip B's). A line of a 4:2:0 colour plane
// shows what plane-0 line 2 * line shows, and `count` is that line's: its
// squeeze covers the colour samples whose top-left plane-0 sample it covers,
// each from the colour sample of its plane-0 source (in the top and bottom
// funnels' rows, sources left of the middle rounded toward it).
constexpr int kClipB = -1;
constexpr int kClipA = -2;

struct LineCase {
    int dir;
    int k;
    int plane;  // 0, or 1 for the 960x540 chroma planes of 4:2:0
    int line;
    int from;
    int count;
};

// k = 5: depth 498.46 (top) or 886.15 (sides) in plane 0. k = 20: depth
// 415.38 by 738.46 across (top) and clip A slid in by 648 rows, or 1152
// columns for the sides, whose lines run up to column 1920 - 1152 - 1.
const LineCase kLines1080p[] = {
    // Top, first half: lines 1 .. 497 squeezed, from row 498 on clip A's own.
    {1, 5, 0, 0, kClipB, 0},   {1, 5, 0, 1, 1, 3},          {1, 5, 0, 100, 100, 385},
    {1, 5, 0, 497, 497, 1914}, {1, 5, 0, 498, kClipA, 0},   {1, 5, 0, 1079, kClipA, 0},
    {1, 5, 1, 0, kClipB, 0},   {1, 5, 1, 1, 1, 7},          {1, 5, 1, 248, 248, 1910},
    {1, 5, 1, 249, kClipA, 0},
    // Top, second half: row i from clip A's row 648 + i (324 + i in chroma).
    {1, 20, 0, 0, kClipB, 0},  {1, 20, 0, 2, 650, 1},       {1, 20, 0, 3, 651, 2},
    {1, 20, 0, 415, 1063, 283}, {1, 20, 0, 416, kClipB, 0}, {1, 20, 1, 207, 531, 283},
    {1, 20, 1, 208, kClipB, 0},
    // Bottom: the same counted up from row 1079.
    {3, 5, 0, 1079, kClipB, 0}, {3, 5, 0, 1078, 1078, 3},   {3, 5, 0, 582, 582, 1914},
    {3, 5, 0, 581, kClipA, 0}, {3, 5, 0, 0, kClipA, 0},     {3, 20, 0, 664, 16, 283},
    {3, 20, 0, 663, kClipB, 0}, {3, 20, 1, 332, 8, 283},
    // Left, first half: columns 1 .. 885 squeezed, from column 886 on clip A's.
    {4, 5, 0, 0, kClipB, 0},   {4, 5, 0, 1, 1, 1},          {4, 5, 0, 2, 2, 2},
    {4, 5, 0, 443, 443, 539},  {4, 5, 0, 885, 885, 1078},   {4, 5, 0, 886, kClipA, 0},
    {4, 5, 1, 442, 442, 1077}, {4, 5, 1, 443, kClipA, 0},
    // Left, second half: column i from clip A's column 1152 + i.
    {4, 20, 0, 10, 1162, 2},   {4, 20, 0, 767, 1919, 165},  {4, 20, 0, 768, kClipB, 0},
    {4, 20, 1, 383, 959, 165}, {4, 20, 1, 384, kClipB, 0},
    // Right: mirrored, column 1919 - i.
    {2, 5, 0, 1919, kClipB, 0}, {2, 5, 0, 1034, 1034, 1078}, {2, 5, 0, 1033, kClipA, 0},
    {2, 20, 0, 1909, 757, 2},  {2, 20, 0, 1152, 0, 165},    {2, 20, 0, 1151, kClipB, 0},
};

TEST_F(Funnel, HandWorkedLinesAtEveryEdgeInEverySampleKind) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                   format(cmYUV, stFloat, 32, 1, 1), preset(pfRGB24),
                                                   preset(pfGrayS)};
    for (const VSFormat *f : formats) {
        for (int dir = 1; dir <= 4; dir++) {
            SCOPED_TRACE(std::string(f->name) + " dir " + std::to_string(dir));
            FilterResult r = funnel(f, 1920, 1080, 25, {{"dir", dir}});
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k : {5, 20}) {
                Frame out = getFrame(r.clip, k);
                Frame fromA = getFrame(a, k);
                Frame fromB = getFrame(b, k);
                EXPECT_EQ(sourceOf(out), sourceOf(fromB)) << "clip B's properties";
                const bool vertical = verticalEdge(dir);
                for (const LineCase &c : kLines1080p) {
                    if (c.dir != dir || c.k != k)
                        continue;
                    // Planes 1 and 2 of RGB and the other unsubsampled
                    // formats are drawn like plane 0.
                    const bool subsampled = f->subSamplingW > 0;
                    for (int p = 0; p < f->numPlanes; p++) {
                        if ((p > 0 && subsampled) != (c.plane > 0))
                            continue;
                        const int shift = p ? f->subSamplingW : 0;
                        const PlaneFunnel pf = funnelOf(1920, 1080, 25, k, 0, 0);
                        const int lines = vertical ? 1080 : 1920;
                        const int length = vertical ? 1920 : 1080;
                        LineSamples expected = lineSamples(c.from == kClipA ? fromA : fromB, p, vertical, c.line);
                        if (c.from >= 0) {
                            const int line0 = c.line << shift;
                            const int i = dir == 2 || dir == 3 ? lines - 1 - line0 : line0;
                            const Squeeze s = squeezeOf(pf, vertical, length, lines, i);
                            ASSERT_EQ(s.count, c.count) << "line " << c.line;
                            const LineSamples from = lineSamples(fromA, p, vertical, c.from);
                            if (shift == 0) {
                                squeezeLine(expected, length / 2, from, length / 2, c.count, s.factor);
                            } else {
                                // The colour samples at plane-0 offsets
                                // -(half - 1) .. half - 1 from the middle.
                                const int middle = length / 2, half = c.count / 2;
                                for (int pos = (middle - half + 2) >> 1; pos << 1 < middle + half; pos++) {
                                    const int d = (pos << 1) - middle;
                                    const int source = d < 0 ? middle - int(s.factor * -d) : middle + int(s.factor * d);
                                    expected[pos] = from[vertical && d < 0 ? (middle >> 1) - ((middle - source) >> 1)
                                                                           : source >> 1];
                                }
                            }
                        }
                        EXPECT_TRUE(sameLine(lineSamples(out, p, vertical, c.line), expected))
                            << "k " << k << " plane " << p << (vertical ? " row " : " column ") << c.line;
                    }
                }
            }
        }
    }
}

// Small and odd-sized planes, whole frames. 44x26 4:2:0 has 22x13 chroma
// planes and 26x44 13x22 ones: with 9 overlap frames, k = 4 is the last frame
// of the first half, whose funnel is as deep as the plane (line 12 of 13 is
// drawn and no line of clip A is kept). 61 overlap frames are more than
// twice the chroma planes' lines, so the second half's funnel lines reach
// their planes' last source lines. 4:1:0 at 12x20 has 3x5 chroma planes;
// the smallest planes are one sample wide or high.
TEST_F(Funnel, SmallOddAndLongOverlapFramesMatchTheStepsSampleBySample) {
    struct Case {
        const VSFormat *format;
        int width, height, frames;
    };
    const Case cases[] = {
        {preset(pfYUV420P8), 44, 26, 9},   {preset(pfYUV420P8), 26, 44, 9},
        {preset(pfYUV420P16), 44, 26, 61}, {format(cmYUV, stFloat, 32, 1, 1), 26, 44, 61},
        {preset(pfYUV410P8), 12, 20, 8},   {preset(pfYUV410P8), 20, 12, 33},
        {preset(pfGray8), 9, 7, 8},        {preset(pfRGB24), 13, 11, 27},
        {preset(pfYUV420P8), 8, 8, 8},     {format(cmYCoCg, stInteger, 10, 1, 1), 42, 26, 10},
        {preset(pfYUV444PH), 21, 13, 12},
        // The smallest planes: a row or a column, 1x1 chroma.
        {preset(pfGray8), 8, 1, 8},        {preset(pfGray8), 1, 8, 8},
        {preset(pfYUV420P8), 16, 2, 8},    {preset(pfYUV420P8), 2, 16, 8},
        {preset(pfYUV410P8), 4, 4, 8},
    };
    for (const Case &c : described(cases)) {
        for (int dir = 1; dir <= 4; dir++) {
            SCOPED_TRACE(std::string(c.format->name) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + " overlap " + std::to_string(c.frames) + " dir " +
                         std::to_string(dir));
            FilterResult r = funnel(c.format, c.width, c.height, c.frames, {{"dir", dir}});
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k = 0; k < c.frames; k++)
                expectModelFrame(r.clip, dir, c.frames, k);
        }
    }
}

// Frames too small for a funnel are clip A's own: 16 samples wide with 8
// overlap frames give a width of 32 / 9 at k = 0 (the top and bottom funnels
// test the width, the sides the height); 1000 overlap frames on 1920x1080
// give 3.84 by 2.16.
TEST_F(Funnel, FramesTooSmallForAFunnelAreClipAsOwn) {
    struct Case {
        int width, height, frames, dir, k;
        bool own;
    };
    const Case cases[] = {
        {16, 48, 8, 1, 0, true},       {16, 48, 8, 3, 0, true},       {16, 48, 8, 4, 0, false},
        {48, 16, 8, 2, 0, true},       {48, 16, 8, 1, 0, false},      {16, 48, 8, 1, 1, false},
        {1920, 1080, 1000, 1, 0, true}, {1920, 1080, 1000, 4, 0, true}, {1920, 1080, 1000, 1, 1, false},
    };
    for (const Case &c : cases) {
        FilterResult r = funnel(preset(pfYUV420P8), c.width, c.height, c.frames, {{"dir", c.dir}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, c.k);
        Frame fromA = getFrame(a, c.k);
        EXPECT_EQ(sameFrameObject(api(), out, fromA), c.own)
            << c.width << "x" << c.height << " overlap " << c.frames << " dir " << c.dir << " k " << c.k;
    }
}

TEST_F(Funnel, DirDefaultsToTheTopAndTakesOneToFour) {
    FilterResult absent = funnel(preset(pfYUV420P8), 64, 48, 10);
    Node x = a.clone(), y = b.clone();
    FilterResult top = callFilter("Funnel", {{"clip", x}, {"clipb", y}, {"dir", 1}});
    // Checked on the low 32 bits: 2^32 + 1 is 1.
    FilterResult wrapped = callFilter("Funnel", {{"clip", x}, {"clipb", y}, {"dir", (int64_t(1) << 32) + 1}});
    ASSERT_TRUE(absent.ok() && top.ok() && wrapped.ok()) << absent.error << top.error << wrapped.error;
    for (int n = 0; n < 10; n++) {
        EXPECT_TRUE(sameFrame(getFrame(absent.clip, n), getFrame(top.clip, n))) << n;
        EXPECT_TRUE(sameFrame(getFrame(wrapped.clip, n), getFrame(top.clip, n))) << n;
    }
    for (int64_t dir : {int64_t(0), int64_t(5), int64_t(-1), int64_t(1) << 32}) {
        FilterResult r = callFilter("Funnel", {{"clip", x}, {"clipb", y}, {"dir", dir}});
        EXPECT_EQ(r.error, "Funnel: valid values for dir are 1 to 4 only ") << dir;
    }
    // The common checks come first.
    FilterResult shortOverlap = callFilter("Funnel", {{"clip", x}, {"clipb", y}, {"overlap", 0.5}, {"dir", 9}});
    EXPECT_EQ(shortOverlap.error, "Funnel: overlap must result in atleast 8 frames and clips must have at least "
                                  "frames equal to overlap ");
}

}  // namespace
