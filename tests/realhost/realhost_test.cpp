// The plug-in in real VapourSynth hosts, driven through API 4 without
// Python, against the stand-in host. For each host folder in
// MORVANE_VS_HOSTS (colon-separated, each holding site-packages/vapoursynth/):
//  - the entry point the host takes for each build: VapourSynthPluginInit2
//    for the builds that have it, VapourSynthPluginInit for the API-3-only
//    builds in MORVANE_API3_ONLY_PLUGINS ({full,13,2}/libmorvane.so), which a
//    host without API 3 turns away;
//  - the registration as the host reports it: the stand-in host's names and
//    argument strings, with clips as "vnode", listed by name as hosts keep
//    them;
//  - the frames of every filter of every build over formats, sizes and
//    option sets, sample for sample and property for property, from the very
//    source frames the stand-in host draws.
// Each test frees its frames, nodes and cores, so that a guard-pattern host
// checks every frame (a write outside a plane aborts the run).
// Without MORVANE_VS_HOSTS every test is skipped.
#include "clip_data.h"
#include "real_host.h"
#include "standin_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace realhost;

namespace {

// VS_MAKE_VERSION of the project's version, as the API 4 entry point
// registers it.
constexpr int kRegisteredVersion = (MORVANE_PROJECT_VERSION_MAJOR << 16) | MORVANE_PROJECT_VERSION_MINOR;

// Filters that draw random tables when they are created draw the same ones
// in both hosts from the same seed.
constexpr unsigned kRandSeed = 12345;

std::vector<std::string> hostFolders() {
    std::vector<std::string> folders;
    const char *list = std::getenv("MORVANE_VS_HOSTS");
    std::istringstream in(list ? list : "");
    std::string folder;
    while (std::getline(in, folder, ':'))
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

#define SKIP_WITHOUT_HOSTS()                                                                                           \
    if (hostFolders().empty())                                                                                         \
    GTEST_SKIP() << "MORVANE_VS_HOSTS names no host folder (e.g. /work/shared/vapoursynth/r77): "                      \
                    "no real host to run the plug-in in"

// How the library under test was built.
enum class Entry { Both, Api3Only };

struct Build {
    const char *name;  // full, 13, 2: also the folder of an API-3-only build
    const char *path;  // the build of this tree, with both entry points
};

const std::vector<Build> kBuilds = {{"full", MORVANE_PLUGIN_FULL}, {"13", MORVANE_PLUGIN_13}, {"2", MORVANE_PLUGIN_2}};

// The library, or "" for an API-3-only build when none was given.
std::string libraryOf(const Build &build, Entry entry) {
    if (entry == Entry::Both)
        return build.path;
    const char *folder = std::getenv("MORVANE_API3_ONLY_PLUGINS");
    return folder && *folder ? std::string(folder) + "/" + build.name + "/libmorvane.so" : "";
}

#define SKIP_WITHOUT_LIBRARY(library)                                                                                  \
    if ((library).empty())                                                                                             \
    GTEST_SKIP() << "MORVANE_API3_ONLY_PLUGINS names no folder of API-3-only builds (configure one with "              \
                    "-DMORVANE_API4=OFF)"

std::string entryName(Entry entry) {
    return entry == Entry::Both ? "api4" : "api3only";
}

// Hosts from R80 on load no API 3 plug-in; nor does a build of an earlier
// release made like them, whose folder says so.
bool loadsApi3(const RealHost &host, const RealCore &core) {
    const std::string name = host.name();
    const bool madeWithoutApi3 = name.size() >= 7 && name.compare(name.size() - 7, 7, "no-api3") == 0;
    return core.coreVersion() < 80 && !madeWithoutApi3;
}

// The API 3 argument string as an API 4 host shows it: clips are "vnode".
std::string withVideoNodes(const std::string &args) {
    std::string converted;
    std::istringstream in(args);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        const size_t colon = entry.find(':');
        if (colon != std::string::npos && entry.compare(colon + 1, std::string::npos, "clip") == 0)
            entry = entry.substr(0, colon) + ":vnode";
        else if (colon != std::string::npos && entry.compare(colon + 1, 5, "clip:") == 0)
            entry = entry.substr(0, colon) + ":vnode" + entry.substr(colon + 5);
        converted += entry + ";";
    }
    return converted;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += (text.empty() ? "" : "; ") + line;
    return text;
}

std::string listing(const std::vector<FunctionEntry> &functions) {
    std::ostringstream out;
    for (const FunctionEntry &f : functions)
        out << "  " << f.name << " \"" << f.args << "\" -> \"" << f.returnType << "\"\n";
    return out.str();
}

// ---------------------------------------------------------------------------
// Loading and registration, per build and entry point.

struct LoadCase {
    Build build;
    Entry entry;
};

std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases;
    for (Entry entry : {Entry::Both, Entry::Api3Only})
        for (const Build &build : kBuilds)
            cases.push_back({build, entry});
    return cases;
}

