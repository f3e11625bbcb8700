// What holds for every registered transition of every build in every
// format: frames asked for from many threads in any order equal the frames
// asked for one by one, pass-through frames are the sources' own,
// transition frames have the clip's format and size, the frames through API
// 4 are those through API 3, and nothing is written outside a plane or left
// unreleased (the fixture's ledger check).
#include <plugin_test.h>

#include <cstdlib>
#include <string>

using namespace standin::test;
using standin::PluginFace;

namespace {

// Each build of the plug-in in turn.
class EveryFilter : public PluginTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::string pluginPath() const override { return GetParam(); }
};

// Small odd-sized planes (the 4:2:0 chroma planes are 21 x 13) and a
// transition that starts early and ends late in the joined clip.
constexpr int kWidth = 42;
constexpr int kHeight = 26;
constexpr int kFramesA = 14;
constexpr int kFramesB = 12;
constexpr double kOverlap = 0.4;  // 10 frames at 25 fps
constexpr int kOverlapFrames = 10;

struct ClipSize {
    int width, height;
};

// The slat filters refuse frames under 40 x 40 and slats under 8 or over 1/8
// of the smaller side: 66 x 66 (33 x 33 chroma planes) with slats of 8.
bool takesSlats(const std::string &name) {
    return name == "VenitianBlinds" || name == "Weave";
}

ClipSize clipSizeFor(const std::string &name) {
    return takesSlats(name) ? ClipSize{66, 66} : ClipSize{kWidth, kHeight};
}

std::vector<Arg> argsFor(const std::string &name, const Node &a, const Node &b) {
    std::vector<Arg> args{{"clip", a}, {"clipb", b}, {"overlap", kOverlap}};
    if (takesSlats(name))
        args.push_back({"slatwidth", 8});
    return args;
}

TEST_P(EveryFilter, ParallelFramesEqualSerialFramesInEveryFormat) {
    std::vector<const VSFormat *> formats = commonFormats();
    for (const VSFormat *half : halfFormats())
        formats.push_back(half);
    // Colour planes smaller than plane 0 outside YUV too.
    formats.push_back(format(cmYCoCg, stInteger, 8, 1, 1));
    formats.push_back(format(cmYCoCg, stInteger, 10, 1, 0));
    for (const auto &f : plugin().functions) {
        forEachFormat(formats, [&](const VSFormat *format) {
            SCOPED_TRACE(f.name);
            const ClipSize size = clipSizeFor(f.name);
            Node a = makeClip(format, size.width, size.height, kFramesA, 25, 1, "A");
            Node b = makeClip(format, size.width, size.height, kFramesB, 25, 1, "B");
            FilterResult r = callFilter(f.name, argsFor(f.name, a, b));
            if (format->sampleType == stFloat && format->bitsPerSample == 16 && !r.ok()) {
                // Filters that compute samples turn half floats away, by name.
                EXPECT_EQ(r.error.rfind(f.name + ": ", 0), 0u) << r.error;
                return;
            }
            ASSERT_TRUE(r.ok()) << r.error;
            const int total = kFramesA + kFramesB - kOverlapFrames;
            ASSERT_EQ(r.clip.vi().numFrames, total);

            std::vector<Frame> serial;
            for (int n = 0; n < total; n++)
                serial.push_back(getFrame(r.clip, n));
            const std::vector<int> order = shuffledFrames(total, 7);
            std::vector<Frame> parallel = getFrames(r.clip, order, 8);
            ASSERT_EQ(parallel.size(), order.size());
            for (size_t i = 0; i < order.size(); i++)
                EXPECT_TRUE(sameFrame(parallel[i], serial[order[i]])) << "frame " << order[i];

            const int startFrame = kFramesA - kOverlapFrames;
            for (int n = 0; n < total; n++) {
                const Frame &out = serial[n];
                ASSERT_TRUE(out.get()) << n;
                EXPECT_EQ(out.format(), format);
                EXPECT_EQ(out.width(), size.width);
                EXPECT_EQ(out.height(), size.height);
                if (n < startFrame) {
                    Frame own = getFrame(a, n);
                    EXPECT_EQ(sourceOf(out), "A:" + std::to_string(n));
                    EXPECT_TRUE(sameFrame(out, own));
                } else if (n >= kFramesA) {
                    Frame own = getFrame(b, n - startFrame);
                    EXPECT_EQ(sourceOf(out), "B:" + std::to_string(n - startFrame));
                    EXPECT_TRUE(sameFrame(out, own));
                }
            }
        });
    }
}

