// Scratch through the plug-in. Both tables are drawn with rand() when the
// filter is created, and the library never seeds it: a test seeds it, draws
// the same tables itself, seeds it again and creates the filter. The frames
// are then checked against the scratches drawn one by one, the plain way.
#include "pattern_checks.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

using namespace standin::test;
using pattern_checks::followsRule;

namespace {

constexpr int kAbsent = INT_MIN;

// Distinct values rand() % range, a repeat drawn again for the same slot.
std::vector<int> drawTable(int entries, int range) {
    std::vector<int> table;
    while (int(table.size()) < entries) {
        const int v = std::rand() % range;
        bool seen = false;
        for (int t : table)
            seen = seen || t == v;
        if (!seen)
            table.push_back(v);
    }
    return table;
}

// What a frame of the transition shows: for each plane, 1 where clip B's
// sample is copied.
using Mask = std::vector<std::vector<std::vector<char>>>;

class ScratchModel {
public:
    // The tables the filter draws after srand(seed).
    ScratchModel(unsigned seed, int style, int w, int h, const VSFormat *f) : style_(style), w_(w), h_(h), f_(f) {
        m_ = style == 1 ? 4 : style == 2 ? 1 : style == 3 ? 6 : 0;
        std::srand(seed);
        if (style <= 3) {
            if (w - m_ > 0 && h - m_ > 0) {
                Y_ = drawTable(h - m_, h - m_);
                X_ = drawTable(w - m_, w - m_);
                n_ = int64_t(w - m_) * (h - m_);
            }
        } else if (style <= 5) {
            Y_ = drawTable(h, 2 * h);
            X_ = drawTable(w / 2 - 1, w / 2);
            n_ = w / 2;
        } else {
            Y_ = drawTable(h, h);
            X_ = drawTable(w, w);
            n_ = style == 6 ? w : h;
        }
    }

    int64_t count(int k, int overlap) const { return (k + 1) * n_ / (overlap + 1); }

    // The frame's scratches drawn one by one, as the pattern describes them.
    Mask frame(int k, int overlap) {
        const int sW = f_->numPlanes > 1 ? f_->subSamplingW : 0, sH = f_->numPlanes > 1 ? f_->subSamplingH : 0;
        mask_.assign(size_t(f_->numPlanes), {});
        for (int p = 0; p < f_->numPlanes; p++)
            mask_[size_t(p)].assign(size_t(p ? h_ >> sH : h_), std::vector<char>(size_t(p ? w_ >> sW : w_), 0));
        auto copy = [&](int x, int y) { mask_[0][size_t(y)][size_t(x)] = 1; };
        const int64_t c = count(k, overlap);
        // a and b count the sweeps along the longer side (one at i = 0);
        // when that side and the other share a factor, the counter takes one
        // extra step each time it would come back to the positions it
        // started from.
        int64_t a = 0, b = 0;
        for (int64_t i = 0; i < c; i++) {
            if (style_ <= 3) {
                const int64_t wm = w_ - m_, hm = h_ - m_;
                if (w_ < h_) {
                    const int64_t sweep = i / hm;
                    a = sweep + 1 + sweep / (wm / std::gcd(hm + 1, wm));
                } else {
                    const int64_t sweep = i / wm;
                    b = sweep + 1 + sweep / (hm / std::gcd(wm + 1, hm));
                }
                const int x = X_[size_t((i + a) % wm)], y = Y_[size_t((i + b) % hm)];
                if (style_ == 1) {
                    for (int r = 0; r < y % 4 + 1; r++)
                        for (int s = 0; s < x % 4 + 1; s++) {
                            copy(x + s, y + r);
                        }
                } else if (style_ == 2) {
                    copy(x, y);
                } else {
                    for (int j = 0; j < 6; j++) {
                        copy(x + j, y + j);
                    }
                }
            } else if (style_ == 4 && i < h_) {  // beams past table Y are left out
                const int len = Y_[size_t(i)], hc = w_ / 2;
                for (int j = 0; j < len; j++) {
                    const int row = j < h_ ? j : 2 * h_ - j - 2;
                    const int off = X_[size_t(i)] * j / (len + 1);
                    copy(hc + off, row);
                    copy(hc - off, row);
                }
            } else if (style_ == 5 && i < h_) {
                const int av = X_[size_t(i)], bv = Y_[size_t(i)] + 2, hc = w_ / 2;
                if (av == 0)
                    continue;
                const float peak = float(double(av) * av / (4.0 * bv));
                for (int j = 0; j < hc; j++) {
                    const double v = double(float(h_)) - (double(float(bv)) - double(j - av) * (j - av) / (4.0 * peak));
                    if (!(v >= 1.0 && v < h_))
                        continue;
                    const int row = int(v);
                    copy(hc - j, row);
                    copy(hc + j, row);
                }
            } else if (style_ == 6) {
                const int x = X_[size_t(i)];
                for (int y = 0; y < h_; y++) {
                    copy(x, y);
                }
            } else if (style_ == 7) {
                const int y = Y_[size_t(i)];
                for (int x = 0; x < w_; x++) {
                    copy(x, y);
                }
            }
        }
        // A colour sample shows clip B where the plane-0 sample at the
        // top-left of its block does.
        for (int p = 1; p < f_->numPlanes; p++)
            for (size_t y = 0; y < mask_[size_t(p)].size(); y++)
                for (size_t x = 0; x < mask_[size_t(p)][y].size(); x++)
                    mask_[size_t(p)][y][x] = mask_[0][y << sH][x << sW];
        return mask_;
    }

private:
    int style_, w_, h_, m_ = 0;
    const VSFormat *f_;
    int64_t n_ = 0;
    std::vector<int> X_, Y_;
    Mask mask_;
};

class ScratchTest : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: transition frame k is
    // output frame k + 2. Seeds rand() just before the filter is created.
    FilterResult scratch(const VSFormat *format, int width, int height, int overlap, int style, unsigned seed, Node &a,
                         Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (style != kAbsent)
            args.push_back({"style", style});
        std::srand(seed);
        return callFilter("Scratch", args);
    }

