// Bubbles of the 2-filter build through its plug-in, against the full
// build's Bubbles loaded in a host of its own from the same clips and the
// same rand() state: the lenses are the full build's, drawn with the
// build's own disc primitives, but no cell is ever uncovered, so clip A
// shows wherever the full build shows an uncovered cell of clip B.
#include <plugin_test.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;

namespace {

constexpr int kAbsent = INT_MIN;

// Cells uncovered at frame k of n with `cells` cells: trunc((k - e) * rate)
// past the first eighth, rate being a single-precision float.
int revealedAt(int k, int n, int cells) {
    const int e = n / 8;
    const float rate = float(cells / (n * 7.0 * 0.125));
    return k > e ? int(double(k - e) * rate) : 0;
}

// The permutation Bubbles draws after srand(seed).
std::vector<int> revealOrder(unsigned seed, int count) {
    std::srand(seed);
    std::vector<int> order;
    while (int(order.size()) < count) {
        const int c = std::rand() % count;
        bool seen = false;
        for (int o : order)
            seen = seen || o == c;
        if (!seen)
            order.push_back(c);
    }
    return order;
}

// The cells of a grid and the order they are uncovered in.
struct Grid {
    int side;
    int cols, rows;
    std::vector<int> order;
    std::vector<int> position;  // of each cell in the order