// Every output frame is built from its sources: no filter writes into a copy
// of a source frame, which would first copy the planes it shares (the host
// counts those copies), so no sample is written twice.
TEST_P(EveryFilter, NoFrameIsACopyOfASourceFrameWrittenOver) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16), preset(pfRGBS),
                                                   format(cmYUV, stFloat, 32, 1, 1)};
    for (const auto &f : plugin().functions) {
        forEachFormat(formats, [&](const VSFormat *format) {
            SCOPED_TRACE(f.name);
            const ClipSize size = clipSizeFor(f.name);
            Node a = makeClip(format, size.width, size.height, kFramesA, 25, 1, "A");
            Node b = makeClip(format, size.width, size.height, kFramesB, 25, 1, "B");
            FilterResult r = callFilter(f.name, argsFor(f.name, a, b));
            ASSERT_TRUE(r.ok()) << r.error;
            for (int n = kFramesA - kOverlapFrames; n < kFramesA; n++) {
                const int64_t before = host().copiedPlanes();
                Frame out = getFrame(r.clip, n);
                ASSERT_TRUE(out.get()) << n;
                EXPECT_EQ(host().copiedPlanes(), before) << "frame " << n;
            }
        });
    }
}

// The same plug-in through the other API, in a host of its own, gives the
// same frames sample for sample and property for property, for every filter
// and format either API has; fetched from many threads in any order there
// too. New frames are filled with junk in both hosts, so a sample left
// unwritten shows.
TEST_P(EveryFilter, FramesThroughEitherApiAreTheSame) {
    std::vector<const VSFormat *> formats = commonFormats();
    for (const VSFormat *half : halfFormats())
        formats.push_back(half);
    SecondHost other(GetParam(), otherFace(plugin()));
    ASSERT_NE(other.plugin().api, plugin().api);
    for (const auto &f : plugin().functions) {
        forEachFormat(formats, [&](const VSFormat *format) {
            SCOPED_TRACE(f.name);
            const ClipSize size = clipSizeFor(f.name);
            Node a = makeClip(format, size.width, size.height, kFramesA, 25, 1, "A");
            Node b = makeClip(format, size.width, size.height, kFramesB, 25, 1, "B");
            Node otherA = other.makeClip(format, size.width, size.height, kFramesA, 25, 1, "A");
            Node otherB = other.makeClip(format, size.width, size.height, kFramesB, 25, 1, "B");
            // Bubbles, Paint and Scratch draw their tables from rand() when
            // they are made: both draw the same ones.
            std::srand(1);
            FilterResult r = callFilter(f.name, argsFor(f.name, a, b));
            std::srand(1);
            FilterResult o = other.callFilter(f.name, argsFor(f.name, otherA, otherB));
            ASSERT_EQ(r.error, o.error);
            if (!r.ok())
                return;
            const int total = kFramesA + kFramesB - kOverlapFrames;
            const std::vector<int> order = shuffledFrames(total, 3);
            std::vector<Frame> parallel = getFrames(o.clip, order, 8);
            ASSERT_EQ(parallel.size(), order.size());
            for (size_t i = 0; i < order.size(); i++) {
                Frame own = getFrame(r.clip, order[i]);
                EXPECT_TRUE(sameFrame(own, parallel[i])) << "frame " << order[i];
                EXPECT_TRUE(sameProperties(own, parallel[i])) << "frame " << order[i];
            }
        });
    }
}

// YCoCg exists only in API 3 (as do the compat formats, which the stand-in
// host does not make): through API 3 every filter takes a YCoCg clip;
// through API 4 such a clip shows no format, and every filter turns it away
// as a clip of variable format.
TEST_P(EveryFilter, FormatsOfOneApiOnlyAreHandledAsThatApiAllows) {
    const std::vector<const VSFormat *> api3Only = {format(cmYCoCg, stInteger, 8, 1, 1),
                                                    format(cmYCoCg, stFloat, 32, 0, 0)};
    SecondHost api3(GetParam(), PluginFace::Api3);
    SecondHost api4(GetParam(), PluginFace::Api4);
    for (const auto &f : plugin().functions) {
        for (const VSFormat *format : api3Only) {
            SCOPED_TRACE(f.name + " on " + format->name);
            const int width = takesSlats(f.name) ? 66 : 42;
            Node a3 = api3.makeClip(format, width, 66, kFramesA, 25, 1, "A");
            Node b3 = api3.makeClip(format, width, 66, kFramesB, 25, 1, "B");
            Node a4 = api4.makeClip(format, width, 66, kFramesA, 25, 1, "A");
            Node b4 = api4.makeClip(format, width, 66, kFramesB, 25, 1, "B");
            FilterResult through4 = api4.callFilter(f.name, argsFor(f.name, a4, b4));
            EXPECT_EQ(through4.error, f.name + ": only constant format  input supported");
            FilterResult through3 = api3.callFilter(f.name, argsFor(f.name, a3, b3));
            ASSERT_TRUE(through3.ok()) << through3.error;
            for (int n = kFramesA - kOverlapFrames; n < kFramesA; n++)
                EXPECT_TRUE(Frame(api3.host().getFrame(through3.clip, n)).get()) << "frame " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, EveryFilter,
                         ::testing::Values(MORVANE_PLUGIN_FULL, MORVANE_PLUGIN_13, MORVANE_PLUGIN_2),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "Full" : info.index == 1 ? "Thirteen" : "Two");
                         });

}  // namespace
