// Ripple of the 13-filter build through its plug-in: on RGB clips the
// origin's row is mirrored, H - 1 - originY, so north lies on the bottom row
// and south on the top one; other families keep the full build's origins.
// Each case is checked against the full build's Ripple, loaded in a host of
// its own from the same clips, at the origin that lies on the same point.
#include <plugin_test.h>

#include <string>
#include <vector>

using namespace standin::test;

namespace {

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

class RippleOf13 : public PluginTest {
protected:
    RippleOf13() : PluginTest(MORVANE_PLUGIN_13) {}

    static standin::ClipSpec spec(const VSFormat *format, int width, int height, const char *name, uint32_t seed) {
        standin::ClipSpec s;
        s.format = format;
        s.width = width;
        s.height = height;
        s.numFrames = 14;
        s.fpsNum = 12;  // 12 overlap frames, output frames 2 .. 13
        s.name = name;
        s.seed = seed;
        return s;
    }

    static Node rippleIn(standin::Host &host, const std::string &ns, VSNodeRef *a, VSNodeRef *b, int origin,
                         int merge) {
        Map in = makeArgs({{"clip", a}, {"clipb", b}, {"origin", origin}, {"merge", merge}});
        Map out(host.invoke(ns, "Ripple", in));
        EXPECT_EQ(out.error(), "");
        return Node(host.api()->propGetNode(out, "clip", 0, nullptr));
    }
};

// The origin of the 13-filter build and the full build's origin on the same
// point: origin 1 on an RGB clip is the middle of the bottom row, the full
// build's origin 5. On an odd height H - 1 - H / 2 is H / 2, so the centre
// and the side middles stay where they are.
TEST_F(RippleOf13, RgbOriginsLieOnTheMirroredRow) {
    standin::Host full(1);
    const standin::PluginInfo &fullPlugin = full.loadPlugin(MORVANE_PLUGIN_FULL);
    struct Case {
        int presetId;
        int width, height;
        int origin, fullOrigin;
        int merge;
    };
    const Case cases[] = {
        {pfRGB24, 64, 48, 1, 5, 0},    {pfRGB24, 64, 48, 5, 1, 0}, {pfRGB24, 64, 48, 2, 4, 1},
        {pfRGBS, 64, 48, 8, 6, 0},     {pfRGB48, 64, 48, 4, 2, 0}, {pfRGB24, 65, 49, 0, 0, 0},
        {pfRGB24, 65, 49, 3, 3, 1},    {pfRGB24, 65, 49, 7, 7, 0}, {pfYUV420P8, 64, 48, 1, 1, 0},
        {pfYUV444PS, 64, 48, 2, 2, 1}, {pfGray8, 64, 48, 8, 8, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(preset(c.presetId)->name) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " origin " + std::to_string(c.origin));
        Node a = makeClip(spec(preset(c.presetId), c.width, c.height, "A", 11));
        Node b = makeClip(spec(preset(c.presetId), c.width, c.height, "B", 22));
        Node thirteen = rippleIn(host(), plugin().ns, a, b, c.origin, c.merge);
        Node fullA(full.sourceClip(spec(full.preset(c.presetId), c.width, c.height, "A", 11)));
        Node fullB(full.sourceClip(spec(full.preset(c.presetId), c.width, c.height, "B", 22)));
        Node ofFull = rippleIn(full, fullPlugin.ns, fullA, fullB, c.fullOrigin, c.merge);
        ASSERT_TRUE(thirteen.get() && ofFull.get());
        for (int k = 0; k < 12; k++) {
            Frame out = getFrame(thirteen, 2 + k);
            Frame expected(full.getFrame(ofFull, 2 + k));
            ASSERT_TRUE(out.get() && expected.get());
            EXPECT_TRUE(sameSamples(out, expected)) << "k " << k;
        }
    }
    EXPECT_TRUE(full.ledger().clean()) << full.ledger().describe();
}

// On an even height the centre moves up a row on RGB clips: H - 1 - H / 2.
TEST_F(RippleOf13, RgbCentreOfAnEvenHeightIsNotTheFullBuilds) {
    standin::Host full(1);
    const standin::PluginInfo &fullPlugin = full.loadPlugin(MORVANE_PLUGIN_FULL);
    Node a = makeClip(spec(preset(pfRGB24), 64, 48, "A", 11));
    Node b = makeClip(spec(preset(pfRGB24), 64, 48, "B", 22));
    Node thirteen = rippleIn(host(), plugin().ns, a, b, 0, 0);
    Node fullA(full.sourceClip(spec(full.preset(pfRGB24), 64, 48, "A", 11)));
    Node fullB(full.sourceClip(spec(full.preset(pfRGB24), 64, 48, "B", 22)));
    Node ofFull = rippleIn(full, fullPlugin.ns, fullA, fullB, 0, 0);
    Frame out = getFrame(thirteen, 2 + 2);
    Frame expected(full.getFrame(ofFull, 2 + 2));
    EXPECT_FALSE(sameSamples(out, expected));
}

}  // namespace
