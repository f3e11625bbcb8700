// Tests of the stand-in host's API 4 face, through a plug-in of its own whose
// filters run through API 4 while the tests make sources and read frames
// through API 3: the same ledger must count both, and the same mistakes land
// in it. This file speaks API 3, so API 4's numbers (colour families,
// property types, versions) are written out.
#include "held_clip.h"
#include "plugin_test.h"

#include <set>
#include <utility>

using namespace standin;
using namespace standin::test;

// Under AddressSanitizer the host poisons guard zones and row padding.
#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_TEST_POISONED_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, hence
// two branches. The check is nested because a compiler without __has_feature could not parse the
// call if it shared a condition with the defined() test.
#define STANDIN_TEST_POISONED_GUARDS 1
#endif
#endif

namespace {

constexpr int kApi41 = (4 << 16) | 1;  // VS_MAKE_VERSION(4, 1), what the plug-in is built with
// The major version sits above the low 16 bits, so this is 262146 against 262145 for kApi41. The
// plug-in's registration must show 4.1, while the table and the core answer 4.2.
constexpr int kApi42 = (4 << 16) | 2;  // what the face offers

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Keeps the order in which the host lists the functions, which RegistrationIsWhatTheEntryPointGave
// compares along with the names.
std::vector<std::string> functionNames(const PluginInfo &p) {
    std::vector<std::string> names;
    for (const FunctionInfo &f : p.functions)
        names.push_back(f.name);
    return names;
}

// A count of zero or less gives an empty vector without calling propGetInt, so a comparison with
// the expected list fails instead of reading a value that is not there.
std::vector<int64_t> intsOf(const VSMap *map, const char *key) {
    std::vector<int64_t> values;
    for (int i = 0; i < hostApi()->propNumElements(map, key); i++)
        values.push_back(hostApi()->propGetInt(map, key, i, nullptr));
    return values;
}

// Runs each test against the API 4 plug-in loaded through its API 4 entry point. The helpers
// differ in how much of a call's answer they keep: the whole result map, just its error text, one
// integer, or the returned clip.
class Api4Test : public PluginTest {
protected:
    Api4Test() : PluginTest(STANDIN_TEST_PLUGIN4, 4, PluginFace::Api4) {}

    // Calls a function of the plug-in; its result map, or the error in it.
    Map invokeMap(const std::string &function, const std::vector<Arg> &args) {
        Map in = makeArgs(args);
        return Map(host().invoke("misbehave4", function, in));
    }
    std::string invokeError(const std::string &function, const std::vector<Arg> &args) {
        return invokeMap(function, args).error();
    }
    // Passes no arguments, so it suits functions that need none, such as Calls. It does not look
    // at the map's error first, so the function has to succeed and set the key.
    int64_t invokeInt(const std::string &function, const char *key) {
        Map out = invokeMap(function, {});
        return api()->propGetInt(out, key, 0, nullptr);
    }

