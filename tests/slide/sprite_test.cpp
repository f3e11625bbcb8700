// Sprite through the plug-in: the hand-worked faces, seams and wedges of
// 1920x1080 clips with 8 overlap frames in all four directions and every
// sample kind (wedges on plane 0 of YUV and Gray, on every plane of RGB);
// whole small, odd-sized, narrow and long-overlap frames against the steps
// sample by sample, with the lines no squeeze writes and the colour lines
// that follow plane 0's; the frames that are a source's own; and the option
// check.
#include "../fold/plane_model.h"

#include <held_clip.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// One plane along the motion (rows for up and down, columns for right and
// left): the seam, the two faces, each a whole line of its clip squeezed
// about the line's middle, and the wedge depths at the far ends.
struct Face {
    int count;
    int centre;
    float factor;
};

struct Box {
    int lines;
    int seam;
    Face b, a;
    int e1, e2;  // wedge depth at line 0 and (nearly) at the last line
};

bool writes(const Face &f, int line) {
    return std::abs(line - f.centre) < f.count / 2;
}

// What line l of a box shows: the clip ('A' or 'B', '-' where no squeeze
// writes it) and the line of that clip, as its face's squeeze picks it.
struct Shown {
    char clip;
    int source;
};

Shown squeezed(const Box &g, int l) {
    if (l < 0 || l >= g.lines || !(writes(g.b, l) || writes(g.a, l)))
        return {'-', 0};
    const Face &f = writes(g.b, l) ? g.b : g.a;
    const int p = int(double(f.factor) * std::abs(l - f.centre));
    return {writes(g.b, l) ? 'B' : 'A', l < f.centre ? g.lines / 2 - p : g.lines / 2 + p};
}

// Each line no squeeze writes repeats the nearest written one (the one
// before it when two are as near).
Shown shown(const Box &g, int l) {
    for (int d = 0;; d++) {
        if (squeezed(g, l - d).clip != '-')
            return squeezed(g, l - d);
        if (squeezed(g, l + d).clip != '-')
            return squeezed(g, l + d);
    }
}

// The line along the motion at cross position `cross`: the faces with their
// repeated lines, then the wedges.
LineSamples expectedLine(const Box &g, bool wedges, int cross, int across, const LineSamples &a,
                         const LineSamples &b) {
    LineSamples out{std::vector<double>(size_t(g.lines), std::nan(""))};
    for (int l = 0; l < g.lines; l++) {
        const Shown s = shown(g, l);
        out[l] = s.clip == 'B' ? b[s.source] : a[s.source];
    }
    if (!wedges)
        return out;
    for (int l = 0; l < g.lines; l++) {
        int64_t n = l < g.seam ? int64_t(g.seam - l) * g.e1 / g.seam : int64_t(l - g.seam) * g.e2 / (g.lines - g.seam);
        n = std::min<int64_t>(n, across);
        if (cross < n || cross >= across - n)
            out[l] = 0.0;
    }
    return out;
}

// A colour plane subsampled by 2^shift along the motion, `lines` long, has
// no wedges, and each line shows the clip that plane-0 line l << shift
// shows, at the line of this plane that holds that line's source (shifted
// down). Up and down that is every row exactly. Right and left the columns
// are squeezed with plane 0's faces carried to the plane: every count and
// centre shifted down, the factor kept, about the line holding the source
// plane 0's face squeezes to the carried centre's top-left line (the
// plane's middle where that would read past the plane's ends). That picks within one column of
// the source; where it would show the other clip or stray further, by the
// seam and the ends, the column is plane 0's.
LineSamples expectedColourLine(const Box &luma, int shift, int lines, bool rows, const LineSamples &a,
                               const LineSamples &b) {
    struct Carried {
        Face face;
        int source;
    };
    const auto carried = [&](const Face &f) {
        const Face c{f.count >> shift, f.centre >> shift, f.factor};
        // The face's source for its line c.centre << shift, up to 2^shift - 1
        // lines before its centre.
        const int before = int(double(f.factor) * (f.centre - (c.centre << shift)));
        const int reach = c.count / 2 >= 1 ? int(double(c.factor) * (c.count / 2 - 1)) : 0;
        const int source = (luma.lines / 2 - before) >> shift;
        return Carried{c, source - reach < 0 || source + reach >= lines ? lines / 2 : source};
    };
    const Carried faces[] = {carried(luma.b), carried(luma.a)};
    LineSamples out{std::vector<double>(size_t(lines), std::nan(""))};
    for (int l = 0; l < lines; l++) {
        Shown s = shown(luma, l << shift);
        s.source >>= shift;
        for (int i = 0; i < 2 && !rows; i++) {
            const Face &f = faces[i].face;
            if (!writes(f, l))
                continue;
            const int p = int(double(f.factor) * std::abs(l - f.centre));
            const Shown drawn{i == 0 ? 'B' : 'A', l < f.centre ? faces[i].source - p : faces[i].source + p};
            if (drawn.clip == s.clip && std::abs(drawn.source - s.source) <= 1)
                s = drawn;
            break;
        }
        out[l] = s.clip == 'B' ? b[s.source] : a[s.source];
    }
    return out;
}

