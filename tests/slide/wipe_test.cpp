// Wipe through the plug-in: the hand-worked band and triangle rows of a
// 1920x1080 4:2:0 clip with 8 overlap frames in each sample kind, the shape
// in the other colour families, the degenerate frames and the option check.
#include "plain_frames.h"

#include <held_clip.h>
#include <plugin_test.h>

#include <algorithm>
#include <string>

using namespace standin::test;

namespace {

class Wipe : public PluginTest {
protected:
    // Clips of `frames` frames at `frames` fps, so that the default overlap
    // of one second is exactly `frames` transition frames.
    FilterResult wipe(const VSFormat *format, int width, int height, int frames, int dir) {
        a = heldClip(host(), makeClip(format, width, height, frames, frames, 1, "A"));
        b = heldClip(host(), makeClip(format, width, height, frames, frames, 1, "B"));
        return callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"dir", dir}});
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    // Row y of a plane shows clip B in columns first .. first + count - 1 and
    // clip A everywhere else.
    static ::testing::AssertionResult rowShowsB(const Frame &out, const Frame &fromA, const Frame &fromB, int plane,
                                                int y, int first, int count) {
        const int w = out.width(plane);
        if (auto r = sameRect(out, plane, 0, y, fromA, 0, y, first, 1); !r)
            return r << " (left of clip B's piece)";
        if (auto r = sameRect(out, plane, first, y, fromB, first, y, count, 1); !r)
            return r << " (clip B's piece)";
        const int end = first + count;
        if (auto r = sameRect(out, plane, end, y, fromA, end, y, w - end, 1); !r)
            return r << " (right of clip B's piece)";
        return ::testing::AssertionSuccess();
    }

    Node a, b;
};

// One row of a transition frame: clip B in columns first .. first + count - 1.
struct RowCase {
    int dir;
    int k;
    int plane;
    int y;
    int first;
    int count;
};

const RowCase kRows1080p[] = {
    // South: the band of clip B grows from the top edge.
    {5, 0, 0, 0, 0, 1920},     {5, 0, 0, 119, 0, 1920}, {5, 0, 0, 120, 0, 0},
    {5, 0, 1, 59, 0, 960},     {5, 0, 1, 60, 0, 0},     {5, 0, 2, 59, 0, 960},
    {5, 7, 0, 959, 0, 1920},   {5, 7, 0, 960, 0, 0},    {5, 7, 2, 479, 0, 960},
    {5, 7, 2, 480, 0, 0},
    // North: from one row above the bottom edge; the bottom row keeps clip A.
    // A chroma row shows what the luma row at the top-left of its block does:
    // luma rows 119 to 1078 at k = 7 are chroma rows 60 to 539.
    {1, 0, 0, 958, 0, 0},      {1, 0, 0, 959, 0, 1920}, {1, 0, 0, 1078, 0, 1920},
    {1, 0, 0, 1079, 0, 0},     {1, 7, 0, 119, 0, 1920}, {1, 7, 0, 118, 0, 0},
    {1, 7, 0, 1079, 0, 0},     {1, 7, 1, 539, 0, 960},  {1, 7, 1, 60, 0, 960},
    {1, 7, 1, 59, 0, 0},
    // East and west: 213 columns in luma, the 107 chroma columns whose top-left
    // luma column lies among them in 4:2:0.
    {3, 0, 0, 500, 0, 213},    {3, 0, 1, 200, 0, 107},  {7, 0, 0, 0, 1706, 213},
    {7, 0, 0, 1079, 1706, 213}, {7, 0, 2, 300, 853, 107},
    // South-east: a = 426, b = 240 at k = 0; rows 0 and 1 keep clip A.
    {4, 0, 0, 0, 0, 0},        {4, 0, 0, 1, 0, 0},      {4, 0, 0, 2, 0, 423},
    {4, 0, 0, 239, 0, 1},      {4, 0, 0, 240, 0, 0},    {4, 7, 0, 1078, 0, 1496},
    {4, 7, 0, 1079, 0, 0},
    // South-west: the mirror image, kept off the last column.
    {6, 0, 0, 2, 1496, 423},   {6, 0, 0, 239, 1918, 1},
    // North-east: counted up from the bottom; the last row keeps clip A.
    {2, 0, 0, 1079, 0, 0},     {2, 0, 0, 1078, 0, 423}, {2, 0, 0, 841, 0, 1},
    {2, 0, 0, 840, 0, 0},
    // North-west: the piece ends two columns before the right edge.
    {8, 0, 0, 839, 0, 0},      {8, 0, 0, 840, 1916, 2}, {8, 0, 0, 1078, 1496, 422},
    {8, 0, 0, 1079, 0, 0},
};

