// Door through the plug-in. The leaves are drawn through a single-precision
// projective mapping; the tests follow the same mapping in double precision
// and take a leaf sample as right when it comes from the door picture at the
// source position that mapping gives, or one beside it where that position
// lies within a hundredth of a sample of the next. Everything outside the leaves is
// the background, sample for sample.
#include <plugin_test.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

constexpr int kAbsent = INT_MIN;

struct DoorCase {
    const char *what;
    int width, height, overlap;
    int open, vert;  // kAbsent or the value given
    int k;
    // What the frame is: the door picture unchanged ('A' or 'B'), or drawn
    // leaves ('L') of size `leaf` (LW columns with vert, LH rows without),
    // perspective offset `offset` (hp with vert, wp without).
    char shows;
    int leaf, offset;
};

// Worked out by hand from the step sizes: wd = ((s * W) / (2 (N + 1))) even,
// hd likewise, wp = (W / 10) * s / (2 (N + 1)), hp likewise, with s = k + 1
// when opening and s = N - 1 - k when closing.
const DoorCase kCases[] = {
    // 64 x 48, N = 8 (18 parts): k = 0 gives wd = 2, hd = 2, all but closed.
    {"opening, first frame", 64, 48, 8, 1, kAbsent, 0, 'A', 0, 0},
    {"opening, k = 1", 64, 48, 8, 1, 1, 1, 'L', 26, 0},           // wd 6, hd 4, hp 4*2/18 = 0
    {"opening, middle", 64, 48, 8, 1, 1, 4, 'L', 16, 1},          // wd 320/18 = 17 -> 16, hp 4*5/18 = 1
    {"opening, last frame", 64, 48, 8, 1, 1, 7, 'L', 4, 1},       // wd 28, hp 32/18 = 1
    {"opening, top and bottom", 64, 48, 8, 1, 0, 4, 'L', 12, 1},  // hd 240/18 = 13 -> 12, wp 6*5/18 = 1
    // Closing (the default): s = 7 - k.
    {"closing, first frame", 64, 48, 8, kAbsent, kAbsent, 0, 'L', 8, 1},  // wd 448/18 = 24, hp 28/18 = 1
    {"closing, middle", 64, 48, 8, 0, 1, 3, 'L', 18, 0},                  // wd 256/18 = 14, hp 16/18 = 0
    {"closing, next to last", 64, 48, 8, 0, 1, 6, 'B', 0, 0},             // wd 64/18 = 3 -> 2
    {"closing, last frame", 64, 48, 8, 0, 1, 7, 'B', 0, 0},               // wd 0: shut
    {"closing, top and bottom, first", 64, 48, 8, 0, 0, 0, 'L', 6, 2},    // hd 336/18 = 18, wp 42/18 = 2
    {"closing, top and bottom, last", 64, 48, 8, 0, 0, 7, 'B', 0, 0},
    // Strong perspective: 200 x 120, N = 10 (22 parts).
    {"perspective, left and right", 200, 120, 10, 1, 1, 8, 'L', 20, 4},  // wd 1800/22 = 81 -> 80, hp 12*9/22 = 4
    {"perspective, top and bottom", 200, 120, 10, 1, 0, 8, 'L', 12, 8},  // hd 1080/22 = 49 -> 48, wp 20*9/22 = 8
    {"perspective, closing", 200, 120, 10, 0, 1, 2, 'L', 38, 3},         // s = 7: wd 1400/22 = 63 -> 62, hp 12*7/22 = 3
    // Odd sizes (formats without subsampling only: the host takes no size
    // the subsampling does not divide).
    {"odd size, left and right", 45, 31, 8, 1, 1, 5, 'L', 8, 1},  // wd 270/18 = 15 -> 14, hd 186/18 = 10, hp 3*6/18 = 1
    {"odd size, top and bottom", 45, 31, 8, 1, 0, 5, 'L', 5, 1},  // hd 10, LH 15 - 10 = 5, wp 4*6/18 = 1
};

// The leaf of a case, in plane-0 terms, worked out by the test.
struct Model {
    double inv[3][3];
    int lw, lh;      // leaf size
    int cols, rows;  // output positions visited
    double su, sv;
    int srcCols, srcRows;
};