void PrintTo(const LoadCase &c, std::ostream *out) {
    *out << entryName(c.entry) << " " << c.build.name;
}

class Loading : public ::testing::TestWithParam<LoadCase> {};

// Through API 4 the host shows what the plug-in registered; through API 3,
// R77 shows the version as -1 and every return type as "any".
TEST_P(Loading, TheHostTakesTheEntryPointItShould) {
    SKIP_WITHOUT_HOSTS();
    const std::string library = libraryOf(GetParam().build, GetParam().entry);
    SKIP_WITHOUT_LIBRARY(library);
    for (const std::string &folder : hostFolders()) {
        RealHost &host = RealHost::open(folder);
        SCOPED_TRACE(host.name() + " loading " + library);
        RealCore core(host);
        const PluginReport report = core.loadPlugin(library);
        if (GetParam().entry == Entry::Api3Only && !loadsApi3(host, core)) {
            EXPECT_FALSE(report.loaded) << "a host without API 3 took an API-3-only library";
            EXPECT_NE(report.error.find("No entry point found"), std::string::npos) << report.error;
            continue;
        }
        ASSERT_TRUE(report.loaded) << report.error;
        EXPECT_EQ(report.error, "");
        const bool api4 = GetParam().entry == Entry::Both;
        EXPECT_EQ(report.version, api4 ? kRegisteredVersion : -1) << (api4 ? "API 4 wanted" : "API 3 wanted");
        ASSERT_FALSE(report.functions.empty());
        const std::string returnType = api4 ? "clip:vnode;" : "any";
        std::string others;
        for (const FunctionEntry &f : report.functions)
            if (f.returnType != returnType)
                others += " " + f.name + " \"" + f.returnType + "\"";
        EXPECT_EQ(others, "") << "return types other than \"" << returnType << "\"";
    }
}

