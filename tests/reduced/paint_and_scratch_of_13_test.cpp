// Paint and Scratch of the 13-filter build through its plug-in: the rings of
// Paint's style 3 one sample larger where the unrounded ring width rounds
// up when doubled, and Scratch drawing on 8-bit clips only. The orders are
// drawn with rand() when a filter is created; a test seeds it and draws the
// same values itself.
#include <plugin_test.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// The order Paint draws after srand(seed), with its three extra entries.
std::vector<int> paintOrder(unsigned seed, int n) {
    std::srand(seed);
    std::vector<int> order;
    while (int(order.size()) < n) {
        const int c = std::rand() % n;
        bool seen = false;
        for (int o : order)
            seen = seen || o == c;
        if (!seen)
            order.push_back(c);
    }
    for (int i = 0; i < 3; i++)
        order.push_back(order[size_t(i)]);
    return order;
}

// Every sample of two frames made by two hosts, whose formats are each
// host's own.
::testing::AssertionResult sameSamples(const Frame &got, const Frame &expected) {
    for (int p = 0; p < got.format()->numPlanes; p++)
        for (int y = 0; y < got.height(p); y++)
            for (int x = 0; x < got.width(p); x++)
                if (sampleAt(got, p, x, y) != sampleAt(expected, p, x, y))
                    return ::testing::AssertionFailure()
                           << "plane " << p << " (" << x << ", " << y << ") is " << sampleAt(got, p, x, y)
                           << ", expected " << sampleAt(expected, p, x, y);
    return ::testing::AssertionSuccess();
}

class ThirteenFilterBuild : public PluginTest {
protected:
    ThirteenFilterBuild() : PluginTest(MORVANE_PLUGIN_13) {}