// The unit square onto the quad (x0, y0) .. (x3, y3), inverted.
bool invertQuad(const double c[8], double inv[3][3]) {
    const double px = c[0] - c[2] + c[4] - c[6], py = c[1] - c[3] + c[5] - c[7];
    double f[3][3];
    if (std::abs(px) < 1e-10 && std::abs(py) < 1e-10) {
        const double a[3][3] = {{c[2] - c[0], c[3] - c[1], 0}, {c[4] - c[2], c[5] - c[3], 0}, {c[0], c[1], 1}};
        std::copy(&a[0][0], &a[0][0] + 9, &f[0][0]);
    } else {
        const double dx1 = c[2] - c[4], dx2 = c[6] - c[4], dy1 = c[3] - c[5], dy2 = c[7] - c[5];
        const double d = dx1 * dy2 - dy1 * dx2;
        if (std::abs(d) <= 1e-10)
            return false;
        const double g = (px * dy2 - dx2 * py) / d, h = (dx1 * py - dy1 * px) / d;
        const double a[3][3] = {{c[2] - c[0] + g * c[2], c[3] - c[1] + g * c[3], g},
                                {c[6] - c[0] + h * c[6], c[7] - c[1] + h * c[7], h},
                                {c[0], c[1], 1}};
        std::copy(&a[0][0], &a[0][0] + 9, &f[0][0]);
    }
    const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                       f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                       f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++) {
            // Cofactor of (col, r), transposed.
            const int r1 = (col + 1) % 3, r2 = (col + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inv[r][col] = (f[r1][c1] * f[r2][c2] - f[r1][c2] * f[r2][c1]) / det;
        }
    return true;
}

Model modelOf(const DoorCase &c) {
    const int w = c.width, h = c.height;
    const bool vert = c.vert != 0;
    Model m{};
    if (vert) {
        m.lw = c.leaf;
        const double q[8] = {
            0, 0, double(c.leaf), double(c.offset), double(c.leaf), double(h - c.offset - 1), 0, double(h - 1)};
        invertQuad(q, m.inv);
        m.cols = c.leaf, m.rows = h;
        m.su = w / 2 - 1, m.sv = h - 1;
        m.srcCols = w / 2, m.srcRows = h;
    } else {
        m.lh = c.leaf;
        const double q[8] = {
            0, 0, double(w - 1), 0, double(w - c.offset - 1), double(c.leaf), double(c.offset), double(c.leaf)};
        invertQuad(q, m.inv);
        m.cols = w - 1, m.rows = c.leaf;
        m.su = w - 1, m.sv = h / 2 - 1;
        m.srcCols = w, m.srcRows = h / 2;
    }
    return m;
}

// The exact source position of a visited output position, unrounded.
void sourceOf(const Model &m, int x, int y, double &su, double &sv) {
    const double X = x * m.inv[0][0] + y * m.inv[1][0] + m.inv[2][0];
    const double Y = x * m.inv[0][1] + y * m.inv[1][1] + m.inv[2][1];
    const double Z = x * m.inv[0][2] + y * m.inv[1][2] + m.inv[2][2];
    su = X / Z * m.su;
    sv = Y / Z * m.sv;
}

