// Accord through the plug-in: hand-worked band geometry in every drawing case
// (1920x1080 clips with 25 overlap frames, and a small frame whose sides are
// not multiples of 4), YUV chroma unpleated against RGB pleated, the
// degenerate frames of a long overlap, small planes in every option and
// subsampling, the switches and the creation messages.
#include "accord_model.h"

#include <plugin_test.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;
using accord_model::PlaneGeometry;
using accord_model::Pleats;

namespace {

// A transition frame worked out by hand for plane 0 (and every RGB plane)
// and for 4:2:0 chroma.
struct GeometryCase {
    const char *what;
    int width;
    int height;
    int overlapFrames;
    int dir;
    int twin;
    int open;
    int k;
    float shade;
    PlaneGeometry luma;
    PlaneGeometry chroma;  // planes 1 and 2 of 4:2:0: the picture without pleats
    const char *pleats;    // the first 20 lines of a luma band
    std::vector<std::pair<int, int>> ends;  // luma: output line -> folded line at the bands' ends
};

const GeometryCase kGeometry[] = {
    // bandH = 920, 1000 when folding away, 500 per band; 60 folds each.
    {"defaults at k 12", 1920, 1080, 25, 1, 1, 1, 12, 0.88f,
     {1.92f, 60, 500, {{250, 480, 250, 0}, {1669, 1440, 250, 1419}}},
     {1.92f, 60, 250, {{125, 240, 125, -1}, {834, 720, 125, -1}}},
     "csssssss........csss",
     {{1, 2}, {250, 480}, {499, 958}, {1420, 962}, {1669, 1440}, {1918, 1918}}},
    // bandV = 32: pleats of 16/27 lines, so every band row is a crease.
    {"clip B unfolding from the top at k 0", 1920, 1080, 25, 0, 0, 0, 0, 0.75f,
     {33.75, 66, 32, {{16, 540, 16, 0}}},
     {33.75, 66, 16, {{8, 270, 8, -1}}},
     "cccccccccccccccccccc",
     {{1, 34}, {16, 540}, {31, 1046}}},
    {"clip A folding up at k 12", 1920, 1080, 25, 0, 0, 1, 12, 0.88f,
     {1.875, 66, 576, {{288, 540, 288, 0}}},
     {1.875, 66, 288, {{144, 270, 144, -1}}},
     "csssssss.........css",
     {{1, 2}, {575, 1078}}},
    {"clip A folding to both edges at k 12", 1920, 1080, 25, 0, 1, 1, 12, 0.88f,
     {1.875, 33, 288, {{144, 270, 144, 0}, {935, 810, 144, 791}}},
     {1.875, 33, 144, {{72, 135, 72, -1}, {467, 405, 72, -1}}},
     "csssssss.........css",
     {{1, 2}, {287, 538}, {792, 542}, {1078, 1078}}},
    {"clip B unfolding from the left at k 12", 1920, 1080, 25, 1, 0, 0, 12, 0.87f,
     {float(48.0 / 23), 120, 920, {{460, 960, 460, 0}}},
     {float(48.0 / 23), 120, 460, {{230, 480, 230, -1}}},
     "cssssss........cssss",
     {{1, 3}, {919, 1917}}},
    {"clip B unfolding from both sides at k 12", 1920, 1080, 25, 1, 1, 0, 12, 0.87f,
     {float(48.0 / 23), 60, 460, {{230, 480, 230, 0}, {1689, 1440, 230, 1459}}},
     {float(48.0 / 23), 60, 230, {{115, 240, 115, -1}, {844, 720, 115, -1}}},
     "cssssss........cssss",
     {{1, 3}, {459, 957}, {1460, 963}, {1918, 1917}}},
    // Four overlap frames on 102x70: sizes not divisible by 4 tell the lower
    // band's source row 3 * (70 / 4) = 51 from the right band's source
    // column (3 * 102) / 4 = 76.
    {"clip A folding to the top and bottom of a small frame at k 1", 102, 70, 4, 0, 1, 1, 1, 0.9375f,
     {float(70.0 / 27) * 0.5, 2, 27, {{13, 17, 13, 0}, {56, 51, 13, 42}}},
     {float(70.0 / 27) * 0.5, 2, 13, {{6, 8, 6, -1}, {28, 24, 6, -1}}},
     "cssssssssssss.......",
     {{1, 2}, {25, 32}, {44, 36}, {68, 66}}},
    {"clip A folding to both sides of a small frame at k 1", 102, 70, 4, 1, 1, 1, 1, 0.9375f,
     {float(102.0 / 35) * 0.5, 3, 35, {{17, 25, 17, 0}, {84, 76, 17, 66}}},
     {float(102.0 / 35) * 0.5, 3, 17, {{8, 12, 8, -1}, {42, 38, 8, -1}}},
     "cssssssssss.........",
     {{1, 2}, {33, 48}, {68, 53}, {100, 99}}},
};

class Accord : public PluginTest {
protected:
    // Clips of `frames` frames at `fps` frames a second, so that the default
    // overlap of one second is `fps` transition frames.
    FilterResult accord(const VSFormat *format, int width, int height, int frames, int fps,
                        std::vector<Arg> options = {}) {
        a = makeClip(format, width, height, frames, fps, 1, "A");
        b = makeClip(format, width, height, frames, fps, 1, "B");
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("Accord", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

// The geometry rows are hand-worked; the model that replays them over whole
// lines must give their band ends and first pleats.
TEST(AccordGeometry, ModelGivesTheHandWorkedBandEndsAndPleats) {
    for (const GeometryCase &c : kGeometry) {
        for (const auto &[out, from] : c.ends)
            EXPECT_EQ(accord_model::foldedPosition(c.luma, out), from) << c.what << ": output line " << out;
        std::string pleats;
        for (int l = 0; l < 20; l++)
            pleats += accord_model::pleatOf(c.luma, l);
        EXPECT_EQ(pleats, c.pleats) << c.what;
    }
}

TEST_F(Accord, BandsInEveryCaseAndSampleKind) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                   format(cmYUV, stFloat, 32, 1, 1), preset(pfRGB24),
                                                   preset(pfRGBS)};
    for (const GeometryCase &c : kGeometry) {
        for (const VSFormat *f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f->name);
            FilterResult r = accord(f, c.width, c.height, c.overlapFrames, c.overlapFrames,
                                    {{"dir", c.dir}, {"twin", c.twin}, {"open", c.open}});
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, c.k);
            Frame fromA = getFrame(a, c.k);
            Frame fromB = getFrame(b, c.k);
            const Frame &folded = c.open ? fromA : fromB;
            const Frame &background = c.open ? fromB : fromA;
            EXPECT_EQ(sourceOf(out), sourceOf(background));
            accord_model::expectBands(out, folded, background, {c.dir != 0, c.shade, c.luma, c.chroma},
                                      Pleats::ShadedAndCreased);
        }
    }
}