    // Every frame k of `ks` against the model.
    void expectFrames(const VSFormat *format, int width, int height, int overlap, int style, std::vector<int> ks) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " style " + std::to_string(style));
        const unsigned seed = 40 + style;
        ScratchModel model(seed, style, width, height, format);
        Node a, b;
        FilterResult r = scratch(format, width, height, overlap, style, seed, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        for (int k : ks) {
            const Mask mask = model.frame(k, overlap);
            Frame out = getFrame(r.clip, 2 + k);
            Frame fromA = getFrame(a, 2 + k);
            Frame fromB = getFrame(b, k);
            EXPECT_TRUE(followsRule(out, fromA, fromB,
                                    [&](int p, int x, int y) { return mask[size_t(p)][size_t(y)][size_t(x)] != 0; }))
                << "k = " << k;
        }
    }
};

TEST_F(ScratchTest, EveryStyleDrawsItsScratches) {
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8), preset(pfYUV422P10), preset(pfRGBS),
                                                preset(pfGray8)};
    forEachFormat(formats, [&](const VSFormat *format) {
        for (int style = 1; style <= 7; style++) {
            expectFrames(format, 40, 24, 8, style, {0, 3, 7});  // wider than high
            expectFrames(format, 24, 40, 9, style, {0, 8});     // higher than wide
        }
    });
}

TEST_F(ScratchTest, LargerFramesFollowThePlainDrawing) {
    // Odd sizes either way round, whose grid walks step through rows and
    // columns of the tables at other strides, and 1280 x 720, where rain's
    // walk takes an extra step every 14 sweeps (1275 and 714 share 51).
    struct Case {
        const VSFormat *format;
        int width, height, style;
    };
    const Case cases[] = {{preset(pfYUV420P8), 330, 198, 3},
                          {preset(pfGray16), 197, 331, 1},
                          {preset(pfYUV422P8), 332, 197, 2},
                          {preset(pfGray8), 1280, 720, 3}};
    for (const Case &c : cases)
        expectFrames(c.format, c.width, c.height, 10, c.style, {0, 6, 9});
}

TEST_F(ScratchTest, ScratchCountsPerFrame) {
    // Counted in float samples, where clip A and clip B never agree by chance.
    // 64 x 48 over 8 frames: dust has n = 63 * 47 = 2961 dots, (k + 1) * n / 9
    // of them on frame k, each at a place of its own; vertical lines n = 64,
    // horizontal lines n = 48, each line a whole column or row.
    struct Case {
        int style, k;
        int64_t samples;  // first-plane samples from clip B
    };
    const Case cases[] = {
        {2, 0, 329},    {2, 4, 1645},    {2, 7, 2632},  // k = 0 draws n / 9, not none
        {6, 0, 7 * 48}, {6, 7, 56 * 48}, {7, 0, 5 * 64}, {7, 3, 21 * 64}, {7, 7, 42 * 64},
    };
    for (const Case &c : cases) {
        Node a, b;
        FilterResult r = scratch(preset(pfGrayS), 64, 48, 8, c.style, 1, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + c.k);
        Frame fromA = getFrame(a, 2 + c.k);
        Frame fromB = getFrame(b, c.k);
        int64_t fromBCount = 0, neither = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                const double v = sampleAt(out, 0, x, y);
                fromBCount += v == sampleAt(fromB, 0, x, y);
                neither += v != sampleAt(fromB, 0, x, y) && v != sampleAt(fromA, 0, x, y);
            }
        EXPECT_EQ(fromBCount, c.samples) << "style " << c.style << ", k = " << c.k;
        EXPECT_EQ(neither, 0);
    }
}