    // Clips of overlap + 2 frames at `overlap` fps: transition frame k is
    // output frame k + 2. rand() is seeded just before the filter is made.
    FilterResult make(const char *filter, const VSFormat *format, int width, int height, int overlap, int style,
                      unsigned seed) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::srand(seed);
        return callFilter(filter, {{"clip", a}, {"clipb", b}, {"style", style}});
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

// 1920 x 1080, 25 overlap frames, style 3, k 0: one ring about (O[1] * 1920
// / 25, O[2] * 1080 / 25). R = 2 * 1920 / 25 = 153.6 as a float, so the ring
// is 153 samples wide and its radius O[0] * 1080 / 100 + 307, where the full
// build adds 2 * 153 = 306. Along the ring's centre row clip B shows from
// radius - 153 to radius samples off the centre, except in the first and
// last column and in column cx + radius (the disc primitives' edges).
TEST_F(ThirteenFilterBuild, PaintRingsAddTheTruncatedDoubleOfTheRingWidth) {
    for (unsigned seed : {3u, 8u, 21u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::vector<int> order = paintOrder(seed, 25);
        FilterResult r = make("Paint", preset(pfGray8), 1920, 1080, 25, 3, seed);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame out = getFrame(r.clip, 2);
        Frame fromA = getFrame(a, 2);
        Frame fromB = getFrame(b, 0);
        const int cx = order[1] * 1920 / 25, cy = order[2] * 1080 / 25;
        const int radius = order[0] * 1080 / 100 + 307, inner = radius - 153;
        ASSERT_TRUE(cy >= 1 && cy <= 1078) << "the centre row " << cy << " lies on the frame's edge";
        int fromBCount = 0;
        for (int x = 0; x < 1920; x++) {
            const int d = x < cx ? cx - x : x - cx;
            const bool ring = x >= 1 && x <= 1918 && x != cx + radius && d >= inner && d <= radius;
            const Frame &expected = ring ? fromB : fromA;
            ASSERT_EQ(sampleAt(out, 0, x, cy), sampleAt(expected, 0, x, cy))
                << "column " << x << (ring ? " in the ring" : " outside the ring") << ", " << d << " off the centre";
            fromBCount += ring;
        }
        EXPECT_GT(fromBCount, 0);
    }
}

// On 16-bit and float clips every transition frame is clip A's own, in
// every style; rand() is drawn from as on 8-bit clips, so a script's later
// draws do not depend on the format.
TEST_F(ThirteenFilterBuild, ScratchLeavesClipsOtherThan8BitAlone) {
    for (int presetId : {pfYUV420P16, pfYUV444P10, pfGrayS, pfRGBS}) {
        for (int style = 1; style <= 7; style++) {
            SCOPED_TRACE(std::string(preset(presetId)->name) + " style " + std::to_string(style));
            FilterResult r = make("Scratch", preset(presetId), 96, 64, 8, style, 4);
            ASSERT_TRUE(r.ok()) << r.error;
            const int afterOther = std::rand();
            FilterResult bytes = make("Scratch", preset(pfYUV420P8), 96, 64, 8, style, 4);
            ASSERT_TRUE(bytes.ok()) << bytes.error;
            EXPECT_EQ(std::rand(), afterOther);
            bytes.clip.reset();
            // make() replaced the clips: make them again for this filter.
            r = make("Scratch", preset(presetId), 96, 64, 8, style, 4);
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k = 0; k < 8; k++) {
                Frame out = getFrame(r.clip, 2 + k);
                Frame fromA = getFrame(a, 2 + k);
                EXPECT_EQ(sourceOf(out), "A:" + std::to_string(2 + k)) << "k " << k;
                EXPECT_TRUE(sameFrame(out, fromA)) << "k " << k;
            }
        }
    }
}

// On 8-bit clips the scratches are the full build's: the same frames from
// the same clips and rand() state, the full build loaded in a host of its own.
TEST_F(ThirteenFilterBuild, ScratchOn8BitClipsIsTheFullBuilds) {
    standin::Host full(1);
    const standin::PluginInfo &fullPlugin = full.loadPlugin(MORVANE_PLUGIN_FULL);
    auto spec = [](const VSFormat *format, const char *name, uint32_t seed) {
        standin::ClipSpec s;
        s.format = format;
        s.width = 96;
        s.height = 64;
        s.numFrames = 10;
        s.fpsNum = 8;
        s.name = name;
        s.seed = seed;
        return s;
    };
    for (int style = 1; style <= 7; style++) {
        SCOPED_TRACE("style " + std::to_string(style));
        Node clipA = makeClip(spec(preset(pfYUV420P8), "A", 11));
        Node clipB = makeClip(spec(preset(pfYUV420P8), "B", 22));
        Map in = makeArgs({{"clip", clipA}, {"clipb", clipB}, {"style", style}});
        std::srand(6);
        Map made(host().invoke(plugin().ns, "Scratch", in));
        ASSERT_EQ(made.error(), "");
        Node thirteen(api()->propGetNode(made, "clip", 0, nullptr));

        Node fullA(full.sourceClip(spec(full.preset(pfYUV420P8), "A", 11)));
        Node fullB(full.sourceClip(spec(full.preset(pfYUV420P8), "B", 22)));
        Map fullIn = makeArgs({{"clip", fullA}, {"clipb", fullB}, {"style", style}});
        std::srand(6);
        Map fullMade(full.invoke(fullPlugin.ns, "Scratch", fullIn));
        ASSERT_EQ(fullMade.error(), "");
        Node ofFull(full.api()->propGetNode(fullMade, "clip", 0, nullptr));

        for (int k = 0; k < 8; k++) {
            Frame out = getFrame(thirteen, 2 + k);
            Frame expected(full.getFrame(ofFull, 2 + k));
            EXPECT_TRUE(sameSamples(out, expected)) << "k " << k;
            if (k == 7) {
                Frame ownA = getFrame(clipA, 2 + k);
                EXPECT_FALSE(sameFrame(out, ownA)) << "no scratch drawn";
            }
        }
    }
    EXPECT_TRUE(full.ledger().clean()) << full.ledger().describe();
}

}  // namespace