    // The option picks the variant of the filter's behaviour. The check is an EXPECT because
    // gtest's ASSERT macros return without a value and cannot be used here; after a failure the
    // test therefore goes on with whatever clip the result holds.
    Node misbehave(const std::string &filter, int option, VSNodeRef *clip) {
        FilterResult r = callFilter(filter, {{"clip", clip}, {"option", option}});
        EXPECT_TRUE(r.ok()) << r.error;
        return std::move(r.clip);
    }
};

// Each test here provokes a fault on purpose and looks at the ledger itself.
class Api4FaultTest : public Api4Test {
protected:
    // Replaces the inherited end-of-test step with nothing, since these tests leave faults or live
    // references behind on purpose. A test added to this fixture has to read the ledger in its own
    // body, or nothing checks it.
    void TearDown() override {}
};

// Tries three libraries, one with only the API 3 entry point, one with only the API 4 one and one
// with both, through each of the three faces. With both present, AsHostsDo has to settle on API 4.
TEST(PluginFaces, EachEntryPointIsTakenAsAsked) {
    struct Case {
        const char *library;
        PluginFace face;
        int api;            // 0: refused
        const char *error;  // the start of the message when refused
    };
    const Case cases[] = {
        {STANDIN_TEST_PLUGIN, PluginFace::AsHostsDo, 3, ""},
        {STANDIN_TEST_PLUGIN, PluginFace::Api3, 3, ""},
        {STANDIN_TEST_PLUGIN, PluginFace::Api4, 0, "No entry point found in " STANDIN_TEST_PLUGIN},
        {STANDIN_TEST_PLUGIN4, PluginFace::AsHostsDo, 4, ""},
        {STANDIN_TEST_PLUGIN4, PluginFace::Api4, 4, ""},
        {STANDIN_TEST_PLUGIN4, PluginFace::Api3, 0,
         STANDIN_TEST_PLUGIN4 ": no VapourSynthPluginInit entry point (the library has only the API 4 one)"},
        {STANDIN_TEST_PLUGIN34, PluginFace::AsHostsDo, 4, ""},
        {STANDIN_TEST_PLUGIN34, PluginFace::Api4, 4, ""},
        {STANDIN_TEST_PLUGIN34, PluginFace::Api3, 3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.library) + " through face " + std::to_string(int(c.face)));
        // A new host for each case, so the same library can be loaded again through another face
        // and the ledger check at the end covers this one load.
        Host host;
        if (!c.api) {
            try {
                host.loadPlugin(c.library, c.face);
                ADD_FAILURE() << "the library was loaded";
            } catch (const std::runtime_error &e) {
                // The message is compared whole, so the table has to hold its complete text. An
                // exception of another type is not caught here and fails the test through gtest.
                EXPECT_EQ(std::string(e.what()), c.error);
            }
            continue;
        }
        const PluginInfo &p = host.loadPlugin(c.library, c.face);
        EXPECT_EQ(p.api, c.api);
        // These two flags describe what the library exports, not the face it was loaded through:
        // the library with both entry points must show both as true even when API 3 was asked for.
        EXPECT_EQ(p.exportsInit, std::string(c.library) != STANDIN_TEST_PLUGIN4);
        EXPECT_EQ(p.exportsInit2, std::string(c.library) != STANDIN_TEST_PLUGIN);
        const std::vector<std::string> names = functionNames(p);
        if (std::string(c.library) == STANDIN_TEST_PLUGIN34) {
            // Compares two truth values: the function list must be exactly Api3Only when API 3 was
            // used, and must be something else when API 4 was. This shows which entry point really
            // ran.
            EXPECT_EQ(names.size() == 1 && names[0] == "Api3Only", c.api == 3) << names.size() << " functions";
        }
        EXPECT_TRUE(host.ledger().clean()) << host.ledger().describe();
    }
}

TEST_F(Api4Test, RegistrationIsWhatTheEntryPointGave) {
    const PluginInfo &p = plugin();
    EXPECT_EQ(p.api, 4);
    EXPECT_EQ(p.identifier, "org.standin.misbehave4");
    EXPECT_EQ(p.ns, "misbehave4");
    EXPECT_EQ(p.displayName, "Filters that misbehave, through API 4");
    EXPECT_EQ(p.pluginVersion, (2 << 16) | 5);
    EXPECT_EQ(p.apiVersion, kApi41);
    EXPECT_EQ(p.flags, 0);
    EXPECT_TRUE(p.readOnly);
    EXPECT_EQ(p.configCalls, 1);
    EXPECT_EQ(functionNames(p), (std::vector<std::string>{"Copy", "Scribble", "FreeTwice", "Leak", "Probe", "Lie",
                                                          "Check", "Calls", "Format", "Echo", "Table", "Log",
                                                          "Audio"}));
    EXPECT_EQ(p.function("Copy")->returnType, "clip:vnode;");
    EXPECT_EQ(p.function("Table")->returnType, "any");
    const FunctionInfo *check = p.function("Check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->args, "clip:vnode;amount:float:opt;count:int:opt;names:data[]:opt;extra:int[]:opt:empty;"
                           "still:vframe:opt;sound:anode:opt;");
    ASSERT_EQ(check->parsedArgs.size(), 7u);
    // API 4's vnode and vframe are recorded under API 3's property types, so one argument check
    // can serve both faces. The audio type has no counterpart and keeps only its name.
    EXPECT_EQ(check->parsedArgs[0].type, ptNode);
    EXPECT_EQ(check->parsedArgs[5].type, ptFrame);
    EXPECT_EQ(check->parsedArgs[6].type, ptUnset) << "no value of this host is audio";
    EXPECT_EQ(check->parsedArgs[6].typeName, "anode");

    Host api3;
    // This load has to come before the next check, which looks the plug-in up by namespace on the
    // same host.
    EXPECT_EQ(api3.loadPlugin(STANDIN_TEST_PLUGIN).function("Pass")->returnType, "any");
    EXPECT_EQ(api3.pluginByNamespace("misbehave")->pluginVersion, -1) << "as a real host shows an API 3 plug-in";
}

