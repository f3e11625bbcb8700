// What the tool reads from words: filter options typed by the argument
// string, frame ranges, format names, and the names a mistyped one is
// close to.
#include "errors.h"
#include "options.h"
#include "pixfmt.h"
#include "render.h"
#include "spelling.h"

#include <gtest/gtest.h>

namespace render {
namespace {

// The signature the option tests share: two clips and one option of each kind, with steps as the
// only array. The order matters, because the expected option list "overlap, dir, name, steps" and
// the expected help text below repeat it. Renaming or moving an argument means changing those
// strings too.
const std::vector<standin::ArgSpec> kArgs =
    standin::parseArgString("clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;name:data:opt;steps:int[]:opt;");

// An accepted input and the value it must become. Only the vector matching the type is filled and
// the other two must stay empty, so steps=1,2,3 gives ptInt with three ints and nothing else.
struct TypedCase {
    std::vector<std::string> words;
    char type;
    // Kept at 64 bits: 4294967297 is 2^32 + 1 and would turn into 1 if cut to 32 bits.
    std::vector<int64_t> ints;
    std::vector<double> floats;
    // An empty text still counts as a value: name= gives one empty string, not an empty vector.
    std::vector<std::string> data;
};

TEST(OptionTyping, ValuesTakeTheTypeTheFunctionRegistered) {
    const TypedCase cases[] = {
        {{"dir=3"}, ptInt, {3}, {}, {}},
        {{"dir=-2"}, ptInt, {-2}, {}, {}},
        {{"dir=4294967297"}, ptInt, {4294967297}, {}, {}},  // narrowing is the filter's business
        {{"overlap=0.8"}, ptFloat, {}, {0.8}, {}},
        {{"overlap=2"}, ptFloat, {}, {2.0}, {}},
        {{"overlap=1e-1"}, ptFloat, {}, {0.1}, {}},
        {{"name=a=b c"}, ptData, {}, {}, {"a=b c"}},
        {{"name="}, ptData, {}, {}, {""}},
        {{"steps=1,2,3"}, ptInt, {1, 2, 3}, {}, {}},
    };
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.words[0]);
        const std::vector<OptionValue> options = typeOptions("Wipe", kArgs, c.words);
        // Fatal, because the checks below read options[0].
        ASSERT_EQ(options.size(), 1u);
        // The name ends at the first '=', so name=a=b c is the option name with the text a=b c.
        EXPECT_EQ(options[0].name, c.words[0].substr(0, c.words[0].find('=')));
        EXPECT_EQ(options[0].type, c.type);
        EXPECT_EQ(options[0].ints, c.ints);
        EXPECT_EQ(options[0].floats, c.floats);
        EXPECT_EQ(options[0].data, c.data);
    }
}

struct BadWordsCase {
    std::vector<std::string> words;
    // The whole text of the exception, compared exactly.
    const char *message;
};

TEST(OptionTyping, RejectsWhatTheFunctionCannotTake) {
    // An unknown name gets a suggestion when a known one is close (Dir, since case is ignored) and
    // otherwise the list of options, which leaves out the clips. One bad element refuses a whole
    // list, and a repeated option is caught even with another between the two.
    const BadWordsCase cases[] = {
        {{"dir"}, "Wipe: 'dir' is not an option=value pair"},
        {{"=3"}, "Wipe: '=3' is not an option=value pair"},
        {{"speed=3"}, "Wipe: no option named 'speed' (options: overlap, dir, name, steps)"},
        {{"Dir=3"}, "Wipe: no option named 'Dir'; did you mean dir?"},
        {{"dir=east"}, "Wipe: dir=east: dir takes an integer"},
        {{"dir=1.5"}, "Wipe: dir=1.5: dir takes an integer"},
        {{"dir="}, "Wipe: dir=: dir takes an integer"},
        {{"dir=99999999999999999999"}, "Wipe: dir=99999999999999999999: dir takes an integer"},
        {{"overlap=fast"}, "Wipe: overlap=fast: overlap takes a number"},
        {{"steps=1,x"}, "Wipe: steps=1,x: steps takes an integer list"},
        {{"dir=1", "overlap=1", "dir=2"}, "Wipe: dir is given twice"},
        {{"clipb=b.y4m"}, "Wipe: clipb is a clip; give the clips with --clip and --clipb"},
    };
    for (const BadWordsCase &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            typeOptions("Wipe", kArgs, c.words);
            // Reached only when nothing was thrown; the failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ToolError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.code(), kExitUsage);
        }
    }
}

TEST(OptionTyping, HelpShowsEveryArgument) {
    // The outer brackets mark an optional argument, while the [] after int belongs to the array
    // type.
    EXPECT_EQ(describeArgs(kArgs), "clip:clip clipb:clip [overlap:float] [dir:int] [name:data] [steps:int[]]");
    EXPECT_EQ(clipArgNames(kArgs), (std::vector<std::string>{"clip", "clipb"}));
}