TEST_F(Wipe, BandsAndTrianglesOf1080pIn420InEverySampleKind) {
    const VSFormat *float420 = format(cmYUV, stFloat, 32, 1, 1);
    for (const VSFormat *format : {preset(pfYUV420P8), preset(pfYUV420P16), float420}) {
        for (int dir = 1; dir <= 8; dir++) {
            FilterResult r = wipe(format, 1920, 1080, 8, dir);
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k : {0, 7}) {
                Frame out = getFrame(r.clip, k);
                Frame fromA = getFrame(a, k);
                Frame fromB = getFrame(b, k);
                for (const RowCase &c : kRows1080p) {
                    if (c.dir != dir || c.k != k)
                        continue;
                    EXPECT_TRUE(rowShowsB(out, fromA, fromB, c.plane, c.y, c.first, c.count))
                        << format->name << " dir " << dir << " k " << k << " plane " << c.plane << " row " << c.y;
                }
            }
        }
    }
}

// Without subsampling every plane takes plane 0's band.
TEST_F(Wipe, PlanesOfUnsubsampledFormatsShareTheBand) {
    for (int id : {pfYUV444P8, pfRGB24, pfRGB48, pfRGBS, pfGray16, pfGrayH}) {
        const VSFormat *format = preset(id);
        FilterResult r = wipe(format, 192, 108, 8, 5);
        ASSERT_TRUE(r.ok()) << format->name << ": " << r.error;
        Frame out = getFrame(r.clip, 0);
        Frame fromA = getFrame(a, 0);
        Frame fromB = getFrame(b, 0);
        for (int p = 0; p < format->numPlanes; p++) {
            EXPECT_TRUE(sameRect(out, p, 0, 0, fromB, 0, 0, 192, 12)) << format->name << " plane " << p;
            EXPECT_TRUE(sameRect(out, p, 0, 12, fromA, 0, 12, 192, 96)) << format->name << " plane " << p;
        }
    }
}

// A long overlap on a small picture: at k = 0 the band has no rows. South
// gives up and returns clip A's own frame; north copies nothing into a copy.
TEST_F(Wipe, AnEmptyBandGivesClipAsFrame) {
    for (int dir : {5, 1}) {
        FilterResult r = wipe(preset(pfGray8), 64, 100, 300, dir);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 0);
        Frame fromA = getFrame(a, 0);
        EXPECT_TRUE(sameFrame(out, fromA)) << "dir " << dir;
        EXPECT_EQ(sameFrameObject(api(), out, fromA), dir == 5) << "dir " << dir;
    }
}

// 64x48 4:2:0 with 30 overlap frames: at k = 0 the luma triangle has b = 3
// but the chroma one b = 1, so the whole frame is clip A's own.
TEST_F(Wipe, ADegenerateChromaPlaneDecidesForTheWholeFrame) {
    for (int dir : {2, 4, 6, 8}) {
        FilterResult r = wipe(preset(pfYUV420P8), 64, 48, 30, dir);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 0);
        Frame fromA = getFrame(a, 0);
        EXPECT_TRUE(sameFrameObject(api(), out, fromA)) << "dir " << dir;
        Frame next = getFrame(r.clip, 1);  // b = 3 in chroma: drawn
        Frame nextA = getFrame(a, 1);
        EXPECT_FALSE(sameFrame(next, nextA)) << "dir " << dir;
    }
}

// North-west on 3-sample chroma rows, 6 luma samples wide: at k = 7 of 8
// (a = 10, b = 85) every drawn luma row 2 .. 46 holds the widest piece,
// columns 0 to 3, two columns before the right edge. A chroma sample shows
// what the luma sample at the top-left of its block does: chroma rows 1 to
// 23 show clip B in columns 0 and 1, and the piece stays in the row.
TEST_F(Wipe, NorthWestOnPlanesNarrowerThanFourSamplesStaysInTheRow) {
    FilterResult r = wipe(preset(pfYUV420P8), 6, 48, 8, 8);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 7);
    Frame fromA = getFrame(a, 7);
    Frame fromB = getFrame(b, 7);
    for (int p = 1; p <= 2; p++) {
        for (int y = 0; y < 24; y++) {
            const bool inside = y >= 1 && y <= 23;
            EXPECT_TRUE(rowShowsB(out, fromA, fromB, p, y, 0, inside ? 2 : 0)) << "plane " << p << " row " << y;
        }
    }
}

