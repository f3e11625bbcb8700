// What the host sees when it loads each build through either entry point:
// the plug-in's identity and the functions it offers, with their argument
// strings exactly as registered (the API 3 ones, and through API 4 the same
// with the clips as video nodes).
#include <plugin_test.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace standin::test;
using standin::PluginFace;

namespace {

// One expected registration, always spelled the API 3 way: expectedRows rewrites the clip types
// for an API 4 load, so each table serves both faces. Row order counts, because the tables are
// compared as sequences.
struct Row {
    const char *name;
    const char *args;
};

// Every transition of the full build, in registration order.
const std::vector<Row> kFullTable = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;"},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;"},
    {"Central", "clip:clip;clipb:clip;overlap:float:opt;nturns:int:opt;emerge:int:opt;resize:int:opt;"},
    {"Crumple", "clip:clip;clipb:clip;overlap:float:opt;crumple:int:opt;emerge:int:opt;"},
    {"Disco", "clip:clip;clipb:clip;overlap:float:opt;emerge:int:opt;rad:int:opt;nturns:int:opt;"},
    {"Door", "clip:clip;clipb:clip;overlap:float:opt;open:int:opt;vert:int:opt;"},
    {"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;"},
    {"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;"},
    {"Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;rollin:int:opt;"},
    {"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;"},
    {"Scratch", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;"},
    {"Shuffle", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Slide", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;slidein:int:opt;"},
    {"Sprite", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Swing", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;open:int:opt;ndoors:int:opt;corner:int:opt;"},
    {"Swirl", "clip:clip;clipb:clip;overlap:float:opt;qr:int:opt;dir:int:opt;"},
    {"VenitianBlinds", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;open:int:opt;"},
    {"Weave", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;"},
    {"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
};

// The 13-filter build, in its own order: its Roll is the four-way one, with
// `over` in place of `rollin`.
const std::vector<Row> kThirteenFilterTable = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;"},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;"},
    {"Central", "clip:clip;clipb:clip;overlap:float:opt;nturns:int:opt;emerge:int:opt;resize:int:opt;"},
    {"Crumple", "clip:clip;clipb:clip;overlap:float:opt;crumple:int:opt;emerge:int:opt;"},
    {"Disco", "clip:clip;clipb:clip;overlap:float:opt;emerge:int:opt;rad:int:opt;nturns:int:opt;"},
    {"Door", "clip:clip;clipb:clip;overlap:float:opt;open:int:opt;vert:int:opt;"},
    {"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;"},
    {"Funnel", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;"},
    {"Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;over:int:opt;"},
    {"Push", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;"},
    {"Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;"},
    {"Scratch", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;"},
};

// These rows equal the first two of the full table, which leaves the other 19 names for
// HasNoOtherFilter to try on this build.
const std::vector<Row> kTwoFilterTable = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;"},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;"},
};

// A build and the face it is loaded through.
struct Load {
    const char *path;
    // Points at one of the tables above, which live as long as the program, so copies of the
    // parameter share it.
    const std::vector<Row> *table;
    // Api3 and Api4 force an entry point, while AsHostsDo leaves the choice to the loader; the
    // tests expect that choice to come out as API 4.
    PluginFace face;
    // Becomes part of the test's name, so it must be unique among the loads and hold only letters,
    // digits and underscores.
    const char *name;
};

// Puts one row on each line for the failure message. GoogleTest evaluates what is streamed into an
// assertion only when it fails, so a passing test never builds this text.
std::string listing(const std::vector<std::pair<std::string, std::string>> &rows) {
    std::ostringstream out;
    for (const auto &[name, args] : rows)
        out << "  " << name << " \"" << args << "\"\n";
    return out.str();
}

// Reduces the functions to the same pairs expectedRows gives, in the plug-in's own order, so that
// a single == checks count, order, names and argument strings.
std::vector<std::pair<std::string, std::string>> registered(const standin::PluginInfo &plugin) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &f : plugin.functions)
        rows.emplace_back(f.name, f.args);
    return rows;
}

// Through API 4 the two clips are video nodes; nothing else changes.
std::string throughApi4(std::string args) {
    // Each pattern holds the name, the type and the closing semicolon, so "clip:clip;" can't match
    // inside "clipb:clip;". The replacement starts just past the colon and covers the four letters
    // of the type: "clip:clip;clipb:clip;" becomes "clip:vnode;clipb:clip;" in the first round and
    // "clip:vnode;clipb:vnode;" in the second.
    for (const char *clip : {"clip:clip;", "clipb:clip;"}) {
        const size_t at = args.find(clip);
        if (at != std::string::npos)
            args.replace(at + std::string(clip).find(':') + 1, 4, "vnode");
    }
    return args;
}

// `api` is the version the plug-in was really loaded through, not the face asked for, so the
// AsHostsDo load gets the right spelling too.
std::vector<std::pair<std::string, std::string>> expectedRows(const std::vector<Row> &table, int api) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Row &row : table)
        rows.emplace_back(row.name, api == 4 ? throughApi4(row.args) : row.args);
    return rows;
}