struct SpriteCase {
    const char *what;
    int dir;
    int k;
    Box luma;  // plane 0 and every plane of RGB and 4:4:4; the lines of 4:2:0 chroma follow it
    std::vector<std::pair<int, int>> repeated;  // luma: a line no squeeze writes -> the line it repeats
};

// 1920x1080, 8 overlap frames.
//  - Down, k 0: v 120. Clip B's picture squeezed by 9 into rows 1 .. 119,
//    clip A's by 1.125 into rows 121 .. 1079; wedges 108 deep in all, 96 at
//    row 0 and 11 at row 1079.
//  - Up, k 3: v 480, seam at row 600. Clip A in rows 1 .. 599, clip B in
//    601 .. 1079; wedges 48 at row 0, 59 at row 1079.
//  - Right, k 5: u 1280. Clip B in columns 1 .. 1279, clip A in
//    1281 .. 1919; wedges 64 and 127 of 192.
//  - Left, k 1: u 426 -> 424, seam at column 1496. Clip A in columns
//    1 .. 1495, clip B in 1497 .. 1919; wedges 42 and 149 of 192.
const SpriteCase kCases[] = {
    {"down at k 0", 3, 0, {1080, 120, {120, 60, 9.0f}, {960, 600, 1.125f}, 96, 12}, {{0, 1}, {120, 119}}},
    {"up at k 3", 1, 3, {1080, 600, {480, 840, 2.25f}, {600, 300, 1.8f}, 48, 60}, {{0, 1}, {600, 599}}},
    {"right at k 5", 2, 5, {1920, 1280, {1280, 640, 1.5f}, {640, 1600, 3.0f}, 64, 128}, {{0, 1}, {1280, 1279}}},
    {"left at k 1",
     4,
     1,
     {1920, 1496, {424, 1708, float(1920) / float(424)}, {1496, 748, float(1920) / float(1496)}, 42, 150},
     {{0, 1}, {1496, 1495}}},
};

class Sprite : public PluginTest {
protected:
    // Held clips of `frames` frames at `frames` fps (the default overlap is
    // `frames` transition frames); long clips repeat their first frames.
    FilterResult sprite(const VSFormat *format, int width, int height, int frames, std::vector<Arg> options = {}) {
        const int made = std::min(frames, 4);
        a = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "A"), frames));
        b = Node(standin::holdFrames(host(), makeClip(format, width, height, made, frames, 1, "B"), frames));
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("Sprite", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

TEST(SpriteGeometry, TheHandWorkedBoxesLeaveTheirRepeatedLinesUnwritten) {
    for (const SpriteCase &c : kCases) {
        for (int l = 0; l < c.luma.lines; l++) {
            const bool listed = std::any_of(c.repeated.begin(), c.repeated.end(), [&](auto r) { return r.first == l; });
            EXPECT_EQ(writes(c.luma.b, l) || writes(c.luma.a, l), !listed) << c.what << ": line " << l;
        }
    }
}

TEST_F(Sprite, HandWorkedFacesSeamsAndWedgesInEverySampleKind) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                   format(cmYUV, stFloat, 32, 1, 1), preset(pfRGB24),
                                                   preset(pfRGBS), preset(pfGray8)};
    for (const SpriteCase &c : kCases) {
        for (const VSFormat *f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f->name);
            FilterResult r = sprite(f, 1920, 1080, 8, {{"dir", c.dir}});
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, c.k);
            Frame fromA = getFrame(a, c.k);
            Frame fromB = getFrame(b, c.k);
            EXPECT_EQ(sourceOf(out), sourceOf(fromA)) << "clip A's properties";
            const bool rows = c.dir == 1 || c.dir == 3;  // the lines across the motion
            for (int p = 0; p < f->numPlanes; p++) {
                const bool chroma = p > 0 && f->subSamplingW > 0;
                const bool wedges = p == 0 || f->colorFamily == cmRGB;
                const int across = rows ? out.width(p) : out.height(p);
                const int lines = rows ? out.height(p) : out.width(p);
                for (int cross : {0, 1, 11, 12, 42, 47, 48, 95, 96, 127, across / 2, across - 97, across - 13,
                                  across - 12, across - 1}) {
                    const LineSamples lineA = lineSamples(fromA, p, !rows, cross);
                    const LineSamples lineB = lineSamples(fromB, p, !rows, cross);
                    const LineSamples expected = chroma ? expectedColourLine(c.luma, 1, lines, rows, lineA, lineB)
                                                        : expectedLine(c.luma, wedges, cross, across, lineA, lineB);
                    EXPECT_TRUE(sameLine(lineSamples(out, p, !rows, cross), expected))
                        << "plane " << p << (rows ? " column " : " row ") << cross;
                }
            }
        }
    }
}

