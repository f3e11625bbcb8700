// Ripple through the plug-in. A few positions on the axes through the origin
// are worked out by hand with a four-sample wave, whose displacements are
// -4, 0 and +4 samples exactly; whole frames are compared with a plain model
// that applies each drawing step position by position, in the order and
// with the arithmetic the filter describes, starting from the frame the
// transition copies.
#include "picture_model.h"

#include <plugin_test.h>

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

struct RippleArgs {
    int64_t origin = kAbsent, amp = kAbsent, wlength = kAbsent, merge = kAbsent;
};

// The model of one instance: its origin, reach and wave, worked out by the
// test from the options.
struct Model {
    int w, h, n;
    int ox, oy, maxRadius;
    int wlength, amp4;
    bool merge;
    bool isFloat, eightBit;
    int family;  // 0 one plane, 1 YUV, 2 RGB, 3 other
    int shiftW, shiftH;
    double neutral;
    std::vector<float> table;

    double blend(double a, int64_t wa, double b, int64_t wb) const {
        if (isFloat)
            return (float(a) * float(wa) + float(b) * float(wb)) / float(wa + wb);
        return double((int64_t(a) * wa + int64_t(b) * wb) / (wa + wb));
    }

    // The source position of (x, y) under the wave of phase p and amplitude a.
    void displace(int x, int y, int64_t p, int a, bool exact, int &sx, int &sy) const {
        const int64_t dx = x - ox, dy = y - oy;
        int d = int(float(std::sqrt(double(dx * dx + dy * dy))));
        if (d == 0)
            d = 1;
        const float wv = table[size_t((d + p) % wlength)];
        if (exact) {
            const float v = wv * float(a);
            sx = x + int(float(dx) * v / float(d));
            sy = y + int(float(dy) * v / float(d));
        } else {
            const int64_t v = int64_t(wv * float(a));
            sx = x + int(dx * v / d);
            sy = y + int(dy * v / d);
        }
    }
    bool valid(int sx, int sy) const { return sx >= 0 && sx < w && sy >= 0 && sy < h; }
    bool onGrid(int x, int y) const { return (x & ((1 << shiftW) - 1)) == 0 && (y & ((1 << shiftH) - 1)) == 0; }