class Door : public PluginTest {
  protected:
    FilterResult door(const VSFormat *format, const DoorCase &c, Node &a, Node &b) {
        a = makeClip(format, c.width, c.height, c.overlap + 2, c.overlap, 1, "A");
        b = makeClip(format, c.width, c.height, c.overlap + 2, c.overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (c.open != kAbsent)
            args.push_back({"open", c.open});
        if (c.vert != kAbsent)
            args.push_back({"vert", c.vert});
        return callFilter("Door", args);
    }

    // Checks every sample of a drawn frame against the model.
    static ::testing::AssertionResult showsLeaves(const Frame &out, const Frame &doorPic, const Frame &background,
                                                  const DoorCase &c) {
        const Model m = modelOf(c);
        const bool vert = c.vert != 0;
        const int w = c.width, h = c.height;
        const VSFormat *f = out.format();
        for (int p = 0; p < f->numPlanes; p++) {
            const int sW = p ? f->subSamplingW : 0, sH = p ? f->subSamplingH : 0;
            for (int y = 0; y < out.height(p); y++)
                for (int x = 0; x < out.width(p); x++) {
                    // The plane-0 sample at the top-left of this sample's
                    // block, mirrored back onto the leaf at the left or top:
                    // the position the sample is drawn from.
                    int px = x << sW, py = y << sH;
                    bool mirrored = false;
                    if (vert && px >= m.cols) {
                        mirrored = true;
                        px = w - 1 - px;
                    } else if (!vert && py >= m.rows) {
                        mirrored = true;
                        py = h - 1 - py;
                    }
                    const bool visited = px >= 0 && py >= 0 && px < m.cols && py < m.rows;
                    const double got = sampleAt(out, p, x, y);
                    const double bg = sampleAt(background, p, x, y);
                    if (!visited) {
                        if (got != bg)
                            return ::testing::AssertionFailure()
                                   << "plane " << p << " (" << x << ", " << y << ") should show the background";
                        continue;
                    }
                    double su, sv;
                    sourceOf(m, px, py, su, sv);
                    const int sx = int(std::trunc(su)), sy = int(std::trunc(sv));
                    // Away from a whole number the single-precision mapping
                    // truncates to the same source position; close to one it
                    // may land on either side.
                    auto slack = [](double s) {
                        const double frac = s - std::floor(s);
                        return frac < 0.01 || frac > 0.99 ? 1 : 0;
                    };
                    const int slackX = slack(su), slackY = slack(sv);
                    bool near = false;
                    bool matches = false;
                    for (int dy = -slackY; dy <= slackY; dy++)
                        for (int dx = -slackX; dx <= slackX; dx++) {
                            int qx = sx + dx, qy = sy + dy;
                            if (qx < 0 || qy < 0 || qx >= m.srcCols || qy >= m.srcRows) {
                                near = true;
                                continue;
                            }
                            if (mirrored && vert)
                                qx = ((w - 1 - qx) >> sW);
                            else
                                qx >>= sW;
                            if (mirrored && !vert)
                                qy = ((h - 1 - qy) >> sH);
                            else
                                qy >>= sH;
                            matches = matches || got == sampleAt(doorPic, p, qx, qy);
                        }
                    if (!matches && !(near && got == bg))
                        return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << ") holds "
                                                             << got << ", not the door picture near source (" << su
                                                             << ", " << sv << ")" << (mirrored ? ", mirrored" : "");
                }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Door, FramesFollowTheLeaves) {
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8),
                                                preset(pfYUV420P16),
                                                preset(pfYUV444PS),
                                                preset(pfRGB24),
                                                preset(pfGray8),
                                                preset(pfGrayS),
                                                format(cmYUV, stFloat, 32, 1, 1),
                                                format(cmYCoCg, stInteger, 8, 1, 1),
                                                preset(pfYUV411P8),
                                                format(cmYUV, stInteger, 16, 2, 2),
                                                preset(pfYUV444PH)};
    forEachFormat(formats, [&](const VSFormat *format) {
        for (const DoorCase &c : kCases) {
            if (c.width % (1 << format->subSamplingW) || c.height % (1 << format->subSamplingH))
                continue;
            SCOPED_TRACE(c.what);
            Node a, b;
            FilterResult r = door(format, c, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + c.k);
            Frame fromA = getFrame(a, 2 + c.k);
            Frame fromB = getFrame(b, c.k);
            const bool open = c.open != kAbsent && c.open != 0;
            if (c.shows != 'L') {
                EXPECT_EQ(sourceOf(out),
                          std::string(1, c.shows) + ":" + std::to_string(c.shows == 'A' ? 2 + c.k : c.k));
                EXPECT_TRUE(sameFrame(out, c.shows == 'A' ? fromA : fromB));
                continue;
            }
            // The frames carry the background's properties.
            EXPECT_EQ(sourceOf(out), open ? "B:" + std::to_string(c.k) : "A:" + std::to_string(2 + c.k));
            EXPECT_TRUE(showsLeaves(out, open ? fromA : fromB, open ? fromB : fromA, c));
        }
    });
}

// The full-size example: 1920 x 1080, N = 8, opening, k = 0: wd = 106, so the
// left leaf is 854 columns wide with its free edge 6 rows shorter at each
// end, and columns 854 to 1065 show clip B; and the last frame.
TEST_F(Door, FullSizeGapShowsClipB) {
    const DoorCase c{"1920 x 1080", 1920, 1080, 8, 1, 1, 0, 'L', 854, 6};
    Node a, b;
    FilterResult r = door(preset(pfGray8), c, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2);
    Frame fromA = getFrame(a, 2);
    Frame fromB = getFrame(b, 0);
    EXPECT_TRUE(sameRect(out, 0, 854, 0, fromB, 854, 0, 1066 - 854, 1080));
    EXPECT_FALSE(sameRect(out, 0, 853, 540, fromB, 853, 540, 1, 1));
    EXPECT_FALSE(sameRect(out, 0, 1066, 540, fromB, 1066, 540, 1, 1));
    // The hinge corners come straight from the picture's corners.
    EXPECT_TRUE(sameRect(out, 0, 0, 0, fromA, 0, 0, 1, 1));
    EXPECT_TRUE(sameRect(out, 0, 1919, 0, fromA, 1919, 0, 1, 1));
    EXPECT_TRUE(showsLeaves(out, fromA, fromB, c));

    // k = 7: wd = 852, so the leaves are 108 columns wide, their free edges 48
    // rows shorter at each end, and columns 108 to 1811 show clip B.
    const DoorCase last{"1920 x 1080, last", 1920, 1080, 8, 1, 1, 7, 'L', 108, 48};
    Frame outLast = getFrame(r.clip, 2 + 7);
    Frame lastA = getFrame(a, 2 + 7);
    Frame lastB = getFrame(b, 7);
    EXPECT_TRUE(sameRect(outLast, 0, 108, 0, lastB, 108, 0, 1812 - 108, 1080));
    EXPECT_TRUE(sameRect(outLast, 0, 107, 0, lastB, 107, 0, 1, 40));  // above the shortened free edge
    EXPECT_FALSE(sameRect(outLast, 0, 107, 540, lastB, 107, 540, 1, 1));
    EXPECT_TRUE(showsLeaves(outLast, lastA, lastB, last));
}

TEST_F(Door, OptionsAreSwitches) {
    // Any non-zero value is 1: open = 5 opens like open = 1, vert = -3 hinges
    // left and right like the default.
    const DoorCase asOne{"", 64, 48, 8, 1, 1, 4, 'L', 16, 1};
    DoorCase other = asOne;
    other.open = 5;
    other.vert = -3;
    Node a, b;
    FilterResult r1 = door(preset(pfYUV420P8), asOne, a, b);
    FilterResult r2 = door(preset(pfYUV420P8), other, a, b);
    ASSERT_TRUE(r1.ok() && r2.ok()) << r1.error << r2.error;
    Frame f1 = getFrame(r1.clip, 6);
    Frame f2 = getFrame(r2.clip, 6);
    EXPECT_TRUE(sameFrame(f1, f2));
}

TEST_F(Door, LongOverlapOnWidePicture) {
    // 4000 x 32, N = 600 (1202 parts), k = 599: wd = 600 * 4000 / 1202 = 1996,
    // LW = 4; hd = 19200 / 1202 = 15 -> 14; hp = 3 * 600 / 1202 = 1.
    const DoorCase c{"long", 4000, 32, 600, 1, 1, 599, 'L', 4, 1};
    Node a, b;
    FilterResult r = door(preset(pfGray8), c, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2 + 599);
    Frame fromA = getFrame(a, 2 + 599);
    Frame fromB = getFrame(b, 599);
    EXPECT_TRUE(showsLeaves(out, fromA, fromB, c));
}

TEST_F(Door, SmallAndOddPicturesStayInsideTheirPlanes) {
    // Every frame in both senses and both orientations, on pictures down to
    // one sample, odd first planes and odd chroma planes; the fixture checks
    // the guard bytes and the references of every frame.
    struct SizeCase {
        const VSFormat *format;
        int width, height;
    };
    const SizeCase sizes[] = {
        {preset(pfGray8), 1, 1},
        {preset(pfGrayS), 7, 5},
        {preset(pfRGB24), 3, 41},
        {preset(pfYUV420P8), 2, 2},
        {preset(pfYUV420P8), 42, 26},
        {preset(pfYUV420P16), 38, 62},
        {preset(pfYUV411P8), 44, 27},
        {preset(pfYUV422P10), 46, 31},
        {format(cmYUV, stFloat, 32, 1, 1), 34, 22},
        {format(cmYUV, stInteger, 8, 2, 2), 52, 44},
    };
    for (const SizeCase &s : sizes)
        for (int open : {0, 1})
            for (int vert : {0, 1}) {
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " open " +
                             std::to_string(open) + " vert " + std::to_string(vert));
                const DoorCase c{"", s.width, s.height, 8, open, vert, 0, 'L', 0, 0};
                Node a, b;
                FilterResult r = door(s.format, c, a, b);
                ASSERT_TRUE(r.ok()) << r.error;
                for (int k = 0; k < 8; k++)
                    ASSERT_TRUE(getFrame(r.clip, 2 + k).get()) << "k " << k;
            }
}

}  // namespace