// 200 overlap frames on 1080 lines: bandV = (1056 / 202) & ~7 = 0 at k = 0,
// so clip A's frame comes back whichever way the picture would be squeezed;
// from k = 1 both bands are at least 8.
TEST_F(Accord, ALongOverlapStartsWithClipAsOwnFrame) {
    for (int dir : {0, 1}) {
        FilterResult r = accord(preset(pfYUV420P8), 1920, 1080, 200, 200, {{"dir", dir}});
        ASSERT_TRUE(r.ok()) << r.error;
        const int64_t before = host().ledger().framesCreated;
        Frame first = getFrame(r.clip, 0);
        EXPECT_EQ(host().ledger().framesCreated - before, 2) << "dir " << dir << ": no output frame made";
        Frame firstA = getFrame(a, 0);
        EXPECT_EQ(sourceOf(first), "A:0");
        EXPECT_TRUE(sameFrame(first, firstA));

        Frame second = getFrame(r.clip, 1);
        EXPECT_EQ(sourceOf(second), "B:1") << "dir " << dir;
        // The last frame: 1896 columns, 24 when folding away, 12 per band.
        Frame last = getFrame(r.clip, 199);
        Frame lastB = getFrame(b, 199);
        if (dir) {
            EXPECT_TRUE(sameColumn(last, 12, lastB, 12, 0));
            EXPECT_FALSE(sameColumn(last, 11, lastB, 11, 0));
        }
    }
}

// Every option on small planes, every frame: the fixture's guard bytes catch
// any sample written outside its plane, its ledger any reference left over.
// YCoCg with subsampling has chroma planes smaller than plane 0 too.
TEST_F(Accord, SmallPlanesInEveryOptionAndSubsampling) {
    const std::vector<const VSFormat *> formats = {
        preset(pfYUV420P8), preset(pfYUV410P8), preset(pfYUV411P8), preset(pfYUV440P8),
        format(cmYCoCg, stInteger, 8, 1, 1), format(cmYCoCg, stFloat, 32, 2, 2),
        format(cmYCoCg, stInteger, 16, 0, 4), preset(pfGrayS), preset(pfRGB48)};
    for (const VSFormat *f : described(formats)) {
        for (auto [w, h] : {std::pair{32, 32}, std::pair{36, 48}, std::pair{64, 32}}) {
            for (int options = 0; options < 8; options++) {
                SCOPED_TRACE(std::string(f->name) + " " + std::to_string(w) + "x" + std::to_string(h) + " options " +
                             std::to_string(options));
                FilterResult r = accord(f, w, h, 6, 5,
                                        {{"dir", options & 1}, {"twin", (options >> 1) & 1}, {"open", options >> 2}});
                ASSERT_TRUE(r.ok()) << r.error;
                for (int n = 0; n < 7; n++)
                    EXPECT_TRUE(getFrame(r.clip, n).get()) << "frame " << n;
            }
        }
    }
}

