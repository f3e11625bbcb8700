// FlipPage of the 13-filter build through its plug-in: the wedges and the
// spine are mid-grey in the second and third planes of integer samples in
// every colour family, RGB included; 0 in plane 0, and 0.0 for float
// samples.
#include <plugin_test.h>

#include <string>

using namespace standin::test;

namespace {

class FlipPageOf13 : public PluginTest {
protected:
    FlipPageOf13() : PluginTest(MORVANE_PLUGIN_13) {}
};

// 320 x 240, 25 overlap frames, k 5 (first half of the turn):
// - left 0: turnH = 6 * 240 / 26 = 55, rounded to 52; wedgeW = 16 * 6 / 26
//   = 3. Row 120 is the spine; row 119 ends the growing wedge of rows
//   0 .. 119, n = 119 * 3 / 120 = 2 samples deep at each end.
// - left 1: turnW = 73, rounded to 72; wedgeH = 12 * 6 / 26 = 2. Column 160
//   is the spine; column 159 is n = 159 * 2 / 160 = 1 sample deep.
TEST_F(FlipPageOf13, WedgesAndSpineMidGreyInTheColourPlanes) {
    struct Case {
        int presetId;
        double grey;  // planes 1 and 2
    };
    const Case cases[] = {{pfRGB24, 128}, {pfRGB48, 32768},  {pfRGB30, 512},
                          {pfRGBS, 0.0},  {pfYUV444P8, 128}, {pfYUV420P10, 512}};
    for (const Case &c : cases) {
        const VSFormat *f = preset(c.presetId);
        for (int left : {0, 1}) {
            SCOPED_TRACE(std::string(f->name) + " left " + std::to_string(left));
            Node a = makeClip(f, 320, 240, 27, 25, 1, "A");
            Node b = makeClip(f, 320, 240, 27, 25, 1, "B");
            FilterResult r = callFilter("FlipPage", {{"clip", a}, {"clipb", b}, {"left", left}});
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + 5);
            Frame fromA = getFrame(a, 2 + 5);
            for (int p = 0; p < f->numPlanes; p++) {
                const double dark = p == 0 ? 0.0 : c.grey;
                const int w = out.width(p), h = out.height(p);
                // The spine, across the whole plane.
                for (int i = 0; i < (left ? h : w); i++)
                    ASSERT_EQ(left ? sampleAt(out, p, w / 2, i) : sampleAt(out, p, i, h / 2), dark)
                        << "plane " << p << " spine sample " << i;
                if (w != 320 || h != 240)
                    continue;
                // The last line of the growing wedge: dark at both ends, clip A
                // just inside them.
                const int depth = left ? 1 : 2;
                for (int e = 0; e < depth; e++) {
                    EXPECT_EQ(left ? sampleAt(out, p, 159, e) : sampleAt(out, p, e, 119), dark) << "plane " << p;
                    EXPECT_EQ(left ? sampleAt(out, p, 159, h - 1 - e) : sampleAt(out, p, w - 1 - e, 119), dark)
                        << "plane " << p;
                }
                EXPECT_EQ(left ? sampleAt(out, p, 159, depth) : sampleAt(out, p, depth, 119),
                          left ? sampleAt(fromA, p, 159, depth) : sampleAt(fromA, p, depth, 119))
                    << "plane " << p;
            }
        }
    }
}

}  // namespace