    // Every position within `reach` in both coordinates and r0 .. r in distance.
    template <typename Fn>
    void forRing(int r0, int r, int reach, Fn fn) const {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const int64_t dx = x - ox, dy = y - oy;
                const int64_t q = dx * dx + dy * dy;
                if (std::llabs(dx) <= reach && std::llabs(dy) <= reach && q >= int64_t(r0) * r0 && q <= int64_t(r) * r)
                    fn(x, y);
            }
    }

    void ringPlane(Picture &out, const Picture &src, int r0, int r, int64_t p, int a) const {
        if (r <= 0)
            return;
        forRing(r0, r, r - 1, [&](int x, int y) {
            int sx, sy;
            displace(x, y, p, a, true, sx, sy);
            if (valid(sx, sy))
                out.at(0, x, y) = src.at(0, sx, sy);
        });
    }
    void ringPlanes(Picture &out, const Picture &src, int r0, int r, int64_t p, int a) const {
        forRing(r0, r, r, [&](int x, int y) {
            int sx, sy;
            displace(x, y, p, a, false, sx, sy);
            if (!valid(sx, sy))
                return;
            out.at(0, x, y) = src.at(0, sx, sy);
            if (onGrid(x, y))
                for (int c = 1; c <= 2; c++)
                    out.at(c, x >> shiftW, y >> shiftH) = src.at(c, sx >> shiftW, sy >> shiftH);
        });
    }
    void fadeChroma(Picture &out, const Picture &src, int r0, int r, int64_t p, int a, double neutralValue,
                    int64_t wNeutral, int64_t wSource) const {
        forRing(r0, r, r, [&](int x, int y) {
            int sx, sy;
            displace(x, y, p, a, false, sx, sy);
            if (!valid(sx, sy))
                sx = x, sy = y;
            out.at(0, x, y) = src.at(0, sx, sy);
            if (onGrid(x, y))
                for (int c = 1; c <= 2; c++)
                    out.at(c, x >> shiftW, y >> shiftH) =
                        blend(src.at(c, sx >> shiftW, sy >> shiftH), wSource, neutralValue, wNeutral);
        });
    }
    void fadeRgb(Picture &out, const Picture &src, int r, int64_t p, int a, int64_t wGreen, int64_t wOwn) const {
        forRing(0, r, r, [&](int x, int y) {
            int sx, sy;
            displace(x, y, p, a, false, sx, sy);
            if (!valid(sx, sy))
                return;
            const double g = src.at(1, sx, sy);
            out.at(1, x, y) = g;
            out.at(0, x, y) = blend(src.at(0, sx, sy), wOwn, g, wGreen);
            out.at(2, x, y) = blend(src.at(2, sx, sy), wOwn, g, wGreen);
        });
    }
    void crossFade(Picture &out, const Picture &a, const Picture &b, int plane, int r, int64_t p, int amp, int64_t wA,
                   int64_t wB) const {
        forRing(0, r, r, [&](int x, int y) {
            int sx, sy;
            displace(x, y, p, amp, false, sx, sy);
            if (valid(sx, sy))
                out.at(plane, x, y) = blend(a.at(plane, sx, sy), wA, b.at(plane, sx, sy), wB);
        });
    }

    // Frame k, drawn step by step as the phase tables list them.
    Picture frame(int k, const Picture &a, const Picture &b) const {
        const int t = n / 3, r = maxRadius;
        const int64_t p = int64_t(k) * (wlength / 4);
        Picture out = k < n - t ? a : b;
        if (k <= t) {
            const int rf = int(int64_t(r) * k / t);
            if (family == 0)
                ringPlane(out, a, 0, rf, p, amp4);
            else if (family == 1 && merge)
                fadeChroma(out, a, 0, rf, p, amp4, neutral, k, t - k);
            else if (family == 2 && merge)
                fadeRgb(out, a, rf, p, amp4, k, t - k);
            else if (!merge)
                ringPlanes(out, a, 0, rf, p, amp4);
        } else if (k <= n - t) {
            const int ri = int(int64_t(k - t) * r / (n - 2 * t));
            const int64_t wA = n - t - k, wB = k - t;
            if (family == 0 && merge) {
                crossFade(out, a, b, 0, r, p, amp4, wA, wB);
            } else if (family == 0) {
                ringPlane(out, a, ri, r, p, amp4);
                ringPlane(out, b, 0, ri, p, amp4);
            } else if (!merge) {
                ringPlanes(out, b, 0, ri, p, amp4);
                ringPlanes(out, a, ri, r, p, amp4);
            } else if (family == 1 && !isFloat) {
                crossFade(out, a, b, 0, r, p, amp4, wA, wB);
                for (int c = 1; c <= 2; c++)
                    for (double &v : out.s[c])
                        v = neutral;
            } else if (family == 1) {
                fadeChroma(out, a, ri, r, p, amp4, 0.0, 1, 0);
                fadeChroma(out, b, 0, ri, p, amp4, 0.0, 1, 0);
            } else if (family == 2) {
                crossFade(out, a, b, 1, r, p, amp4, wA, wB);
                out.s[0] = out.s[1];
                out.s[2] = out.s[1];
            }
        } else {
            const int rs = int(int64_t(n - k) * r / t);
            const int ad = int(int64_t(n - k) * amp4 / t);
            if (family == 0)
                ringPlane(out, b, 0, merge ? r : rs, p, merge ? ad : amp4);
            else if (!merge)
                ringPlanes(out, b, 0, rs, p, eightBit ? ad : amp4);
            else if (family == 1)
                fadeChroma(out, b, 0, isFloat ? rs : r, p, eightBit ? ad : amp4, neutral, n - k, k - (n - t));
            else if (family == 2)
                fadeRgb(out, b, isFloat ? rs : r, p, eightBit ? ad : amp4, n - k, k - (n - t));
        }
        return out;
    }
};

