// Shuffle: the pictures part like two cards and come back with clip B in
// front. The rows below are worked by hand from d = (k + 1) * L / (N + 1) of
// plane 0's extent L along the motion, s = d in the first half (k < N / 2)
// and s = 2 * (L / 2) - d in the second. The chroma planes copy plane 0's
// blocks: a chroma sample shows what the plane-0 sample at the top-left of
// its block shows. Which frames are a source's own is still decided plane
// by plane, on each plane's own d.
#include "slide_cases.h"

using namespace slidetest;

namespace {

constexpr Planes Y = Planes::Luma;
constexpr Planes C = Planes::Chroma;

const std::vector<Case> kShuffleCases = {
    // 1920x1080 4:2:0, N = 8: the second half starts at k = 4.
    {"up k=0: s = 120, chroma 60", 1920, 1080, 8, {}, 0, 0,
     {rows(Y, 0, 960, 'A', 120), rows(Y, 960, 120, 'B', 840), rows(C, 0, 480, 'A', 60), rows(C, 480, 60, 'B', 420)}},
    {"up k=3: s = 480", 1920, 1080, 8, {{"dir", 1}}, 3, 0,
     {rows(Y, 0, 600, 'A', 480), rows(Y, 600, 480, 'B', 120), rows(C, 0, 300, 'A', 240), rows(C, 300, 240, 'B', 60)}},
    {"up k=4: d = 600, s = 480", 1920, 1080, 8, {{"dir", 1}}, 4, 0,
     {rows(Y, 0, 480, 'A', 480), rows(Y, 480, 600, 'B', 0), rows(C, 0, 240, 'A', 240), rows(C, 240, 300, 'B', 0)}},
    {"up k=7: s = 120", 1920, 1080, 8, {{"dir", 1}}, 7, 0,
     {rows(Y, 0, 120, 'A', 120), rows(Y, 120, 960, 'B', 0), rows(C, 0, 60, 'A', 60), rows(C, 60, 480, 'B', 0)}},
    {"down k=1: s = 240", 1920, 1080, 8, {{"dir", 3}}, 1, 0,
     {rows(Y, 0, 240, 'B', 240), rows(Y, 240, 840, 'A', 0), rows(C, 0, 120, 'B', 120), rows(C, 120, 420, 'A', 0)}},
    {"right k=0: s = 213, chroma column 106 over plane-0 column 212 of B", 1920, 1080, 8, {{"dir", 2}}, 0, 0,
     {columns(Y, 0, 213, 'B', 213), columns(Y, 213, 1707, 'A', 0), columns(C, 0, 107, 'B', 106),
      columns(C, 107, 853, 'A', 0)}},
    {"left k=4: d = 1066, s = 854", 1920, 1080, 8, {{"dir", 4}}, 4, 0,
     {columns(Y, 0, 854, 'A', 854), columns(Y, 854, 1066, 'B', 0), columns(C, 0, 427, 'A', 427),
      columns(C, 427, 533, 'B', 0)}},
    // 32x486 4:2:0: chroma planes of an odd 243 rows, which follow plane
    // 0's blocks; s = 216 and 162 are even, so the chroma blocks are plane
    // 0's halved.
    {"odd chroma up k=4: s = 216", 32, 486, 8, {{"dir", 1}}, 4, 0,
     {rows(Y, 0, 216, 'A', 216), rows(Y, 216, 270, 'B', 0), rows(C, 0, 108, 'A', 108), rows(C, 108, 135, 'B', 0)}},
    {"odd chroma up k=5: s = 162", 32, 486, 8, {{"dir", 1}}, 5, 0,
     {rows(Y, 0, 162, 'A', 162), rows(Y, 162, 324, 'B', 0), rows(C, 0, 81, 'A', 81), rows(C, 81, 162, 'B', 0)}},
    {"odd chroma down k=5", 32, 486, 8, {{"dir", 3}}, 5, 0,
     {rows(Y, 0, 324, 'B', 162), rows(Y, 324, 162, 'A', 162), rows(C, 0, 162, 'B', 81), rows(C, 162, 81, 'A', 81)}},
    // 16x40 4:2:0, N = 40: the 20-row chroma planes decide both ends.
    {"small k=2: chroma d = 1", 16, 40, 40, {}, 2, 'A', {}},
    {"small k=3: chroma d = 1", 16, 40, 40, {}, 3, 'A', {}},
    {"small k=4: chroma d = 2", 16, 40, 40, {}, 4, 0,
     {rows(Y, 0, 36, 'A', 4), rows(Y, 36, 4, 'B', 32), rows(C, 0, 18, 'A', 2), rows(C, 18, 2, 'B', 16)}},
    // Plane 0's odd s: chroma row 1 lies over plane-0 row 2, clip A's row 5.
    {"small k=37: second half, s = 3", 16, 40, 40, {}, 37, 0,
     {rows(Y, 0, 3, 'A', 3), rows(Y, 3, 37, 'B', 0), rows(C, 0, 2, 'A', 1), rows(C, 2, 18, 'B', 0)}},
    {"small k=38: chroma d = 19", 16, 40, 40, {}, 38, 'B', {}},
    {"small k=39", 16, 40, 40, {}, 39, 'B', {}},
};

class ShuffleTest : public SlideTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ShuffleTest, TransitionFrameComesFromTheNamedRowsAndColumns) {
    checkCase("Shuffle", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Geometry, ShuffleTest, ::testing::ValuesIn(kShuffleCases));

using ShuffleOptionsTest = SlideTest;

TEST_F(ShuffleOptionsTest, DirOutsideOneToFourIsRejectedWithItsMessage) {
    const std::string message = "Shuffle: dir valid numbers 1 to 4.  1: up, 2: right, 3: down 4: left ";
    EXPECT_EQ(creationError("Shuffle", {{"dir", 0}}), message);
    EXPECT_EQ(creationError("Shuffle", {{"dir", 5}}), message);
    EXPECT_EQ(creationError("Shuffle", {{"dir", 4}}), "");
    EXPECT_EQ(creationError("Shuffle", {{"dir", 5}}, 0.1),
              "Shuffle: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap ");
}

TEST_F(ShuffleOptionsTest, EveryTransitionFrameStaysInsideItsPlanes) {
    const std::vector<Options> dirs = {{{"dir", 1}}, {{"dir", 2}}, {{"dir", 3}}, {{"dir", 4}}};
    renderAll("Shuffle", {preset(pfYUV420P8), preset(pfYUV420P16), format(cmYUV, stFloat, 32, 1, 1)}, 34, 26, 30,
              dirs);
    renderAll("Shuffle", {preset(pfYUV420P8)}, 16, 40, 40, dirs);
    renderAll("Shuffle", {preset(pfYUV444P8), format(cmYUV, stFloat, 16, 0, 0)}, 17, 13, 9, dirs);
}

}  // namespace
