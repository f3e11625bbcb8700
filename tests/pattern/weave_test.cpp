// Weave through the plug-in: where each piece of clip B lands and where it
// is read from, worked out by hand for a few frames; the degenerate first
// and last frames; the strict and the inclusive strip limits; the options.
#include "pattern_checks.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;
using pattern_checks::followsMovedRule;
using pattern_checks::shiftH;
using pattern_checks::shiftW;
using pattern_checks::Source;

namespace {

constexpr int kAbsent = INT_MIN;

class WeaveTest : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: transition frame k is
    // output frame k + 2.
    FilterResult weave(const VSFormat *format, int width, int height, int overlap, int style, int slatwidth,
                       Node &a, Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (style != kAbsent)
            args.push_back({"style", style});
        if (slatwidth != kAbsent)
            args.push_back({"slatwidth", slatwidth});
        return callFilter("Weave", args);
    }
};

struct Span {
    int begin, end;
    bool has(int v) const { return v >= begin && v < end; }
};

// Pieces drawn one after the other: the rows and columns they cover in the
// output and the offset of the sample of clip B they take.
struct Layer {
    std::vector<Span> rows, cols;
    int dy, dx;
};

Source fromLayers(const std::vector<Layer> &layers, int x, int y) {
    Source s{false, x, y};
    for (const Layer &l : layers) {
        bool row = false, col = false;
        for (const Span &r : l.rows)
            row = row || r.has(y);
        for (const Span &c : l.cols)
            col = col || c.has(x);
        if (row && col)
            s = {true, x + l.dx, y + l.dy};
    }
    return s;
}

TEST_F(WeaveTest, StripsOfEveryPlane) {
    // 144 x 144, 8 frames, k = 3: X = Y = 4 * 144 / 9 = 64. In a plane
    // with shifts sW, sH the strips are 16 >> sW columns (16 >> sH rows)
    // and clip B's picture reaches 64 >> sW columns (64 >> sH rows) in.
    // Vertical strips start at 0, 16, ..., 128 in the first plane: the one
    // at 128 ends at the last column. Horizontal strips stop before row
    // 128: the strip there would end at the last row, and the test is
    // strict, so the last 16 rows keep clip A.
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8), preset(pfYUV422P10), preset(pfRGBS),
                                                preset(pfGray16)};
    forEachFormat(formats, [&](const VSFormat *format) {
        for (int style : {1, 2}) {
            SCOPED_TRACE("style " + std::to_string(style));
            Node a, b;
            FilterResult r = weave(format, 144, 144, 8, style, kAbsent, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + 3);
            Frame fromA = getFrame(a, 2 + 3);
            Frame fromB = getFrame(b, 3);
            EXPECT_TRUE(followsMovedRule(out, fromA, fromB, [&](int p, int x, int y) {
                const int sW = shiftW(format, p), sH = shiftH(format, p);
                const int pw = 144 >> sW, ph = 144 >> sH;
                const int xw = 64 >> sW, yh = 64 >> sH;
                if (style == 1) {
                    const int sw = 16 >> sW, strip = x / sw;
                    if (strip % 2 == 0 && strip * sw <= pw - sw && y < yh)
                        return Source{true, x, ph - yh + y};
                    if (strip % 2 == 1 && strip * sw < pw - sw && y >= ph - yh)
                        return Source{true, x, y - (ph - yh)};
                    return Source{false, x, y};
                }
                const int sh = 16 >> sH, strip = y / sh;
                if (strip * sh >= ph - sh)
                    return Source{false, x, y};
                if (strip % 2 == 0 && x < xw)
                    return Source{true, x + pw - xw, y};
                if (strip % 2 == 1 && x >= pw - xw)
                    return Source{true, x - (pw - xw), y};
                return Source{false, x, y};
            }));
        }
    });
}