TEST(ParseArgString, TakesEachApisOwnTypes) {
    struct Case {
        const char *args;
        int api;
        bool valid;
    };
    // The type names are not interchangeable: vnode, vframe and anode belong to API 4, clip and
    // frame to API 3, and each set is refused through the other. The first entry also covers the
    // array, opt and empty suffixes.
    const Case cases[] = {
        {"a:vnode;b:vframe[]:opt;c:anode:opt;d:aframe:opt;e:func;f:int:opt:empty;", 4, true},
        {"a:clip;", 4, false},
        {"a:frame;", 4, false},
        {"a:vnode;", 3, false},
        {"a:anode;", 3, false},
        {"a:clip;b:frame;", 3, true},
    };
    for (const Case &c : cases) {
        if (c.valid)
            EXPECT_NO_THROW(parseArgString(c.args, c.api)) << c.args;
        else
            EXPECT_THROW(parseArgString(c.args, c.api), std::invalid_argument) << c.args << " through API " << c.api;
    }
    const std::vector<ArgSpec> a = parseArgString("a:vnode;b:vframe[]:opt;", 4);
    EXPECT_EQ(a[0].type, ptNode);
    EXPECT_EQ(a[1].type, ptFrame);
    EXPECT_TRUE(a[1].array && a[1].optional);
}

TEST_F(Api4Test, ChecksArgumentsAsItDoesThroughApi3) {
    Node clip = makeClip(preset(pfGray8));
    Frame frame = getFrame(clip, 0);
    struct Case {
        std::vector<Arg> args;
        std::string error;
    };
    // Each entry breaks one rule of Check's argument string. The integer given for amount is
    // refused because nothing converts it to float. A clip given for sound is refused too, as no
    // value of this host has the audio type. Unknown names are gathered into one message.
    const Case cases[] = {
        {{}, "Check: argument clip is required"},
        {{{"clip", clip}, {"amount", 1}}, "Check: argument amount is not of the correct type"},
        {{{"clip", frame}}, "Check: argument clip is not of the correct type"},
        {{{"clip", clip}, {"still", clip}}, "Check: argument still is not of the correct type"},
        {{{"clip", clip}, {"sound", clip}}, "Check: argument sound is not of the correct type"},
        {{{"clip", clip}, {"bogus", 1}, {"other", "x"}}, "Check: no argument(s) named bogus, other"},
        {{{"clip", clip}, {"count", std::vector<int64_t>{1, 2}}},
         "Check: argument count is not of array type but more than one value was supplied"},
        {{{"clip", clip}, {"count", std::vector<int64_t>{}}}, "Check: argument count does not accept empty arrays"},
    };
    // The counter is compared with a reading taken beforehand, so the test does not depend on
    // where it starts. Reading it must not raise it.
    const int64_t before = invokeInt("Calls", "calls");
    for (const Case &c : cases)
        EXPECT_EQ(invokeError("Check", c.args), c.error);
    EXPECT_EQ(invokeInt("Calls", "calls"), before) << "a call that failed its checks reached the create function";
    // An empty array passes for extra, which is declared with the empty suffix, while the same
    // value for count was refused above. This accepted call is also the one that must raise the
    // counter, by exactly one.
    EXPECT_EQ(invokeError("Check", {{"clip", clip}, {"still", frame}, {"extra", std::vector<int64_t>{}}}), "");
    EXPECT_EQ(invokeInt("Calls", "calls"), before + 1);
}