// The origin and reach of each origin code on a 64 x 48 picture, by hand:
// the centre reaches trunc(0.5 * 80); north and south sqrt(1024 + 2304) =
// 57.7; east and west sqrt(4096 + 576) = 68.4; the corners sqrt(6400).
struct OriginRow {
    int origin, x, y, reach;
};
const OriginRow kOrigins64x48[] = {{0, 32, 24, 40}, {1, 32, 0, 57}, {2, 63, 0, 80}, {3, 63, 24, 68}, {4, 63, 47, 80},
                                   {5, 32, 47, 57}, {6, 0, 47, 80}, {7, 0, 24, 68}, {8, 0, 0, 80}};

class Ripple : public PluginTest {
  protected:
    // Clips of overlap + 2 frames at `overlap` fps: output frames 2 .. overlap + 1
    // are the transition.
    FilterResult ripple(const VSFormat *format, int width, int height, int overlap, const RippleArgs &o, Node &a,
                        Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (o.origin != kAbsent)
            args.push_back({"origin", o.origin});
        if (o.amp != kAbsent)
            args.push_back({"amp", o.amp});
        if (o.wlength != kAbsent)
            args.push_back({"wlength", o.wlength});
        if (o.merge != kAbsent)
            args.push_back({"merge", o.merge});
        return callFilter("Ripple", args);
    }

    static Model modelOf(const VSFormat *f, int w, int h, int n, const RippleArgs &o, int ox, int oy, int reach) {
        Model m{};
        m.w = w, m.h = h, m.n = n;
        m.ox = ox, m.oy = oy, m.maxRadius = reach;
        m.wlength = o.wlength == kAbsent ? 40 : int(o.wlength);
        m.amp4 = 4 * (o.amp == kAbsent ? 4 : int(o.amp));
        m.merge = o.merge != kAbsent && o.merge != 0;
        m.isFloat = f->sampleType == stFloat;
        m.eightBit = f->sampleType == stInteger && f->bitsPerSample == 8;
        m.family = f->numPlanes == 1 ? 0 : f->colorFamily == cmYUV ? 1 : f->colorFamily == cmRGB ? 2 : 3;
        m.shiftW = f->subSamplingW;
        m.shiftH = f->subSamplingH;
        m.neutral = m.isFloat ? 0.0 : double(1 << (f->bitsPerSample - 1));
        for (int i = 0; i < m.wlength; i++)
            m.table.push_back(float(std::sin(i * 3.14157 / (m.wlength / 2))));
        return m;
    }