// Where a plane of w x h shows clip B, worked out on that plane alone; false
// when it has nothing to uncover.
bool plainWipeMask(int w, int h, int k, int n, int dir, std::vector<std::vector<char>> &mask) {
    mask.assign(size_t(h), std::vector<char>(size_t(w), 0));
    {
        int64_t ta = int64_t(k + 1) * w * 2 / (n + 1);
        int64_t tb = int64_t(k + 1) * h * 2 / (n + 1);
        const auto fromB = [&](int x, int y) { mask[size_t(y)][size_t(x)] = 1; };
        const auto rowFromB = [&](int y, int first, int count) {
            if (y >= 2 && y <= h - 2)
                for (int x = std::max(first, 0); x < first + count; x++)
                    fromB(x, y);
        };
        if (dir % 2 == 1) {
            ta /= 2;
            tb /= 2;
        } else if (ta < 2 || tb < 2) {
            return false;
        }
        switch (dir) {
        case 5:
            if (tb < 1)
                return false;
            for (int y = 0; y < tb; y++)
                for (int x = 0; x < w; x++)
                    fromB(x, y);
            break;
        case 3:
            if (ta < 1)
                return false;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < ta; x++)
                    fromB(x, y);
            break;
        case 1:
            if (h - tb - 1 < 1)
                return false;
            for (int y = int(h - tb - 1); y <= h - 2; y++)
                for (int x = 0; x < w; x++)
                    fromB(x, y);
            break;
        case 7:
            if (w - ta - 1 < 1)
                return false;
            for (int y = 0; y < h; y++)
                for (int x = int(w - ta - 1); x <= w - 2; x++)
                    fromB(x, y);
            break;
        case 4:
        case 6:
            for (int i = 0; i < tb; i++) {
                const int q = int(std::min<int64_t>((tb - i) * w / h, w - 1));
                rowFromB(i, dir == 4 ? 0 : w - 1 - q, q);
            }
            break;
        case 2:
            for (int t = 0; t < tb; t++)
                rowFromB(h - t, 0, int(std::min<int64_t>((tb - t) * w / h, w - 1)));
            break;
        case 8:
            for (int t = 0; t < tb; t++) {
                int64_t q = t * ta / tb;
                q = q > w - 2 ? w - 2 : q < 2 ? 2 : q;
                rowFromB(int(h - tb + t), int(w - q - 2), int(q));
            }
            break;
        }
    }
    return true;
}

// The plain wipe: a copy of clip A with clip B's band or triangle copied over
// it sample by sample. Each plane decides whether the frame is drawn; a
// colour sample shows clip B where plane 0 does at the top-left of its block.
slidetest::Expected plainWipe(const VSAPI *api, const VSFrameRef *a, const VSFrameRef *b, int k, int n, int dir) {
    const VSFormat *f = api->getFrameFormat(a);
    std::vector<std::vector<char>> mask, luma;
    for (int p = f->numPlanes - 1; p >= 0; p--)
        if (!plainWipeMask(api->getFrameWidth(a, p), api->getFrameHeight(a, p), k, n, dir, p ? mask : luma))
            return {'A', {}};
    slidetest::Expected want;
    want.frame = slidetest::plainCopy(api, a);
    for (int p = 0; p < f->numPlanes; p++) {
        const int sW = p ? f->subSamplingW : 0, sH = p ? f->subSamplingH : 0;
        for (int y = 0; y < api->getFrameHeight(a, p); y++)
            for (int x = 0; x < api->getFrameWidth(a, p); x++)
                if (luma[size_t(y) << sH][size_t(x) << sW])
                    slidetest::putSample(api, want.frame, p, x, y, b, x, y);
    }
    return want;
}

class WipePlain : public slidetest::PlainFrameTest {};

// Every frame of every direction, on small and odd planes, equals the plain
// copy of clip A with clip B's part copied over it, properties included.
TEST_F(WipePlain, EveryFrameEqualsThePlainCopyThenOverwrite) {
    using slidetest::Family;
    std::vector<slidetest::Config> configs;
    for (int dir = 1; dir <= 8; dir++) {
        const slidetest::Options o = {{"dir", dir}};
        configs.push_back({Family::Yuv420, 64, 48, 8, o});
        configs.push_back({Family::Yuv420, 34, 26, 10, o});  // chroma 17 x 13
        configs.push_back({Family::Yuv420, 6, 48, 8, o});    // chroma rows of 3 samples
        configs.push_back({Family::Yuv420, 42, 26, 30, o});  // degenerate early frames
        configs.push_back({Family::Rgb, 33, 25, 8, o});
        configs.push_back({Family::Rgb, 3, 20, 9, o});
    }
    compareEveryFrame("Wipe", configs,
                      [&](const VSFrameRef *a, const VSFrameRef *b, int k, int n, const slidetest::Options &o) {
                          return plainWipe(api(), a, b, k, n, option(o, "dir", 1));
                      });
}

TEST_F(Wipe, DirDefaultsToNorthAndTakesOneToEight) {
    Node x = makeClip(preset(pfYUV420P8), 64, 48, 8, 8, 1, "A");
    Node y = makeClip(preset(pfYUV420P8), 64, 48, 8, 8, 1, "B");
    FilterResult absent = callFilter("Wipe", {{"clip", x}, {"clipb", y}});
    FilterResult north = callFilter("Wipe", {{"clip", x}, {"clipb", y}, {"dir", 1}});
    ASSERT_TRUE(absent.ok() && north.ok()) << absent.error << north.error;
    for (int n = 0; n < 8; n++) {
        Frame p = getFrame(absent.clip, n);
        Frame q = getFrame(north.clip, n);
        EXPECT_TRUE(sameFrame(p, q)) << n;
    }
    for (int64_t dir : {int64_t(0), int64_t(9), int64_t(-1), int64_t(1) << 31}) {
        FilterResult r = callFilter("Wipe", {{"clip", x}, {"clipb", y}, {"dir", dir}});
        EXPECT_EQ(r.error, "Wipe: dir valid numbers 1 to 8.  1: north to 8 :nw in clockwise direction ") << dir;
    }
}

}  // namespace
