// Swirl through the plug-in. One ring at 0 degrees is worked out by hand;
// whole frames are compared with a plain model that turns each ring
// position by position over its whole window, in the order and with the
// arithmetic the filter describes, starting from the frame it copies.
#include "picture_model.h"

#include <plugin_test.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;
using rotate_model::Picture;
using rotate_model::samePicture;

namespace {

constexpr int kAbsent = INT_MIN;

struct Model {
    int w, h, n;
    int ringWidth, dir;
    bool isFloat, eightBit;
    int family;  // 0 one plane, 1 YUV, 2 RGB, 3 other
    int shiftW, shiftH;
    double neutral;

    double blend(double a, int64_t wa, double b, int64_t wb) const {
        if (isFloat)
            return (float(a) * float(wa) + float(b) * float(wb)) / float(wa + wb);
        return double((int64_t(a) * wa + int64_t(b) * wb) / (wa + wb));
    }

    // The ring of radius r about the centre at `angle` degrees: calls
    // fn(x, y, sx, sy) for every ring position whose turned source passes.
    template <typename Fn>
    void forRing(int r, int angle, Fn fn) const {
        int cx = w / 2, cy = h / 2;
        if (cx + r < 0 || cx - r >= w || cy + r < 0 || cy - r >= h)
            return;
        cx &= ~3, cy &= ~3, r &= ~3;
        if (ringWidth <= 0 || ringWidth >= r)
            return;
        const int x0 = std::max(cx - r, 1), y0 = std::max(cy - r, 1);
        const int x1 = std::min(cx + r, w - 1), y1 = std::min(cy + r, h - 1);
        int m = angle % 360;
        if (m < 0)
            m += 360;
        const double theta = m * 3.1415 / 180, s = std::sin(theta), c = std::cos(theta);
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const int64_t dx = x - cx, dy = y - cy, q = dx * dx + dy * dy;
                if (q > int64_t(r) * r || q < int64_t(r - ringWidth) * (r - ringWidth))
                    continue;
                const int64_t ox = int64_t(double(float(dx * c - dy * s)) + 0.5) & ~int64_t(1);
                const int64_t oy = int64_t(double(float(dx * s + dy * c)) + 0.5);
                const int64_t sx = cx + ox, sy = cy + oy;
                if (sx >= x0 && sx < x1 - 1 && sy >= y0 && sy < y1 - 1)
                    fn(x, y, int(sx), int(sy));
            }
    }

    // The rings of a sweep below `limit`, each with its angle.
    template <typename Fn>
    void forSweep(int k, int64_t limit, Fn fn) const {
        for (int64_t r = ringWidth; r < limit; r += ringWidth)
            fn(int(r), int((r + 4 * k) % 360) * dir);
    }

    void turn(Picture &out, const Picture &src, int k, int64_t limit, bool planeZeroOnly) const {
        forSweep(k, limit, [&](int r, int angle) {
            forRing(r, angle, [&](int x, int y, int sx, int sy) { out.at(0, x, y) = src.at(0, sx, sy); });
            if (family == 0 || planeZeroOnly)
                return;
            forRing(r, angle, [&](int x, int y, int sx, int sy) {
                if (x % (1 << shiftW) || y % (1 << shiftH))
                    return;
                for (int ch = 1; ch <= 2; ch++)
                    out.at(ch, x >> shiftW, y >> shiftH) = src.at(ch, sx >> shiftW, sy >> shiftH);
            });
        });
    }
    void crossFade(Picture &out, const Picture &a, const Picture &b, int plane, int k, int64_t limit, int64_t wA,
                   int64_t wB) const {
        forSweep(k, limit, [&](int r, int angle) {
            forRing(r, angle, [&](int x, int y, int sx, int sy) {
                out.at(plane, x, y) = blend(a.at(plane, sx, sy), wA, b.at(plane, sx, sy), wB);
            });
        });
    }
    void fadeRgbToGreen(Picture &out, int64_t wOwn, int64_t wGreen) const {
        for (size_t i = 0; i < out.s[1].size(); i++)
            for (int ch : {0, 2})
                out.s[ch][i] = blend(out.s[ch][i], wOwn, out.s[1][i], wGreen);
    }
    void fadeChroma(Picture &out, const Picture &src, int64_t wOwn, int64_t wNeutral) const {
        for (int ch = 1; ch <= 2; ch++)
            for (size_t i = 0; i < out.s[ch].size(); i++)
                out.s[ch][i] = blend(src.s[ch][i], wOwn, neutral, wNeutral);
    }

