// Bubbles through the plug-in. The reveal order is drawn with rand() when the
// filter is created and the library never seeds it, so a test seeds it,
// draws the same permutation itself, seeds it again and creates the filter:
// then it knows which cell is uncovered when and where each lens stands.
#include <plugin_test.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

constexpr int kAbsent = INT_MIN;

// The permutation the filter draws after srand(seed), with its extra entry.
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
    order.push_back(order.empty() ? 0 : order[0]);
    return order;
}

// A lens over the cell at order position bPos, showing clip B's picture
// around a centre between the cells at aPos and bPos: with d = a - b (cell
// centres), a - d * num / den in the middle and last part, b + d * num / den
// in the first eighth.
struct Lens {
    int aPos, bPos;
    int radius;
    bool fromA;
    int num, den;
};

struct FrameCase {
    const char *what;
    int width, height, overlap;
    int cellSize;  // half the side of a cell
    int staticMode;  // kAbsent or the value given
    int k;
    int revealed;  // cells of the order uncovered
    std::vector<Lens> lenses;
};

// Worked out by hand. 72 x 56: 4 x 3 cells, a strip of 8 columns and 8 rows
// outside the grid, 8 overlap frames (e = 1, 12/7 cells a frame, L = 1).
// 128 x 96: 8 x 6 cells, 16 overlap frames (e = 2, 48/14 a frame, L = 6).
// 160 x 160: 10 x 10 cells, 12 overlap frames (e = 1, 100/10.5 a frame, L = 9).
const FrameCase kFrames[] = {
    {"first frame", 72, 56, 8, 8, 0, 0, 0, {}},
    {"one lens, moving", 72, 56, 8, 8, 0, 1, 0, {{0, 1, 8, true, 0, 1}}},
    {"one lens, static", 72, 56, 8, 8, 1, 1, 0, {{0, 0, 8, true, 0, 1}}},
    {"one cell uncovered", 72, 56, 8, 8, 0, 2, 1, {{1, 2, 8, true, 0, 1}}},
    {"last frame", 72, 56, 8, 8, 0, 7, 10, {{10, 11, 8, true, 0, 1}}},
    {"lenses growing",
     128, 96, 16, 8, 0, 1, 0,
     {{0, 1, 4, false, 1, 2}, {1, 2, 3, false, 1, 2}, {2, 3, 2, false, 1, 2}}},
    {"lenses shrinking",
     128, 96, 16, 8, 0, 15, 44,
     {{44, 45, 8, true, 0, 6}, {45, 46, 6, true, 1, 6}, {46, 47, 5, true, 2, 6}}},
    // Nine lenses are due, but only those up to the table's extra entry
    // (position 100, a copy of position 0) exist.
    {"lenses past the order, moving",
     160, 160, 12, 8, 0, 11, 95,
     {{95, 96, 8, true, 0, 9}, {96, 97, 7, true, 1, 9}, {97, 98, 6, true, 2, 9}, {98, 99, 5, true, 3, 9},
      {99, 100, 4, true, 4, 9}}},
    {"lenses past the order, static",
     160, 160, 12, 8, 1, 11, 95,
     {{95, 95, 8, true, 0, 9}, {96, 96, 7, true, 1, 9}, {97, 97, 6, true, 2, 9}, {98, 98, 5, true, 3, 9},
      {99, 99, 4, true, 4, 9}, {100, 100, 3, true, 5, 9}}},
    // 288 x 64: cells of side 18, 16 x 3 of them, a strip of 10 rows; with
    // 4:1:1 chroma the cells' colour columns alternate between 4 and 5
    // samples wide, each column going with the cell of its block's first
    // first-plane sample.
    {"odd cell size",
     288, 64, 8, 9, 0, 7, 41,
     {{41, 42, 9, true, 0, 6}, {42, 43, 7, true, 1, 6}, {43, 44, 6, true, 2, 6}, {44, 45, 4, true, 3, 6},
      {45, 46, 3, true, 4, 6}, {46, 47, 1, true, 5, 6}}},
};

