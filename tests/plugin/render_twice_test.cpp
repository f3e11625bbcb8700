// Every sample of every transition frame is written, and from the pictures:
// for every filter of every build, in formats whose colour planes are
// subsampled by 4, 8 and 16 and at sizes where those planes are one or two
// samples across, each transition frame rendered twice holds the same bytes,
// and the same bytes again as the frame a second host renders. The host fills
// each new frame with junk of its own (NaN floats, bytes with the top bit
// set), drawn afresh for each frame, so a sample left unwritten differs
// between two renderings; the second host fills nothing, so such a sample
// differs from the first host's junk even when the junk is the same in every
// frame.
#include <plugin_test.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace standin::test;
using standin::ArgSpec;
using standin::ClipSpec;
using standin::FunctionInfo;

namespace {

struct Layout {
    const char *name;
    int sampleType;
    int bits;
    int ssW, ssH;
};

struct Size {
    int width, height;
};

// The slat filters refuse frames under 40 x 40 and slats under 8 or over an
// eighth of the smaller side: frames of 64 samples across take slats of 8.
bool takesSlats(const std::string &name) {
    return name == "VenitianBlinds" || name == "Weave";
}

// Planes one sample across (8 x 8 at 8x subsampling, 16 x 16 at 16x), one
// across the other way only (32 x 16, 16 x 256), and two across.
std::vector<Size> sizesFor(const std::string &name) {
    if (takesSlats(name))
        return {{64, 64}, {64, 256}, {256, 64}};
    return {{8, 8}, {16, 16}, {32, 16}, {16, 256}, {256, 16}, {16, 32}};
}

bool hasOption(const FunctionInfo &f, const std::string &option) {
    for (const ArgSpec &arg : f.parsedArgs)
        if (arg.name == option)
            return true;
    return false;
}

// Equal bytes in every sample of every plane, or the first sample that differs.
::testing::AssertionResult sameBytes(const VSFrameRef *a, const VSFrameRef *b) {
    const VSAPI *vs = standin::hostApi();
    const VSFormat *f = vs->getFrameFormat(a);
    for (int p = 0; p < f->numPlanes; p++) {
        const int width = vs->getFrameWidth(a, p), height = vs->getFrameHeight(a, p);
        if (width != vs->getFrameWidth(b, p) || height != vs->getFrameHeight(b, p))
            return ::testing::AssertionFailure() << "plane " << p << " differs in size";
        const size_t bytes = size_t(f->bytesPerSample);
        for (int y = 0; y < height; y++) {
            const uint8_t *ra = vs->getReadPtr(a, p) + ptrdiff_t(y) * vs->getStride(a, p);
            const uint8_t *rb = vs->getReadPtr(b, p) + ptrdiff_t(y) * vs->getStride(b, p);
            for (int x = 0; x < width; x++) {
                if (std::memcmp(ra + x * bytes, rb + x * bytes, bytes) == 0)
                    continue;
                std::ostringstream out;
                out << std::hex;
                for (size_t i = 0; i < bytes; i++)
                    out << int(ra[x * bytes + i]) << (i + 1 < bytes ? " " : "");
                out << " against ";
                for (size_t i = 0; i < bytes; i++)
                    out << int(rb[x * bytes + i]) << (i + 1 < bytes ? " " : "");
                return ::testing::AssertionFailure()
                       << "plane " << p << " (" << x << ", " << y << ") holds bytes " << out.str();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Params {
    const char *build;
    const char *buildName;
    Layout layout;
};

void PrintTo(const Params &p, std::ostream *out) {
    *out << p.buildName << " " << p.layout.name;
}

class RenderTwice : public PluginTest, public ::testing::WithParamInterface<Params> {
protected:
    RenderTwice() : PluginTest(GetParam().build) {}

    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure())
            return;
        plain_ = std::make_unique<standin::Host>();
        plain_->setJunkFill(false);
        plain_->loadPlugin(GetParam().build, face());
    }
    void TearDown() override {
        if (plain_) {
            const standin::LedgerReport ledger = plain_->ledger();
            EXPECT_TRUE(ledger.clean()) << ledger.describe();
        }
        plain_.reset();
        PluginTest::TearDown();
    }

    static constexpr int kFrames = 10;  // both clips, and the overlap: one second at 10 fps
    // Filters that draw random tables draw them from rand() when they are
    // made: both hosts' instances start from the same seed.
    static constexpr unsigned kRandomSeed = 7;

    static ClipSpec clipSpec(const VSFormat *format, Size size, const char *name, uint32_t seed) {
        ClipSpec clipSpec;
        clipSpec.format = format;
        clipSpec.width = size.width;
        clipSpec.height = size.height;
        clipSpec.numFrames = kFrames;
        clipSpec.fpsNum = kFrames;
        clipSpec.fpsDen = 1;
        clipSpec.name = name;
        clipSpec.seed = seed;
        return clipSpec;
    }

    // The filter on clips of `size` in the second host, or null when the
    // call fails there.
    Node plainFilter(const std::string &function, Size size, const std::vector<Arg> &options) {
        const Layout &l = GetParam().layout;
        const VSFormat *format = plain_->format(cmYUV, l.sampleType, l.bits, l.ssW, l.ssH);
        Node a(plain_->sourceClip(clipSpec(format, size, "A", 11)));
        Node b(plain_->sourceClip(clipSpec(format, size, "B", 12)));
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", 1.0}};
        args.insert(args.end(), options.begin(), options.end());
        std::srand(kRandomSeed);
        Map out(plain_->invoke("trans", function, makeArgs(args)));
        int error = 0;
        VSNodeRef *clip = api()->propGetNode(out, "clip", 0, &error);
        return Node(error ? nullptr : clip);
    }

    // Renders every transition frame twice here and once in the second
    // host. False when the filter turns the configuration away.
    bool check(const std::string &function, const VSFormat *format, Size size, const std::vector<Arg> &options) {
        Node a = makeClip(clipSpec(format, size, "A", 11));
        Node b = makeClip(clipSpec(format, size, "B", 12));
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", 1.0}};
        args.insert(args.end(), options.begin(), options.end());
        std::srand(kRandomSeed);
        FilterResult r = callFilter(function, args);
        if (!r.ok()) {
            EXPECT_EQ(r.error.rfind(function + ": ", 0), 0u) << "the message does not name the filter: " << r.error;
            return false;
        }
        Node plain = plainFilter(function, size, options);
        EXPECT_TRUE(plain.get()) << "the second host turns the filter away";
        if (!plain.get())
            return true;
        for (int k = 0; k < kFrames; k++) {
            Frame first = getFrame(r.clip, k);
            Frame second = getFrame(r.clip, k);
            Frame unfilled(plain_->getFrame(plain, k));
            if (!first.get() || !second.get() || !unfilled.get()) {
                ADD_FAILURE() << "frame " << k << " failed";
                return true;
            }
            EXPECT_TRUE(sameBytes(first, second)) << "frame " << k << ", rendered twice";
            EXPECT_TRUE(sameBytes(first, unfilled)) << "frame " << k << ", against new frames left unfilled";
        }
        return true;
    }

    std::unique_ptr<standin::Host> plain_;
};

TEST_P(RenderTwice, EveryTransitionSampleComesFromThePictures) {
    const Layout &l = GetParam().layout;
    const VSFormat *format = this->format(cmYUV, l.sampleType, l.bits, l.ssW, l.ssH);
    ASSERT_TRUE(format);
    for (const FunctionInfo &f : plugin().functions) {
        // Every direction a filter takes: the values it turns away fail by name.
        std::vector<std::vector<Arg>> optionSets;
        if (hasOption(f, "dir")) {
            for (int dir = -1; dir <= 8; dir++)
                optionSets.push_back({{"dir", dir}});
        } else {
            optionSets.push_back({});
        }
        int taken = 0;
        for (const Size size : sizesFor(f.name)) {
            if (size.width % (1 << l.ssW) || size.height % (1 << l.ssH))
                continue;
            for (std::vector<Arg> options : optionSets) {
                if (takesSlats(f.name))
                    options.push_back({"slatwidth", 8});
                std::string text = f.name + " " + std::to_string(size.width) + "x" + std::to_string(size.height);
                for (const Arg &o : options)
                    text += " " + o.name + "=" + std::to_string(o.ints.at(0));
                SCOPED_TRACE(text);
                taken += check(f.name, format, size, options);
                if (HasFatalFailure())
                    return;
            }
        }
        EXPECT_GT(taken, 0) << f.name << " took none of the sizes";
    }
}

constexpr Layout kLayouts[] = {
    {"YUV8_ss3_3", stInteger, 8, 3, 3},    {"YUVS_ss4_4", stFloat, 32, 4, 4}, {"YUV16_ss3_0", stInteger, 16, 3, 0},
    {"YUV16_ss0_3", stInteger, 16, 0, 3},  {"YUV8_ss2_2", stInteger, 8, 2, 2},
};

std::vector<Params> allParams() {
    std::vector<Params> all;
    const std::pair<const char *, const char *> builds[] = {
        {MORVANE_PLUGIN_FULL, "Full"}, {MORVANE_PLUGIN_13, "Thirteen"}, {MORVANE_PLUGIN_2, "Two"}};
    for (const auto &[path, name] : builds)
        for (const Layout &l : kLayouts)
            all.push_back({path, name, l});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Builds, RenderTwice, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Params> &info) {
                             return std::string(info.param.buildName) + "_" + info.param.layout.name;
                         });

// Sprite on colour planes one line across the motion, where neither face's
// squeeze writes a line: the line shows what plane-0 line 0 shows, which
// repeats line 1 of the face next to it, clip B's moving right or down and
// clip A's moving up or left; the plane's only line of that clip.
class SpriteOnThinColourPlanes : public PluginTest {};

TEST_F(SpriteOnThinColourPlanes, ShowClipAsLine) {
    struct Case {
        int sampleType, bits, ssW, ssH;
        int width, height;
        std::vector<int> dirs;  // those along which the colour planes are one line
    };
    const Case cases[] = {
        {stInteger, 8, 3, 3, 8, 8, {1, 2, 3, 4}},
        {stFloat, 32, 4, 4, 32, 16, {1, 3}},
        {stInteger, 16, 0, 3, 16, 8, {1, 3}},
        {stInteger, 16, 3, 0, 8, 16, {2, 4}},
    };
    constexpr int kFrames = 10;
    for (const Case &c : cases) {
        const VSFormat *f = format(cmYUV, c.sampleType, c.bits, c.ssW, c.ssH);
        ASSERT_TRUE(f);
        Node a = makeClip(f, c.width, c.height, kFrames, kFrames, 1, "A");
        Node b = makeClip(f, c.width, c.height, kFrames, kFrames, 1, "B");
        for (int dir : c.dirs) {
            SCOPED_TRACE(std::string(f->name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                         " dir " + std::to_string(dir));
            FilterResult r = callFilter("Sprite", {{"clip", a}, {"clipb", b}, {"overlap", 1.0}, {"dir", dir}});
            ASSERT_TRUE(r.ok()) << r.error;
            const bool rows = dir == 1 || dir == 3;
            int drawn = 0;
            for (int k = 0; k < kFrames; k++) {
                Frame out = getFrame(r.clip, k);
                Frame own = getFrame(a, k);
                Frame ownB = getFrame(b, k);
                ASSERT_TRUE(out.get() && own.get() && ownB.get());
                if (sourceOf(out) != "A:" + std::to_string(k) || sameFrame(out, own))
                    continue;  // a source's own frame
                drawn++;
                const Frame &face = dir == 2 || dir == 3 ? ownB : own;
                for (int p = 1; p <= 2; p++)
                    EXPECT_TRUE(rows ? sameRow(out, 0, face, 0, p) : sameColumn(out, 0, face, 0, p))
                        << "frame " << k << ", plane " << p;
            }
            EXPECT_GT(drawn, 0) << "no frame of the transition is drawn";
        }
    }
}

}  // namespace