// Each dot of dust lands on a place of its own, also where the grid's two
// sides share a factor: 40 x 21 has 39 columns and 20 rows of places, and
// each sweep along the 39 columns moves the row on by 40, which is 0 modulo
// 20; without an extra step every sweep would go over the same 39 places.
TEST_F(ScratchTest, DustFindsAPlaceOfItsOwnWhereTheGridsSidesShareAFactor) {
    struct Case {
        int width, height;
    };
    for (const Case &c : {Case{40, 21}, Case{21, 40}, Case{46, 31}, Case{64, 48}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Node a, b;
        FilterResult r = scratch(preset(pfGrayS), c.width, c.height, 8, 2, 5, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        const int64_t places = int64_t(c.width - 1) * (c.height - 1);
        for (int k : {3, 7}) {
            Frame out = getFrame(r.clip, 2 + k);
            Frame fromB = getFrame(b, k);
            int64_t fromBCount = 0;
            for (int y = 0; y < c.height; y++)
                for (int x = 0; x < c.width; x++)
                    fromBCount += sampleAt(out, 0, x, y) == sampleAt(fromB, 0, x, y);
            EXPECT_EQ(fromBCount, (k + 1) * places / 9) << "k = " << k;
        }
    }
}

TEST_F(ScratchTest, ChromaUnderTheScratches) {
    // 4:2:0, 64 x 48 over 8 frames: vertical lines copy chroma only for
    // lines at even columns, and there on every chroma row (the even
    // first-plane rows). Line columns come from table X: a line at column x
    // changes chroma column x / 2 only when x is even: a chroma sample shows
    // clip B where the first-plane sample at the top-left of its block does,
    // in every style (the model above).
    Node a, b;
    std::srand(9);
    std::vector<int> Y = drawTable(48, 48);
    std::vector<int> X = drawTable(64, 64);
    FilterResult r = scratch(preset(pfYUV420P16), 64, 48, 8, 6, 9, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2 + 3);  // 28 lines
    Frame fromA = getFrame(a, 2 + 3);
    Frame fromB = getFrame(b, 3);
    std::vector<char> evenLine(32, 0);
    for (int i = 0; i < 28; i++)
        if (X[size_t(i)] % 2 == 0)
            evenLine[size_t(X[size_t(i)] / 2)] = 1;
    EXPECT_TRUE(followsRule(out, fromA, fromB, [&](int p, int x, int) {
        if (p == 0) {
            for (int i = 0; i < 28; i++)
                if (X[size_t(i)] == x)
                    return true;
            return false;
        }
        return evenLine[size_t(x)] != 0;
    }));
}

TEST_F(ScratchTest, LaserBeamsTurnBackAtTheBottomEdge) {
    // 40 x 24: beams up to 47 samples long fan out from column 20 of the top
    // row; a beam runs down rows 0 .. 23 and then back up, so j = 24 lands
    // on row 22, off = X * 24 / (len + 1) columns either side of the centre.
    // The test picks a seed whose first beam is long enough to turn back.
    unsigned seed = 1;
    std::vector<int> Y, X;
    for (;; seed++) {
        std::srand(seed);
        Y = drawTable(24, 48);
        X = drawTable(19, 20);
        if (Y[0] > 24)
            break;
    }
    Node a, b;
    FilterResult r = scratch(preset(pfGray8), 40, 24, 8, 4, seed, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 2);  // k = 0 draws 20 / 9 = 2 beams
    Frame fromB = getFrame(b, 0);
    const int off = X[0] * 24 / (Y[0] + 1);
    EXPECT_EQ(sampleAt(out, 0, 20 + off, 22), sampleAt(fromB, 0, 20 + off, 22));
    EXPECT_EQ(sampleAt(out, 0, 20 - off, 22), sampleAt(fromB, 0, 20 - off, 22));
    expectFrames(preset(pfGray8), 40, 24, 8, 4, {0, 7});
}

TEST_F(ScratchTest, FramesTooSmallOrTooWideForTheTables) {
    // Rain needs 6 samples each way, TV noise 4, dust 1: on smaller frames
    // there is no place for a scratch and every frame is clip A's. Lasers
    // and fountains on frames over twice as wide as high (100 x 20: beams
    // up to 49, table Y of 20 entries) leave the beams past table Y out.
    // A subsampled YCoCg clip has smaller colour planes.
    struct Case {
        const VSFormat *format;
        int width, height, style;
    };
    const Case cases[] = {
        {preset(pfGray8), 6, 40, 3},
        {preset(pfYUV420P8), 40, 6, 3},
        {preset(pfYUV420P8), 4, 4, 1},
        {preset(pfGray16), 1, 9, 2},
        {preset(pfYUV420P8), 100, 20, 4},
        {preset(pfYUV420P8), 100, 20, 5},
        {preset(pfRGBS), 120, 8, 5},
        {format(cmYCoCg, stInteger, 8, 1, 1), 40, 24, 3},
        {format(cmYCoCg, stInteger, 8, 1, 1), 40, 24, 4},
        // Chroma planes subsampled by 4, 8 and 16, with odd sizes.
        {format(cmYUV, stInteger, 8, 2, 0), 44, 23, 1},
        {format(cmYUV, stFloat, 32, 3, 1), 40, 26, 6},
        {format(cmYUV, stInteger, 16, 4, 4), 48, 32, 5},
        {format(cmYUV, stInteger, 16, 4, 4), 48, 32, 7},
    };
    for (const Case &c : described(cases))
        expectFrames(c.format, c.width, c.height, 10, c.style, {0, 5, 9});
    Node a, b;
    FilterResult r = scratch(preset(pfYUV420P8), 6, 40, 8, 3, 1, a, b);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(sameFrame(getFrame(r.clip, 2 + 7), getFrame(a, 2 + 7)));
}

TEST_F(ScratchTest, LongOverlapsUseWiderFrameEntries) {
    // 300 and 70000 overlap frames need frame numbers past one and two
    // bytes; the first, middle and last frames still follow the model.
    expectFrames(preset(pfYUV420P8), 20, 12, 300, 3, {0, 150, 255, 299});
    expectFrames(preset(pfGray8), 8, 8, 70000, 7, {0, 65535, 69999});
}

TEST_F(ScratchTest, CountsPastThirtyTwoBits) {
    // Dust on 1024 x 1024 has n = 1023 * 1023 = 1046529 dots; over 2100
    // frames (k + 1) * n passes 2^31 from k = 2052 on, where the count is
    // still (k + 1) * n / 2101 dots, each at a place of its own.
    const int k0 = 2052;
    ASSERT_GT(int64_t(k0 + 1) * 1046529, int64_t(INT32_MAX));
    ASSERT_LT(int64_t(k0) * 1046529, int64_t(INT32_MAX));
    expectFrames(preset(pfGrayS), 1024, 1024, 2100, 2, {k0, 2099});
}

TEST_F(ScratchTest, TwoInstancesDrawDifferentTablesAndFramesDoNotDependOnTheRequestOrder) {
    Node a, b;
    FilterResult first = scratch(preset(pfYUV420P8), 48, 32, 10, 2, 5, a, b);
    ASSERT_TRUE(first.ok()) << first.error;
    // Not reseeded: the second instance draws the next numbers.
    Node a2 = makeClip(preset(pfYUV420P8), 48, 32, 12, 10, 1, "A");
    Node b2 = makeClip(preset(pfYUV420P8), 48, 32, 12, 10, 1, "B");
    FilterResult second = callFilter("Scratch", {{"clip", a2.get()}, {"clipb", b2.get()}, {"style", 2}});
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_FALSE(sameFrame(getFrame(first.clip, 2 + 4), getFrame(second.clip, 2 + 4)));

    for (int style = 1; style <= 7; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        FilterResult r = scratch(preset(pfYUV420P8), 50, 34, 12, style, 4, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        expectAnyOrderGivesTheSameFrames(r.clip, 9);
    }
}

TEST_F(ScratchTest, StyleOption) {
    Node a, b;
    for (int bad : {0, 8, -3}) {
        FilterResult r = scratch(preset(pfYUV420P8), 64, 48, 8, bad, 1, a, b);
        EXPECT_EQ(r.error, "Scratch: Style valid numbers 1 to 7.  1: TV, 2: dust, 3: rain 4: laser 5: fountain 6: v "
                           "lines 7: H lines ")
            << "style = " << bad;
    }
    // Absent is rain.
    FilterResult absent = scratch(preset(pfYUV420P8), 64, 48, 8, kAbsent, 1, a, b);
    FilterResult rain = scratch(preset(pfYUV420P8), 64, 48, 8, 3, 1, a, b);
    ASSERT_TRUE(absent.ok() && rain.ok());
    EXPECT_TRUE(sameFrame(getFrame(absent.clip, 2 + 6), getFrame(rain.clip, 2 + 6)));
}

}  // namespace
