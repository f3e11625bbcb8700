// Push: clip A moves out while clip B follows it in, attached to A's
// trailing edge. The rows below are worked by hand from the displacement
// V = (k + 1) * H / (N + 1) (U for the width). The chroma planes copy plane
// 0's strips: a chroma sample shows what the plane-0 sample at the top-left
// of its block shows, so an odd displacement puts the odd chroma column on
// the side of its left plane-0 column. Which frames are a source's own is
// still decided plane by plane, on V and U shifted for the chroma planes.
#include "slide_cases.h"

using namespace slidetest;

namespace {

constexpr Planes Y = Planes::Luma;
constexpr Planes C = Planes::Chroma;
constexpr Planes All = Planes::All;

const std::vector<Case> kPushCases = {
    // 1920x1080 4:2:0, N = 8.
    {"up k=0: V = 120, chroma 60", 1920, 1080, 8, {{"dir", 1}}, 0, 0,
     {rows(Y, 0, 960, 'A', 120), rows(Y, 960, 120, 'B', 0), rows(C, 0, 480, 'A', 60), rows(C, 480, 60, 'B', 0)}},
    {"dir absent is up", 1920, 1080, 8, {}, 0, 0,
     {rows(Y, 0, 960, 'A', 120), rows(Y, 960, 120, 'B', 0), rows(C, 0, 480, 'A', 60), rows(C, 480, 60, 'B', 0)}},
    {"up k=7: V = 960", 1920, 1080, 8, {{"dir", 1}}, 7, 0,
     {rows(Y, 0, 120, 'A', 960), rows(Y, 120, 960, 'B', 0), rows(C, 0, 60, 'A', 480), rows(C, 60, 480, 'B', 0)}},
    {"right k=0: U = 213, chroma column 106 over plane-0 column 212 of B", 1920, 1080, 8, {{"dir", 2}}, 0, 0,
     {columns(Y, 0, 213, 'B', 1707), columns(Y, 213, 1707, 'A', 0), columns(C, 0, 107, 'B', 853),
      columns(C, 107, 853, 'A', 0)}},
    {"down k=0", 1920, 1080, 8, {{"dir", 3}}, 0, 0,
     {rows(Y, 0, 120, 'B', 960), rows(Y, 120, 960, 'A', 0), rows(C, 0, 60, 'B', 480), rows(C, 60, 480, 'A', 0)}},
    {"left k=0", 1920, 1080, 8, {{"dir", 4}}, 0, 0,
     {columns(Y, 0, 1707, 'A', 213), columns(Y, 1707, 213, 'B', 0), columns(C, 0, 854, 'A', 106),
      columns(C, 854, 106, 'B', 0)}},
    // RGB planes all move by the plane-0 displacement: V = 48 / 9 = 5.
    {"RGB up k=0: V = 5 in every plane", 64, 48, 8, {{"dir", 1}}, 0, 0,
     {rows(All, 0, 43, 'A', 5), rows(All, 43, 5, 'B', 0)}, 'A', Family::Rgb},
    // 16x20 4:2:0, N = 40: V = 0, 0, 1, 1, 2 ... The chroma planes (10 rows)
    // stay under 2 rows moved up to k = 7 and keep clip A for the whole frame;
    // from k = 36 on (V = 18) one chroma row of clip A is left and the frame
    // is clip B's.
    {"small: k=4, luma alone would be drawn", 16, 20, 40, {}, 4, 'A', {}},
    {"small: k=7, chroma v = 1", 16, 20, 40, {}, 7, 'A', {}},
    {"small: k=8, chroma v = 2", 16, 20, 40, {}, 8, 0,
     {rows(Y, 0, 16, 'A', 4), rows(Y, 16, 4, 'B', 0), rows(C, 0, 8, 'A', 2), rows(C, 8, 2, 'B', 0)}},
    {"small: k=35, V = 17", 16, 20, 40, {}, 35, 0,
     {rows(Y, 0, 3, 'A', 17), rows(Y, 3, 17, 'B', 0), rows(C, 0, 2, 'A', 8), rows(C, 2, 8, 'B', 0)}},
    {"small: k=36, one chroma row of A left", 16, 20, 40, {}, 36, 'B', {}},
    {"small: k=39", 16, 20, 40, {}, 39, 'B', {}},
};

class PushTest : public SlideTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PushTest, TransitionFrameComesFromTheNamedRowsAndColumns) {
    checkCase("Push", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Geometry, PushTest, ::testing::ValuesIn(kPushCases));

using PushOptionsTest = SlideTest;

TEST_F(PushOptionsTest, DirOutsideOneToFourIsRejectedWithItsMessage) {
    const std::string message = "Push: valid values for dir are 1 for up, 2 for right, 3 for down and 4 for left ";
    EXPECT_EQ(creationError("Push", {{"dir", 0}}), message);
    EXPECT_EQ(creationError("Push", {{"dir", 5}}), message);
    EXPECT_EQ(creationError("Push", {{"dir", -1}}), message);
    // Narrowed to 32 bits first: 2^32 is 0, 2^32 + 4 is 4.
    EXPECT_EQ(creationError("Push", {{"dir", int64_t(1) << 32}}), message);
    EXPECT_EQ(creationError("Push", {{"dir", (int64_t(1) << 32) + 4}}), "");
    for (int dir = 1; dir <= 4; dir++)
        EXPECT_EQ(creationError("Push", {{"dir", dir}}), "") << dir;
}

TEST_F(PushOptionsTest, CommonChecksComeBeforeDir) {
    EXPECT_EQ(creationError("Push", {{"dir", 9}}, 0.2),
              "Push: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap ");
}

// Long overlaps on small and odd-sized planes, where the last frames leave
// one or two samples of clip A: nothing is written outside a plane.
TEST_F(PushOptionsTest, EveryTransitionFrameStaysInsideItsPlanes) {
    const std::vector<Options> dirs = {{{"dir", 1}}, {{"dir", 2}}, {{"dir", 3}}, {{"dir", 4}}};
    const std::vector<const VSFormat *> subsampled = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                      format(cmYUV, stFloat, 32, 1, 1)};
    renderAll("Push", subsampled, 16, 20, 40, dirs);
    renderAll("Push", subsampled, 34, 26, 30, dirs);
    renderAll("Push", {preset(pfYUV444P8), preset(pfGrayS), format(cmYUV, stFloat, 16, 0, 0)}, 17, 13, 30, dirs);
}

}  // namespace