// The filter's clip and frames, read through API 3, are its source's.
TEST_F(Api4Test, AWellBehavedFiltersFramesReadBackThroughApi3) {
    forEachFormat({preset(pfYUV420P8), preset(pfYUV422P10), preset(pfRGBS), preset(pfGray16),
                   format(cmYUV, stFloat, 16, 1, 1)},
                  [&](const VSFormat *f) {
                      // At 70 x 50 the 4:2:0 colour planes are 35 x 25, odd both ways, so a copy
                      // that rounds plane sizes wrongly would show up.
                      Node src = makeClip(f, 70, 50, 12);
                      Node copy = misbehave("Copy", 0, src);
                      const VSVideoInfo &vi = copy.vi();
                      // Compares addresses, not fields: the format reaches the filter by value,
                      // and the host has to map it back to its own single record.
                      EXPECT_EQ(vi.format, f) << "the host's own record of the format";
                      EXPECT_EQ(vi.width, 70);
                      EXPECT_EQ(vi.height, 50);
                      EXPECT_EQ(vi.numFrames, 12);
                      EXPECT_EQ(vi.fpsNum, 25);
                      for (int n : {0, 7}) {
                          Frame out = getFrame(copy, n), in = getFrame(src, n);
                          EXPECT_TRUE(sameFrame(out, in)) << "frame " << n;
                          EXPECT_EQ(sourceOf(out), "A:" + std::to_string(n)) << "properties come from propSrc";
                          EXPECT_EQ(intProp(out, "Copied"), n);
                          EXPECT_EQ(dataProp(out, "Face"), "API 4");
                      }
                      expectAnyOrderGivesTheSameFrames(copy, 5);
                  });
}

TEST_F(Api4Test, NewVideoFrame2SharesThePlanesItIsGiven) {
    Node src = makeClip(preset(pfYUV420P16), 64, 48, 4);
    // The address comparisons below only mean something if the frame fetched here is the very one
    // the filter was given, not a second rendering with the same samples. That is why the source
    // is wrapped in a held clip.
    Node held = heldClip(host(), src);
    Node copy = misbehave("Copy", 2, held);
    Frame out = getFrame(copy, 1), in = getFrame(held, 1);
    EXPECT_TRUE(sameFrame(out, in));
    EXPECT_NE(api()->getReadPtr(out, 0), api()->getReadPtr(in, 0)) << "plane 0 was written";
    for (int p : {1, 2})
        EXPECT_EQ(api()->getReadPtr(out, p), api()->getReadPtr(in, p)) << "plane " << p << " is the input's";
}

// A sample nobody wrote holds junk that differs from one frame to the next,
// so two renderings of the same frame disagree there.
TEST_F(Api4Test, UnwrittenSamplesDifferBetweenRenderings) {
    forEachFormat({preset(pfYUV420P8), preset(pfYUV444P16)}, [&](const VSFormat *f) {
        Node src = makeClip(f, 64, 48, 6);
        Node forgetful = misbehave("Copy", 1, src);
        // Both renderings are of the same frame number, so the filter has to run again for the
        // second request; a frame handed out twice would make the samples agree and fail the test.
        Frame first = getFrame(forgetful, 3), second = getFrame(forgetful, 3), in = getFrame(src, 3);
        for (int y : {0, 20, 47}) {
            EXPECT_NE(sampleAt(first, 0, 63, y), sampleAt(second, 0, 63, y)) << "row " << y;
            // Column 63 is the last of 64 and the one left unwritten, so the comparison covers the
            // 63 columns from 0 to 62 of this single row.
            EXPECT_TRUE(sameRect(first, 0, 0, y, in, 0, y, 63, 1)) << "the rest of row " << y << " was copied";
        }
        // Both frames are alive at once, so they cannot share memory. Position (5, 5) lies inside
        // plane 1 in either format, also at 32 x 24 in 4:2:0.
        Frame a(api()->newVideoFrame(f, 64, 48, nullptr, host().core()));
        Frame b(api()->newVideoFrame(f, 64, 48, nullptr, host().core()));
        EXPECT_NE(sampleAt(a, 1, 5, 5), sampleAt(b, 1, 5, 5)) << "two new frames of the API 3 face";
    });
}

