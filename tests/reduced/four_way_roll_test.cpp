// Roll of the 13-filter build through its plug-in: the four directions and
// `over`, hand-worked rows of a 1080p frame in 8 and 16 bits, and a model of
// every frame on small pictures whose rolls are larger than half the
// distance travelled, so that the band would reach before the first or past
// the last line of its plane.
#include <plugin_test.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

constexpr const char *kDirMessage = "Roll: valid values for dir are 1 for up, 2 for right, 3 for down and 4 for left ";

class FourWayRoll : public PluginTest {
protected:
    FourWayRoll() : PluginTest(MORVANE_PLUGIN_13) {}

    // Clips of overlap + 2 frames at `overlap` fps, so that the default
    // overlap of a second gives `overlap` transition frames, output frames
    // 2 .. overlap + 1.
    FilterResult roll(const VSFormat *format, int width, int height, int overlap, std::vector<Arg> options) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("Roll", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

// Where each line of a plane (a row, or a column for dir 2 and 4) comes
// from: the base picture's line, the moving picture's line in place, or,
// in the band, a mirrored line of the moving picture.
constexpr int kBase = -1;
constexpr int kInPlace = -2;

struct RollFrame {
    char whole;  // 'A' or 'B' for a source frame returned unchanged, else 0
    bool vertical;
    std::vector<std::vector<int>> lines;  // per plane: kBase, kInPlace or a moving-picture line
};

// The roll worked out the plain way: the in-place run, then the band pair by
// pair, a pair skipped when its source or its destination lies off the plane.
RollFrame modelRoll(const VSFormat *f, int w0, int h0, int n, int k, int dir, bool over) {
    RollFrame m{0, dir == 1 || dir == 3, {}};
    int v = ((k + 1) * h0 / (n + 1)) & ~7;
    int u = ((k + 1) * w0 / (n + 1)) & ~7;
    const int travel = m.vertical ? v : u;
    const int extent0 = m.vertical ? h0 : w0;
    if (travel < 8)
        return {'A', m.vertical, {}};
    int r = travel / 2;
    if (travel > 64)
        r = 32;
    if (extent0 - travel < 64)
        r = (extent0 - travel) / 2;
    if (r < 4)
        return {'B', m.vertical, {}};
    if (!over) {
        u = w0 - u;
        v = h0 - v;
    }
    // Towards the end of the lines: `down` and `right`.
    const bool towardsEnd = (dir == 3 || dir == 2) == over;
    for (int p = 0; p < f->numPlanes; p++) {
        const int shift = p == 0 ? 0 : m.vertical ? f->subSamplingH : f->subSamplingW;
        const int extent = m.vertical ? h0 >> (p ? f->subSamplingH : 0) : w0 >> (p ? f->subSamplingW : 0);
        if (shift > 0) {
            // Subsampled along the roll: each line shows what the plane-0 line
            // at the top-left of its blocks shows, at its own line.
            std::vector<int> lines(extent);
            for (int l = 0; l < extent; l++) {
                const int luma = m.lines[0][size_t(l) << shift];
                lines[l] = luma < 0 ? luma : luma >> shift;
            }
            m.lines.push_back(lines);
            continue;
        }
        const int pos = (m.vertical ? v : u) >> shift, roll = r >> shift;
        std::vector<int> lines(extent, kBase);
        const int first = towardsEnd ? pos + roll : 0;
        const int end = towardsEnd ? extent : extent - pos - roll;
        for (int l = std::max(first, 0); l < std::min(end, extent); l++)
            lines[l] = kInPlace;
        if (f->sampleType == stInteger && f->bitsPerSample == 8) {
            const int c = towardsEnd ? pos + roll / 2 : extent - 1 - pos - roll / 2;
            const int s = towardsEnd ? pos - roll : extent - 1 - pos + roll;
            auto pair = [&](int to, int from) {
                if (to >= 0 && to < extent && from >= 0 && from < extent)
                    lines[to] = from;
            };
            for (int i = 0; i < roll / 2; i++) {
                pair(c + i, s - i);
                pair(c - i, s + i);
            }
        }
        m.lines.push_back(lines);
    }
    return m;
}

::testing::AssertionResult showsModel(const Frame &out, const Frame &fromA, const Frame &fromB, const RollFrame &m,
                                      bool over) {
    if (m.whole)
        return sameFrame(out, m.whole == 'A' ? fromA : fromB);
    const Frame &moving = over ? fromA : fromB;
    const Frame &base = over ? fromB : fromA;
    for (int p = 0; p < int(m.lines.size()); p++) {
        for (int y = 0; y < out.height(p); y++) {
            for (int x = 0; x < out.width(p); x++) {
                const int from = m.lines[p][m.vertical ? y : x];
                const double expected = from == kBase      ? sampleAt(base, p, x, y)
                                        : from == kInPlace ? sampleAt(moving, p, x, y)
                                        : m.vertical       ? sampleAt(moving, p, x, from)
                                                           : sampleAt(moving, p, from, y);
                if (sampleAt(out, p, x, y) != expected)
                    return ::testing::AssertionFailure()
                           << "plane " << p << " (" << x << ", " << y << ") is " << sampleAt(out, p, x, y)
                           << ", expected " << expected << " from line " << from;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// 1920x1080 4:2:0, 8 overlap frames, dir 3, over 1, k 0: v = 120, r = 32.
// Plane 0: clip A in place in rows 152 .. 1079; the band's rows 121 .. 151
// around row 136 mirror clip A's rows around row 88; clip B above. Chroma:
// y = 60 and rv = 16, the band around row 68 from row 44, clip A in place
// from row 76. On 16 bits there is no band: clip B down to row 151.
TEST_F(FourWayRoll, HandWorkedRowsOfA1080pFrame) {
    for (int preset_ : {pfYUV420P8, pfYUV420P16}) {
        const VSFormat *f = preset(preset_);
        SCOPED_TRACE(f->name);
        FilterResult r = roll(f, 1920, 1080, 8, {{"dir", 3}, {"over", 1}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2);
        Frame fromA = getFrame(a, 2);
        Frame fromB = getFrame(b, 0);
        EXPECT_EQ(sourceOf(out), "B:0");
        EXPECT_TRUE(sameRect(out, 0, 0, 152, fromA, 0, 152, 1920, 928));
        EXPECT_TRUE(sameRect(out, 1, 0, 76, fromA, 0, 76, 960, 464));
        if (f->bitsPerSample == 8) {
            EXPECT_TRUE(sameRect(out, 0, 0, 0, fromB, 0, 0, 1920, 121));
            for (int i = 0; i < 16; i++) {
                EXPECT_TRUE(sameRow(out, 136 + i, fromA, 88 - i, 0)) << "row " << 136 + i;
                EXPECT_TRUE(sameRow(out, 136 - i, fromA, 88 + i, 0)) << "row " << 136 - i;
            }
            EXPECT_TRUE(sameRect(out, 1, 0, 0, fromB, 0, 0, 960, 61));
            for (int i = 0; i < 8; i++) {
                EXPECT_TRUE(sameRow(out, 68 + i, fromA, 44 - i, 2)) << "chroma row " << 68 + i;
                EXPECT_TRUE(sameRow(out, 68 - i, fromA, 44 + i, 2)) << "chroma row " << 68 - i;
            }
        } else {
            EXPECT_TRUE(sameRect(out, 0, 0, 0, fromB, 0, 0, 1920, 152));
            EXPECT_TRUE(sameRect(out, 2, 0, 0, fromB, 0, 0, 960, 76));
        }
    }
}

// Two frames of small pictures worked out by hand, where r = (H - v) / 2
// is more than v / 2:
// - 22 rows, 8 frames, dir 3, over 1, k 3: v = 8, r = 7, y = 8. The band
//   around row 11 mirrors rows 1 +- i for i < 3: row 13 would take row -1,
//   before the plane, and keeps clip B, as rows 0 .. 8 and 14 do; clip A in
//   place from row 15.
// - 28 rows, 8 frames, dir 1, over 0, k 2: v = 8, r = 10, v becomes 20. The
//   band around row 25 takes clip B's rows 10 -+ i for i < 5: rows 28 and 29
//   would lie past the plane's last row and are not written; rows 21 .. 24
//   take rows 14 .. 11, and clip A shows above.
TEST_F(FourWayRoll, BandsOfSmallPicturesStayInsideThePlane) {
    struct Case {
        int height, dir, over, k;
        std::vector<std::pair<int, int>> fromMoving;  // output row, moving row
        std::vector<int> base;                        // rows of the base picture
    };
    const Case cases[] = {
        {22, 3, 1, 3, {{9, 3}, {10, 2}, {11, 1}, {12, 0}, {15, 15}, {21, 21}}, {0, 8, 13, 14}},
        {28, 1, 0, 2, {{21, 14}, {24, 11}, {25, 10}, {26, 9}, {27, 8}}, {0, 19, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " rows");
        FilterResult r = roll(preset(pfGray8), 32, c.height, 8, {{"dir", c.dir}, {"over", c.over}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2 + c.k);
        Frame fromA = getFrame(a, 2 + c.k);
        Frame fromB = getFrame(b, c.k);
        const Frame &moving = c.over ? fromA : fromB;
        const Frame &base = c.over ? fromB : fromA;
        for (const auto &[row, from] : c.fromMoving)
            EXPECT_TRUE(sameRow(out, row, moving, from, 0)) << "row " << row;
        for (int row : c.base)
            EXPECT_TRUE(sameRow(out, row, base, row, 0)) << "row " << row;
    }
}

// Every frame, direction and switch on small pictures in 8-bit 4:2:0,
// 4:1:0, 4:2:2 and RGB, where the band is drawn, and on 16-bit and float
// clips, where it is not: the frame is the model's, and the fixture's guard
// bytes and ledger catch a write outside a plane or a reference left over.
TEST_F(FourWayRoll, EveryFrameOfSmallPicturesFollowsTheModel) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV410P8),  preset(pfYUV422P8),
                                                   preset(pfRGB24),    preset(pfYUV420P16), preset(pfGrayS)};
    const std::pair<int, int> sizes[] = {{24, 28}, {40, 100}, {104, 64}, {64, 160}};
    forEachFormat(formats, [&](const VSFormat *f) {
        for (const auto &[w, h] : sizes) {
            for (int dir = 1; dir <= 4; dir++) {
                for (int over : {0, 1}) {
                    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " dir " + std::to_string(dir) +
                                 " over " + std::to_string(over));
                    const int n = 9;
                    FilterResult r = roll(f, w, h, n, {{"dir", dir}, {"over", over}});
                    ASSERT_TRUE(r.ok()) << r.error;
                    for (int k = 0; k < n; k++) {
                        Frame out = getFrame(r.clip, 2 + k);
                        Frame fromA = getFrame(a, 2 + k);
                        Frame fromB = getFrame(b, k);
                        EXPECT_TRUE(showsModel(out, fromA, fromB, modelRoll(f, w, h, n, k, dir, over), over))
                            << "k " << k;
                    }
                }
            }
        }
    });
}

// While v is below 8 the frame is clip A's own, and once fewer than 8 rows
// remain clip B's: the very source frames.
TEST_F(FourWayRoll, FirstAndLastFramesAreTheSourcesOwn) {
    FilterResult r = roll(preset(pfYUV420P8), 64, 96, 24, {{"dir", 1}});
    ASSERT_TRUE(r.ok()) << r.error;
    // k = 0: v = 96 / 25 & ~7 = 0; k = 23: v = 88, 8 rows remain, r = 4;
    // with 100 rows at k = 23 v = 96, r = 2.
    Frame first = getFrame(r.clip, 2);
    EXPECT_EQ(sourceOf(first), "A:2");
    Frame last = getFrame(r.clip, 2 + 23);
    EXPECT_EQ(sourceOf(last), "B:23");
    EXPECT_EQ(modelRoll(preset(pfYUV420P8), 64, 96, 24, 23, 1, true).whole, 0);
    FilterResult taller = roll(preset(pfYUV420P8), 64, 100, 24, {{"dir", 1}});
    ASSERT_TRUE(taller.ok()) << taller.error;
    Frame lastOfTaller = getFrame(taller.clip, 2 + 23);
    EXPECT_EQ(sourceOf(lastOfTaller), "B:23");
    Frame ownB = getFrame(b, 23);
    EXPECT_TRUE(sameFrame(lastOfTaller, ownB));
}

TEST_F(FourWayRoll, OptionsAndTheirMessages) {
    struct Case {
        std::vector<Arg> options;
        std::string error;
    };
    const Case cases[] = {
        {{}, ""},
        {{{"dir", 4}, {"over", 0}}, ""},
        {{{"dir", 5}}, kDirMessage},
        {{{"dir", 0}}, kDirMessage},
        {{{"dir", -1}}, kDirMessage},
        // Narrowed to 32 bits before the check: 2^32 + 2 is 2.
        {{{"dir", (int64_t(1) << 32) + 2}}, ""},
        {{{"rollin", 1}}, "Roll: no argument(s) named rollin"},
    };
    for (const Case &c : cases) {
        FilterResult r = roll(preset(pfYUV420P8), 64, 48, 8, c.options);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok(), c.error.empty());
    }
}

// dir absent is 1 (up) and over absent is 1; any non-zero over is true.
TEST_F(FourWayRoll, DefaultsAreUpAndOver) {
    const VSFormat *f = preset(pfYUV420P8);
    auto frameWith = [&](std::vector<Arg> options) {
        FilterResult r = roll(f, 64, 96, 8, std::move(options));
        EXPECT_TRUE(r.ok()) << r.error;
        return getFrame(r.clip, 2 + 4);
    };
    Frame given = frameWith({{"dir", 1}, {"over", 1}});
    EXPECT_TRUE(sameFrame(frameWith({}), given));
    EXPECT_TRUE(sameFrame(frameWith({{"over", -7}}), given));
    EXPECT_FALSE(sameFrame(frameWith({{"over", 0}}), given));
    EXPECT_FALSE(sameFrame(frameWith({{"dir", 3}}), given));
}

}  // namespace