    // Every transition frame of the instance against the model.
    void expectFramesOfModel(const VSFormat *format, int w, int h, int n, const RippleArgs &o, int ox, int oy,
                             int reach, const std::vector<int> &ks) {
        Node a, b;
        FilterResult r = ripple(format, w, h, n, o, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        const Model m = modelOf(format, w, h, n, o, ox, oy, reach);
        for (int k : ks) {
            SCOPED_TRACE("k = " + std::to_string(k));
            Frame out = getFrame(r.clip, 2 + k);
            Frame fromA = getFrame(a, 2 + k);
            Frame fromB = getFrame(b, k);
            const Picture expected = m.frame(k, Picture(fromA), Picture(fromB));
            EXPECT_TRUE(samePicture(out, expected));
            // The frame carries the properties of the frame it copies.
            EXPECT_EQ(sourceOf(out), k < n - n / 3 ? "A:" + std::to_string(2 + k) : "B:" + std::to_string(k));
        }
    }
};

std::vector<int> allFrames(int n) {
    std::vector<int> ks;
    for (int k = 0; k < n; k++)
        ks.push_back(k);
    return ks;
}

// A wave of length 4: sin(i * 3.14157 / 2) stores as 0, 1, 0.0000227 and -1,
// so with amp 1 (4 samples) a position d samples from the origin on an axis
// takes the sample 4 farther out, itself, or the one 4 nearer, as (d + k)
// mod 4 is 1, 0 or 2, or 3. 64 x 48, centre origin, N = 9 (T = 3), reach 40.
struct AxisRow {
    const char *what;
    int k;
    int dx, dy;              // the offset of the position from (32, 24)
    char clip;               // the clip the sample comes from, or '-' for the base copy
    int sdx, sdy;            // the offset of the source position
    int dyingSdx = kAbsent;  // sdx where the amplitude dies away
};
const AxisRow kAxisRows[] = {
    // k = 1: the front is at 40 / 3 = 13, so offsets up to 12 move.
    {"k = 1, (d + k) mod 4 = 1: from farther out", 1, 4, 0, 'A', 8, 0},
    {"k = 1, 2: in place", 1, 5, 0, 'A', 5, 0},
    {"k = 1, 3: from nearer in", 1, 6, 0, 'A', 2, 0},
    {"k = 1, 0: in place", 1, 7, 0, 'A', 7, 0},
    {"k = 1, left of the origin", 1, -4, 0, 'A', -8, 0},
    {"k = 1, below the origin", 1, 0, 6, 'A', 0, 2},
    {"k = 1, above the origin", 1, 0, -12, 'A', 0, -16},
    {"k = 1, past the front", 1, 13, 0, '-', 13, 0},
    {"k = 1, origin", 1, 0, 0, 'A', 0, 0},
    // k = 4: clip B inside (4 - 3) * 40 / 3 = 13, clip A from there out.
    {"k = 4, inside the circle", 4, 3, 0, 'B', -1, 0},
    {"k = 4, inside, next to the circle", 4, 12, 0, 'B', 12, 0},
    {"k = 4, on the circle", 4, 13, 0, 'A', 17, 0},
    {"k = 4, outside", 4, 20, 0, 'A', 20, 0},
    {"k = 4, outside, from nearer in", 4, 0, -19, 'A', 0, -15},
    // k = 7: the base is clip B; the waves reach (9 - 7) * 40 / 3 = 26,
    // with 4 samples, or 2 * 4 / 3 = 2 in 8-bit three-plane formats, whose
    // amplitude dies away.
    {"k = 7, (d + k) mod 4 = 0", 7, 1, 0, 'B', 1, 0},
    {"k = 7, 1", 7, 2, 0, 'B', 6, 0, 4},
    {"k = 7, 2", 7, 3, 0, 'B', 3, 0},
    {"k = 7, 3", 7, 4, 0, 'B', 0, 0, 2},
    {"k = 7, past the waves", 7, 27, 0, '-', 27, 0},
};

TEST_F(Ripple, AxisPositionsByHand) {
    // Gray takes the one-plane steps (floating-point displacement), 4:2:0
    // the three-plane ones; on the axes both come to the same offsets.
    forEachFormat({preset(pfGray8), preset(pfYUV420P8), preset(pfGray16), preset(pfRGBS)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = ripple(f, 64, 48, 9, {kAbsent, 1, 4, kAbsent}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (const AxisRow &row : kAxisRows) {
            SCOPED_TRACE(row.what);
            Frame out = getFrame(r.clip, 2 + row.k);
            Frame fromA = getFrame(a, 2 + row.k);
            Frame fromB = getFrame(b, row.k);
            const Frame &base = row.k < 6 ? fromA : fromB;
            const Frame &src = row.clip == 'A' ? fromA : row.clip == 'B' ? fromB : base;
            const bool dying = f->numPlanes == 3 && f->bitsPerSample == 8 && row.dyingSdx != kAbsent;
            const int sdx = dying ? row.dyingSdx : row.sdx;
            EXPECT_EQ(sampleAt(out, 0, 32 + row.dx, 24 + row.dy), sampleAt(src, 0, 32 + sdx, 24 + row.sdy));
        }
    });
}

TEST_F(Ripple, FirstFrameIsClipA) {
    std::vector<const VSFormat *> formats = commonFormats();
    formats.push_back(format(cmYCoCg, stInteger, 8, 1, 1));
    forEachFormat(formats, [&](const VSFormat *f) {
        for (int merge : {0, 1}) {
            Node a, b;
            FilterResult r = ripple(f, 64, 48, 9, {kAbsent, kAbsent, kAbsent, merge}, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2);
            Frame fromA = getFrame(a, 2);
            // Float chroma blended toward grey with weight 0 is c * T / T,
            // which may round to the next float.
            if (f->sampleType == stFloat && merge && f->colorFamily == cmYUV) {
                for (int p = 0; p < 3; p++)
                    for (int y = 0; y < out.height(p); y++)
                        for (int x = 0; x < out.width(p); x++)
                            ASSERT_NEAR(sampleAt(out, p, x, y), sampleAt(fromA, p, x, y), 1e-6);
            } else {
                EXPECT_TRUE(sameFrame(out, fromA)) << "merge " << merge;
            }
            EXPECT_EQ(sourceOf(out), "A:2");
        }
    });
}

TEST_F(Ripple, EveryFrameFollowsThePhases) {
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
        for (int merge : {0, 1}) {
            SCOPED_TRACE("merge " + std::to_string(merge));
            expectFramesOfModel(f, 64, 48, 9, {kAbsent, kAbsent, kAbsent, merge}, 32, 24, 40, allFrames(9));
            // A corner, the largest amplitude and an odd wave length.
            expectFramesOfModel(f, 64, 48, 10, {4, 12, 13, merge}, 63, 47, 80, allFrames(10));
        }
    });
}