// Threads of a 192 x 144 clip over 8 frames at k = 7, in plane 0.
std::vector<Layer> threadsOf192x144AtK7() {
    // Threads at k = 7: X = 170, Y = 128, so x16 = 160 and y16 = 128.
    // Horizontal threads on rows 8 to 22 and 32 to 46 (below 72 - 16) and
    // the same 72 rows lower, over columns 0 to 46, 48 to 94, 96 to 142
    // (starts 0, 48, 96 and 16, 64, 112 below 160 - 32, 31 wide); in the
    // lower half 32 columns further right. Vertical threads on columns 8,
    // 32, 56 (below 96 - 16), 15 wide, over rows 0 to 46 and 48 to 94
    // (starts 0, 48 and 16, 64 below 128 - 32): in the right half (96
    // columns further right) clip B's rows from 16 on, in the left half 16
    // rows lower and clip B's rows from 0. They cover the horizontal ones.
    return {
        {{{8, 23}, {32, 47}}, {{0, 47}, {48, 95}, {96, 143}}, 0, 32},
        {{{80, 95}, {104, 119}}, {{32, 79}, {80, 127}, {128, 175}}, 0, -32},
        {{{0, 47}, {48, 95}}, {{104, 119}, {128, 143}, {152, 167}}, 16, 0},
        {{{16, 63}, {64, 111}}, {{8, 23}, {32, 47}, {56, 71}}, -16, 0},
    };
}

TEST_F(WeaveTest, JigsawTilesAndThreadsLandWhereWorkedOut) {
    // 192 x 144, 8 frames. Tiles are 15 x 15 every 16 samples.
    // Jigsaw at k = 5: X = 128, Y = 96, so clip B's right-hand areas start
    // at column 64 and the bottom ones at row 48. Top corners: tile rows 0,
    // 32, 64 on the left and 16, 48 on the right (below 96 - 16); bottom
    // corners from row 48: rows 64, 96 on the left and 48, 80, 112 on the
    // right (below 144 - 16). Left corners: tile columns 0, 32, 64, 96 at
    // the top and 16, 48, 80 at the bottom (below 128 - 16); right corners
    // from column 64: 80, 112, 144 at the top and 64, 96, 128, 160 at the
    // bottom (below 192 - 16). Where the areas meet, each corner's tiles
    // fill the gaps of the others': on rows 48 to 62 the top-right tiles
    // take columns 80 to 94, ..., the bottom-right ones 64 to 78, ...
    const std::vector<Layer> jigsaw{
        {{{0, 15}, {32, 47}, {64, 79}}, {{0, 15}, {32, 47}, {64, 79}, {96, 111}}, 48, 64},
        {{{16, 31}, {48, 63}}, {{80, 95}, {112, 127}, {144, 159}}, 48, 0},
        {{{48, 63}, {80, 95}, {112, 127}}, {{64, 79}, {96, 111}, {128, 143}, {160, 175}}, -48, 0},
        {{{64, 79}, {96, 111}}, {{16, 31}, {48, 63}, {80, 95}}, -48, 64},
    };
    struct Case {
        int style, k;
        const std::vector<Layer> &layers;
    };
    const std::vector<Layer> threads = threadsOf192x144AtK7();
    const Case cases[] = {{3, 5, jigsaw}, {4, 7, threads}};
    forEachFormat({preset(pfYUV444P8), preset(pfRGB48), preset(pfGrayS)}, [&](const VSFormat *format) {
        for (const Case &c : cases) {
            SCOPED_TRACE("style " + std::to_string(c.style));
            Node a, b;
            FilterResult r = weave(format, 192, 144, 8, c.style, kAbsent, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + c.k);
            Frame fromA = getFrame(a, 2 + c.k);
            Frame fromB = getFrame(b, c.k);
            EXPECT_TRUE(followsMovedRule(out, fromA, fromB,
                                         [&](int, int x, int y) { return fromLayers(c.layers, x, y); }));
        }
    });
}

