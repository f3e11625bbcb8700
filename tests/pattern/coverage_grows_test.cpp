// Clip B, once shown, stays: in the transitions that uncover clip B piece by
// piece, each frame shows clip B at least wherever the frame before it did,
// in every plane. The clips are flat and every sample of clip A differs from
// every sample of clip B, so a sample shows clip B exactly when it holds
// clip B's value, whatever place of clip B's picture it was taken from.
#include <plugin_test.h>

#include <string>
#include <vector>

using namespace standin::test;

namespace {

constexpr uint8_t kValueA = 40;
constexpr uint8_t kValueB = 200;
constexpr int kOverlap = 25;

struct Option {
    const char *name;
    int value;
};

struct Case {
    const char *filter;
    std::vector<Option> options;
    const char *skip;  // why the property does not hold, where it does not
};

// Every style of Weave and VenitianBlinds and the pattern filters that
// uncover clip B for good: Bubbles (its cells), Paint (its fence, strokes and
// rings), every Scratch style and Disco's discs. Where the property does not
// hold as these transitions are laid out, the case says why and is skipped.
//
// Weave's threads: the lower half's horizontal threads are laid out from
// the moving inner edge of clip B's area, and the left half's vertical ones
// from its moving top edge, which step by 16 samples on a pattern that
// repeats every 48: the free line between threads moves, and samples that
// showed clip B show clip A again.
const char *const kThreadsMove =
    "the threads of Weave's style 4 are laid out from the moving edge of clip B's area, 16 samples a step on a "
    "pattern of 48, so their free lines move over samples that showed clip B";

// Bubbles with static 0 draws each lens over the cell after its own in the
// reveal order, so the next cell to be uncovered has no lens: when cells are
// uncovered, the cell that comes next loses the lens it had.
const char *const kLensesMoveOn =
    "Bubbles with static 0 draws each lens over the next cell in the reveal order, so the cell that comes next "
    "to be uncovered loses the lens it showed clip B through";

// Paint's bricks: the wall rises by one brick row a frame, carrying every
// brick, its mortar and the half-brick offset of every other row up with it.
const char *const kWallRises =
    "Paint's wall of bricks rises by a brick row each frame, so its mortar lines and the half-brick offset of "
    "alternate rows move over samples that showed clip B";

std::vector<Case> cases() {
    std::vector<Case> all;
    for (int style = 1; style <= 4; style++)
        all.push_back({"Weave", {{"style", style}}, style == 4 ? kThreadsMove : nullptr});
    for (int style = 1; style <= 4; style++)
        for (int open = 0; open <= 1; open++)
            all.push_back({"VenitianBlinds", {{"style", style}, {"open", open}, {"slatwidth", 11}}, nullptr});
    for (int st = 0; st <= 1; st++)
        all.push_back({"Bubbles", {{"static", st}}, st == 0 ? kLensesMoveOn : nullptr});
    for (int style = 1; style <= 4; style++)
        all.push_back({"Paint", {{"style", style}}, style == 4 ? kWallRises : nullptr});
    for (int style = 1; style <= 7; style++)
        all.push_back({"Scratch", {{"style", style}}, nullptr});
    for (int e = 0; e <= 1; e++)
        all.push_back({"Disco", {{"emerge", e}}, nullptr});
    return all;
}

class CoverageGrows : public PluginTest, public ::testing::WithParamInterface<Case> {
protected:
    Node flatClip(int width, int height, uint8_t value, const char *name) {
        return makeFlatClip(preset(pfYUV420P8), width, height, kOverlap, value, name);
    }

    // Where each sample of each plane shows clip B, plane after plane.
    std::vector<char> showsB(const Frame &frame, std::string &unknown) {
        const VSAPI *vs = api();
        std::vector<char> b;
        for (int p = 0; p < 3; p++)
            for (int y = 0; y < vs->getFrameHeight(frame, p); y++) {
                const uint8_t *row = vs->getReadPtr(frame, p) + ptrdiff_t(y) * vs->getStride(frame, p);
                for (int x = 0; x < vs->getFrameWidth(frame, p); x++) {
                    if (row[x] != kValueA && row[x] != kValueB && unknown.empty())
                        unknown = "plane " + std::to_string(p) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                                  ") holds " + std::to_string(row[x]);
                    b.push_back(row[x] == kValueB);
                }
            }
        return b;
    }
};

TEST_P(CoverageGrows, EachFrameShowsClipBWhereTheOneBeforeDid) {
    const Case &c = GetParam();
    if (c.skip)
        GTEST_SKIP() << c.skip;
    // 1280 x 720, where the editors saw Weave's jigsaw flicker, and a size of
    // odd halves.
    for (const auto &[width, height] : {std::pair{1280, 720}, std::pair{342, 198}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Node a = flatClip(width, height, kValueA, "A");
        Node b = flatClip(width, height, kValueB, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", 1.0}};
        for (const Option &o : c.options)
            args.emplace_back(o.name, o.value);
        FilterResult r = callFilter(c.filter, args);
        ASSERT_TRUE(r.ok()) << r.error;
        std::vector<char> before;
        for (int n = 0; n < kOverlap; n++) {
            std::string unknown;
            const std::vector<char> now = showsB(getFrame(r.clip, n), unknown);
            ASSERT_TRUE(unknown.empty()) << "frame " << n << ": " << unknown;
            size_t lost = 0, first = 0;
            for (size_t i = 0; i < before.size(); i++)
                if (before[i] && !now[i] && lost++ == 0)
                    first = i;
            EXPECT_EQ(lost, 0u) << "frame " << n << " shows clip A again at " << lost << " samples, the first " << first
                                << " in the frame's planes in order";
            before = now;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, CoverageGrows, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             std::string name = info.param.filter;
                             for (const Option &o : info.param.options)
                                 if (std::string(o.name) != "slatwidth")
                                     name += std::string("_") + o.name + std::to_string(o.value);
                             return name;
                         });

}  // namespace