class Bubbles : public PluginTest {
protected:
    // Clips of overlap + 2 frames at `overlap` fps: overlap = 1.0 gives
    // exactly `overlap` transition frames, output frames 2 .. overlap + 1.
    FilterResult bubbles(const VSFormat *format, int width, int height, int overlap, int staticMode, unsigned seed,
                         Node &a, Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        if (staticMode != kAbsent)
            args.push_back({"static", staticMode});
        std::srand(seed);
        return callFilter("Bubbles", args);
    }

    static int shiftW(const VSFormat *f, int plane) {
        return plane > 0 && f->colorFamily == cmYUV ? f->subSamplingW : 0;
    }
    static int shiftH(const VSFormat *f, int plane) {
        return plane > 0 && f->colorFamily == cmYUV ? f->subSamplingH : 0;
    }

    // Every sample outside the lenses comes from clip B in uncovered cells and
    // from clip A elsewhere; each lens centre shows clip B at its source centre.
    static ::testing::AssertionResult showsCase(const Frame &out, const Frame &fromA, const Frame &fromB,
                                                const FrameCase &c, const std::vector<int> &order) {
        const int side = 2 * c.cellSize;
        const int cols = c.width / side, rows = c.height / side;
        std::vector<int> position(cols * rows);
        for (int i = 0; i < cols * rows; i++)
            position[order[i]] = i;
        auto centreX = [&](int cell) { return (cell % cols) * side + c.cellSize; };
        auto centreY = [&](int cell) { return (cell / cols) * side + c.cellSize; };
        // The grid column (or row) of a sample: that of the first-plane
        // sample at the top-left of its block; -1 for none.
        auto pieceOf = [&](int pos, int shift, int count) {
            const int i = (pos << shift) / side;
            return i < count ? i : -1;
        };
        const VSFormat *f = out.format();
        for (int p = 0; p < f->numPlanes; p++) {
            const int sW = shiftW(f, p), sH = shiftH(f, p);
            auto inLens = [&](int x, int y) {
                for (const Lens &l : c.lenses) {
                    const int bx = centreX(order[l.bPos]), by = centreY(order[l.bPos]);
                    if (x >= (bx - l.radius) >> sW && x <= (bx + l.radius - 1) >> sW && y >= (by - l.radius) >> sH &&
                        y <= (by + l.radius - 1) >> sH)
                        return true;
                }
                return false;
            };
            for (int y = 0; y < out.height(p); y++)
                for (int x = 0; x < out.width(p); x++) {
                    if (inLens(x, y))
                        continue;
                    const int col = pieceOf(x, sW, cols), row = pieceOf(y, sH, rows);
                    const bool uncovered = col >= 0 && row >= 0 && position[row * cols + col] < c.revealed;
                    const double expected = sampleAt(uncovered ? fromB : fromA, p, x, y);
                    if (sampleAt(out, p, x, y) != expected)
                        return ::testing::AssertionFailure()
                               << "plane " << p << " (" << x << ", " << y << ") should come from clip "
                               << (uncovered ? "B" : "A");
                }
            for (const Lens &l : c.lenses) {
                const int a = order[l.aPos], b = order[l.bPos];
                const int bx = centreX(b), by = centreY(b);
                const int dx = centreX(a) - bx, dy = centreY(a) - by;
                const int sx = l.fromA ? centreX(a) - dx * l.num / l.den : bx + dx * l.num / l.den;
                const int sy = l.fromA ? centreY(a) - dy * l.num / l.den : by + dy * l.num / l.den;
                // Where the centre starts a block of the subsampling, its
                // chroma sample shows what the centre shows: clip B's colour
                // of the block that holds (sx, sy).
                const int mw = (1 << sW) - 1, mh = (1 << sH) - 1;
                if ((bx & mw) != 0 || (by & mh) != 0 || l.radius < 1)
                    continue;
                const int cx = sx >> sW, cy = sy >> sH;
                if (sampleAt(out, p, bx >> sW, by >> sH) != sampleAt(fromB, p, cx, cy))
                    return ::testing::AssertionFailure() << "plane " << p << ": the lens over order position " << l.bPos
                                                         << " does not show clip B at (" << sx << ", " << sy << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Bubbles, FramesWithoutCellsAreClipA) {
    // 14 samples wide or 14 rows high: no whole cell of the least side, 16, fits.
    const int sizes[][2] = {{14, 48}, {64, 14}};
    forEachFormat(commonFormats(), [&](const VSFormat *format) {
        for (const auto &size : sizes) {
            SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
            Node a, b;
            FilterResult r = bubbles(format, size[0], size[1], 8, kAbsent, 1, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            for (int k : {0, 4, 7}) {
                Frame out = getFrame(r.clip, 2 + k);
                Frame fromA = getFrame(a, 2 + k);
                EXPECT_TRUE(sameFrame(out, fromA)) << "k = " << k;
            }
        }
    });
}

TEST_F(Bubbles, CellsAndLensesFollowTheOrder) {
    const std::vector<const VSFormat *> formats{preset(pfYUV420P8), preset(pfYUV422P10),
                                                preset(pfYUV411P8), preset(pfGray16),
                                                preset(pfRGBS),     format(cmYUV, stFloat, 32, 1, 1),
                                                preset(pfYUV444PH)};
    forEachFormat(formats, [&](const VSFormat *format) {
        for (const FrameCase &c : kFrames) {
            SCOPED_TRACE(c.what);
            const unsigned seed = 7 + c.k;
            const int side = 2 * c.cellSize;
            const std::vector<int> order = revealOrder(seed, (c.width / side) * (c.height / side));
            Node a, b;
            FilterResult r = bubbles(format, c.width, c.height, c.overlap, c.staticMode, seed, a, b);
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, 2 + c.k);
            Frame fromA = getFrame(a, 2 + c.k);
            Frame fromB = getFrame(b, c.k);
            EXPECT_TRUE(showsCase(out, fromA, fromB, c, order));
        }
    });
}

TEST_F(Bubbles, SameFrameWhateverTheOrderOfRequests) {
    forEachFormat({preset(pfYUV420P8), preset(pfYUV444PS)}, [&](const VSFormat *format) {
        Node a, b;
        FilterResult r = bubbles(format, 128, 96, 16, 0, 3, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        const int total = r.clip.vi().numFrames;
        const std::vector<int> order = shuffledFrames(total, 5);
        std::vector<Frame> parallel = getFrames(r.clip, order, 4);
        std::vector<int> indexOf(total);
        for (int i = 0; i < total; i++)
            indexOf[order[i]] = i;
        for (int n = 0; n < total; n++) {
            Frame single = getFrame(r.clip, n);
            EXPECT_TRUE(sameFrame(parallel[indexOf[n]], single)) << "frame " << n;
        }
    });
}

TEST_F(Bubbles, StaticOption) {
    Node a, b;
    for (int bad : {2, -1}) {
        FilterResult r = bubbles(preset(pfYUV420P8), 72, 56, 8, bad, 1, a, b);
        EXPECT_EQ(r.error, "Bubbles: static can be either 0 or 1 ") << "static = " << bad;
    }
    // Absent is 0: the lenses move, so the frame differs from the static one.
    Frame frames[3];
    const int given[3] = {kAbsent, 0, 1};
    for (int i = 0; i < 3; i++) {
        FilterResult r = bubbles(preset(pfYUV420P8), 72, 56, 8, given[i], 1, a, b);
        ASSERT_TRUE(r.ok()) << r.error;
        frames[i] = getFrame(r.clip, 2 + 1);
    }
    EXPECT_TRUE(sameFrame(frames[0], frames[1]));
    EXPECT_FALSE(sameFrame(frames[1], frames[2]));
}

}  // namespace
