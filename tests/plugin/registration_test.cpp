// What the host sees when it loads each build: the plug-in's identity and the
// functions it offers, with their argument strings exactly as registered.
#include <plugin_test.h>

#include <algorithm>
#include <set>
#include <sstream>

using namespace standin::test;

namespace {

// Loads three builds of the plug-in and compares what each registers, name and argument string in
// order, with a hand-written table. expectedRows turns a table into the same vector of string
// pairs that registered makes from the loaded plug-in, so a single comparison covers count, order
// and text, and listing prints the rows when it fails. The build fixtures differ just in the
// plug-in path they pass to their base. expectIdentity and the two-clip check are shared by the
// builds, and the latter also creates and measures a clip from each registered filter.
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

// HasNoOtherFilter spells these two names out again in its own condition, so a change to this
// table has to be made there as well.
const std::vector<Row> kTwoFilterTable = {
    {"Accord", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;twin:int:opt;open:int:opt;"},
    {"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;"},
};

// The quotes make a stray space at either end of an argument string visible in the failure
// message. No rows give an empty string.
std::string listing(const std::vector<std::pair<std::string, std::string>> &rows) {
    std::ostringstream out;
    for (const auto &[name, args] : rows)
        out << "  " << name << " \"" << args << "\"\n";
    return out.str();
}

// Keeps the order of plugin.functions. Sorting here would hide a change in registration order,
// which the tests count as a failure.
std::vector<std::pair<std::string, std::string>> registered(const standin::PluginInfo &plugin) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto &f : plugin.functions)
        rows.emplace_back(f.name, f.args);
    return rows;
}

// The conversion to std::string matters: comparing the const char pointers of two rows would
// compare addresses, not text.
std::vector<std::pair<std::string, std::string>> expectedRows(const std::vector<Row> &table) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Row &row : table)
        rows.emplace_back(row.name, row.args);
    return rows;
}

// The ASSERT lines below leave just this function, so a malformed identifier is reported and the
// calling test still goes on to compare its table.
void expectIdentity(const standin::PluginInfo &plugin) {
    EXPECT_EQ(plugin.ns, "trans");
    EXPECT_EQ(plugin.displayName, "VapourSynth transition plugin");
    EXPECT_EQ(plugin.apiVersion, 3);
    EXPECT_TRUE(plugin.readOnly);
    EXPECT_EQ(plugin.configCalls, 1);
    // Reverse-domain form with "trans" in the middle: three non-empty parts.
    const std::string &id = plugin.identifier;
    // For an identifier such as a.trans.b the dots are at 1 and 7, so the middle part starts at 2
    // and has 7 - 1 - 1 = 5 characters.
    const size_t first = id.find('.');
    // Without a first dot, first + 1 wraps round to 0 and this search finds nothing either. The
    // two assertions then return before substr is given a meaningless range.
    const size_t second = id.find('.', first + 1);
    ASSERT_NE(first, std::string::npos) << id;
    ASSERT_NE(second, std::string::npos) << id;
    // A third dot would mean a fourth part. The checks around this one rule out empty outer parts:
    // a leading dot makes first 0, and a trailing one makes second + 1 equal to the size.
    EXPECT_EQ(id.find('.', second + 1), std::string::npos) << id;
    EXPECT_GT(first, 0u) << id;
    EXPECT_EQ(id.substr(first + 1, second - first - 1), "trans") << id;
    EXPECT_LT(second + 1, id.size()) << id;
}

class BuildTest : public PluginTest {
protected:
    using PluginTest::PluginTest;

