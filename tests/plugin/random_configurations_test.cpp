// Every filter of every build over many random configurations: a random
// format, frame size, overlap and clip lengths, and random values for each of
// the filter's own options, valid or not. A configuration either fails at
// creation with a message that names the filter, or gives frames that come
// out the same from one thread and from many. The host checks each frame's
// guard zones on its return and release and the ledger after each filter,
// and under AddressSanitizer a read outside a plane stops at the read.
//
// The sweep draws from a fixed seed; MORVANE_TEST_CONFIGURATIONS=N (a test
// setting, read by the test alone) runs N configurations per filter instead
// of the default.
#include "plugin_test.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;

namespace {

constexpr int kDefaultConfigurations = 60;

int configurationsPerFilter() {
    if (const char *given = std::getenv("MORVANE_TEST_CONFIGURATIONS"))
        if (const int n = std::atoi(given); n > 0)
            return n;
    return kDefaultConfigurations;
}

// The filter's own integer options, from its argument string.
std::vector<std::string> ownOptions(const std::string &args) {
    std::vector<std::string> names;
    std::istringstream in(args);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t colon = item.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = item.substr(0, colon);
        if (name != "clip" && name != "clipb" && name != "overlap")
            names.push_back(name);
    }
    return names;
}

// Mostly the small values options take, now and then a larger or negative one.
int64_t randomOptionValue(std::mt19937 &rng) {
    const int kind = int(rng() % 10);
    if (kind < 5)
        return int64_t(rng() % 5);
    if (kind < 7)
        return int64_t(rng() % 12);
    if (kind < 9)
        return int64_t(rng() % 300);
    return -int64_t(rng() % 40);
}

struct Configuration {
    const VSFormat *format;
    int width, height;
    int overlapFrames, framesA, framesB;
    std::vector<Arg> options;
    std::string text;  // for failure messages
};

// One filter of one build: each sweeps its configurations on its own, so
// that they run side by side.
struct FilterOfBuild {
    const char *build;
    const char *path;
    std::string filter;
};

void PrintTo(const FilterOfBuild &c, std::ostream *out) {
    *out << c.build << " " << c.filter;
}

// Every filter each build registers, as its plug-in tells the host.
std::vector<FilterOfBuild> everyFilterOfEveryBuild() {
    const std::pair<const char *, const char *> builds[] = {
        {"full", MORVANE_PLUGIN_FULL}, {"thirteen", MORVANE_PLUGIN_13}, {"two", MORVANE_PLUGIN_2}};
    std::vector<FilterOfBuild> cases;
    for (const auto &[build, path] : builds) {
        standin::Host host(1);
        for (const standin::FunctionInfo &f : host.loadPlugin(path).functions)
            cases.push_back({build, path, f.name});
    }
    return cases;
}

class RandomConfigurations : public PluginTest, public ::testing::WithParamInterface<FilterOfBuild> {
protected:
    RandomConfigurations() : PluginTest(GetParam().path) {}

    std::vector<const VSFormat *> formats() {
        std::vector<const VSFormat *> all = commonFormats();
        for (int id : {pfYUV410P8, pfYUV411P8, pfYUV440P8, pfYUV420P12, pfRGB30})
            all.push_back(preset(id));
        all.push_back(format(cmYCoCg, stInteger, 8, 1, 1));
        all.push_back(format(cmYUV, stInteger, 8, 3, 3));
        all.push_back(format(cmYUV, stInteger, 16, 2, 1));
        for (const VSFormat *half : halfFormats())
            all.push_back(half);
        return all;
    }

    Configuration draw(std::mt19937 &rng, const std::vector<const VSFormat *> &all,
                       const std::vector<std::string> &options) {
        Configuration c;
        c.format = all[rng() % all.size()];
        const int stepW = 1 << c.format->subSamplingW, stepH = 1 << c.format->subSamplingH;
        // Mostly tiny and small pictures, where edges meet; now and then a larger one.
        const int reach = rng() % 3 == 0 ? 260 : rng() % 2 ? 72 : 12;
        c.width = stepW * (1 + int(rng() % (reach / stepW + 1)));
        c.height = stepH * (1 + int(rng() % (reach / stepH + 1)));
        // Slats are 8 samples or more and at most 1/8 of the smaller side:
        // such filters mostly get frames of 64 x 64 or more and a slat width
        // that fits, and now and then one that does not.
        const bool slats = std::find(options.begin(), options.end(), "slatwidth") != options.end();
        if (slats && rng() % 4 != 0) {
            c.width = std::max(c.width, 64 + stepW * int(rng() % 16));
            c.height = std::max(c.height, 64 + stepH * int(rng() % 16));
        }
        c.overlapFrames = 1 + int(rng() % (rng() % 4 == 0 ? 120 : 30));
        c.framesA = c.overlapFrames + int(rng() % 4);
        c.framesB = c.overlapFrames + int(rng() % 4);
        std::ostringstream text;
        text << c.format->name << " " << c.width << "x" << c.height << " overlap " << c.overlapFrames
             << " frames, clips " << c.framesA << " and " << c.framesB;
        for (const std::string &name : options)
            if (slats && name == "slatwidth" && rng() % 4 != 0) {
                // 8 up to one past the widest slat that fits
                const int span = std::max(1, std::min(c.width, c.height) / 8 - 6);
                const int64_t value = 8 + int64_t(rng() % uint32_t(span));
                c.options.push_back({name, value});
                text << " " << name << "=" << value;
            } else if (rng() % 3 == 0) {
                const int64_t value = randomOptionValue(rng);
                c.options.push_back({name, value});
                text << " " << name << "=" << value;
            }
        c.text = text.str();
        return c;
    }

