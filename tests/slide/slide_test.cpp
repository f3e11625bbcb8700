// Slide: one picture travels over the other, which stays still. Every drawn
// frame is the still picture in place with one block of the moving one. The
// rows below are worked by hand from x = (k + 1) * w / (N + 1) and
// y = (k + 1) * h / (N + 1) of plane 0's size. The chroma planes paste plane
// 0's block: a chroma sample shows what the plane-0 sample at the top-left
// of its block shows. Which frames are clip A's own is still decided plane
// by plane, on each plane's own x and y.
#include "plain_frames.h"
#include "slide_cases.h"

using namespace slidetest;

namespace {

constexpr Planes Y = Planes::Luma;
constexpr Planes C = Planes::Chroma;

// The still picture in place everywhere but a w x h block at (dx, dy),
// which shows the moving picture from (sx, sy) on.
std::vector<Region> block(Planes p, char still, int dx, int dy, int w, int h, char moving, int sx, int sy) {
    return {rows(p, 0, dy, still, 0),
            {p, 0, dy, dx, h, still, 0, dy},
            {p, dx, dy, w, h, moving, sx, sy},
            {p, dx + w, dy, kToEdge, h, still, dx + w, dy},
            rows(p, dy + h, kToEdge, still, dy + h)};
}

std::vector<Region> operator+(std::vector<Region> a, const std::vector<Region> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Case> kSlideCases = {
    // 1920x1080 4:2:0, N = 8; chroma planes 960x540.
    {"defaults k=0: B enters from the bottom, y = 120", 1920, 1080, 8, {}, 0, 0,
     block(Y, 'A', 0, 960, 1920, 120, 'B', 0, 0) + block(C, 'A', 0, 480, 960, 60, 'B', 0, 0)},
    {"slidein 0 dir 1 k=0: A leaves to the top, y = 960", 1920, 1080, 8, {{"dir", 1}, {"slidein", 0}}, 0, 0,
     block(Y, 'B', 0, 0, 1920, 960, 'A', 0, 120) + block(C, 'B', 0, 0, 960, 480, 'A', 0, 60), 'B'},
    {"centre k=0: x = 213, y = 120", 1920, 1080, 8, {{"dir", 0}}, 0, 0,
     block(Y, 'A', 853, 480, 213, 120, 'B', 853, 480) + block(C, 'A', 427, 240, 106, 60, 'B', 427, 240)},
    {"south-east k=0: B's bottom-right corner at the top left", 1920, 1080, 8, {{"dir", 4}}, 0, 0,
     block(Y, 'A', 0, 0, 213, 120, 'B', 1707, 960) + block(C, 'A', 0, 0, 107, 60, 'B', 853, 480)},
    {"north-west k=3: B's top-left corner at the bottom right", 1920, 1080, 8, {{"dir", 8}}, 3, 0,
     block(Y, 'A', 1067, 600, 853, 480, 'B', 0, 0) + block(C, 'A', 534, 300, 426, 240, 'B', 0, 0)},
    {"east k=7: x = 1706", 1920, 1080, 8, {{"dir", 3}}, 7, 0,
     block(Y, 'A', 0, 0, 1706, 1080, 'B', 214, 0) + block(C, 'A', 0, 0, 853, 540, 'B', 107, 0)},
    {"slidein 0 south-west k=0: A moved down and left", 1920, 1080, 8, {{"dir", 6}, {"slidein", 0}}, 0, 0,
     block(Y, 'B', 0, 120, 1707, 960, 'A', 213, 0) + block(C, 'B', 0, 60, 854, 480, 'A', 106, 0), 'B'},
    // 16x400 4:2:0, N = 40: the 8-sample-wide chroma planes have x = 0 up to
    // k = 4, which keeps clip A for every dir that needs x.
    {"small east k=4: chroma x = 0", 16, 400, 40, {{"dir", 3}}, 4, 'A', {}},
    {"small centre k=0", 16, 400, 40, {{"dir", 0}}, 0, 'A', {}},
    {"small north-east k=1", 16, 400, 40, {{"dir", 2}}, 1, 'A', {}},
    {"small east k=5: chroma x = 1", 16, 400, 40, {{"dir", 3}}, 5, 0,
     block(Y, 'A', 0, 0, 2, 400, 'B', 14, 0) + block(C, 'A', 0, 0, 1, 200, 'B', 7, 0)},
    {"small north k=0 needs only y", 16, 400, 40, {{"dir", 1}}, 0, 0,
     block(Y, 'A', 0, 391, 16, 9, 'B', 0, 0) + block(C, 'A', 0, 196, 8, 4, 'B', 0, 0)},
    {"small slidein 0 east k=0: all of A still inside", 16, 400, 40, {{"dir", 3}, {"slidein", 0}}, 0, 0,
     block(Y, 'B', 0, 0, 16, 400, 'A', 0, 0) + block(C, 'B', 0, 0, 8, 200, 'A', 0, 0), 'B'},
};

class SlideGeometryTest : public SlideTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SlideGeometryTest, TransitionFrameComesFromTheNamedRowsAndColumns) {
    checkCase("Slide", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Geometry, SlideGeometryTest, ::testing::ValuesIn(kSlideCases));

using SlideOptionsTest = SlideTest;

TEST_F(SlideOptionsTest, OptionsAreCheckedInOrderWithTheirMessages) {
    const std::string dirMessage = "Slide: dir valid numbers 0 for central, and 1 to 8.  1:north to 8: nw in clockwise";
    const std::string slideinMessage = "Slide: value for slidein can be either 1 or zero ";
    const struct {
        Options options;
        std::string message;
    } rows[] = {
        {{{"dir", 9}}, dirMessage},
        {{{"dir", -1}}, dirMessage},
        {{{"dir", (int64_t(1) << 32) - 1}}, dirMessage},  // -1 once narrowed
        {{{"slidein", 2}}, slideinMessage},
        {{{"slidein", -1}}, slideinMessage},
        {{{"dir", 9}, {"slidein", 2}}, dirMessage},
        {{{"dir", 0}, {"slidein", 0}}, ""},
        {{{"dir", 8}, {"slidein", 1}}, ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(creationError("Slide", row.options), row.message) << ::testing::PrintToString(row.options);
}

// With slidein 0 no frame is degenerate and the block can reach every edge.
TEST_F(SlideOptionsTest, EveryTransitionFrameStaysInsideItsPlanes) {
    std::vector<Options> sets;
    for (int dir = 0; dir <= 8; dir++)
        for (int slidein = 0; slidein <= 1; slidein++)
            sets.push_back({{"dir", dir}, {"slidein", slidein}});
    renderAll("Slide", {preset(pfYUV420P8), preset(pfYUV420P16), format(cmYUV, stFloat, 32, 1, 1)}, 34, 26, 30,
              sets);
    renderAll("Slide", {preset(pfYUV444P16), format(cmYUV, stFloat, 16, 0, 0)}, 17, 13, 40, sets);
}

// The plain slide: a copy of the still picture with the moving picture's
// block copied over it sample by sample, each plane from its own x and y;
// then the subsampled chroma planes as plane 0 has them.
Expected plainSlide(const VSAPI *api, const VSFrameRef *a, const VSFrameRef *b, int k, int n, int dir, bool slidein) {
    const VSFormat *f = api->getFrameFormat(a);
    const VSFrameRef *moving = slidein ? b : a;
    Expected want;
    want.frame = plainCopy(api, slidein ? a : b);
    for (int p = 0; p < f->numPlanes; p++) {
        const int w = api->getFrameWidth(a, p);
        const int h = api->getFrameHeight(a, p);
        int x = int(int64_t(k + 1) * w / (n + 1));
        int y = int(int64_t(k + 1) * h / (n + 1));
        if (!slidein) {
            x = w - x;
            y = h - y;
        }
        // Block width, height, source corner and destination corner.
        int bw = x, bh = y, sx = 0, sy = 0, dx = 0, dy = 0;
        switch (slidein ? dir : (dir == 0 ? 0 : (dir + 3) % 8 + 1)) {
        case 1: bw = w, dy = h - y; break;
        case 5: bw = w, sy = h - y; break;
        case 3: bh = h, sx = w - x; break;
        case 7: bh = h, dx = w - x; break;
        case 2: sx = w - x, dy = h - y; break;
        case 4: sx = w - x, sy = h - y; break;
        case 8: dx = w - x, dy = h - y; break;
        case 6: sy = h - y, dx = w - x; break;
        default: sx = dx = (w - x) / 2, sy = dy = (h - y) / 2; break;
        }
        if (bw == 0 || bh == 0)
            return {'A', {}};
        for (int j = 0; j < bh; j++)
            for (int i = 0; i < bw; i++)
                putSample(api, want.frame, p, dx + i, dy + j, moving, sx + i, sy + j);
    }
    colourFollowsPlaneZero(api, want.frame);
    return want;
}

using SlidePlainTest = PlainFrameTest;

// Every frame of every direction, both ways, on small and odd planes, equals
// the plain copy of the still picture with the block copied over it,
// properties included.
TEST_F(SlidePlainTest, EveryFrameEqualsThePlainCopyThenOverwrite) {
    std::vector<Config> configs;
    for (int dir = 0; dir <= 8; dir++) {
        for (int slidein = 0; slidein <= 1; slidein++) {
            const Options o = {{"dir", dir}, {"slidein", slidein}};
            configs.push_back({Family::Yuv420, 64, 48, 8, o});
            configs.push_back({Family::Yuv420, 34, 26, 10, o});  // chroma 17 x 13
            configs.push_back({Family::Yuv420, 16, 40, 20, o});  // chroma x = 0 early on
            configs.push_back({Family::Rgb, 33, 25, 8, o});
            configs.push_back({Family::Rgb, 5, 19, 9, o});
        }
    }
    compareEveryFrame("Slide", configs, [&](const VSFrameRef *a, const VSFrameRef *b, int k, int n, const Options &o) {
        return plainSlide(api(), a, b, k, n, option(o, "dir", 1), option(o, "slidein", 1) != 0);
    });
}

}  // namespace