TEST_F(Api4Test, FilterModesMapOntoParallelAndSerialCalls) {
    Node src = makeClip(preset(pfGray8), 64, 48, 24);
    for (int frameState : {0, 1}) {
        SCOPED_TRACE(frameState ? "fmFrameState" : "fmParallel");
        Node probe = misbehave("Probe", frameState, src);
        std::vector<Frame> frames = getFrames(probe, shuffledFrames(24), 4);
        ASSERT_EQ(frames.size(), 24u);
        // Each frame carries the number of overlapping calls the filter had seen, and the largest
        // over all 24 is what counts. One overlap anywhere is enough to prove parallel calls, and
        // enough to break the serial mode's promise of exactly 1.
        int64_t most = 0;
        for (const Frame &f : frames)
            most = std::max(most, intProp(f, "MaxActive"));
        if (frameState)
            EXPECT_EQ(most, 1);
        else
            EXPECT_GT(most, 1);
    }
}

// API 4 has no YCoCg: such a clip shows no format, as a clip of variable
// format does, so an API 4 filter sees it as not constant.
TEST_F(Api4Test, FormatsAreDescribedByValueAndYCoCgIsNone) {
    struct Case {
        const VSFormat *format;
        std::vector<int64_t> described;  // colour family, sample type, bits, bytes, subsampling w and h, planes
        const char *name;
    };
    // YUV420P10, for example, reads as family 3, integer samples, 10 bits in 2 bytes, both
    // subsampling shifts 1 and 3 planes. YCoCg and variable format both give seven zeros.
    const Case cases[] = {
        {preset(pfYUV420P10), {3, 0, 10, 2, 1, 1, 3}, "YUV420P10"},
        {preset(pfRGB24), {2, 0, 8, 1, 0, 0, 3}, "RGB24"},
        {preset(pfGrayH), {1, 1, 16, 2, 0, 0, 1}, "GrayH"},
        {format(cmYUV, stFloat, 32, 1, 0), {3, 1, 32, 4, 1, 0, 3}, "YUV422PS"},
        {format(cmYCoCg, stInteger, 8, 1, 1), {0, 0, 0, 0, 0, 0, 0}, ""},
        {nullptr, {0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format ? c.format->name : "variable format");
        Node clip = makeClip(c.format);
        Map out = invokeMap("Format", {{"clip", clip}});
        ASSERT_EQ(out.error(), "");
        EXPECT_EQ(intsOf(out, "format"), c.described);
        EXPECT_STREQ(api()->propGetData(out, "name", 0, nullptr), c.name);
        // The clip and its frames can disagree: a variable clip describes family 0 but its frames
        // are Gray and show 1. A YCoCg clip shows 0 in both places.
        const int64_t frameFamily = c.format ? c.described[0] : 1;  // frames of a variable clip are Gray8
        EXPECT_EQ(api()->propGetInt(out, "frameColorFamily", 0, nullptr), frameFamily);
    }
}

TEST_F(Api4Test, MapValuesTravelThroughBothFaces) {
    Node clip = makeClip(preset(pfGray8));
    Frame frame = getFrame(clip, 2);
    // The length 9 is passed for texts because a plain literal would end at its NUL: 3 letters,
    // the NUL and 5 letters. The clip is given twice so that an element past the first is read
    // back as well.
    Map out = invokeMap("Echo", {{"ints", std::vector<int64_t>{1, -7}},
                                 {"floats", 0.25},
                                 {"texts", std::string("two\0words", 9)},
                                 {"clips", std::vector<VSNodeRef *>{clip, clip}},
                                 {"frames", frame.get()}});
    ASSERT_EQ(out.error(), "");
    EXPECT_EQ(intsOf(out, "ints"), (std::vector<int64_t>{1, -7}));
    EXPECT_EQ(api()->propGetFloat(out, "floats", 0, nullptr), 0.25);
    EXPECT_EQ(api()->propGetDataSize(out, "texts", 0, nullptr), 9) << "data keeps its size, NUL bytes and all";
    EXPECT_EQ(api()->propNumElements(out, "clips"), 2);
    Node back(api()->propGetNode(out, "clips", 1, nullptr));
    EXPECT_EQ(api()->getVideoInfo(back), api()->getVideoInfo(clip)) << "the same node";
    Frame again(api()->propGetFrame(out, "frames", 0, nullptr));
    EXPECT_EQ(api()->getReadPtr(again, 0), api()->getReadPtr(frame, 0)) << "the same frame";
    // One entry for each argument, in the order passed: integer, float, data, video node, video
    // frame. The numbers skipped, 4 and 6, are API 4's function and audio node.
    EXPECT_EQ(intsOf(out, "types"), (std::vector<int64_t>{1, 2, 3, 5, 7})) << "API 4's property types";
    EXPECT_EQ(api()->propGetInt(out, "hint", 0, nullptr), 1) << "dtUtf8 is kept";
    EXPECT_EQ(api()->propGetInt(out, "errorCode", 0, nullptr), 3) << "peError from a map that holds an error";
}

TEST_F(Api4Test, TheTableIsFullAndTellsItsVersion) {
    Map out = invokeMap("Table", {});
    EXPECT_EQ(api()->propGetInt(out, "emptySlots", 0, nullptr), 0);
    // The version comes from the host, not from the plug-in, which was built with 4.1.
    EXPECT_EQ(api()->propGetInt(out, "apiVersion", 0, nullptr), kApi42);
    EXPECT_EQ(api()->propGetInt(out, "coreApi", 0, nullptr), kApi42);
    EXPECT_EQ(api()->propGetInt(out, "threads", 0, nullptr), host().threads());
}

TEST_F(Api4Test, LoggedMessagesAreKeptAndReachTheHandlers) {
    Map out = invokeMap("Log", {});
    EXPECT_EQ(api()->propGetInt(out, "handled", 0, nullptr), 1);
    EXPECT_EQ(api()->propGetInt(out, "removed", 0, nullptr), 1);
    EXPECT_EQ(api()->propGetInt(out, "freed", 0, nullptr), 1) << "removing a handler frees its data";
    const std::vector<LoggedMessage> messages = host().messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].level, MessageLevel::Warning);
    EXPECT_EQ(messages[0].text, "Log: careful");
}