// The steps for any plane, worked out from the clip's sizes.
Box boxOf(int dir, int lines, int n, int k) {
    const int extent = int(int64_t(k + 1) * lines / (n + 1)) & ~3;
    const int rest = lines - extent;
    const float toB = float(lines) / float(extent), toA = float(lines) / float(rest);
    const int tenth = lines / 10;
    Box g{};
    g.lines = lines;
    if (dir == 2 || dir == 3) {
        g.seam = extent;
        g.b = {extent, extent / 2, toB};
        g.a = {rest, (extent + lines) / 2, toA};
    } else {
        g.seam = rest;
        g.b = {extent, lines - extent / 2, toB};
        g.a = {rest, rest / 2, toA};
    }
    g.e1 = int(int64_t(lines - g.seam) * tenth / lines);
    g.e2 = tenth - g.e1;
    return g;
}

// Small and odd-sized planes down to 4:1:0 chroma planes of 3 lines, where
// an odd count leaves a third line unwritten; planes so narrow across the
// motion that the wedges, a tenth of the lines along it, are deeper than a
// line is long; long overlaps.
TEST_F(Sprite, SmallOddNarrowAndLongOverlapFramesMatchTheStepsSampleBySample) {
    struct Case {
        const VSFormat *format;
        int width, height, frames;
    };
    const Case cases[] = {
        {preset(pfYUV420P8), 44, 26, 9},     {preset(pfYUV420P16), 26, 46, 8},
        {preset(pfYUV410P8), 12, 20, 8},     {preset(pfYUV410P8), 40, 60, 33},
        {preset(pfGray8), 15, 13, 8},        {preset(pfRGB24), 21, 13, 9},
        {preset(pfGray8), 8, 400, 20},       {preset(pfRGBS), 400, 8, 20},
        {format(cmYUV, stFloat, 32, 1, 1), 30, 30, 61},
        {format(cmYCoCg, stInteger, 10, 1, 1), 42, 26, 10}, {preset(pfYUV444PH), 21, 13, 12},
        // The smallest planes that draw: one sample across the motion.
        {preset(pfGray8), 1, 12, 8},        {preset(pfGray8), 12, 1, 8},
        {preset(pfYUV420P8), 2, 16, 8},     {preset(pfYUV420P8), 16, 2, 8},
        {preset(pfGray8), 1, 1, 8},
    };
    for (const Case &c : described(cases)) {
        for (int dir = 1; dir <= 4; dir++) {
            SCOPED_TRACE(std::string(c.format->name) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height) + " overlap " + std::to_string(c.frames) + " dir " +
                         std::to_string(dir));
            FilterResult r = sprite(c.format, c.width, c.height, c.frames, {{"dir", dir}});
            ASSERT_TRUE(r.ok()) << r.error;
            const bool rows = dir == 1 || dir == 3;
            const VSFormat *f = c.format;
            for (int k = 0; k < c.frames; k++) {
                Frame out = getFrame(r.clip, k);
                Frame fromA = getFrame(a, k);
                Frame fromB = getFrame(b, k);
                char own = '-';
                for (int p = 0; p < f->numPlanes && own == '-'; p++) {
                    const int shift = p ? (rows ? f->subSamplingH : f->subSamplingW) : 0;
                    const int lines = rows ? out.height(p) : out.width(p);
                    const int extent = int(int64_t(k + 1) * lines / (c.frames + 1)) & ~3;
                    if (extent < (4 >> shift))
                        own = 'A';
                    else if (extent > lines - (4 >> shift))
                        own = 'B';
                }
                if (own != '-') {
                    EXPECT_TRUE(sameFrameObject(api(), out, own == 'A' ? fromA : fromB)) << "k " << k;
                    continue;
                }
                const Box luma = boxOf(dir, rows ? out.height(0) : out.width(0), c.frames, k);
                for (int p = 0; p < f->numPlanes; p++) {
                    const int shift = p ? (rows ? f->subSamplingH : f->subSamplingW) : 0;
                    const int lines = rows ? out.height(p) : out.width(p);
                    const Box g = boxOf(dir, lines, c.frames, k);
                    const bool wedges = p == 0 || f->colorFamily == cmRGB;
                    const int across = rows ? out.width(p) : out.height(p);
                    for (int cross = 0; cross < across; cross++) {
                        const LineSamples lineA = lineSamples(fromA, p, !rows, cross);
                        const LineSamples lineB = lineSamples(fromB, p, !rows, cross);
                        // Colour lines subsampled along the motion follow plane 0's.
                        const LineSamples expected = shift > 0
                                                         ? expectedColourLine(luma, shift, lines, rows, lineA, lineB)
                                                         : expectedLine(g, wedges, cross, across, lineA, lineB);
                        EXPECT_TRUE(sameLine(lineSamples(out, p, !rows, cross), expected))
                            << "k " << k << " plane " << p << (rows ? " column " : " row ") << cross;
                    }
                }
            }
        }
    }
}

