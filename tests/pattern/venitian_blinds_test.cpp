// VenitianBlinds through the plug-in: slat layouts worked out by hand, the
// first frames that keep clip A, the option checks in their order.
#include "pattern_checks.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace standin::test;
using namespace pattern_checks;

namespace {

constexpr int kAbsent = INT_MIN;

class Blinds : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: transition frame k is
    // output frame k + 2.
    FilterResult blinds(const VSFormat *format, int width, int height, int overlap, std::vector<Arg> options,
                        Node &a, Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        for (Arg &o : options)
            args.push_back(std::move(o));
        return callFilter("VenitianBlinds", args);
    }

    std::vector<const VSFormat *> formats() {
        return {preset(pfYUV420P8), preset(pfYUV422P10), preset(pfRGBS), preset(pfGray8)};
    }
};

struct LayoutCase {
    const char *what;
    int width, height, overlap, k;
    std::vector<std::pair<std::string, int>> options;
    // In plane 0 terms, before the shifts of the plane: true where clip B
    // shows.
    std::function<bool(int x, int y, int sW, int sH)> fromB;
};

// 1920 x 1080, default slat width 67: 16 rows of slats, (1080 mod 16) / 2 =
// 4, so they start every 71 rows, the last at row 1065. At k = 23 of 24,
// q = 24 * 67 / 25 = 64: slats 64 rows high, the last cut to 15 rows.
// 1280 x 720, slat width 45: 28 columns, (1280 mod 28) / 2 = 10, so every 55
// columns. At k = 11 of 24, q = 12 * 45 / 25 = 21, w1 = 20: opening leaves
// clip A on slats 45 - 20 = 25 columns wide.
// 128 x 128, slat width 16, 8 frames, k = 7: q = 14, w1 = 14, w2 = 10;
// squares of 14 every 16 samples, 9 of them across and down.
const LayoutCase kLayouts[] = {
    {"horizontal, closing", 1920, 1080, 24, 23, {{"style", 2}},
     [](int, int y, int, int sH) { return y % (71 >> sH) < (64 >> sH); }},
    {"vertical, opening", 1280, 720, 24, 11, {{"style", 1}, {"slatwidth", 45}, {"open", 1}},
     [](int x, int, int sW, int) { return x % (55 >> sW) >= (25 >> sW); }},
    {"vertical, closing", 1280, 720, 24, 11, {{"slatwidth", 45}},
     [](int x, int, int sW, int) { return x % (55 >> sW) < (20 >> sW); }},
    {"checkers, closing", 128, 128, 8, 7, {{"style", 4}, {"slatwidth", 16}},
     [](int x, int y, int sW, int sH) { return x % (16 >> sW) < (14 >> sW) && y % (16 >> sH) < (14 >> sH); }},
    {"horizontal, opening", 128, 128, 8, 7, {{"style", 2}, {"slatwidth", 16}, {"open", 1}},
     [](int, int y, int, int sH) { return y % (16 >> sH) >= (2 >> sH); }},
};

// One layout in one format.
struct LayoutInFormat {
    int layout;  // index into kLayouts
    FormatOfCase format;
};

void PrintTo(const LayoutInFormat &c, std::ostream *out) {
    *out << kLayouts[c.layout].what << ", " << c.format.name;
}