TEST_F(Api4FaultTest, EachMistakeLandsInTheLedger) {
    struct Case {
        const char *filter;
        int option;
        std::vector<int> frames;  // fetched one after the other
        const char *fault;        // empty: none
    };
    // A fault that depends on several requests needs them all: the first Lie entry shows nothing
    // until frame 0 of the source has been asked for on behalf of both frame 0 and frame 1. The
    // entries without a fault guard against the ledger reporting permitted requests.
    const Case cases[] = {
        {"Scribble", 0, {3}, "Guard memory corrupted in frame 3 returned from Scribble: plane 0, padding of row 3"},
        {"FreeTwice", 0, {3}, "freeFrame: a reference to frame #"},
        {"Lie", 0, {0, 1}, "Lie declared rpNoFrameReuse for its dependency SourceClip(A) but requested frame 0 of it "
                           "for frames 0 and 1"},
        {"Lie", 1, {3}, "Lie declared rpStrictSpatial for its dependency SourceClip(A) but requested frame 4 of it "
                        "for frame 3"},
        {"Lie", 2, {3}, "Lie requested frame 3 of SourceClip(A), which is not among its dependencies (making frame 3)"},
        {"Lie", 3, {0, 1, 2}, ""},  // rpFrameReuseLastOnly lets the last frame be asked for again
        {"Copy", 0, {0, 1, 1}, ""},  // the same frame made twice is no reuse
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.option));
        // A host of its own for each case keeps one filter's faults out of the next one's count.
        // This local variable hides the fixture's host() inside the loop.
        Host host(2);
        host.loadPlugin(STANDIN_TEST_PLUGIN4, PluginFace::Api4);
        ClipSpec clipSpec;
        clipSpec.format = host.preset(pfYUV420P8);
        Node src(host.sourceClip(clipSpec));
        {
            // The inner block ends the maps and the filter before the ledger is read; while they
            // live, their references would be counted as still held.
            Map in = makeArgs({{"clip", src}, {"option", c.option}});
            Map out(host.invoke("misbehave4", c.filter, in));
            ASSERT_EQ(out.error(), "");
            Node filter(api()->propGetNode(out, "clip", 0, nullptr));
#ifdef STANDIN_TEST_POISONED_GUARDS
            if (std::string(c.filter) == "Scribble") {
                // The sanitizer stops the write itself, before any guard check.
                GTEST_FLAG_SET(death_test_style, "threadsafe");
                // The write happens in a child process, which dies of it, so this process never
                // makes the frame and its ledger shows no fault. The checks after the block would
                // fail, hence the continue. The threadsafe style starts the test program afresh
                // for the child instead of relying on a bare fork, which matters once threads
                // exist.
                EXPECT_DEATH(host.getFrame(filter, 3), "use-after-poison");
                continue;
            }
#endif
            for (int n : c.frames)
                Frame f(host.getFrame(filter, n));
        }
        // The source node is declared outside the block and has to be released by hand before the
        // ledger is read, or the node count below would not be zero.
        src.reset();
        LedgerReport r = host.ledger();
        EXPECT_EQ(r.liveFrameRefs, 0) << r.describe();
        EXPECT_EQ(r.liveNodeRefs, 0) << r.describe();
        if (!*c.fault) {
            EXPECT_TRUE(r.faults.empty()) << r.describe();
            continue;
        }
        // Exactly one fault, so a mistake reported twice also fails. It is an ASSERT because the
        // next line reads the first entry.
        ASSERT_EQ(r.faults.size(), 1u) << r.describe();
        // Looks for a part of the message, since some texts go on with a frame number the table
        // cannot know, as after "frame #".
        EXPECT_TRUE(contains(r.faults[0], c.fault)) << r.faults[0];
    }
}