// One edit each: a letter added, dropped or changed, two neighbours swapped;
// case is no edit.
TEST(Spelling, DistanceCountsEditsOfEachKindOnce) {
    struct Case {
        const char *a, *b;
        int distance;
    };
    // Wpie is one edit only because a swap of neighbours counts as one; as two changed letters it
    // would be two. Against an empty word the distance is the other word's length, here 4.
    const Case cases[] = {
        {"Wipe", "Wipe", 0}, {"wipe", "Wipe", 0},  {"Wpie", "Wipe", 1},  {"Wype", "Wipe", 1},
        {"Wip", "Wipe", 1},  {"Wiipe", "Wipe", 1}, {"iWpe", "Wipe", 1},  {"Wpei", "Wipe", 2},
        {"", "Wipe", 4},     {"Door", "Roll", 3},  {"Push", "Roll", 4}, {"VenetianBlinds", "VenitianBlinds", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(spellingDistance(c.a, c.b), c.distance);
        // The distance must not depend on which word was typed.
        EXPECT_EQ(spellingDistance(c.b, c.a), c.distance);
    }
}

TEST(Spelling, SuggestsOnlyTheClosestOfTheNamesNearEnough) {
    // Swirl stands before Swing here, as it does in the suggestion expected for Swinl, which is
    // one edit from both.
    const std::vector<std::string> filters = {"Door", "Roll", "Wipe", "Swirl", "Swing", "Shuffle", "VenitianBlinds"};
    struct Case {
        const char *typed;
        std::string suggestion;
    };
    const Case cases[] = {
        {"Wpie", "; did you mean Wipe?"},
        {"roll", "; did you mean Roll?"},
        {"Swir", "; did you mean Swirl?"},      // Swirl one edit away, Swing two
        {"Swi", ""},                            // two edits from either: too far for five letters
        {"Swig", "; did you mean Swing?"},
        {"Swinl", "; did you mean Swirl or Swing?"},
        {"Shufel", "; did you mean Shuffle?"},  // two edits in seven letters
        {"venitianblind", "; did you mean VenitianBlinds?"},
        {"Dor", "; did you mean Door?"},
        {"Fade", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(didYouMean(c.typed, filters), c.suggestion);
    }
}

TEST(FrameRange, ParsesTheThreeForms) {
    struct Case {
        const char *text;
        bool ok;
        // Both ends are inclusive, and a single number is a range of one frame. An open end
        // becomes INT_MAX, as the text alone does not tell the clip's length. Rejected texts carry
        // zeros that are not compared.
        int first, last;
    };
    const Case cases[] = {
        {"10-20", true, 10, 20}, {"7", true, 7, 7}, {"5-", true, 5, INT_MAX}, {"0-0", true, 0, 0},
        {"20-10", false, 0, 0},  {"-5", false, 0, 0}, {"a-b", false, 0, 0},   {"", false, 0, 0},
        {"3-4-5", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<FrameRange> range = parseFrameRange(c.text);
        // Fatal on a mismatch, so that range is not dereferenced when it is empty.
        ASSERT_EQ(range.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
        }
    }
}

TEST(PixelFormatNames, NamesRoundTripAndBadOnesFail) {
    struct Case {
        const char *name;
        // Subsampling is given as shifts: 1, 1 halves the chroma width and height (4:2:0), 1, 0
        // only the width (4:2:2), and 2, 2 quarters both (4:1:0).
        int family, sampleType, bits, ssw, ssh;
        // The one spelling written back for a format: lower case, without le, and without the
        // depth for 8 bits, so gray8 comes back as gray.
        const char *canonical;
    };
    const Case cases[] = {
        {"yuv420p", cmYUV, stInteger, 8, 1, 1, "yuv420p"},     {"YUV420P10", cmYUV, stInteger, 10, 1, 1, "yuv420p10"},
        {"yuv422p16le", cmYUV, stInteger, 16, 1, 0, "yuv422p16"}, {"yuv444ps", cmYUV, stFloat, 32, 0, 0, "yuv444ps"},
        {"yuv410p", cmYUV, stInteger, 8, 2, 2, "yuv410p"},     {"gray", cmGray, stInteger, 8, 0, 0, "gray"},
        {"gray8", cmGray, stInteger, 8, 0, 0, "gray"},         {"grays", cmGray, stFloat, 32, 0, 0, "grays"},
        {"rgbp12", cmRGB, stInteger, 12, 0, 0, "rgbp12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PixelFormat> format = parsePixelFormat(c.name);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->colorFamily, c.family);
        EXPECT_EQ(format->sampleType, c.sampleType);
        EXPECT_EQ(format->bits, c.bits);
        EXPECT_EQ(format->subSamplingW, c.ssw);
        EXPECT_EQ(format->subSamplingH, c.ssh);
        EXPECT_EQ(pixelFormatName(*format), c.canonical);
    }
    // Depths of 7 and 17 lie just outside the 8 to 16 integer bits used above, yuv420 lacks its
    // final p, and characters left over after a good beginning must fail the whole name.
    for (const char *bad : {"yuv420p7", "yuv420p17", "yuv420", "rgb", "gray1x", "yuv420pf", ""})
        EXPECT_FALSE(parsePixelFormat(bad)) << bad;
}

}  // namespace
}  // namespace render