TEST_F(Ripple, OriginsAndTheirReach) {
    forEachFormat({preset(pfYUV420P8), preset(pfGray8)}, [&](const VSFormat *f) {
        for (const OriginRow &o : kOrigins64x48) {
            SCOPED_TRACE("origin " + std::to_string(o.origin));
            // k = 3 = T: the front has reached the whole reach.
            expectFramesOfModel(f, 64, 48, 9, {o.origin, kAbsent, kAbsent, kAbsent}, o.x, o.y, o.reach, {2, 3, 5, 8});
        }
    });
}

TEST_F(Ripple, MergeGreysTheMiddleFrames) {
    // 8-bit and 16-bit YUV: both chroma planes are neutral all through the
    // cross-fade, k = 4 to 6 of N = 9.
    forEachFormat({preset(pfYUV420P8), preset(pfYUV422P10)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = ripple(f, 64, 48, 9, {kAbsent, kAbsent, kAbsent, 1}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        const double grey = double(1 << (f->bitsPerSample - 1));
        for (int k = 4; k <= 6; k++) {
            Frame out = getFrame(r.clip, 2 + k);
            for (int p = 1; p <= 2; p++)
                for (int y = 0; y < out.height(p); y++)
                    for (int x = 0; x < out.width(p); x++)
                        ASSERT_EQ(sampleAt(out, p, x, y), grey)
                            << "k " << k << " plane " << p << " (" << x << ", " << y << ")";
        }
    });
    // RGB: the three planes carry the same cross-faded green.
    forEachFormat({preset(pfRGB24), preset(pfRGBS)}, [&](const VSFormat *f) {
        Node a, b;
        FilterResult r = ripple(f, 64, 48, 9, {kAbsent, kAbsent, kAbsent, 1}, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + 5);
        for (int p : {0, 2})
            for (int y = 0; y < 48; y++)
                for (int x = 0; x < 64; x++)
                    ASSERT_EQ(sampleAt(out, p, x, y), sampleAt(out, 1, x, y)) << p << " (" << x << ", " << y << ")";
    });
}

TEST_F(Ripple, OptionErrors) {
    struct Bad {
        RippleArgs args;
        int w, h;
        const char *message;
    };
    const char *origin = "Ripple: valid values for origin are 0 for center and 1 to 8 for north to nw clockwise ";
    const char *amp = "Ripple: valid values for wave  amp are 1 to 12  ";
    const char *wlength = "Ripple: valid values for wlength are 4 to 1/8 frame diagonal ";
    const Bad bad[] = {
        {{-1, kAbsent, kAbsent, kAbsent}, 64, 48, origin},
        {{9, kAbsent, kAbsent, kAbsent}, 64, 48, origin},
        {{int64_t(1) << 32, kAbsent, kAbsent, kAbsent}, 64, 48, nullptr},  // narrowed to 0
        {{kAbsent, 0, kAbsent, kAbsent}, 64, 48, amp},
        {{kAbsent, 13, kAbsent, kAbsent}, 64, 48, amp},
        {{kAbsent, kAbsent, 3, kAbsent}, 64, 48, wlength},
        {{kAbsent, kAbsent, 81, kAbsent}, 64, 48, wlength},  // 81 * 81 > 64 * 64 + 48 * 48
        {{kAbsent, kAbsent, 80, kAbsent}, 64, 48, nullptr},
        {{kAbsent, kAbsent, kAbsent, kAbsent}, 32, 24, nullptr},  // 40 * 40 = 32 * 32 + 24 * 24
        {{kAbsent, kAbsent, kAbsent, kAbsent}, 30, 20, wlength},
        {{9, 0, 3, kAbsent}, 64, 48, origin},  // the first failing option is reported
        {{kAbsent, 0, 3, kAbsent}, 64, 48, amp},
        {{kAbsent, kAbsent, kAbsent, 7}, 64, 48, nullptr},
    };
    for (const Bad &c : bad) {
        Node a, b;
        FilterResult r = ripple(preset(pfYUV420P8), c.w, c.h, 9, c.args, a, b);
        if (c.message)
            EXPECT_EQ(r.error, c.message);
        else
            EXPECT_TRUE(r.ok()) << r.error;
    }
    // Any non-zero merge is merge.
    Node a, b;
    FilterResult r7 = ripple(preset(pfYUV420P8), 64, 48, 9, {kAbsent, kAbsent, kAbsent, 7}, a, b);
    FilterResult r1 = ripple(preset(pfYUV420P8), 64, 48, 9, {kAbsent, kAbsent, kAbsent, 1}, a, b);
    ASSERT_TRUE(r7.ok() && r1.ok());
    Frame f7 = getFrame(r7.clip, 7), f1 = getFrame(r1.clip, 7);
    EXPECT_TRUE(sameFrame(f7, f1));
    // Half floats are turned away by name.
    FilterResult half = ripple(preset(pfYUV444PH), 64, 48, 9, {}, a, b);
    EXPECT_EQ(half.error.rfind("Ripple: ", 0), 0u) << half.error;
}

TEST_F(Ripple, SmallAndOddPictures) {
    // Planes of a few samples, odd sizes, and odd chroma planes at shifts of
    // 1 and 2.
    struct Size {
        int w, h;
        const VSFormat *f;
        int reach;  // centre: trunc(0.5 * sqrt(w * w + h * h))
    };
    const Size sizes[] = {{7, 5, preset(pfGray8), 4},
                          {7, 5, preset(pfRGB24), 4},
                          {9, 3, preset(pfYUV444PS), 4},
                          {42, 26, preset(pfYUV420P8), 24},
                          {42, 26, preset(pfYUV420P16), 24},
                          {5, 61, preset(pfGray16), 30},
                          {4, 4, format(cmYUV, stInteger, 8, 2, 2), 2},  // chroma planes of one sample
                          {44, 27, preset(pfYUV411P8), 25},              // 11 x 27 chroma
                          {52, 44, format(cmYUV, stFloat, 32, 2, 2), 34}};
    for (const Size &s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        for (int merge : {0, 1})
            expectFramesOfModel(s.f, s.w, s.h, 8, {kAbsent, 3, 4, merge}, s.w / 2, s.h / 2, s.reach, allFrames(8));
    }
}

TEST_F(Ripple, DistancesPast32Bits) {
    // 46400 x 4 from the north-west corner: the reach is sqrt(46400^2 + 16)
    // = 46400.0002, and squared distances up to 2.15e9 pass 2^31.
    forEachFormat({preset(pfGray8), preset(pfRGB24)}, [&](const VSFormat *f) {
        expectFramesOfModel(f, 46400, 4, 9, {8, kAbsent, kAbsent, kAbsent}, 0, 0, 46400, {1, 3, 5, 8});
    });
}

TEST_F(Ripple, LongOverlap) {
    // 3000 frames: (k - T) * reach and the weights are worked out past the
    // frame counts of short clips; T = 1000.
    expectFramesOfModel(preset(pfYUV420P16), 48, 32, 3000, {kAbsent, kAbsent, kAbsent, 1}, 24, 16, 28,
                        {0, 999, 1000, 1001, 1999, 2000, 2001, 2999});
}

}  // namespace