// The ASSERT lines need a void function and leave only this helper when they fail; the calling
// test carries on.
void expectIdentity(const standin::PluginInfo &plugin) {
    EXPECT_EQ(plugin.ns, "trans");
    EXPECT_EQ(plugin.displayName, "VapourSynth transition plugin");
    EXPECT_TRUE(plugin.readOnly);
    EXPECT_EQ(plugin.configCalls, 1);
    // Both entry points, whichever the host takes.
    EXPECT_TRUE(plugin.exportsInit);
    EXPECT_TRUE(plugin.exportsInit2);
    if (plugin.api == 4) {
        EXPECT_EQ(plugin.apiVersion, (4 << 16) | 0);  // 4.0, so that every host from R55 on loads it
        // Major version in the high 16 bits, minor in the low ones: 1 and 2 would give 65538. API
        // 3 registration carries neither a plug-in version nor return types, hence the check in
        // this branch alone.
        EXPECT_EQ(plugin.pluginVersion, (MORVANE_VERSION_MAJOR << 16) | MORVANE_VERSION_MINOR);
        EXPECT_EQ(plugin.flags, 0);
        for (const auto &f : plugin.functions)
            EXPECT_EQ(f.returnType, "clip:vnode;") << f.name;
    } else {
        EXPECT_EQ(plugin.apiVersion, 3);
    }
    // Reverse-domain form with "trans" in the middle: three non-empty parts.
    const std::string &id = plugin.identifier;
    const size_t first = id.find('.');
    // With no dot at all, first + 1 wraps round to 0 and this search also finds nothing; the
    // assertions below then stop before substr uses either position.
    const size_t second = id.find('.', first + 1);
    ASSERT_NE(first, std::string::npos) << id;
    ASSERT_NE(second, std::string::npos) << id;
    EXPECT_EQ(id.find('.', second + 1), std::string::npos) << id;
    EXPECT_GT(first, 0u) << id;
    // For "ab.trans.cd" the dots are at 2 and 8, so this takes 5 characters from position 3.
    EXPECT_EQ(id.substr(first + 1, second - first - 1), "trans") << id;
    EXPECT_LT(second + 1, id.size()) << id;
}

class Registration : public PluginTest, public ::testing::WithParamInterface<Load> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used here.
    Registration() : PluginTest(GetParam().path, 4, GetParam().face) {}
};

TEST_P(Registration, AnnouncesItselfAsTheTransitionPlugin) {
    EXPECT_EQ(plugin().api, GetParam().face == PluginFace::Api3 ? 3 : 4);
    expectIdentity(plugin());
    // Compares addresses: the namespace must lead to the very plug-in object this fixture loaded.
    EXPECT_EQ(host().pluginByNamespace("trans"), &plugin());
}

TEST_P(Registration, RegistersItsFiltersInTableOrderWithExactArgumentStrings) {
    const auto expected = expectedRows(*GetParam().table, plugin().api);
    EXPECT_EQ(registered(plugin()), expected) << "registered:\n"
                                              << listing(registered(plugin())) << "expected:\n"
                                              << listing(expected);
}

// Calling a filter a build does not offer is the host's error, before any
// create function runs.
TEST_P(Registration, HasNoOtherFilter) {
    Node a = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "A");
    Node b = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "B");
    // The full table serves as the list of all known names: the 13-filter build is tried with 8 of
    // them, the two-filter build with 19 and the full build with none.
    for (const Row &row : kFullTable) {
        // Only names count, so the 13-filter build's Roll is offered despite its different
        // arguments. The std::string makes == compare text rather than pointers.
        const bool offered = std::any_of(GetParam().table->begin(), GetParam().table->end(),
                                         [&](const Row &own) { return std::string(own.name) == row.name; });
        if (offered)
            continue;
        FilterResult r = callFilter(row.name, {{"clip", a}, {"clipb", b}});
        EXPECT_FALSE(r.ok()) << row.name;
        EXPECT_EQ(plugin().function(row.name), nullptr) << row.name;
    }
}

// Every further argument is optional: the two clips alone make a transition.
TEST_P(Registration, EveryFilterTakesJustTheTwoClips) {
    // One size has to suit every filter, the slat filters included, which refuse small frames.
    Node a = makeClip(preset(pfYUV420P8), 128, 128, 30, 25, 1, "A");
    Node b = makeClip(preset(pfYUV420P8), 128, 128, 30, 25, 1, "B");
    for (const auto &f : plugin().functions) {
        FilterResult r = callFilter(f.name, {{"clip", a}, {"clipb", b}});
        // Must be an ASSERT, since the next line reads the clip; the first filter to fail
        // therefore ends the loop.
        ASSERT_TRUE(r.ok()) << f.name << ": " << r.error;
        // With no overlap given, the transition lasts 25 frames, one second at 25 fps. Those
        // frames are shared by both clips and count once, which leaves 35.
        EXPECT_EQ(r.clip.vi().numFrames, 30 + 30 - 25) << f.name;
    }
}

// Seven loads, each run through all four tests. Only the full build is also loaded with the entry
// point left to the loader.
INSTANTIATE_TEST_SUITE_P(
    BuildsAndFaces, Registration,
    ::testing::Values(Load{MORVANE_PLUGIN_FULL, &kFullTable, PluginFace::Api3, "FullThroughApi3"},
                      Load{MORVANE_PLUGIN_FULL, &kFullTable, PluginFace::Api4, "FullThroughApi4"},
                      Load{MORVANE_PLUGIN_FULL, &kFullTable, PluginFace::AsHostsDo, "FullAsHostsLoadIt"},
                      Load{MORVANE_PLUGIN_13, &kThirteenFilterTable, PluginFace::Api3, "ThirteenThroughApi3"},
                      Load{MORVANE_PLUGIN_13, &kThirteenFilterTable, PluginFace::Api4, "ThirteenThroughApi4"},
                      Load{MORVANE_PLUGIN_2, &kTwoFilterTable, PluginFace::Api3, "TwoThroughApi3"},
                      Load{MORVANE_PLUGIN_2, &kTwoFilterTable, PluginFace::Api4, "TwoThroughApi4"}),
    [](const ::testing::TestParamInfo<Load> &info) { return std::string(info.param.name); });

}  // namespace