TEST_F(Api4FaultTest, LeaksAndUnsupportedCallsShow) {
    Node src = makeClip(preset(pfGray8));
    {
        // The filter node and the frame fetched from it are both released at the end of this
        // block. With the source released as well, the reference that Leak kept is the only one
        // left to count.
        Node leak = misbehave("Leak", 0, src);
        Frame f = getFrame(leak, 0);
    }
    src.reset();
    // The temporary result map lives until the end of this statement, long enough for the read.
    // The call has to come before the ledger is read, as its fault is checked below.
    EXPECT_EQ(api()->propGetInt(invokeMap("Audio", {}), "result", 0, nullptr), 0);
    LedgerReport r = host().ledger();
    EXPECT_EQ(r.liveFrameRefs, 1) << r.describe();
    ASSERT_EQ(r.live.size(), 1u) << r.describe();
    EXPECT_TRUE(contains(r.live[0], "1 frame reference to frame #")) << r.live[0];
    // The ledger names the frame's maker, not its holder: the reference was left by Leak, but the
    // frame is its source's.
    EXPECT_TRUE(contains(r.live[0], "made by SourceClip(A) for frame 0")) << r.live[0];
    ASSERT_EQ(r.faults.size(), 1u) << r.describe();
    EXPECT_EQ(r.faults[0], "queryAudioFormat is not supported by the stand-in host");
}

}  // namespace