// A face thinner than 4 lines of plane 0, at each plane's scale, gives the
// frame to the other clip. On 64x48 4:2:0 with 8 overlap frames, k = 0 has
// v 4 in plane 0 but 0 in the chroma planes: clip A's frame; in Gray the
// same frame is drawn. On 42 rows with 41 overlap frames the last frame has
// v 40 > 38: clip B's frame; moving right over 64 columns it is drawn.
TEST_F(Sprite, ThinFacesGiveTheSourcesOwnFrames) {
    struct Case {
        int preset, width, height, frames, dir, k;
        char own;  // 'A', 'B' or '-' (drawn)
    };
    const Case cases[] = {
        {pfYUV420P8, 64, 48, 8, 3, 0, 'A'}, {pfGray8, 64, 48, 8, 3, 0, '-'}, {pfGray8, 64, 48, 8, 1, 0, '-'},
        {pfGray8, 64, 42, 41, 1, 40, 'B'},  {pfGray8, 64, 42, 41, 2, 40, '-'}, {pfGray8, 64, 42, 41, 1, 38, '-'},
        {pfGray8, 64, 48, 20, 2, 0, 'A'},
    };
    for (const Case &c : cases) {
        FilterResult r = sprite(preset(c.preset), c.width, c.height, c.frames, {{"dir", c.dir}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, c.k);
        Frame fromA = getFrame(a, c.k);
        Frame fromB = getFrame(b, c.k);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " dir " +
                                 std::to_string(c.dir) + " k " + std::to_string(c.k);
        EXPECT_EQ(sameFrameObject(api(), out, fromA), c.own == 'A') << what;
        EXPECT_EQ(sameFrameObject(api(), out, fromB), c.own == 'B') << what;
    }
}

TEST_F(Sprite, DirDefaultsToUpAndTakesOneToFour) {
    FilterResult absent = sprite(preset(pfYUV420P8), 64, 48, 10);
    Node x = a.clone(), y = b.clone();
    FilterResult up = callFilter("Sprite", {{"clip", x}, {"clipb", y}, {"dir", 1}});
    FilterResult wrapped = callFilter("Sprite", {{"clip", x}, {"clipb", y}, {"dir", (int64_t(1) << 32) + 1}});
    ASSERT_TRUE(absent.ok() && up.ok() && wrapped.ok()) << absent.error << up.error << wrapped.error;
    for (int n = 0; n < 10; n++) {
        EXPECT_TRUE(sameFrame(getFrame(absent.clip, n), getFrame(up.clip, n))) << n;
        EXPECT_TRUE(sameFrame(getFrame(wrapped.clip, n), getFrame(up.clip, n))) << n;
    }
    for (int64_t dir : {int64_t(0), int64_t(5), int64_t(-1), int64_t(1) << 32}) {
        FilterResult r = callFilter("Sprite", {{"clip", x}, {"clipb", y}, {"dir", dir}});
        EXPECT_EQ(r.error, "Sprite: dir valid numbers 1 for up, 2 for right, 3 for and 4 for left") << dir;
    }
    FilterResult formats = callFilter("Sprite", {{"clip", x}, {"clipb", makeClip(preset(pfYUV420P16), 64, 48)}});
    EXPECT_EQ(formats.error, "Sprite: both clips must have identical formats ");
}

}  // namespace