    Picture frame(int k, const Picture &a, const Picture &b) const {
        const int f = n / 5;
        const int64_t rd = int64_t(float(std::sqrt(double(int64_t(w) * w + int64_t(h) * h))));
        const bool one = family == 0;
        const int b1 = one ? 2 * f : f, b3 = one ? 4 * f : 3 * f;
        Picture out = k < 2 * f ? a : b;
        if (k <= b1) {
            turn(out, a, k, int64_t(k + 1) * rd / b1, false);
        } else if (k <= 2 * f) {
            turn(out, a, k, rd, family == 3);
            if (family == 2)
                fadeRgbToGreen(out, 2 * f - k, k - f);
            else if (family == 1)
                fadeChroma(out, Picture(out), 2 * f - k, k - f);
        } else if (k <= b3) {
            if (family == 1)
                for (int ch = 1; ch <= 2; ch++)
                    std::fill(out.s[ch].begin(), out.s[ch].end(), neutral);
            const int plane = family == 2 ? 1 : 0;
            crossFade(out, a, b, plane, k, rd, b3 - k, k - 2 * f);
            if (family == 2)
                out.s[0] = out.s[2] = out.s[1];
        } else if (k <= 4 * f) {
            turn(out, b, k, rd, false);
            if (family == 2)
                fadeRgbToGreen(out, k - 3 * f, 4 * f - k);
            else if (family == 1)
                fadeChroma(out, b, k - 3 * f, 4 * f - k);
        } else {
            turn(out, b, k, int64_t(n - k) * rd / (n - 4 * f), false);
        }
        return out;
    }
};

class Swirl : public PluginTest {
  protected:
    FilterResult swirl(const VSFormat *format, int width, int height, int overlap, int qr, int dir, Node &a, Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (qr != kAbsent)
            args.push_back({"qr", qr});
        if (dir != kAbsent)
            args.push_back({"dir", dir});
        return callFilter("Swirl", args);
    }

    void expectFramesOfModel(const VSFormat *f, int w, int h, int n, int qr, int dir, const std::vector<int> &ks) {
        Node a, b;
        FilterResult r = swirl(f, w, h, n, qr, dir, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Model m{};
        m.w = w, m.h = h, m.n = n;
        m.ringWidth = 4 * (qr == kAbsent ? 3 : qr);
        m.dir = dir == kAbsent ? 1 : dir;
        m.isFloat = f->sampleType == stFloat;
        m.eightBit = f->sampleType == stInteger && f->bitsPerSample == 8;
        m.family = f->numPlanes == 1 ? 0 : f->colorFamily == cmYUV ? 1 : f->colorFamily == cmRGB ? 2 : 3;
        m.shiftW = f->subSamplingW;
        m.shiftH = f->subSamplingH;
        m.neutral = m.isFloat ? 0.0 : double(1 << (f->bitsPerSample - 1));
        for (int k : ks) {
            SCOPED_TRACE("k = " + std::to_string(k));
            Frame out = getFrame(r.clip, 2 + k);
            Frame fromA = getFrame(a, 2 + k);
            Frame fromB = getFrame(b, k);
            EXPECT_TRUE(samePicture(out, m.frame(k, Picture(fromA), Picture(fromB))));
            EXPECT_EQ(sourceOf(out), k < 2 * (n / 5) ? "A:" + std::to_string(2 + k) : "B:" + std::to_string(k));
        }
    }
};

std::vector<int> allFrames(int n) {
    std::vector<int> ks;
    for (int k = 0; k < n; k++)
        ks.push_back(k);
    return ks;
}

TEST_F(Swirl, EveryFrameFollowsThePhases) {
    const std::vector<const VSFormat *> formats{preset(pfGray8),
                                                preset(pfGray16),
                                                preset(pfGrayS),
                                                preset(pfYUV420P8),
                                                preset(pfYUV420P10),
                                                preset(pfYUV444PS),
                                                format(cmYUV, stFloat, 32, 1, 1),
                                                preset(pfRGB24),
                                                preset(pfRGB48),
                                                preset(pfRGBS),
                                                format(cmYCoCg, stInteger, 8, 1, 1),
                                                format(cmYCoCg, stInteger, 16, 1, 0)};
    forEachFormat(formats, [&](const VSFormat *f) {
        // N = 8 (F = 1): with three planes the phases are k <= 1, 2, 3, 4 and
        // 5 .. 7; with one plane k <= 2, 3 .. 4 and 5 .. 7.
        expectFramesOfModel(f, 64, 48, 8, kAbsent, kAbsent, allFrames(8));
        // N = 9: the last phase is k = 5 .. 8 with L = (9 - k) * Rd / 5.
        expectFramesOfModel(f, 72, 40, 9, 1, -1, allFrames(9));
        expectFramesOfModel(f, 64, 48, 12, 5, 1, {0, 2, 4, 6, 8, 10, 11});
    });
}

TEST_F(Swirl, LargeRingsRoundTheirSumsToSinglePrecision) {
    // Far from the centre the turned offsets are large enough that rounding
    // the sums to single precision before adding 0.5 moves a few sources
    // by one sample; 800 x 600 has such positions on every frame.
    for (const VSFormat *f : {preset(pfGray8), preset(pfYUV420P8)})
        expectFramesOfModel(f, 800, 600, 10, 5, -1, {1});
}

TEST_F(Swirl, RingAtZeroDegreesByHand) {
    // Gray (one plane) 800 x 600, N = 40 (F = 8, so the whirl grows until
    // k = 16), k = 5, qr = 1: the sweep runs below 6 * 1000 / 16 = 375, and
    // the ring of radius 340 turns by 340 + 4 * 5 = 360 degrees. On its rows
    // about the centre (400, 300), 336 to 340 samples out, an offset dx reads
    // dx with its lowest bit cleared (dx + 1 for a negative dx, as trunc(dx +
    // 0.5) is then dx + 1), and dy reads dy, or dy + 1 when negative.
    struct Row {
        int x, y, sx, sy;
    };
    const Row rows[] = {{738, 300, 738, 300}, {739, 300, 738, 300}, {737, 300, 736, 300},
                        {61, 300, 62, 300},   {63, 300, 64, 300},   {738, 301, 738, 301},
                        {738, 299, 738, 300}, {739, 298, 738, 299}, {61, 297, 62, 298}};
    for (int dir : {1, -1}) {
        Node a, b;
        FilterResult r = swirl(preset(pfGray8), 800, 600, 40, 1, dir, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + 5);
        Frame fromA = getFrame(a, 2 + 5);
        for (const Row &row : rows)
            EXPECT_EQ(sampleAt(out, 0, row.x, row.y), sampleAt(fromA, 0, row.sx, row.sy))
                << "dir " << dir << " (" << row.x << ", " << row.y << ")";
    }
}

TEST_F(Swirl, CentreAndBorderKeepTheBase) {
    // The central disc of radius ringWidth and the outermost rows and
    // columns are never turned: clip A's frame before k = 2F, clip B's after.
    forEachFormat({preset(pfYUV420P8), preset(pfRGBS), preset(pfGray16)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = swirl(f, 96, 64, 10, 2, kAbsent, a, b);  // F = 2, ring width 8
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k : {1, 3, 5, 7, 9}) {
            Frame out = getFrame(r.clip, 2 + k);
            Frame base = k < 4 ? getFrame(a, 2 + k) : getFrame(b, k);
            // The centre (48, 32) and a few samples about it; RGB fades red
            // and blue toward green over the whole frame, so its green shows.
            const int p = f->colorFamily == cmRGB ? 1 : 0;
            EXPECT_TRUE(sameRect(out, p, 44, 28, base, 44, 28, 8, 8)) << "k " << k;
            EXPECT_TRUE(sameRow(out, 0, base, 0, p)) << "k " << k;
            EXPECT_TRUE(sameRow(out, 63, base, 63, p)) << "k " << k;
            EXPECT_TRUE(sameColumn(out, 0, base, 0, p)) << "k " << k;
            EXPECT_TRUE(sameColumn(out, 95, base, 95, p)) << "k " << k;
        }
    });
}

