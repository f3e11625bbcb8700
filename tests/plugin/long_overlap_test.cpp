// Every filter of every build over the longest overlaps a clip can hold:
// 2^30 and 2^31 - 1 frames. Sums and products of frame counts (k + 1, N + 1,
// 2k, nturns * (k + 1) * 360, 7N / 8) pass 32 and even 64 bits there; a filter
// that forms one in too narrow a type overflows, which the sanitizer build
// stops at. Every frame asked for must come, of the clip's format and size.
//
// The sources make their frames lazily, so clips of 2^31 - 1 frames cost no
// more than short ones: at N frames a second and an overlap of one second the
// overlap is exactly N frames, the transition starts at output frame 0 and
// transition frame k is output frame k.
#include <plugin_test.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

struct LongOverlap {
    const char *build;  // a plug-in path
    const char *buildName;
    int frames;  // N, both clips' length and the overlap
};

// Turning filters turn at most once every 8 frames: nturns = N / 8 is the
// most they take, and with it the turn products are at their largest.
bool turns(const std::string &name) {
    return name == "Central" || name == "Disco";
}

// The slat filters refuse frames under 40 x 40 and slats under 8 or over an
// eighth of the smaller side.
bool takesSlats(const std::string &name) {
    return name == "VenitianBlinds" || name == "Weave";
}

class LongOverlaps : public PluginTest, public ::testing::WithParamInterface<LongOverlap> {
protected:
    LongOverlaps() : PluginTest(GetParam().build) {}

    // The option sets each filter is tried with at this overlap.
    static std::vector<std::vector<Arg>> optionSets(const std::string &name, int n) {
        if (takesSlats(name))
            return {{{"slatwidth", 8}}};
        if (turns(name))
            return {{}, {{"nturns", n / 8}}, {{"nturns", -(n / 8)}}};
        if (name == "Paint")
            return {{{"style", 1}}, {{"style", 2}}, {{"style", 3}}, {{"style", 4}}};
        return {{}};
    }
};

TEST_P(LongOverlaps, EveryFilterMakesItsFirstMiddleAndLastFrames) {
    const int n = GetParam().frames;
    const std::vector<int> ks = {0, 1, n / 2, n - 1};
    const VSFormat *format = preset(pfYUV420P8);
    for (const auto &f : plugin().functions) {
        const int side = takesSlats(f.name) ? 64 : 32;
        Node a = makeClip(format, side, side, n, n, 1, "A");
        Node b = makeClip(format, side, side, n, n, 1, "B");
        for (const std::vector<Arg> &options : optionSets(f.name, n)) {
            std::string text = f.name;
            for (const Arg &o : options)
                text += " " + o.name + "=" + std::to_string(o.ints.at(0));
            SCOPED_TRACE(text);
            std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", 1.0}};
            args.insert(args.end(), options.begin(), options.end());
            FilterResult r = callFilter(f.name, args);
            ASSERT_TRUE(r.ok()) << r.error;
            ASSERT_EQ(r.clip.vi().numFrames, n);
            for (int k : ks) {
                Frame out = getFrame(r.clip, k);
                ASSERT_TRUE(out.get()) << "frame " << k;
                EXPECT_EQ(out.format(), format) << "frame " << k;
                EXPECT_EQ(out.width(), side) << "frame " << k;
                EXPECT_EQ(out.height(), side) << "frame " << k;
            }
        }
    }
}

constexpr int kLongest = 2147483647;  // 2^31 - 1
constexpr int kHalfOfIt = 1 << 30;

INSTANTIATE_TEST_SUITE_P(Builds, LongOverlaps,
                         ::testing::Values(LongOverlap{MORVANE_PLUGIN_FULL, "Full", kLongest},
                                           LongOverlap{MORVANE_PLUGIN_FULL, "Full", kHalfOfIt},
                                           LongOverlap{MORVANE_PLUGIN_13, "Thirteen", kLongest},
                                           LongOverlap{MORVANE_PLUGIN_13, "Thirteen", kHalfOfIt},
                                           LongOverlap{MORVANE_PLUGIN_2, "Two", kLongest},
                                           LongOverlap{MORVANE_PLUGIN_2, "Two", kHalfOfIt}),
                         [](const ::testing::TestParamInfo<LongOverlap> &info) {
                             return std::string(info.param.buildName) + "_" + std::to_string(info.param.frames);
                         });

}  // namespace