// YCoCg 4:2:0 at 64x64, 4 overlap frames, k = 3: bandV = 40 in plane 0, so
// the chroma planes of 32 rows hold a band of 20 rows (pleated, as every
// plane outside YUV chroma is) and keep clip A below it.
TEST_F(Accord, SubsampledYCoCgChromaHoldsAHalfBand) {
    if (!apiHasFormat(format(cmYCoCg, stInteger, 8, 1, 1)))
        GTEST_SKIP() << "YCoCg exists only in API 3";
    FilterResult r = accord(format(cmYCoCg, stInteger, 8, 1, 1), 64, 64, 4, 4,
                            {{"dir", 0}, {"twin", 0}, {"open", 0}});
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 3);
    Frame fromA = getFrame(a, 3);
    for (int p : {1, 2}) {
        EXPECT_TRUE(sameRect(out, p, 0, 20, fromA, 0, 20, 32, 12)) << "plane " << p;
        EXPECT_FALSE(sameRect(out, p, 0, 1, fromA, 0, 1, 32, 19)) << "plane " << p;
        for (int x = 0; x < 32; x++)
            EXPECT_EQ(sampleAt(out, p, x, 0), 0.0) << "plane " << p << " crease at column " << x;
    }
}

// Switches are true for any non-zero 64-bit value, absent means true.
TEST_F(Accord, SwitchesTakeAnyNonZeroValueAsTrue) {
    const VSFormat *f = preset(pfYUV420P8);
    for (const char *key : {"dir", "twin", "open"}) {
        FilterResult on = accord(f, 96, 64, 8, 7, {{key, 1}});
        FilterResult off = accord(f, 96, 64, 8, 7, {{key, 0}});
        ASSERT_TRUE(on.ok() && off.ok()) << on.error << off.error;
        Frame withOne = getFrame(on.clip, 4);
        Frame withZero = getFrame(off.clip, 4);
        EXPECT_FALSE(sameFrame(withOne, withZero)) << key;
        for (int64_t value : {int64_t(2), int64_t(-1), int64_t(1) << 32}) {
            FilterResult other = accord(f, 96, 64, 8, 7, {{key, value}});
            ASSERT_TRUE(other.ok()) << other.error;
            EXPECT_TRUE(sameFrame(getFrame(other.clip, 4), withOne)) << key << " = " << value;
        }
        FilterResult absent = accord(f, 96, 64, 8, 7);
        ASSERT_TRUE(absent.ok()) << absent.error;
        EXPECT_TRUE(sameFrame(getFrame(absent.clip, 4), withOne)) << key << " absent";
    }
}

TEST_F(Accord, CreationChecksAndTheirMessages) {
    const std::string overlapMessage =
        "Accord: overlap must result in atleast 4 frames and clips must have at least frames equal to overlap ";
    struct Case {
        const char *what;
        int formatA;  // 0: variable format
        int formatB;
        int widthB;
        int framesB;
        double overlap;  // seconds at 25 fps
        std::string error;
    };
    const Case cases[] = {
        {"four frames are enough", pfYUV420P8, pfYUV420P8, 64, 30, 0.1601, ""},
        {"three frames are not", pfYUV420P8, pfYUV420P8, 64, 30, 0.159, overlapMessage},
        {"clip B shorter than the overlap", pfYUV420P8, pfYUV420P8, 64, 9, 0.4, overlapMessage},
        {"formats differ", pfYUV420P8, pfYUV420P16, 64, 30, 1.0, "Accord: both clips must have identical formats "},
        {"sizes differ", pfYUV420P8, pfYUV420P8, 62, 30, 1.0, "Accord: both clips must have identical formats "},
        {"variable format", 0, pfYUV420P8, 64, 30, 1.0, "Accord: only constant format  input supported"},
        {"half floats", pfGrayH, pfGrayH, 64, 30, 1.0,
         "Accord: 16-bit float samples are not supported, convert the clips to 32-bit float"},
    };
    for (const Case &c : cases) {
        Node clipA = makeClip(c.formatA ? preset(c.formatA) : nullptr, 64, 48, 30, 25, 1, "A");
        Node clipB = makeClip(preset(c.formatB), c.widthB, 48, c.framesB, 25, 1, "B");
        FilterResult r = callFilter("Accord", {{"clip", clipA}, {"clipb", clipB}, {"overlap", c.overlap}});
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.ok(), c.error.empty()) << c.what;
    }
}

}  // namespace