TEST_F(WeaveTest, JigsawCornersFillEachOthersGapsWhereTheyMeet) {
    // Where the four corners' areas overlap, their checkerboards together
    // cover every cell: clip B shows there everywhere but on the lines of
    // one sample between tiles. A cell of 16 x 16 from (ty, tx) is within
    // reach of every corner when it starts inside the bottom and right-hand
    // areas (ty >= H - Y, tx >= W - X) and more than a cell before the
    // bottom side of the top areas and the right side of the left-hand ones
    // (ty < Y - 16, tx < X - 16). Every
    // transition frame at 1280 x 720 over 25 frames and at a size of odd
    // halves; clip A is all 40, clip B all 200.
    auto flat = [&](int width, int height, uint8_t value, const char *name) {
        return makeFlatClip(preset(pfGray8), width, height, 25, value, name);
    };
    for (const auto &[width, height] : {std::pair{1280, 720}, std::pair{342, 198}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Node a = flat(width, height, 40, "A");
        Node b = flat(width, height, 200, "B");
        FilterResult r = callFilter("Weave", {{"clip", a.get()}, {"clipb", b.get()}, {"style", 3}});
        ASSERT_TRUE(r.ok()) << r.error;
        int cellsMet = 0;
        for (int k = 0; k < 25; k++) {
            const int X = (k + 1) * width / 26, Y = (k + 1) * height / 26;
            Frame out = getFrame(r.clip, k);
            int missed = 0;
            int firstX = -1, firstY = -1;
            for (int ty = 0; ty < height; ty += 16)
                for (int tx = 0; tx < width; tx += 16) {
                    if (ty < height - Y || ty >= Y - 16 || tx < width - X || tx >= X - 16)
                        continue;
                    cellsMet++;
                    for (int y = ty; y < ty + 15; y++)
                        for (int x = tx; x < tx + 15; x++)
                            if (sampleAt(out, 0, x, y) != 200 && missed++ == 0) {
                                firstX = x;
                                firstY = y;
                            }
                }
            EXPECT_EQ(missed, 0) << "k = " << k << ": clip A at " << missed << " samples, the first at (" << firstX
                                 << ", " << firstY << ")";
        }
        EXPECT_GT(cellsMet, 0);
    }
}

TEST_F(WeaveTest, ThreadsOfSubsampledPlanes) {
    // The same threads in 4:2:0 chroma (96 x 72): each chroma sample shows
    // what the luma sample at the top-left of its block shows, from the
    // chroma sample of clip B whose block holds that luma sample's source.
    // So the horizontal threads cover chroma rows 4 to 11 and 16 to 23 (luma
    // rows 8 to 22 and 32 to 46 hold their top-left samples) over columns 0
    // to 71, and the vertical threads columns 4 to 11, 16 to 23, 28 to 35
    // of the left half and 52 to 59, 64 to 71, 76 to 83 of the right, over
    // rows 8 to 55 and 0 to 47, reading clip B 8 rows higher and lower.
    const std::vector<Layer> chroma{
        {{{4, 12}, {16, 24}}, {{0, 24}, {24, 48}, {48, 72}}, 0, 16},
        {{{40, 48}, {52, 60}}, {{16, 40}, {40, 64}, {64, 88}}, 0, -16},
        {{{0, 24}, {24, 48}}, {{52, 60}, {64, 72}, {76, 84}}, 8, 0},
        {{{8, 32}, {32, 56}}, {{4, 12}, {16, 24}, {28, 36}}, -8, 0},
    };
    const std::vector<Layer> luma = threadsOf192x144AtK7();
    Node a, b;
    FilterResult r = weave(preset(pfYUV420P16), 192, 144, 8, 4, kAbsent, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2 + 7);
    Frame fromA = getFrame(a, 2 + 7);
    Frame fromB = getFrame(b, 7);
    for (int p = 1; p < 3; p++)
        for (int y = 0; y < 72; y++)
            for (int x = 0; x < 96; x++) {
                const Source s = fromLayers(chroma, x, y);
                const Source top = fromLayers(luma, 2 * x, 2 * y);
                ASSERT_EQ(s.fromB, top.fromB) << "(" << x << ", " << y << ")";
                if (s.fromB) {
                    ASSERT_EQ(s.x, top.x / 2) << "(" << x << ", " << y << ")";
                }
                const double expected = s.fromB ? sampleAt(fromB, p, s.x, s.y) : sampleAt(fromA, p, x, y);
                ASSERT_EQ(sampleAt(out, p, x, y), expected) << "plane " << p << " (" << x << ", " << y << ")";
            }
}

TEST_F(WeaveTest, FirstAndLastFrames) {
    // 64 x 64 over 40 frames: X = 1 and 3 at k = 0 and 1 keep clip A;
    // X = 62 > 60 at k = 39 is clip B's frame. Over 8 frames X runs from 7
    // to 56 and every frame is drawn.
    forEachFormat({preset(pfYUV420P8), preset(pfRGBS)}, [&](const VSFormat *format) {
        Node a, b;
        FilterResult r = weave(format, 64, 64, 40, kAbsent, 8, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(sourceOf(getFrame(r.clip, 2 + 0)), "A:2");
        EXPECT_EQ(sourceOf(getFrame(r.clip, 2 + 1)), "A:3");
        EXPECT_EQ(sourceOf(getFrame(r.clip, 2 + 39)), "B:39");
        Frame drawn = getFrame(r.clip, 2 + 2);
        EXPECT_FALSE(sameFrame(drawn, getFrame(a, 2 + 2)));

        FilterResult shortOne = weave(format, 64, 64, 8, kAbsent, 8, a, b);
        ASSERT_TRUE(shortOne.ok()) << shortOne.error;
        for (int k : {0, 7}) {
            Frame out = getFrame(shortOne.clip, 2 + k);
            EXPECT_FALSE(sameFrame(out, getFrame(a, 2 + k))) << k;
            EXPECT_FALSE(sameFrame(out, getFrame(b, k))) << k;
        }
    });
}

TEST_F(WeaveTest, EveryFrameOfAFullHdClipIsDrawnWithStripsOf16) {
    // 1920 x 1080 over 24 frames: X = 76 at k = 0 and 1843 at k = 23. The
    // slat width given is checked but the strips are 16 wide whatever it is.
    Node a, b;
    FilterResult r = weave(preset(pfYUV420P8), 1920, 1080, 24, kAbsent, kAbsent, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    FilterResult wide = weave(preset(pfYUV420P8), 1920, 1080, 24, kAbsent, 135, a, b);
    ASSERT_TRUE(wide.ok()) << wide.error;
    for (int k : {0, 23}) {
        Frame out = getFrame(r.clip, 2 + k);
        Frame fromA = getFrame(a, 2 + k);
        Frame fromB = getFrame(b, k);
        EXPECT_FALSE(sameFrame(out, fromA)) << k;
        EXPECT_FALSE(sameFrame(out, fromB)) << k;
        EXPECT_TRUE(sameFrame(out, getFrame(wide.clip, 2 + k))) << k;
        // Rows 0 .. 42 (Y = 43 at k = 0) of the first strip show clip B's
        // bottom rows; the second strip starts at column 16.
        if (k == 0) {
            EXPECT_TRUE(sameRect(out, 0, 0, 0, fromB, 0, 1080 - 43, 16, 43));
            EXPECT_TRUE(sameRect(out, 0, 16, 0, fromA, 16, 0, 16, 43));
        }
    }
}

TEST_F(WeaveTest, OptionsAreCheckedInOrder) {
    struct ErrorCase {
        int width, height, style, slatwidth;
        const char *message;
    };
    const char *styleMessage = "Weave: valid style values are 1 : vertical, 2: horizontal, 3: jigsaw, 4: weave ";
    const char *sizeMessage = "Weave: Too small frame. frame size must be atleast 40 X 40 pixels";
    const char *slatMessage = "Weave: slatwidth must be between 8 and 1/8 of frame smaller dimension";
    const ErrorCase cases[] = {
        {128, 128, 0, kAbsent, styleMessage},    {30, 30, 5, kAbsent, styleMessage},
        {39, 128, kAbsent, 8, sizeMessage},      {128, 39, 2, kAbsent, sizeMessage},
        {127, 127, kAbsent, kAbsent, slatMessage},  // default 7
        {64, 64, kAbsent, 9, slatMessage},      {64, 200, kAbsent, 7, slatMessage},
    };
    for (const ErrorCase &c : cases) {
        Node a, b;
        FilterResult r = weave(preset(pfGray8), c.width, c.height, 8, c.style, c.slatwidth, a, b);
        EXPECT_EQ(r.error, c.message) << c.width << "x" << c.height;
    }
    Node a, b;
    EXPECT_FALSE(weave(preset(pfGray8), 40, 64, 8, 4, kAbsent, a, b).ok());  // the default 2
    EXPECT_TRUE(weave(preset(pfGray8), 64, 64, 8, 4, 8, a, b).ok());
}

// Frame k of a w x h clip over n frames drawn the plain way, one plane of
// pw x ph samples with shifts sW, sH: clip A's plane, then every piece of
// the style in order, sample by sample, later ones over earlier ones.
std::vector<Source> plainWeave(int style, int w, int h, int n, int k, int pw, int ph, int sW, int sH) {
    std::vector<Source> plane;
    if (sW > 0 || sH > 0) {
        // Every style is drawn on plane 0; a sample of a subsampled plane
        // shows what the plane-0 sample at the top-left of its block shows,
        // from the sample of clip B whose block holds its source.
        const std::vector<Source> first = plainWeave(style, w, h, n, k, w, h, 0, 0);
        for (int y = 0; y < ph; y++)
            for (int x = 0; x < pw; x++) {
                const Source s = first[size_t(y << sH) * size_t(w) + size_t(x << sW)];
                plane.push_back(s.fromB ? Source{true, s.x >> sW, s.y >> sH} : Source{false, x, y});
            }
        return plane;
    }
    for (int y = 0; y < ph; y++)
        for (int x = 0; x < pw; x++)
            plane.push_back({false, x, y});
    const int X = (k + 1) * w / (n + 1), Y = (k + 1) * h / (n + 1);
    if (X < 4 || Y < 4)
        return plane;
    if (X > w - 4 || Y > h - 4) {
        for (Source &s : plane)
            s.fromB = true;
        return plane;
    }
    // out(r, c) <- B(r2, c2)
    auto put = [&](int r, int c, int r2, int c2) {
        if (r >= 0 && r < ph && c >= 0 && c < pw && r2 >= 0 && r2 < ph && c2 >= 0 && c2 < pw)
            plane[size_t(r) * pw + c] = {true, c2, r2};
    };
    const int sw = 16 >> sW, sh = 16 >> sH, xw = X >> sW, yh = Y >> sH;
    if (style == 1) {
        for (int x = 0; x <= pw - sw; x += 2 * sw)
            for (int c = x; c < x + sw; c++)
                for (int r = 0; r < yh; r++)
                    put(r, c, ph - yh + r, c);
        for (int x = sw; x < pw - sw; x += 2 * sw)
            for (int c = x; c < x + sw; c++)
                for (int r = 0; r < yh; r++)
                    put(ph - yh + r, c, r, c);
    } else if (style == 2) {
        for (int y = 0; y < ph - sh; y += 2 * sh)
            for (int r = y; r < y + sh; r++)
                for (int c = 0; c < xw; c++)
                    put(r, c, r, pw - xw + c);
        for (int y = sh; y < ph - sh; y += 2 * sh)
            for (int r = y; r < y + sh; r++)
                for (int c = 0; c < xw; c++)
                    put(r, pw - xw + c, r, c);
    } else if (style == 3) {
        // Tiles of 15 x 15 on a grid of 16 x 16 cells from the frame's
        // top-left corner; the top-left corner takes the cells of even rows
        // and even columns, the top-right one odd rows and odd columns, the
        // bottom-right one odd rows and even columns, the bottom-left one
        // even rows and odd columns. A tile shows when it starts inside its
        // corner's area (the top corners' areas are the first Y rows, the
        // left ones' the first X columns) and more than a cell before the
        // area's right and bottom sides. Clip B's picture comes from its
        // right-hand X columns and its bottom (top) Y rows.
        const int low = ph - yh, right = pw - xw;
        for (int ty = 0; ty < ph; ty += sh)
            for (int tx = 0; tx < pw; tx += sw) {
                const bool oddRow = (ty / sh) % 2 != 0, oddColumn = (tx / sw) % 2 != 0;
                const bool top = ty < yh - sh, bottom = ty >= low && ty < ph - sh;
                const bool left = tx < xw - sw, rightSide = tx >= right && tx < pw - sw;
                int dy = 0, dx = 0;
                if (!oddRow && !oddColumn && top && left)
                    dy = low, dx = right;
                else if (oddRow && oddColumn && top && rightSide)
                    dy = low, dx = 0;
                else if (oddRow && !oddColumn && bottom && rightSide)
                    dy = -low, dx = 0;
                else if (!oddRow && oddColumn && bottom && left)
                    dy = -low, dx = right;
                else
                    continue;
                for (int r = ty; r < ty + sh - 1; r++)
                    for (int c = tx; c < tx + sw - 1; c++)
                        put(r, c, r + dy, c + dx);
            }
    } else {
        const int x16 = (X & ~15) >> sW, y16 = (Y & ~15) >> sH, hw = pw / 2, hh = ph / 2;
        std::vector<int> rows, cols;
        for (int y = sh / 2; y < hh - sh; y += (3 * sh) / 2)
            for (int r = y; r <= y + sh - 2; r++)
                rows.push_back(r);
        for (int first : {0, sw})
            for (int x = first; x < x16 - 2 * sw; x += 3 * sw)
                for (int c = x; c <= x + 2 * sw - 2; c++)
                    cols.push_back(c);
        for (int r : rows)
            for (int c : cols) {
                put(r, c, r, pw - x16 + c);
                put(hh + r, pw - x16 + c, hh + r, c);
            }
        rows.clear();
        cols.clear();
        for (int x = sw / 2; x < hw - sw; x += (3 * sw) / 2)
            for (int c = x; c <= x + sw - 2; c++)
                cols.push_back(c);
        for (int first : {sh, 0})
            for (int y = first; y < y16 - 2 * sh; y += 3 * sh)
                for (int r = y; r <= y + 2 * sh - 2; r++)
                    rows.push_back(r);
        for (int c : cols)
            for (int r : rows) {
                put(r, hw + c, ph - y16 + r, hw + c);
                put(ph - y16 + r, c, r, c);
            }
    }
    return plane;
}

TEST_F(WeaveTest, SmallOddAndLongCasesFollowThePlainDrawing) {
    // The smallest frame slats fit on, odd-sized and narrow planes, planes
    // subsampled by up to 16 (strips of one sample and tiles of none), a
    // subsampled YCoCg clip, and an overlap of 300 frames: every style
    // against the plain drawing, with the guard bytes of every frame and the
    // ledger checked by the host.
    struct Case {
        const VSFormat *format;
        int width, height, overlap;
    };
    const Case cases[] = {{preset(pfGray8), 64, 64, 8},
                          {preset(pfYUV420P8), 130, 98, 12},
                          {preset(pfYUV422P16), 150, 72, 9},
                          {format(cmYUV, stInteger, 8, 2, 0), 100, 64, 10},
                          {format(cmYUV, stFloat, 32, 4, 4), 144, 96, 8},
                          {format(cmYUV, stInteger, 8, 3, 1), 200, 80, 8},
                          {preset(pfRGBS), 67, 131, 8},
                          {format(cmYCoCg, stInteger, 10, 1, 1), 96, 64, 8},
                          {preset(pfYUV420P8), 128, 96, 300}};
    for (const Case &c : described(cases))
        for (int style = 1; style <= 4; style++) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " over " +
                         std::to_string(c.overlap) + ", style " + std::to_string(style));
            Node a, b;
            FilterResult r = weave(c.format, c.width, c.height, c.overlap, style, 8, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            std::vector<int> ks;
            for (int k = 0; k<c.overlap; k += c.overlap> 12 ? 23 : 1)
                ks.push_back(k);
            ks.push_back(c.overlap - 1);
            for (int k : ks) {
                std::vector<std::vector<Source>> planes;
                for (int p = 0; p < c.format->numPlanes; p++) {
                    const int sW = shiftW(c.format, p), sH = shiftH(c.format, p);
                    planes.push_back(
                        plainWeave(style, c.width, c.height, c.overlap, k, c.width >> sW, c.height >> sH, sW, sH));
                }
                Frame out = getFrame(r.clip, 2 + k);
                Frame fromA = getFrame(a, 2 + k);
                Frame fromB = getFrame(b, k);
                EXPECT_TRUE(followsMovedRule(out, fromA, fromB,
                                             [&](int p, int x, int y) {
                                                 return planes[size_t(p)][size_t(y) * size_t(out.width(p)) + size_t(x)];
                                             }))
                    << "k = " << k;
            }
        }
}

TEST_F(WeaveTest, OddSizedPlanesAndParallelFrames) {
    // 4:2:0 on 130 x 98 (65 x 49 chroma planes), every style, frames asked
    // for in a shuffled order from several threads.
    for (int style = 1; style <= 4; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        Node a, b;
        FilterResult r = weave(preset(pfYUV420P8), 130, 98, 12, style, 12, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        expectAnyOrderGivesTheSameFrames(r.clip, 3);
    }
}

}  // namespace