    // Creates the filter; on success compares its transition frames (and
    // the frames around them) from one thread and from several.
    bool check(SecondHost &other, const std::string &filter, const Configuration &c) {
        SCOPED_TRACE(filter + " on " + c.text);
        const auto argsOf = [&](const Node &a, const Node &b) {
            std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}, {"overlap", c.overlapFrames / 25.0}};
            args.insert(args.end(), c.options.begin(), c.options.end());
            return args;
        };
        Node a = makeClip(c.format, c.width, c.height, c.framesA, 25, 1, "A");
        Node b = makeClip(c.format, c.width, c.height, c.framesB, 25, 1, "B");
        // Both faces draw the same random tables.
        std::srand(1);
        FilterResult r = callFilter(filter, argsOf(a, b));
        FilterResult o;
        // YCoCg exists only in API 3: the faces part ways there by design.
        if (c.format->colorFamily != cmYCoCg) {
            Node otherA = other.makeClip(c.format, c.width, c.height, c.framesA, 25, 1, "A");
            Node otherB = other.makeClip(c.format, c.width, c.height, c.framesB, 25, 1, "B");
            std::srand(1);
            o = other.callFilter(filter, argsOf(otherA, otherB));
            EXPECT_EQ(r.error, o.error) << "the two faces disagree";
        }
        if (!r.ok()) {
            EXPECT_EQ(r.error.rfind(filter + ": ", 0), 0u) << "the message does not name the filter: " << r.error;
            return false;
        }
        // The last frames of clip A, the transition and the first of clip B.
        const int total = api()->getVideoInfo(r.clip.get())->numFrames;
        std::vector<int> order;
        for (int n = std::max(0, c.framesA - c.overlapFrames - 2); n <= std::min(total - 1, c.framesA + 1); n++)
            order.push_back(n);
        std::vector<Frame> serial;
        for (int n : order)
            serial.push_back(getFrame(r.clip.get(), n));
        std::vector<int> shuffled = order;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(uint32_t(order.size())));
        std::vector<Frame> parallel = getFrames(r.clip.get(), shuffled, 4);
        EXPECT_EQ(parallel.size(), shuffled.size());
        if (parallel.size() != shuffled.size())
            return true;
        for (size_t i = 0; i < shuffled.size(); i++) {
            const size_t at = size_t(shuffled[i] - order.front());
            if (!serial[at].get() || !parallel[i].get())
                continue;  // getFrame has said why
            EXPECT_TRUE(sameFrame(serial[at], parallel[i])) << "frame " << shuffled[i];
        }
        if (o.ok()) {
            for (size_t i = 0; i < order.size(); i++) {
                std::string error;
                Frame theirs(other.host().getFrame(o.clip, order[i], &error));
                EXPECT_TRUE(theirs.get()) << "frame " << order[i] << " through the other face: " << error;
                if (theirs.get() && serial[i].get()) {
                    EXPECT_TRUE(sameFrame(serial[i], theirs)) << "frame " << order[i] << " through the other face";
                    EXPECT_TRUE(sameProperties(serial[i], theirs)) << "frame " << order[i];
                }
            }
        }
        return true;
    }
};

TEST_P(RandomConfigurations, EachFailsByNameOrGivesTheSameFramesFromAnyThread) {
    const int count = configurationsPerFilter();
    const std::vector<const VSFormat *> all = formats();
    const std::string &name = GetParam().filter;
    const standin::FunctionInfo *f = plugin().function(name);
    ASSERT_TRUE(f) << name << " is not registered";
    SecondHost other(GetParam().path, otherFace(plugin()));
    std::mt19937 rng(uint32_t(std::hash<std::string>{}(name)));
    const std::vector<std::string> options = ownOptions(f->args);
    int made = 0;
    for (int i = 0; i < count && !HasFatalFailure(); i++)
        made += check(other, name, draw(rng, all, options));
    // A sweep whose every configuration is turned away checks nothing.
    EXPECT_GE(made, count / 8) << name << ": only " << made << " of " << count << " configurations were taken";
}

INSTANTIATE_TEST_SUITE_P(Builds, RandomConfigurations, ::testing::ValuesIn(everyFilterOfEveryBuild()),
                         [](const ::testing::TestParamInfo<FilterOfBuild> &info) {
                             return std::string(info.param.build) + "_" + info.param.filter;
                         });

}  // namespace