    Grid(int side_, int cols_, int rows_, std::vector<int> order_)
        : side(side_), cols(cols_), rows(rows_), order(std::move(order_)), position(order.size()) {
        for (size_t i = 0; i < order.size(); i++)
            position[order[i]] = int(i);
    }
    int cellAt(int x, int y) const { return x / side < cols && y / side < rows ? (y / side) * cols + x / side : -1; }
    bool uncovered(int cell, int revealed) const { return position[cell] < revealed; }
};

// In a cell uncovered by the full build the 2-filter build shows clip A,
// elsewhere what the full build shows, lenses included; the lens over the
// order's extra entry, a copy of its first cell, may stand over that cell
// once it is uncovered, in both builds. lensSeen tells whether any sample
// outside the uncovered cells differs from clip A.
::testing::AssertionResult showsLensesOverClipA(const Frame &out, const Frame &fromA, const Frame &full,
                                                const Grid &grid, int revealed, bool &lensSeen) {
    const VSFormat *f = out.format();
    for (int p = 0; p < f->numPlanes; p++) {
        const int sW = p && f->colorFamily == cmYUV ? f->subSamplingW : 0;
        const int sH = p && f->colorFamily == cmYUV ? f->subSamplingH : 0;
        for (int y = 0; y < out.height(p); y++) {
            for (int x = 0; x < out.width(p); x++) {
                const int cell = grid.cellAt(x << sW, y << sH);
                const bool uncovered = cell >= 0 && grid.uncovered(cell, revealed);
                const double got = sampleAt(out, p, x, y);
                const double ofFull = sampleAt(full, p, x, y);
                const double ofA = sampleAt(fromA, p, x, y);
                if (uncovered && cell == grid.order[0] && got == ofFull)
                    continue;
                if (got != (uncovered ? ofA : ofFull))
                    return ::testing::AssertionFailure()
                           << "plane " << p << " (" << x << ", " << y << ") is " << got << ", expected "
                           << (uncovered ? "clip A's " : "the full build's ") << (uncovered ? ofA : ofFull);
                lensSeen = lensSeen || (!uncovered && got != ofA);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class LensBubbles : public PluginTest {
protected:
    LensBubbles() : PluginTest(MORVANE_PLUGIN_2) {}

    static standin::ClipSpec spec(const VSFormat *format, int width, int height, int overlap, const char *name,
                                  uint32_t seed) {
        standin::ClipSpec s;
        s.format = format;
        s.width = width;
        s.height = height;
        s.numFrames = overlap + 2;
        s.fpsNum = overlap;
        s.name = name;
        s.seed = seed;
        return s;
    }

    // Bubbles of the build loaded in `host` over clips a and b, its order
    // drawn after srand(seed).
    static Node bubblesIn(standin::Host &host, const std::string &ns, VSNodeRef *a, VSNodeRef *b, int staticMode,
                          unsigned seed) {
        std::vector<Arg> args{{"clip", a}, {"clipb", b}};
        if (staticMode != kAbsent)
            args.push_back({"static", staticMode});
        Map in = makeArgs(args);
        std::srand(seed);
        Map out(host.invoke(ns, "Bubbles", in));
        EXPECT_EQ(out.error(), "");
        return Node(host.api()->propGetNode(out, "clip", 0, nullptr));
    }
};

// Every transition frame of small clips in several formats, moving and
// static lenses: in an uncovered cell the frame is clip A's, elsewhere the
// full build's frame, lenses included. The last transition frame thus shows
// clip A everywhere outside its lenses.
TEST_F(LensBubbles, TheFullBuildsLensesOverClipA) {
    standin::Host full(1);
    const standin::PluginInfo &fullPlugin = full.loadPlugin(MORVANE_PLUGIN_FULL);
    struct Size {
        int width, height, overlap;
    };
    // 8 x 6 cells of side 16 over 16 frames; 4 x 3 over 8 frames with a strip
    // of 8 samples outside the grid; 7 x 5 cells of side 18 over 12 frames.
    const Size sizes[] = {{128, 96, 16}, {72, 56, 8}, {288, 200, 12}};
    for (int presetId : {pfYUV420P8, pfYUV444P16, pfRGBS}) {
        for (const Size &size : sizes) {
            for (int staticMode : {0, 1}) {
                SCOPED_TRACE(std::string(preset(presetId)->name) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " static " + std::to_string(staticMode));
                const int cellSide = 2 * std::max(std::max(size.width, size.height) / 32, 8);
                const int cols = size.width / cellSide, rows = size.height / cellSide;
                const unsigned seed = 5 + size.overlap;
                const Grid grid{cellSide, cols, rows, revealOrder(seed, cols * rows)};

                Node a = makeClip(spec(preset(presetId), size.width, size.height, size.overlap, "A", 11));
                Node b = makeClip(spec(preset(presetId), size.width, size.height, size.overlap, "B", 22));
                Node two = bubblesIn(host(), plugin().ns, a, b, staticMode, seed);
                Node fullA(
                    full.sourceClip(spec(full.preset(presetId), size.width, size.height, size.overlap, "A", 11)));
                Node fullB(
                    full.sourceClip(spec(full.preset(presetId), size.width, size.height, size.overlap, "B", 22)));
                Node one = bubblesIn(full, fullPlugin.ns, fullA, fullB, staticMode, seed);
                ASSERT_TRUE(two.get() && one.get());

                for (int k = 0; k < size.overlap; k++) {
                    Frame out = getFrame(two, 2 + k);
                    Frame fromA = getFrame(a, 2 + k);
                    Frame theFullBuilds(full.getFrame(one, 2 + k));
                    ASSERT_TRUE(out.get() && theFullBuilds.get());
                    bool lensSeen = false;
                    EXPECT_TRUE(showsLensesOverClipA(out, fromA, theFullBuilds, grid,
                                                     revealedAt(k, size.overlap, cols * rows), lensSeen))
                        << "k " << k;
                    EXPECT_EQ(sourceOf(out), "A:" + std::to_string(2 + k));
                    if (k == size.overlap / 2) {
                        EXPECT_TRUE(lensSeen) << "k " << k << ": no lens drawn";
                    }
                }
            }
        }
    }
    EXPECT_TRUE(full.ledger().clean()) << full.ledger().describe();
}

// static takes 0 and 1 only, and absent is 0: lenses that move.
TEST_F(LensBubbles, StaticOption) {
    Node a = makeClip(preset(pfYUV420P8), 72, 56, 10, 8, 1, "A");
    Node b = makeClip(preset(pfYUV420P8), 72, 56, 10, 8, 1, "B");
    for (int bad : {2, -1}) {
        FilterResult r = callFilter("Bubbles", {{"clip", a}, {"clipb", b}, {"static", bad}});
        EXPECT_EQ(r.error, "Bubbles: static can be either 0 or 1 ") << "static = " << bad;
    }
    Frame frames[3];
    const int given[3] = {kAbsent, 0, 1};
    for (int i = 0; i < 3; i++) {
        Node made = bubblesIn(host(), plugin().ns, a, b, given[i], 1);
        ASSERT_TRUE(made.get());
        frames[i] = getFrame(made, 2 + 1);
    }
    EXPECT_TRUE(sameFrame(frames[0], frames[1]));
    EXPECT_FALSE(sameFrame(frames[1], frames[2]));
}

}  // namespace