TEST_F(Swirl, CoarseRingsOnATinyFrameDrawNothing) {
    // qr = 5 (rings 20 wide) on 16 x 12: Rd = 20, so no ring is below it
    // and every frame is its plain base copy.
    forEachFormat({preset(pfYUV420P8), preset(pfRGB24), preset(pfGrayS)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = swirl(f, 16, 12, 8, 5, kAbsent, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k = 0; k < 8; k++) {
            Frame out = getFrame(r.clip, 2 + k);
            Frame base = k < 2 ? getFrame(a, 2 + k) : getFrame(b, k);
            // N = 8, F = 1: k = 2 and 3 are the grey frames.
            if (f->colorFamily == cmYUV && (k == 2 || k == 3)) {
                EXPECT_TRUE(sameRect(out, 0, 0, 0, base, 0, 0, 16, 12)) << "k " << k;
                for (int p = 1; p <= 2; p++)
                    for (int y = 0; y < 6; y++)
                        for (int x = 0; x < 8; x++)
                            ASSERT_EQ(sampleAt(out, p, x, y), 128.0) << "k " << k;
                continue;
            }
            if (f->colorFamily == cmRGB && (k == 2 || k == 3)) {
                for (int p = 0; p < 3; p++)
                    for (int y = 0; y < 12; y++)
                        for (int x = 0; x < 16; x++)
                            ASSERT_EQ(sampleAt(out, p, x, y), sampleAt(base, 1, x, y)) << "k " << k;
                continue;
            }
            EXPECT_TRUE(sameFrame(out, base)) << "k " << k;
        }
    });
}