    // Loops over what the loaded build registers, not over a table, so a newly registered filter
    // is covered without a change here. The loop stops at the first filter that fails, because the
    // length check needs a clip.
    void expectEveryFilterTakesJustTheTwoClips() {
        Node a = makeClip(preset(pfYUV420P8), 128, 128, 30, 25, 1, "A");
        Node b = makeClip(preset(pfYUV420P8), 128, 128, 30, 25, 1, "B");
        for (const auto &f : plugin().functions) {
            FilterResult r = callFilter(f.name, {{"clip", a}, {"clipb", b}});
            ASSERT_TRUE(r.ok()) << f.name << ": " << r.error;
            // An absent overlap means one second of clip A, 25 frames here, so each joined clip
            // has 35 frames.
            EXPECT_EQ(r.clip.vi().numFrames, 30 + 30 - 25) << f.name;
        }
    }
};

class FullBuild : public BuildTest {
protected:
    FullBuild() : BuildTest(MORVANE_PLUGIN_FULL) {}
};

class ThirteenFilterBuild : public BuildTest {
protected:
    ThirteenFilterBuild() : BuildTest(MORVANE_PLUGIN_13) {}
};

class TwoFilterBuild : public BuildTest {
protected:
    TwoFilterBuild() : BuildTest(MORVANE_PLUGIN_2) {}
};

TEST_F(FullBuild, AnnouncesItselfAsTheTransitionPlugin) {
    expectIdentity(plugin());
    // Compares addresses: the lookup by namespace has to give the very object the fixture works
    // with, not an equal one.
    EXPECT_EQ(host().pluginByNamespace("trans"), &plugin());
}

TEST_F(FullBuild, RegistersItsFiltersInTableOrderWithExactArgumentStrings) {
    const auto expected = expectedRows(kFullTable);
    EXPECT_EQ(registered(plugin()), expected) << "registered:\n"
                                              << listing(registered(plugin())) << "expected:\n"
                                              << listing(expected);
}

TEST_F(ThirteenFilterBuild, OffersOnlyItsOwnFiltersInItsOrder) {
    expectIdentity(plugin());
    const auto expected = expectedRows(kThirteenFilterTable);
    EXPECT_EQ(registered(plugin()), expected) << "registered:\n"
                                              << listing(registered(plugin())) << "expected:\n"
                                              << listing(expected);
    // These eight names and the 13 of the table make up the 21 of the full build. The lookup by
    // name is checked separately from the list compared above.
    for (const char *absent : {"Shuffle", "Slide", "Sprite", "Swing", "Swirl", "VenitianBlinds", "Weave", "Wipe"})
        EXPECT_EQ(plugin().function(absent), nullptr) << absent;
}

TEST_F(TwoFilterBuild, OffersOnlyAccordAndBubbles) {
    expectIdentity(plugin());
    EXPECT_EQ(registered(plugin()), expectedRows(kTwoFilterTable)) << listing(registered(plugin()));
}

// Calling a filter a build does not offer is the host's error, before any
// create function runs.
TEST_F(TwoFilterBuild, HasNoOtherFilter) {
    // Thirty frames hold the default overlap of 25, so the two offered filters succeed and a
    // failure of the others can't come from the clips' length.
    Node a = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "A");
    Node b = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "B");
    // Goes through the full build's names, so the same loop has two calls that must succeed and 19
    // that must fail.
    for (const Row &row : kFullTable) {
        FilterResult r = callFilter(row.name, {{"clip", a}, {"clipb", b}});
        const bool offered = std::string(row.name) == "Accord" || std::string(row.name) == "Bubbles";
        // Comparing with offered checks both directions at once. The error text is printed on
        // failure but is not itself checked.
        EXPECT_EQ(r.ok(), offered) << row.name << ": " << r.error;
    }
}

// Every further argument is optional: the two clips alone make a transition,
// in every build.
TEST_F(FullBuild, EveryFilterTakesJustTheTwoClips) {
    expectEveryFilterTakesJustTheTwoClips();
}

TEST_F(ThirteenFilterBuild, EveryFilterTakesJustTheTwoClips) {
    expectEveryFilterTakesJustTheTwoClips();
}

TEST_F(TwoFilterBuild, EveryFilterTakesJustTheTwoClips) {
    expectEveryFilterTakesJustTheTwoClips();
}

}  // namespace