// "vertical, opening" as VerticalOpening.
std::string caseWords(const char *what) {
    std::string name;
    bool upper = true;
    for (const char *p = what; *p; p++) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

std::vector<LayoutInFormat> everyLayoutInEveryFormat() {
    std::vector<LayoutInFormat> cases;
    for (int layout = 0; layout < int(std::size(kLayouts)); layout++)
        for (const FormatOfCase &f : {kYUV420P8, kYUV422P10, kRGBS, kGray8})
            cases.push_back({layout, f});
    return cases;
}

class BlindsLayout : public Blinds, public ::testing::WithParamInterface<LayoutInFormat> {};

TEST_P(BlindsLayout, SlatsFallWhereWorkedOut) {
    const LayoutCase &c = kLayouts[GetParam().layout];
    const FormatOfCase &d = GetParam().format;
    const VSFormat *format = this->format(d.family, d.sampleType, d.bits, d.ssW, d.ssH);
    std::vector<Arg> options;
    for (const auto &[key, value] : c.options)
        options.push_back({key, value});
    Node a, b;
    FilterResult r = blinds(format, c.width, c.height, c.overlap, options, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2 + c.k);
    Frame fromA = getFrame(a, 2 + c.k);
    Frame fromB = getFrame(b, c.k);
    // A colour sample shows what the plane-0 sample at the top-left of its
    // block shows.
    EXPECT_TRUE(followsRule(out, fromA, fromB, [&](int p, int x, int y) {
        return c.fromB(x << shiftW(format, p), y << shiftH(format, p), 0, 0);
    }));
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlindsLayout, ::testing::ValuesIn(everyLayoutInEveryFormat()),
                         [](const ::testing::TestParamInfo<LayoutInFormat> &info) {
                             return caseWords(kLayouts[info.param.layout].what) + "_" + info.param.format.name;
                         });

// Diamonds on 128 x 128, slat width 16, k = 7 of 8: w1 = 14, w2 = 10, so
// diamonds 14 wide and 10 high in the first plane. The first pass has
// centre rows 0, 25, 50, ... and centre columns 0, 16, 32, ...; the second
// rows -12, 13, 38, ... and columns -8, 8, 24, ... A row t rows from a
// centre is ((10 - t) * 14 / 10) / 2 samples wide on each side, counting the
// centre: 7 at t = 0, 3 at t = 5, 2 at t = 7, 4 at t = 4 (row 34, from 38).
// In 4:2:0 a chroma sample shows what the plane-0 sample at the top-left of
// its block shows: chroma row 12 is plane-0 row 24, 6 wide about 0, 16, ...
// (t = 1 from 25), so within 2 of chroma columns 0, 8, ...; chroma row 9 is
// plane-0 row 18, 2 wide about 0, 16, ... (t = 7 from 25) and 3 wide about
// -8, 8, ... (t = 5 from 13): chroma columns 0, 8, ... and 3 to 5, 11 to
// 13, ...
struct DiamondRow {
    int plane, y;
    std::function<bool(int x)> fromB;
};

// Within half - 1 samples of one of the centres centre0, centre0 + step, ...
// that lie left of `width`.
bool near(int x, int centre0, int step, int half, int width) {
    for (int c = centre0; c < width; c += step)
        if (std::abs(x - c) < half)
            return true;
    return false;
}

TEST_F(Blinds, DiamondRows) {
    const DiamondRow rows[] = {
        {0, 0, [](int x) { return near(x, 0, 16, 7, 128); }},
        {0, 25, [](int x) { return near(x, 0, 16, 7, 128); }},
        {0, 20, [](int x) { return near(x, 0, 16, 3, 128) || near(x, -8, 16, 2, 128); }},
        {0, 34, [](int x) { return near(x, -8, 16, 4, 128); }},
        {1, 12, [](int x) { return near(x, 0, 8, 3, 64); }},
        {2, 9, [](int x) { return x % 8 == 0 || (x % 8 >= 3 && x % 8 <= 5); }},
    };
    forEachFormat({preset(pfYUV420P8), format(cmYUV, stFloat, 32, 1, 1)}, [&](const VSFormat *format) {
        Node a, b;
        FilterResult r = blinds(format, 128, 128, 8, {{"style", 3}, {"slatwidth", 16}}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + 7);
        Frame fromA = getFrame(a, 2 + 7);
        Frame fromB = getFrame(b, 7);
        for (const DiamondRow &row : rows)
            for (int x = 0; x < out.width(row.plane); x++) {
                const Frame &src = row.fromB(x) ? fromB : fromA;
                ASSERT_EQ(sampleAt(out, row.plane, x, row.y), sampleAt(src, row.plane, x, row.y))
                    << "plane " << row.plane << " row " << row.y << " column " << x;
            }
    });
}

TEST_F(Blinds, FirstFramesKeepClipA) {
    // Slat width 16 over 24 frames: q = 0, 1, 1, 2 at k = 0 to 3 leaves
    // slats under 2 samples; k = 4 gives q = 3, w1 = w2 = 2.
    forEachFormat({preset(pfYUV420P8), preset(pfRGBS)}, [&](const VSFormat *format) {
        for (int open : {0, 1}) {
            Node a, b;
            FilterResult r = blinds(format, 128, 128, 24, {{"slatwidth", 16}, {"open", open}}, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k = 0; k < 4; k++) {
                Frame out = getFrame(r.clip, 2 + k);
                EXPECT_EQ(sourceOf(out), "A:" + std::to_string(2 + k)) << "k = " << k;
            }
            Frame out = getFrame(r.clip, 2 + 4);
            Frame fromA = getFrame(a, 2 + 4);
            Frame fromB = getFrame(b, 4);
            // Two columns in 16 of clip B closing; 14 of clip A opening, over
            // clip B's frame and its properties.
            EXPECT_TRUE(followsRule(out, fromA, fromB, [&](int p, int x, int) {
                const int lumaX = x << shiftW(format, p);
                return open ? lumaX % 16 >= 14 : lumaX % 16 < 2;
            }));
            EXPECT_EQ(sourceOf(out), open ? "B:4" : "A:6");
        }
    });
}

TEST_F(Blinds, OptionsAreCheckedInOrder) {
    struct ErrorCase {
        int width, height;
        int style, slatwidth, open;
        const char *message;
    };
    const char *styleMessage =
        "VenitianBlinds: valid style values are 1 : vertical, 2: horizontal, 3: diamond, 4: chckers ";
    const char *sizeMessage = "VenitianBlinds: Too small frame. frame size must be atleast 40 X 40 pixels";
    const char *slatMessage = "VenitianBlinds: slatwidth must be between 8 and 1/8 of frame smaller dimension";
    const char *openMessage = "VenitianBlinds: open can be either value 1 for open or 0 for close ";
    const ErrorCase cases[] = {
        {128, 128, 0, kAbsent, kAbsent, styleMessage},
        {128, 128, 5, kAbsent, kAbsent, styleMessage},
        {38, 30, 5, kAbsent, kAbsent, styleMessage},  // the style comes first
        {38, 64, 1, kAbsent, kAbsent, sizeMessage},
        {64, 39, kAbsent, 8, kAbsent, sizeMessage},
        {127, 300, kAbsent, kAbsent, kAbsent, slatMessage},  // the default 7 is too small
        {64, 64, kAbsent, 7, kAbsent, slatMessage},
        {64, 128, kAbsent, 9, kAbsent, slatMessage},  // above 64 / 8
        {128, 64, kAbsent, 9, 2, slatMessage},        // before open
        {128, 128, kAbsent, kAbsent, 2, openMessage},
        {128, 128, kAbsent, kAbsent, -1, openMessage},
    };
    for (const ErrorCase &c : cases) {
        std::vector<Arg> options;
        if (c.style != kAbsent)
            options.push_back({"style", c.style});
        if (c.slatwidth != kAbsent)
            options.push_back({"slatwidth", c.slatwidth});
        if (c.open != kAbsent)
            options.push_back({"open", c.open});
        Node a, b;
        FilterResult r = blinds(preset(pfGray8), c.width, c.height, 8, options, a, b);
        EXPECT_EQ(r.error, c.message) << c.width << "x" << c.height;
    }
    // The smallest valid cases: the default 8 of a 128 x 128 clip, and 8
    // given on 64 x 64; a slat width of exactly 1/8.
    for (auto [w, h, s] : {std::tuple{128, 128, kAbsent}, std::tuple{64, 64, 8}, std::tuple{200, 96, 12}}) {
        Node a, b;
        std::vector<Arg> options;
        if (s != kAbsent)
            options.push_back({"slatwidth", s});
        FilterResult r = blinds(preset(pfYUV420P8), w, h, 8, options, a, b);
        EXPECT_TRUE(r.ok()) << w << "x" << h << ": " << r.error;
    }
}

// Frame k of a w x h clip over n frames, slat width s, drawn the plain way
// in one plane of pw x ph samples with shifts sW, sH: 1 where the painted
// clip is copied (clip B closing, clip A opening); null for clip A's frame.
std::vector<std::vector<char>> plainBlinds(int style, bool open, int s, int w, int h, int n, int k, int pw, int ph,
                                           int sW, int sH, bool *unchanged) {
    std::vector<std::vector<char>> painted(size_t(ph), std::vector<char>(size_t(pw), 0));
    auto copy = [&](int x, int y) {
        if (x >= 0 && x < pw && y >= 0 && y < ph)
            painted[size_t(y)][size_t(x)] = 1;
    };
    const int q = (k + 1) * s / (n + 1);
    const int w1 = q & ~1, w2 = int(q * 0.8) & ~1;
    *unchanged = w1 < 2 || w2 < 2;
    if (*unchanged)
        return painted;
    const int d1 = open ? s - w1 : w1, d2 = open ? s - w2 : w2;
    const int rows = h / s, cols = w / s, offY = (h % rows) / 2, offX = (w % cols) / 2;
    if (style == 1) {
        for (int c = 0; c < cols; c++)
            for (int x = ((s + offX) >> sW) * c; x < ((s + offX) >> sW) * c + (d1 >> sW); x++)
                for (int y = 0; y < ph; y++)
                    copy(x, y);
    } else if (style == 2) {
        for (int r = 0; r < rows; r++)
            for (int y = ((s + offY) >> sH) * r; y < ((s + offY) >> sH) * r + (d1 >> sH); y++)
                for (int x = 0; x < pw; x++)
                    copy(x, y);
    } else if (style == 3) {
        const int hw = d1 >> sW, hh = d2 >> sH, sx = s >> sW, sy = s >> sH;
        for (int g = 0; g < 2 && hw > 0 && hh > 0; g++)  // diamonds of no size draw nothing
            for (int y = int(-0.8 * g * sy); y < ph; y = int(y + 1.6 * sy))
                for (int x = -((sx * g) / 2); x < pw; x += sx)
                    for (int t = 0; t < hh; t++) {
                        const int half = ((hh - t) * hw / hh) / 2;
                        for (int c = 0; c < half; c++) {
                            copy(x + c, y + t);
                            copy(x - c, y + t);
                            copy(x - c, y - t);
                            copy(x + c, y - t);
                        }
                    }
    } else {
        for (int r = 0; r <= rows; r++)
            for (int c = 0; c <= cols; c++)
                for (int y = (s >> sH) * r; y < (s >> sH) * r + (d1 >> sH); y++)
                    for (int x = (s >> sW) * c; x < (s >> sW) * c + (d1 >> sW); x++)
                        copy(x, y);
    }
    return painted;
}

// One clip of one format, slat width and overlap, in one style, both ways.
struct PlainBlindsCase {
    FormatOfCase format;
    int width, height, overlap, slatwidth;
    int style;
};

void PrintTo(const PlainBlindsCase &c, std::ostream *out) {
    *out << c.format.name << " " << c.width << "x" << c.height << " over " << c.overlap << ", slat width "
         << c.slatwidth << ", style " << c.style;
}

std::vector<PlainBlindsCase> plainBlindsCases() {
    // The smallest frame slats fit on, odd-sized and narrow planes, planes
    // subsampled by up to 16 (where the pitch shifted to them is 0), a
    // subsampled YCoCg clip (API 3 only), and an overlap of 300 frames.
    const PlainBlindsCase clips[] = {{kGray8, 64, 64, 8, 8, 0},
                                     {kYUV420P8, 130, 98, 12, 12, 0},
                                     {{"YUV422P16", cmYUV, stInteger, 16, 1, 0}, 150, 72, 9, 9, 0},
                                     {{"YUV8ss2x0", cmYUV, stInteger, 8, 2, 0}, 100, 64, 10, 8, 0},
                                     {{"YUVSss4x4", cmYUV, stFloat, 32, 4, 4}, 144, 96, 8, 12, 0},
                                     {{"YUV8ss3x1", cmYUV, stInteger, 8, 3, 1}, 200, 80, 8, 10, 0},
                                     {kRGBS, 67, 131, 8, 8, 0},
                                     {{"YCoCg10ss1x1", cmYCoCg, stInteger, 10, 1, 1}, 96, 64, 8, 8, 0},
                                     {kYUV420P8, 128, 96, 300, 12, 0}};
    std::vector<PlainBlindsCase> cases;
    for (PlainBlindsCase c : clips)
        for (c.style = 1; c.style <= 4; c.style++)
            cases.push_back(c);
    return cases;
}

class BlindsPlainDrawing : public Blinds, public ::testing::WithParamInterface<PlainBlindsCase> {};

// Every style both ways against the plain drawing, at every frame of short
// overlaps and every 23rd of long ones and the last, with the guard bytes of
// every frame and the ledger checked by the host.
TEST_P(BlindsPlainDrawing, FramesFollowIt) {
    const PlainBlindsCase &c = GetParam();
    const VSFormat *format = this->format(c.format.family, c.format.sampleType, c.format.bits, c.format.ssW,
                                          c.format.ssH);
    if (!apiHasFormat(format))
        GTEST_SKIP() << c.format.name << " exists only in API 3";
    const int style = c.style;
    for (int open : {0, 1}) {
        SCOPED_TRACE("open " + std::to_string(open));
        Node a, b;
        FilterResult r = blinds(format, c.width, c.height, c.overlap,
                                {{"style", style}, {"slatwidth", c.slatwidth}, {"open", open}}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        std::vector<int> ks;
        for (int k = 0; k < c.overlap; k += c.overlap > 12 ? 23 : 1)
            ks.push_back(k);
        ks.push_back(c.overlap - 1);
        for (int k : ks) {
            bool unchanged = false;
            // Plane 0's slats; a colour sample shows what the plane-0 sample
            // at the top-left of its block shows.
            const std::vector<std::vector<char>> luma = plainBlinds(style, open, c.slatwidth, c.width, c.height,
                                                                    c.overlap, k, c.width, c.height, 0, 0, &unchanged);
            Frame out = getFrame(r.clip, 2 + k);
            Frame fromA = getFrame(a, 2 + k);
            Frame fromB = getFrame(b, k);
            EXPECT_TRUE(followsRule(out, fromA, fromB,
                                    [&](int p, int x, int y) {
                                        const size_t lumaX = size_t(x) << shiftW(format, p),
                                                     lumaY = size_t(y) << shiftH(format, p);
                                        return !unchanged && (luma[lumaY][lumaX] != 0) != (open == 1);
                                    }))
                << "k = " << k;
        }
    }
}

std::string plainBlindsName(const ::testing::TestParamInfo<PlainBlindsCase> &info) {
    static const char *const styles[] = {"", "Vertical", "Horizontal", "Diamonds", "Checkers"};
    const PlainBlindsCase &c = info.param;
    return std::string(c.format.name) + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_over" +
           std::to_string(c.overlap) + "_slat" + std::to_string(c.slatwidth) + "_" + styles[c.style];
}

INSTANTIATE_TEST_SUITE_P(Clips, BlindsPlainDrawing, ::testing::ValuesIn(plainBlindsCases()), plainBlindsName);

TEST_F(Blinds, OddSizedPlanesAndParallelFrames) {
    // 4:2:0 on 130 x 98 has 65 x 49 chroma planes; every style and both
    // directions, frames asked for in a shuffled order from several threads.
    for (int style = 1; style <= 4; style++)
        for (int open : {0, 1}) {
            SCOPED_TRACE("style " + std::to_string(style) + ", open " + std::to_string(open));
            Node a, b;
            FilterResult r =
                blinds(preset(pfYUV420P8), 130, 98, 12, {{"style", style}, {"open", open}, {"slatwidth", 12}}, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            expectAnyOrderGivesTheSameFrames(r.clip, 3);
        }
}

}  // namespace