TEST_F(Swirl, GreyWhileCrossFading) {
    forEachFormat({preset(pfYUV420P8), preset(pfYUV422P10)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = swirl(f, 64, 48, 15, kAbsent, kAbsent, a, b);  // F = 3: phase 3 is k = 7 .. 9
        ASSERT_TRUE(r.ok()) << r.error;
        const double grey = double(1 << (f->bitsPerSample - 1));
        for (int k = 7; k <= 9; k++) {
            Frame out = getFrame(r.clip, 2 + k);
            for (int p = 1; p <= 2; p++)
                for (int y = 0; y < out.height(p); y++)
                    for (int x = 0; x < out.width(p); x++)
                        ASSERT_EQ(sampleAt(out, p, x, y), grey) << "k " << k << " plane " << p;
        }
    });
    forEachFormat({preset(pfRGB24), preset(pfRGBS)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = swirl(f, 64, 48, 15, kAbsent, kAbsent, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + 8);
        for (int p : {0, 2})
            for (int y = 0; y < 48; y++)
                for (int x = 0; x < 64; x++)
                    ASSERT_EQ(sampleAt(out, p, x, y), sampleAt(out, 1, x, y)) << p << " (" << x << ", " << y << ")";
    });
}

TEST_F(Swirl, OptionErrors) {
    const char *dir = "Swirl: dir swirl rotation can have values of -1 or 1 only ";
    const char *qr = "Swirl: quality of ripple qr must be between 1: fine to 5 : coarse ";
    struct Bad {
        int qr, dir;
        const char *message;
    };
    const Bad bad[] = {{kAbsent, 0, dir}, {kAbsent, 2, dir}, {kAbsent, -2, dir}, {0, kAbsent, qr}, {6, kAbsent, qr},
                       {-1, 1, qr},       {0, 0, dir},       {1, -1, nullptr},   {5, 1, nullptr}};
    for (const Bad &c : bad) {
        Node a, b;
        FilterResult r = swirl(preset(pfYUV420P8), 64, 48, 8, c.qr, c.dir, a, b);
        if (c.message)
            EXPECT_EQ(r.error, c.message) << c.qr << ", " << c.dir;
        else
            EXPECT_TRUE(r.ok()) << r.error;
    }
    Node a, b;
    FilterResult half = swirl(preset(pfRGBH), 64, 48, 8, kAbsent, kAbsent, a, b);
    EXPECT_EQ(half.error.rfind("Swirl: ", 0), 0u) << half.error;
}

TEST_F(Swirl, FramesFarTallerThanWide) {
    // Most rows of the outer rings have their hole across the whole width
    // and draw nothing; the rows past them, above and below the centre,
    // still draw, chroma rows on their multiples, whatever the centre's
    // alignment.
    expectFramesOfModel(preset(pfYUV420P8), 24, 170, 10, 1, kAbsent, allFrames(10));
    expectFramesOfModel(preset(pfYUV411P8), 20, 131, 8, 1, -1, allFrames(8));
    expectFramesOfModel(preset(pfGray16), 9, 203, 8, 2, kAbsent, allFrames(8));
    expectFramesOfModel(preset(pfRGBS), 30, 122, 8, kAbsent, -1, {1, 3, 5, 7});
}

TEST_F(Swirl, SmallOddAndLongCases) {
    // Planes of a few samples, odd sizes and odd chroma planes, and a long
    // overlap; guard bytes and references are checked by the fixture.
    expectFramesOfModel(preset(pfGray8), 9, 7, 8, 1, kAbsent, allFrames(8));
    expectFramesOfModel(preset(pfRGB24), 45, 31, 8, 1, -1, allFrames(8));
    expectFramesOfModel(preset(pfYUV444PS), 37, 23, 10, 2, kAbsent, allFrames(10));
    expectFramesOfModel(preset(pfYUV420P8), 42, 26, 10, 1, kAbsent, allFrames(10));
    expectFramesOfModel(preset(pfYUV420P16), 42, 26, 10, 1, kAbsent, allFrames(10));
    expectFramesOfModel(preset(pfYUV420P8), 2, 2, 8, 1, kAbsent, allFrames(8));
    expectFramesOfModel(preset(pfYUV411P8), 44, 27, 8, 1, -1, allFrames(8));                     // 11 x 27 chroma
    // Rings 68 and 72 meet at (124, 80) (60^2 + 32^2 = 68^2), whose chroma
    // sample is the last of its row: the larger ring draws it.
    expectFramesOfModel(preset(pfYUV411P8), 128, 96, 10, 1, -1, {0});
    expectFramesOfModel(format(cmYUV, stFloat, 32, 2, 2), 52, 44, 8, 1, kAbsent, allFrames(8));  // 13 x 11
    expectFramesOfModel(preset(pfYUV420P8), 48, 32, 2000, 1, kAbsent, {0, 399, 400, 799, 800, 1200, 1600, 1999});
}

}  // namespace