// Names and argument strings as the host reports them, through either entry
// point: the stand-in host's (whose strings the registration tests pin),
// clips shown as "vnode". The host keeps a plug-in's functions by name and
// lists them in that order, whatever the order of registration.
TEST_P(Loading, TheHostReportsTheRegistration) {
    SKIP_WITHOUT_HOSTS();
    const std::string library = libraryOf(GetParam().build, GetParam().entry);
    SKIP_WITHOUT_LIBRARY(library);
    const PluginReport registered = StandinSide(library).registration();
    std::vector<FunctionEntry> expected;
    for (const FunctionEntry &f : registered.functions)
        expected.push_back({f.name, withVideoNodes(f.args), ""});
    std::sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) { return x.name < y.name; });
    for (const std::string &folder : hostFolders()) {
        RealHost &host = RealHost::open(folder);
        SCOPED_TRACE(host.name() + " loading " + library);
        RealCore core(host);
        const PluginReport report = core.loadPlugin(library);
        if (GetParam().entry == Entry::Api3Only && !loadsApi3(host, core))
            continue;  // turned away: the test above looks at the message
        ASSERT_TRUE(report.loaded) << report.error;
        EXPECT_EQ(report.identifier, registered.identifier);
        EXPECT_EQ(report.ns, "trans");
        EXPECT_EQ(report.displayName, registered.displayName);
        std::vector<FunctionEntry> seen;
        for (const FunctionEntry &f : report.functions)
            seen.push_back({f.name, f.args, ""});
        const bool same = seen.size() == expected.size() &&
                          std::equal(seen.begin(), seen.end(), expected.begin(),
                                     [](const auto &x, const auto &y) { return x.name == y.name && x.args == y.args; });
        EXPECT_TRUE(same) << "the host reports:\n" << listing(seen) << "expected:\n" << listing(expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Loading, ::testing::ValuesIn(loadCases()),
                         [](const ::testing::TestParamInfo<LoadCase> &info) {
                             return entryName(info.param.entry) + "_" + info.param.build.name;
                         });

// ---------------------------------------------------------------------------
// Frames.

// Formats: each sample kind, subsampled and full chroma planes, RGB and Gray.
const std::vector<FormatSpec> kFormats = {
    {"YUV420P8", Family::YUV, Kind::Integer, 8, 1, 1}, {"YUV422P10", Family::YUV, Kind::Integer, 10, 1, 0},
    {"YUV444PS", Family::YUV, Kind::Float, 32, 0, 0},  {"RGB24", Family::RGB, Kind::Integer, 8, 0, 0},
    {"Gray16", Family::Gray, Kind::Integer, 16, 0, 0}, {"RGBS", Family::RGB, Kind::Float, 32, 0, 0},
};

struct Size {
    int width, height;
};

// One size a multiple of 8 and one not (4:2:0 chroma planes of 35 x 23).
const std::vector<Size> kSizes = {{64, 48}, {70, 46}};
// The slat filters take frames of 40 x 40 and more, and slats of 8 samples
// up to an eighth of the smaller side; their default slat is a sixteenth.
const std::vector<Size> kSlatSizes = {{128, 128}, {134, 130}};

// Ten transition frames between two pass-through frames on each side.
constexpr int kFrames = 12;
constexpr double kOverlap = 0.4;  // 10 frames at 25 fps
constexpr int kOverlapFrames = 10;

// Values other than the defaults for each filter's options, each valid on
// every size above; a build takes those of the options it registers (the
// 13-filter Roll has `over` where the full one has `rollin`).
const std::vector<std::pair<std::string, std::vector<IntOption>>> kOtherOptions = {
    {"Accord", {{"dir", 0}, {"twin", 0}, {"open", 0}}},
    {"Bubbles", {{"static", 1}}},
    {"Central", {{"nturns", -1}, {"emerge", 0}, {"resize", 0}}},
    {"Crumple", {{"crumple", 0}, {"emerge", 0}}},
    {"Disco", {{"emerge", 0}, {"rad", 10}, {"nturns", 1}}},
    {"Door", {{"open", 1}, {"vert", 0}}},
    {"FlipPage", {{"left", 1}}},
    {"Funnel", {{"dir", 3}}},
    {"Paint", {{"style", 4}}},
    {"Roll", {{"dir", 4}, {"rollin", 0}, {"over", 0}}},
    {"Push", {{"dir", 2}}},
    {"Ripple", {{"origin", 3}, {"amp", 6}, {"wlength", 12}, {"merge", 1}}},
    {"Scratch", {{"style", 5}}},
    {"Shuffle", {{"dir", 4}}},
    {"Slide", {{"dir", 0}, {"slidein", 0}}},
    {"Sprite", {{"dir", 3}}},
    {"Swing", {{"dir", 0}, {"open", 0}, {"ndoors", 4}, {"corner", 2}}},
    {"Swirl", {{"qr", 5}, {"dir", -1}}},
    {"VenitianBlinds", {{"style", 3}, {"slatwidth", 10}, {"open", 1}}},
    {"Weave", {{"style", 4}, {"slatwidth", 12}}},
    {"Wipe", {{"dir", 6}}},
};

// Whether an argument string has the option (every string starts with "clip:").
bool registers(const std::string &args, const std::string &option) {
    return (";" + args).find(";" + option + ":") != std::string::npos;
}

struct FrameCase {
    Build build;
    Entry entry;
    std::string function;
    std::string args;       // as the stand-in host registered them
    std::string optionSet;  // "defaults" or "options"
    std::vector<IntOption> options;
};

// One case per build, entry point, registered filter and option set. Names
// the cases after the registrations of this tree's builds; an API-3-only
// build comes from the same sources.
std::vector<FrameCase> frameCases() {
    std::vector<FrameCase> cases;
    for (const Build &build : kBuilds) {
        PluginReport registered;
        try {
            registered = StandinSide(build.path).registration();
        } catch (const std::exception &) {
            continue;  // Loading fails with the reason
        }
        for (const FunctionEntry &f : registered.functions) {
            std::vector<IntOption> options;
            for (const auto &[name, values] : kOtherOptions)
                if (name == f.name)
                    for (const IntOption &option : values)
                        if (registers(f.args, option.name))
                            options.push_back(option);
            for (Entry entry : {Entry::Both, Entry::Api3Only}) {
                cases.push_back({build, entry, f.name, f.args, "defaults", {}});
                cases.push_back({build, entry, f.name, f.args, "options", options});
            }
        }
    }
    return cases;
}

std::string describe(const std::vector<IntOption> &options) {
    std::string text;
    for (const IntOption &o : options)
        text += " " + o.name + "=" + std::to_string(o.value);
    return text.empty() ? " (defaults)" : text;
}

std::string sampleText(const PlaneData &plane, const FormatSpec &format, size_t at) {
    const uint8_t *p = plane.bytes.data() + at;
    switch (plane.bytesPerSample) {
    case 1:
        return std::to_string(*p);
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return std::to_string(v);
    }
    default: {
        if (format.kind == Kind::Float) {
            float v;
            std::memcpy(&v, p, 4);
            return std::to_string(v);
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return std::to_string(v);
    }
    }
}

std::string text(const std::string &value) {
    return "\"" + value + "\"";
}
std::string text(int64_t value) {
    return std::to_string(value);
}
std::string text(double value) {
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

// {key: v1 v2, ...} for messages.
template <typename Map>
std::string listed(const Map &map) {
    std::string listing;
    for (const auto &[key, values] : map) {
        listing += listing.empty() ? "{" : ", ";
        listing += key;
        listing += ':';
        for (const auto &value : values) {
            listing += ' ';
            listing += text(value);
        }
    }
    return listing.empty() ? "{}" : listing + "}";
}

bool sameFormat(const FormatSpec &a, const FormatSpec &b) {
    return a.family == b.family && a.kind == b.kind && a.bits == b.bits && a.ssW == b.ssW && a.ssH == b.ssH;
}

// Same format, plane sizes and samples, and the same int, float and data
// properties; otherwise the first difference.
::testing::AssertionResult sameFrame(const FrameData &expected, const FrameData &got) {
    if (!sameFormat(expected.format, got.format))
        return ::testing::AssertionFailure() << "format " << got.format.name << ", not " << expected.format.name;
    if (got.planes.size() != expected.planes.size())
        return ::testing::AssertionFailure() << got.planes.size() << " planes, not " << expected.planes.size();
    for (size_t p = 0; p < expected.planes.size(); p++) {
        const PlaneData &e = expected.planes[p], &g = got.planes[p];
        if (g.width != e.width || g.height != e.height)
            return ::testing::AssertionFailure()
                   << "plane " << p << " is " << g.width << "x" << g.height << ", not " << e.width << "x" << e.height;
        if (g.bytes == e.bytes)
            continue;
        for (size_t i = 0; i < e.bytes.size(); i++)
            if (g.bytes[i] != e.bytes[i]) {
                const size_t sample = i / size_t(e.bytesPerSample);
                const size_t at = sample * size_t(e.bytesPerSample);
                return ::testing::AssertionFailure()
                       << "plane " << p << " sample (" << sample % size_t(e.width) << ", " << sample / size_t(e.width)
                       << ") is " << sampleText(g, got.format, at) << " in the real host, "
                       << sampleText(e, expected.format, at) << " in the stand-in host";
            }
    }
    if (got.ints != expected.ints)
        return ::testing::AssertionFailure()
               << "int properties " << listed(got.ints) << ", not " << listed(expected.ints);
    if (got.floats != expected.floats)
        return ::testing::AssertionFailure()
               << "float properties " << listed(got.floats) << ", not " << listed(expected.floats);
    if (got.data != expected.data)
        return ::testing::AssertionFailure()
               << "data properties " << listed(got.data) << ", not " << listed(expected.data);
    if (got.otherProps != expected.otherProps)
        return ::testing::AssertionFailure() << "properties of other types differ";
    return ::testing::AssertionSuccess();
}

void PrintTo(const FrameCase &c, std::ostream *out) {
    *out << entryName(c.entry) << " " << c.build.name << " " << c.function << describe(c.options);
}

// "" when every frame is the same, else which differ and how the first does.
std::string differences(const std::vector<FrameData> &expected, const std::vector<FrameData> &got,
                        const std::vector<int> &numbers) {
    std::ostringstream differing;
    std::string first;
    for (size_t i = 0; i < got.size(); i++)
        if (const ::testing::AssertionResult same = sameFrame(expected[i], got[i]); !same) {
            differing << " " << numbers[i];
            if (first.empty())
                first = same.message();
        }
    if (first.empty())
        return "";
    return "frames" + differing.str() + " differ; the first: " + first;
}

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, AreTheStandinHostsInEveryRealHost) {
    SKIP_WITHOUT_HOSTS();
    const FrameCase &c = GetParam();
    ASSERT_FALSE(c.optionSet == "options" && c.options.empty())
        << "kOtherOptions has no values for the options of " << c.function << " \"" << c.args << "\"";
    const std::string library = libraryOf(c.build, c.entry);
    SKIP_WITHOUT_LIBRARY(library);
    StandinSide standin(library);

    // The hosts that take this library, each with the plug-in loaded once.
    std::vector<std::pair<std::string, std::unique_ptr<RealCore>>> cores;
    for (const std::string &folder : hostFolders()) {
        RealHost &host = RealHost::open(folder);
        auto core = std::make_unique<RealCore>(host);
        const PluginReport report = core->loadPlugin(library);
        if (c.entry == Entry::Api3Only && !loadsApi3(host, *core))
            continue;
        ASSERT_TRUE(report.loaded) << host.name() << ": " << report.error;
        cores.emplace_back(host.name(), std::move(core));
    }
    if (cores.empty())
        GTEST_SKIP() << "no host of MORVANE_VS_HOSTS loads API 3 plug-ins";

    FilterCall call{c.function, kOverlap, c.options, {}};
    for (int n = 0; n < 2 * kFrames - kOverlapFrames; n++)
        call.frames.push_back(n);
    const bool slats = registers(c.args, "slatwidth");
    for (const FormatSpec &format : kFormats)
        for (const Size &size : slats ? kSlatSizes : kSizes) {
            SCOPED_TRACE(c.function + describe(c.options) + " on " + format.name + " " + std::to_string(size.width) +
                         "x" + std::to_string(size.height));
            const SourceSpec a{format, size.width, size.height, kFrames, "A", 1};
            const SourceSpec b{format, size.width, size.height, kFrames, "B", 2};
            const ClipData clipA = standin.sourceFrames(a);
            const ClipData clipB = standin.sourceFrames(b);
            std::srand(kRandSeed);
            const FilterOutput expected = standin.run(a, b, call);
            ASSERT_EQ(expected.error, "");
            ASSERT_EQ(expected.frames.size(), call.frames.size());
            for (const auto &[hostName, core] : cores) {
                SCOPED_TRACE(hostName);
                std::srand(kRandSeed);
                const FilterOutput got = core->run(clipA, clipB, call);
                ASSERT_EQ(got.error, "");
                EXPECT_EQ(got.numFrames, expected.numFrames);
                ASSERT_EQ(got.frames.size(), expected.frames.size());
                EXPECT_EQ(differences(expected.frames, got.frames, call.frames), "");
            }
        }
    // Freeing the cores lets a guard-pattern host check every frame, and a
    // host that finds a filter instance still alive then says so.
    for (auto &[hostName, core] : cores)
        EXPECT_EQ(joined(core->close()), "") << hostName << " logged these";
    EXPECT_EQ(standin.ledgerProblems(), "");
}

INSTANTIATE_TEST_SUITE_P(Builds, Frames, ::testing::ValuesIn(frameCases()),
                         [](const ::testing::TestParamInfo<FrameCase> &info) {
                             return entryName(info.param.entry) + "_" + info.param.build.name + "_" +
                                    info.param.function + "_" + info.param.optionSet;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Frames);

}  // namespace
