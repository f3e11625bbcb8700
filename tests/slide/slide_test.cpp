// Slide: one picture travels over the other, which stays still. Every drawn
// frame is the still picture in place with one block of the moving one. The
// rows below are worked by hand from x = (k + 1) * w / (N + 1) and
// y = (k + 1) * h / (N + 1) of each plane's own size.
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
     block(Y, 'A', 0, 0, 213, 120, 'B', 1707, 960) + block(C, 'A', 0, 0, 106, 60, 'B', 854, 480)},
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

}  // namespace
