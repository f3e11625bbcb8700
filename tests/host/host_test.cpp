// Tests of the stand-in host, through a plug-in whose filters misbehave on
// purpose: each mistake must land in the ledger, and correct use must leave
// it clean.
#include "plugin_test.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

using namespace standin;
using namespace standin::test;

// Under AddressSanitizer the host poisons guard zones and row padding.
#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_TEST_POISONED_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The query sits in an
// #if of its own because a preprocessor without __has_feature could not parse the call, even
// behind a defined() test on the same line.
#define STANDIN_TEST_POISONED_GUARDS 1
#endif
#endif

namespace {

// The match is plain and case-sensitive, and an empty part is found in any text, so an expected
// message must not be left empty.
bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// Every line gets its own newline, so a part without a newline can only match inside one ledger
// line, never across the seam of two.
std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

class HostTest : public PluginTest {
protected:
    // The plug-in has only the API 3 entry point, whatever MORVANE_TEST_API asks for.
    HostTest() : PluginTest(STANDIN_TEST_PLUGIN, 4, PluginFace::Api3) {}

    // Calls a function that returns no clip; gives its error or "".
    std::string invokeError(const std::string &function, const std::vector<Arg> &args) {
        // Both maps are freed on return, together with the references that the arguments put into
        // them. The error leaves as a string of its own, so it stays valid afterwards.
        Map in = makeArgs(args);
        Map out(host().invoke("misbehave", function, in));
        return out.error();
    }

    // Reads the plug-in's own count of calls to the create function of Check. Callers compare two
    // readings, so the starting value does not matter. The null error pointer makes a missing
    // "calls" key fatal to the process, so the function Calls has to set it.
    int checkCreateCalls() {
        Map in;
        Map out(host().invoke("misbehave", "Calls", in));
        return static_cast<int>(api()->propGetInt(out, "calls", 0, nullptr));
    }

    // A failure is reported with EXPECT because ASSERT needs a function returning void. After a
    // failed creation the caller still gets the clip member as it stands, and the test runs on.
    Node misbehave(const std::string &filter, int option, VSNodeRef *clip) {
        FilterResult r = callFilter(filter, {{"clip", clip}, {"option", option}});
        EXPECT_TRUE(r.ok()) << r.error;
        // A member of a local object is not moved implicitly on return, so without std::move this
        // would ask for a copy.
        return std::move(r.clip);
    }
};

// Each test here provokes a fault on purpose and looks at the ledger itself.
class FaultTest : public HostTest {
protected:
    // Replaces the inherited teardown with nothing, so a fault or a live reference left here is
    // judged only by what the test itself expects. A new test in this fixture has to read the
    // ledger, or its mistakes go unseen.
    void TearDown() override {}
};

// The host's functions never throw, in the declarations the plug-in builds
// against and in the host that fills the table.
static_assert(noexcept(std::declval<const VSAPI &>().createMap()));
// The operand of noexcept is never evaluated, so the null arguments are only there to form a call
// of the right type.
static_assert(noexcept(std::declval<const VSAPI &>().getWritePtr(nullptr, 0)));
static_assert(noexcept(std::declval<const VSAPI &>().getCoreInfo2(nullptr, nullptr)));

TEST_F(HostTest, LoadsThroughTheEntryPoint) {
    const PluginInfo &p = plugin();
    EXPECT_EQ(p.identifier, "org.standin.misbehave");
    EXPECT_EQ(p.ns, "misbehave");
    EXPECT_EQ(p.displayName, "Filters that misbehave");
    EXPECT_EQ(p.apiVersion, VAPOURSYNTH_API_VERSION);
    EXPECT_TRUE(p.readOnly);
    EXPECT_EQ(p.configCalls, 1);
    EXPECT_FALSE(p.exportsInit2);
    std::vector<std::string> names;
    for (const FunctionInfo &f : p.functions)
        names.push_back(f.name);
    // The vectors are compared in order and length, so a function added to the test plug-in, or
    // registered in another place, must be added here at the same position.
    EXPECT_EQ(names, (std::vector<std::string>{"Pass", "Scribble", "FreeTwice", "Unrequested", "Leak", "Fail", "Probe",
                                               "Check", "Calls", "NodeTwice", "LateRegister", "Throw"}));
    const FunctionInfo *check = p.function("Check");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->args, "clip:clip;amount:float:opt;count:int:opt;names:data[]:opt;extra:int[]:opt:empty;");
    // Stops the test on a mismatch, since the lines below index entries 3 and 4 directly.
    ASSERT_EQ(check->parsedArgs.size(), 5u);
    EXPECT_EQ(check->parsedArgs[3].name, "names");
    EXPECT_EQ(check->parsedArgs[3].type, ptData);
    EXPECT_TRUE(check->parsedArgs[3].array);
    EXPECT_TRUE(check->parsedArgs[4].empty);
    // Addresses are compared, not contents: both lookups must lead to the very object that the
    // fixture holds. An unknown namespace gives null rather than an error.
    EXPECT_EQ(host().pluginByNamespace("misbehave"), &p);
    EXPECT_EQ(host().pluginById("org.standin.misbehave"), &p);
    EXPECT_EQ(host().pluginByNamespace("trans"), nullptr);
}

TEST_F(HostTest, RefusesASecondLoadAndMissingLibraries) {
    // A try block stands in for EXPECT_THROW because the message matters too. The fixture has
    // already loaded this library, so one more load is enough to provoke the refusal.
    try {
        host().loadPlugin(STANDIN_TEST_PLUGIN);
        ADD_FAILURE() << "a second load of the same identifier succeeded";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(contains(e.what(), "identifier org.standin.misbehave is already loaded")) << e.what();
    }
    EXPECT_THROW(host().loadPlugin("/nonexistent/libnothing.so"), std::runtime_error);
}

// A plug-in's path goes to the system in UTF-8 whatever it holds: a folder
// named outside ASCII and, on Windows, forward slashes. A library that is
// not there is refused with its path and the system's reason.
TEST(PluginLoading, TakesAPathOutsideAsciiAndNamesAMissingOne) {
    namespace fs = std::filesystem;
    // generic_u8string gives forward slashes on every system. Its result is a u8string, which does
    // not convert to std::string, so the bytes are copied over one by one unchanged.
    auto utf8 = [](const fs::path &p) {
        const std::u8string s = p.generic_u8string();
        return std::string(s.begin(), s.end());
    };
    fs::path folder = fs::temp_directory_path() / fs::path(u8"standin Grüße λ ");
    // The clock reading joins the last path component without a separator and gives each run a
    // folder of its own, so a folder left by an aborted run does not get in the way.
    folder += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    fs::create_directories(folder);
    const fs::path library = folder / fs::path(STANDIN_TEST_PLUGIN).filename();
    fs::copy_file(STANDIN_TEST_PLUGIN, library);
    {
        // The host lives in an inner block and is gone before the folder is removed. Windows
        // refuses to delete a library file that is still loaded.
        Host host;
        const PluginInfo &p = host.loadPlugin(utf8(library));
        EXPECT_EQ(p.identifier, "org.standin.misbehave");
        const std::string missing = utf8(folder / "absent.dll");
        try {
            host.loadPlugin(missing);
            ADD_FAILURE() << "a library that is not there was loaded";
        } catch (const std::runtime_error &e) {
            const std::string prefix = "cannot load " + missing + ": ";
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
            // The system's reason differs by platform and language, so the test only asks that
            // some text follows the prefix.
            EXPECT_GT(std::string(e.what()).size(), prefix.size()) << e.what();
        }
    }
    fs::remove_all(folder);
}

TEST(ParseArgString, ReadsEveryTypeAndFlag) {
    std::vector<ArgSpec> a = parseArgString("a:int;b:float[]:opt;c:data:opt:empty;d:clip;e:frame;f:func;");
    ASSERT_EQ(a.size(), 6u);
    // The entries stand in the same order as a to f in the string, so index i checks both the type
    // and the position of an argument.
    const char types[] = {ptInt, ptFloat, ptData, ptNode, ptFrame, ptFunction};
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_EQ(a[i].type, types[i]) << a[i].name;
    // The flags are independent of each other: b is an array and optional but not empty, c is
    // optional and empty without being an array, and a has none of the three.
    EXPECT_TRUE(a[1].array && a[1].optional && !a[1].empty);
    EXPECT_TRUE(a[2].optional && a[2].empty && !a[2].array);
    EXPECT_FALSE(a[0].optional || a[0].array || a[0].empty);
    // A function without arguments has an empty string, which parses to no entries and is not an
    // error.
    EXPECT_TRUE(parseArgString("").empty());
}

TEST(ParseArgString, RejectsMalformedEntries) {
    // In order: no type, an unknown type, a name starting with a digit, an unknown flag, a name
    // used twice, and an empty name.
    for (const char *bad : {"a", "a:integer;", "1a:int;", "a:int:maybe;", "a:int;a:float;", ":int;"})
        EXPECT_THROW(parseArgString(bad), std::invalid_argument) << bad;
}

TEST_F(HostTest, ChecksArgumentsBeforeTheCreateFunction) {
    Node clip = makeClip(preset(pfGray8));
    struct Case {
        std::vector<Arg> args;
        std::string error;
    };
    // Types are not converted: an int for a float argument is refused, and so is a float for an
    // int. Unknown names are gathered into one message. A list of two or of no values is refused
    // for count, which is neither an array nor marked empty.
    const Case cases[] = {
        {{}, "Check: argument clip is required"},
        {{{"clip", clip}, {"amount", 1}}, "Check: argument amount is not of the correct type"},
        {{{"clip", clip}, {"count", 1.0}}, "Check: argument count is not of the correct type"},
        {{{"clip", 5}}, "Check: argument clip is not of the correct type"},
        {{{"clip", clip}, {"bogus", 1}}, "Check: no argument(s) named bogus"},
        {{{"clip", clip}, {"bogus", 1}, {"other", "x"}}, "Check: no argument(s) named bogus, other"},
        {{{"clip", clip}, {"count", std::vector<int64_t>{1, 2}}},
         "Check: argument count is not of array type but more than one value was supplied"},
        {{{"clip", clip}, {"count", std::vector<int64_t>{}}}, "Check: argument count does not accept empty arrays"},
    };
    // Taken before the loop, so that the eight refused calls can be shown to leave the count
    // alone.
    const int before = checkCreateCalls();
    for (const Case &c : cases)
        EXPECT_EQ(invokeError("Check", c.args), c.error);
    EXPECT_EQ(checkCreateCalls(), before) << "a call that failed its checks reached the create function";

    // A single string is accepted for names, declared as data[], and an empty list for extra,
    // because extra carries the empty flag.
    EXPECT_EQ(invokeError("Check", {{"clip", clip},
                                    {"amount", 0.5},
                                    {"count", 3},
                                    {"names", "a"},
                                    {"extra", std::vector<int64_t>{}}}),
              "");
    EXPECT_EQ(invokeError("Check", {{"clip", clip}, {"extra", std::vector<int64_t>{1, 2, 3}}}), "");
    // Only the two accepted calls count: the eight refused ones and the reading through Calls
    // itself add nothing.
    EXPECT_EQ(checkCreateCalls(), before + 2);
    EXPECT_EQ(invokeError("Missing", {}), "Function 'Missing' not found in misbehave");
}

TEST_F(HostTest, MapsKeepOrderTypesAndErrors) {
    const VSAPI *vs = api();
    Map m;
    EXPECT_EQ(vs->propSetInt(m, "z", 1, paAppend), 0);
    EXPECT_EQ(vs->propSetFloat(m, "a", 2.5, paAppend), 0);
    EXPECT_EQ(vs->propSetData(m, "m", "text", -1, paAppend), 0);
    // A second append to z adds a value to the key and does not move it, so the keys stay in the
    // order z, a, m.
    EXPECT_EQ(vs->propSetInt(m, "z", 7, paAppend), 0);
    ASSERT_EQ(vs->propNumKeys(m), 3);
    EXPECT_STREQ(vs->propGetKey(m, 0), "z");
    EXPECT_STREQ(vs->propGetKey(m, 1), "a");
    EXPECT_STREQ(vs->propGetKey(m, 2), "m");
    EXPECT_EQ(vs->propNumElements(m, "z"), 2);
    // An absent key answers -1, while a key that exists without values answers 0, as the touched
    // key t shows further down.
    EXPECT_EQ(vs->propNumElements(m, "none"), -1);
    EXPECT_EQ(vs->propGetType(m, "a"), ptFloat);
    EXPECT_EQ(vs->propGetType(m, "none"), ptUnset);

    // Starts at a value that is not success, so a call that forgot to write the error code would
    // be noticed.
    int err = -1;
    EXPECT_EQ(vs->propGetInt(m, "z", 1, &err), 7);
    EXPECT_EQ(err, 0);
    vs->propGetInt(m, "none", 0, &err);
    EXPECT_EQ(err, peUnset);
    vs->propGetInt(m, "a", 0, &err);
    EXPECT_EQ(err, peType);
    // z holds two values at indices 0 and 1, so index 2 is the first one out of range.
    vs->propGetInt(m, "z", 2, &err);
    EXPECT_EQ(err, peIndex);
    // The size -1 passed to propSetData means that the host measures the string itself: "text"
    // gives 4, without the terminating zero.
    EXPECT_EQ(vs->propGetDataSize(m, "m", 0, &err), 4);
    EXPECT_STREQ(vs->propGetData(m, "m", 0, &err), "text");

    EXPECT_EQ(vs->propSetFloat(m, "z", 1.0, paAppend), 1) << "appending another type";
    // Appending must keep the key's type, but replacing drops the old values first and so may
    // change it. Both ints go and one float remains.
    EXPECT_EQ(vs->propSetFloat(m, "z", 1.0, paReplace), 0);
    EXPECT_EQ(vs->propGetType(m, "z"), ptFloat);
    EXPECT_EQ(vs->propNumElements(m, "z"), 1);
    // paTouch creates the key without storing the value given, hence no elements afterwards.
    EXPECT_EQ(vs->propSetInt(m, "t", 0, paTouch), 0);
    EXPECT_EQ(vs->propNumElements(m, "t"), 0);
    EXPECT_EQ(vs->propDeleteKey(m, "a"), 1);
    EXPECT_EQ(vs->propDeleteKey(m, "a"), 0);
    // With a deleted the keys close up to z, m, t, so m moves from index 2 to index 1.
    EXPECT_STREQ(vs->propGetKey(m, 1), "m");

    EXPECT_EQ(vs->getError(m), nullptr);
    // Setting an error throws away the keys the map held, so a map carries either values or an
    // error. Clearing the map removes the error again.
    vs->setError(m, "broken");
    EXPECT_STREQ(vs->getError(m), "broken");
    EXPECT_EQ(vs->propNumKeys(m), 0);
    vs->clearMap(m);
    EXPECT_EQ(vs->getError(m), nullptr);
}

TEST_F(HostTest, ReferencesInMapsAreTheirOwnAndCount) {
    const VSAPI *vs = api();
    Node clip = makeClip(preset(pfGray8));
    Frame frame = getFrame(clip, 0);
    // clip and frame already hold references of their own, so the checks below count from this
    // reading and not from zero.
    const LedgerReport before = host().ledger();
    {
        Map m;
        vs->propSetNode(m, "clip", clip, paAppend);
        vs->propSetFrame(m, "frame", frame, paAppend);
        EXPECT_EQ(host().ledger().liveNodeRefs, before.liveNodeRefs + 1);
        EXPECT_EQ(host().ledger().liveFrameRefs, before.liveFrameRefs + 1);
        // The reference from propGetNode belongs to the caller and must be freed, which the Node
        // does at the end of the block. The map's own reference is counted apart from it.
        Node again(vs->propGetNode(m, "clip", 0, nullptr));
        EXPECT_NE(again.get(), clip.get()) << "propGetNode hands out a reference of its own";
        EXPECT_EQ(host().ledger().liveNodeRefs, before.liveNodeRefs + 2);
        // The new value takes a reference and the old one gives one back, so the sum stays at two
        // above the start: one in the map, one in again.
        vs->propSetNode(m, "clip", clip, paReplace);  // releases the old value
        EXPECT_EQ(host().ledger().liveNodeRefs, before.liveNodeRefs + 2);
    }
    EXPECT_EQ(host().ledger().liveNodeRefs, before.liveNodeRefs);
    EXPECT_EQ(host().ledger().liveFrameRefs, before.liveFrameRefs);
}

TEST_F(HostTest, FatalMisusesAbortWithAMessage) {
    // The host runs threads, and a plain fork carries over only the calling one. The threadsafe
    // style starts the test program afresh for each death check, so the code above such a check
    // runs again in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const VSAPI *vs = api();
    Map m;
    // With a null error pointer there is no way to report the missing key, so the host aborts. The
    // same read with an error pointer merely returns peUnset.
    EXPECT_DEATH(vs->propGetInt(m, "missing", 0, nullptr), "\"missing\".*not set");
    EXPECT_DEATH(vs->getFrameAsync(0, nullptr, nullptr, nullptr), "standin host: getFrameAsync is not implemented");
    EXPECT_DEATH(vs->createFunc(nullptr, nullptr, nullptr, nullptr, nullptr), "createFunc is not implemented");
    Node clip = makeClip(preset(pfGray8));
    Frame f = getFrame(clip, 0);
    EXPECT_DEATH(vs->getReadPtr(f, 1), "plane 1 does not exist in a Gray8 frame");
}

TEST_F(HostTest, FormatsHaveOneDescriptionEach) {
    struct Row {
        int id;
        const char *name;
        int bytes;
        int ssW, ssH, planes;
    };
    const Row rows[] = {
        {pfGray8, "Gray8", 1, 0, 0, 1},         {pfGray16, "Gray16", 2, 0, 0, 1},
        {pfGrayH, "GrayH", 2, 0, 0, 1},         {pfGrayS, "GrayS", 4, 0, 0, 1},
        {pfYUV420P8, "YUV420P8", 1, 1, 1, 3},   {pfYUV422P10, "YUV422P10", 2, 1, 0, 3},
        {pfYUV410P8, "YUV410P8", 1, 2, 2, 3},   {pfYUV411P8, "YUV411P8", 1, 2, 0, 3},
        {pfYUV440P8, "YUV440P8", 1, 0, 1, 3},   {pfYUV444P14, "YUV444P14", 2, 0, 0, 3},
        {pfYUV444PH, "YUV444PH", 2, 0, 0, 3},   {pfYUV444PS, "YUV444PS", 4, 0, 0, 3},
        {pfRGB24, "RGB24", 1, 0, 0, 3},         {pfRGB30, "RGB30", 2, 0, 0, 3},
        {pfRGB48, "RGB48", 2, 0, 0, 3},         {pfRGBS, "RGBS", 4, 0, 0, 3},
    };
    // Collects distinct addresses. If two presets shared a description, the set would end up
    // smaller than the table.
    std::set<const VSFormat *> seen;
    for (const Row &r : rows) {
        const VSFormat *f = preset(r.id);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_STREQ(f->name, r.name);
        EXPECT_EQ(f->id, r.id);
        EXPECT_EQ(f->bytesPerSample, r.bytes) << r.name;
        EXPECT_EQ(f->subSamplingW, r.ssW) << r.name;
        EXPECT_EQ(f->subSamplingH, r.ssH) << r.name;
        EXPECT_EQ(f->numPlanes, r.planes) << r.name;
        // Registering a preset's own parameters must return the same pointer, so that code may
        // compare formats by address instead of field by field.
        EXPECT_EQ(format(f->colorFamily, f->sampleType, f->bitsPerSample, f->subSamplingW, f->subSamplingH), f)
            << r.name << ": registerFormat gives the preset itself";
        EXPECT_EQ(api()->getFormatPreset(r.id, host().core()), f);
        seen.insert(f);
    }
    EXPECT_EQ(seen.size(), std::size(rows));
    EXPECT_EQ(preset(pfCompatYUY2), nullptr);

    // This format matches none of the presets above: registering it makes a new description, and
    // registering it a second time must find that one again.
    const VSFormat *ycocg = format(cmYCoCg, stInteger, 8, 0, 0);
    ASSERT_NE(ycocg, nullptr);
    EXPECT_EQ(ycocg->numPlanes, 3);
    EXPECT_EQ(format(cmYCoCg, stInteger, 8, 0, 0), ycocg);
    EXPECT_EQ(seen.count(ycocg), 0u);
    const VSFormat *yuv420ps = format(cmYUV, stFloat, 32, 1, 1);
    ASSERT_NE(yuv420ps, nullptr);
    EXPECT_STREQ(yuv420ps->name, "YUV420PS");

    struct Bad {
        int cf, st, bits, ssW, ssH;
    };
    // The cases in turn: too few bits, too many bits, a float width that is neither 16 nor 32,
    // subsampling too high and below zero, subsampled RGB, subsampled gray, the compat family, and
    // a sample type that is neither integer nor float. Each gives null and no abort.
    for (const Bad &b : {Bad{cmYUV, stInteger, 7, 1, 1}, Bad{cmYUV, stInteger, 33, 0, 0}, Bad{cmYUV, stFloat, 24, 0, 0},
                         Bad{cmYUV, stInteger, 8, 5, 0}, Bad{cmYUV, stInteger, 8, 0, -1}, Bad{cmRGB, stInteger, 8, 1, 0},
                         Bad{cmGray, stInteger, 8, 0, 1}, Bad{cmCompat, stInteger, 8, 0, 0}, Bad{cmYUV, 2, 8, 0, 0}})
        EXPECT_EQ(format(b.cf, b.st, b.bits, b.ssW, b.ssH), nullptr) << b.cf << " " << b.st << " " << b.bits;
}

// Each new frame draws its own strides, so a filter that reads or writes one
// frame with another's stride is caught; every stride keeps a host's 32-byte
// alignment and pads the row by at least one such step.
TEST_F(HostTest, EveryFrameAndPlaneHasAPaddedAlignedStrideOfItsOwn) {
    forEachFormat(commonFormats(), [&](const VSFormat *f) {
        // 64 fills whole 32-byte steps and 70 does not, so both the exact and the rounded-up row
        // length are tried.
        for (auto [w, h] : {std::pair{64, 48}, std::pair{70, 50}}) {
            std::vector<std::set<int>> stridesOfPlane(f->numPlanes);
            for (int i = 0; i < 8; i++) {
                Frame a(api()->newVideoFrame(f, w, h, nullptr, host().core()));
                ASSERT_TRUE(a);
                std::set<int> ofThisFrame;
                for (int p = 0; p < f->numPlanes; p++) {
                    // Subsampling applies to planes 1 and 2 only; plane 0 keeps the full size.
                    const int ssW = p ? f->subSamplingW : 0, ssH = p ? f->subSamplingH : 0;
                    EXPECT_EQ(a.width(p), w >> ssW);
                    EXPECT_EQ(a.height(p), h >> ssH);
                    const int stride = api()->getStride(a, p);
                    // The row length is rounded up to 32 bytes and one more step is added. For 70
                    // one-byte samples: (70 + 31) / 32 * 32 = 96, plus 32 gives a stride of at
                    // least 128.
                    EXPECT_GE(stride, (a.width(p) * f->bytesPerSample + 31) / 32 * 32 + 32) << "plane " << p;
                    EXPECT_EQ(stride % 32, 0);
                    EXPECT_EQ(reinterpret_cast<uintptr_t>(api()->getReadPtr(a, p)) % 32, 0u);
                    stridesOfPlane[p].insert(stride);
                    ofThisFrame.insert(stride);
                    // Unwritten samples are junk that no filter would write.
                    const double junk = sampleAt(a, p, w >> ssW >> 1, 0);
                    EXPECT_TRUE(std::isnan(junk) || junk != 0) << "plane " << p;
                }
                // Without horizontal subsampling the planes are equally wide and their strides
                // must differ pairwise. Otherwise only planes 1 and 2 share a width, so only they
                // are compared. Gray formats have no subsampling and take the first branch, so the
                // second never asks for a plane that is not there.
                if (f->subSamplingW == 0)
                    EXPECT_EQ(ofThisFrame.size(), size_t(f->numPlanes)) << "planes of one width take different strides";
                else
                    EXPECT_NE(api()->getStride(a, 1), api()->getStride(a, 2));
            }
            // Strides may repeat between frames, so the test asks for three different values among
            // eight frames and not for eight.
            for (int p = 0; p < f->numPlanes; p++)
                EXPECT_GE(stridesOfPlane[p].size(), 3u) << "8 frames of one format and size, plane " << p;
        }
    });
}

TEST_F(HostTest, CopyFrameCopiesSamplesAndEveryProperty) {
    Node clip = makeClip(preset(pfYUV420P10), 64, 48, 10, 25, 1, "A");
    Frame src = getFrame(clip, 4);
    // getFrame hands out a const reference, hence the cast. The added property is one the source
    // clip does not write, so the copy must take over the whole set and not just the known names.
    api()->propSetFloat(api()->getFramePropsRW(const_cast<VSFrameRef *>(src.get())), "_Extra", 1.5, paReplace);
    Frame copy(api()->copyFrame(src, host().core()));
    EXPECT_TRUE(sameFrame(copy, src));
    EXPECT_EQ(sourceOf(copy), "A:4");
    EXPECT_EQ(api()->propGetFloat(api()->getFramePropsRO(copy), "_Extra", 0, nullptr), 1.5);

    // The fourth argument gives properties only, not samples. With null, as for bare below, the
    // frame starts without any, and copyFrameProps can bring them in later.
    Frame fresh(api()->newVideoFrame(preset(pfYUV420P10), 64, 48, src, host().core()));
    EXPECT_EQ(sourceOf(fresh), "A:4") << "the property source's properties come along";
    Frame bare(api()->newVideoFrame(preset(pfYUV420P10), 64, 48, nullptr, host().core()));
    EXPECT_EQ(api()->propNumKeys(api()->getFramePropsRO(bare)), 0);
    api()->copyFrameProps(src, const_cast<VSFrameRef *>(bare.get()), host().core());
    EXPECT_EQ(sourceOf(bare), "A:4");
}

// As in a real host, a copy shares its source's planes until the first write
// pointer of a plane is asked for, and only that plane is then copied.
TEST_F(HostTest, CopyFrameSharesEachPlaneUntilItsWritePointerIsAskedFor) {
    Node clip = makeClip(preset(pfYUV420P8), 64, 48, 10, 25, 1, "A");
    Frame src = getFrame(clip, 4);
    const int64_t before = host().copiedPlanes();
    Frame copy(api()->copyFrame(src, host().core()));
    // Compares read pointers, since asking for one does not separate the planes. Asking for a
    // write pointer here would cause the very copy being measured.
    auto shared = [&](int p) { return api()->getReadPtr(copy, p) == api()->getReadPtr(src, p); };
    for (int p = 0; p < 3; p++) {
        EXPECT_TRUE(shared(p)) << "plane " << p;
        EXPECT_EQ(api()->getStride(copy, p), api()->getStride(src, p)) << "a shared plane keeps its layout";
    }
    EXPECT_EQ(host().copiedPlanes(), before) << "copyFrame itself copies nothing";

    auto *writable = const_cast<VSFrameRef *>(copy.get());
    uint8_t *plane1 = api()->getWritePtr(writable, 1);
    EXPECT_EQ(host().copiedPlanes(), before + 1);
    EXPECT_FALSE(shared(1));
    EXPECT_TRUE(shared(0) && shared(2)) << "the other planes stay shared";
    // New frames draw their own strides, but a plane split off for writing keeps the old one, so a
    // stride read before getWritePtr still holds after it.
    EXPECT_EQ(api()->getStride(copy, 1), api()->getStride(src, 1));
    EXPECT_TRUE(sameFrame(copy, src)) << "the copied plane holds the source's samples";
    const int original = int(sampleAt(src, 1, 0, 0));
    // Flipping all eight bits changes the sample whatever its value was, so the checks below
    // cannot pass by chance.
    plane1[0] ^= 0xff;
    EXPECT_EQ(sampleAt(copy, 1, 0, 0), original ^ 0xff);
    EXPECT_EQ(sampleAt(src, 1, 0, 0), original) << "the source is untouched";
    // The plane belongs to the copy alone by now, so asking again returns the same address and
    // leaves earlier writes in place.
    EXPECT_EQ(api()->getWritePtr(writable, 1), plane1) << "a plane is copied once";
    EXPECT_EQ(host().copiedPlanes(), before + 1);

    // Once the source is gone the copy holds plane 0 alone: nothing to copy.
    const uint8_t *plane0 = api()->getReadPtr(copy, 0);
    // Drops the other user of plane 0. The write pointer must then equal the read pointer taken
    // before, with no further copy counted.
    src.reset();
    EXPECT_EQ(api()->getWritePtr(writable, 0), plane0);
    EXPECT_EQ(host().copiedPlanes(), before + 1);
    Frame fresh(api()->newVideoFrame(preset(pfGray8), 64, 48, nullptr, host().core()));
    api()->getWritePtr(const_cast<VSFrameRef *>(fresh.get()), 0);
    EXPECT_EQ(host().copiedPlanes(), before + 1) << "a new frame's planes are its own";
}

// Many threads copy one frame, write their copies and release them at once;
// the shared planes are counted so that the last user frees them.
TEST_F(HostTest, SharedPlanesSurviveCopiesFromManyThreads) {
    Node clip = makeClip(preset(pfYUV444P16), 64, 48, 10, 25, 1, "A");
    Frame src = getFrame(clip, 2);
    const int64_t before = host().copiedPlanes();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&, t] {
            // The threads use raw references and free each by hand, so that releases happen at
            // full speed while other threads are copying the same source.
            for (int i = 0; i < 50; i++) {
                VSFrameRef *copy = api()->copyFrame(src, host().core());
                // The plane index moves with thread and round, so the threads hit different planes
                // at the same moment. src stays alive throughout, so the plane is still shared
                // here and each round copies exactly one.
                api()->getWritePtr(copy, (t + i) % 3)[0] = 0;
                // second shares the plane just written with copy. copy is freed first, which
                // leaves second as the last user of that plane.
                const VSFrameRef *second = api()->copyFrame(copy, host().core());
                api()->freeFrame(copy);
                api()->freeFrame(second);
            }
        });
    for (std::thread &t : threads)
        t.join();
    // 8 threads times 50 rounds with one written plane each makes 400 copied planes. Copying copy
    // a second time adds none, because nothing is written through it.
    EXPECT_EQ(host().copiedPlanes(), before + 8 * 50);
    // The zeros written through the copies must not have reached the source, so src is compared
    // with the frame as the clip gives it now.
    Frame again = getFrame(clip, 2);
    EXPECT_TRUE(sameFrame(src, again));
}

TEST_F(HostTest, SourceClipsHoldTheirPatternAndNames) {
    ClipSpec clipSpec;
    clipSpec.format = preset(pfYUV420P8);
    clipSpec.width = 32;
    clipSpec.height = 32;
    clipSpec.numFrames = 5;
    clipSpec.name = "A";
    clipSpec.seed = 7;
    Node a = makeClip(clipSpec);
    // Clip B differs from A in name and seed only, so a difference between their samples comes
    // from nothing else.
    ClipSpec specB = clipSpec;
    specB.name = "B";
    specB.seed = 8;
    Node b = makeClip(specB);
    const VSVideoInfo &vi = a.vi();
    EXPECT_EQ(vi.format, clipSpec.format);
    EXPECT_EQ(vi.numFrames, 5);
    EXPECT_EQ(vi.fpsNum, 25);

    Frame a2 = getFrame(a, 2), a3 = getFrame(a, 3), b2 = getFrame(b, 2);
    EXPECT_EQ(sourceOf(a2), "A:2");
    EXPECT_EQ(dataProp(b2, kSourceClipProp), "B");
    EXPECT_EQ(intProp(b2, kSourceFrameProp), 2);
    for (int p = 0; p < 3; p++)
        for (int y = 0; y < a2.height(p); y += 5)
            for (int x = 0; x < a2.width(p); x += 3)
                ASSERT_EQ(sampleAt(a2, p, x, y), sourceSample(clipSpec, p, 2, x, y)) << p << " " << x << " " << y;
    EXPECT_FALSE(sameFrame(a2, a3)) << "frames differ";
    EXPECT_FALSE(sameFrame(a2, b2)) << "clips differ";
    // Equal samples may occur by chance, so they are counted and held under a limit. For the two
    // 16x16 chroma planes that is 256 / 20 = 12, which allows at most 11 matches.
    int planesEqual = 0, transposedEqual = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            planesEqual += sampleAt(a2, 1, x, y) == sampleAt(a2, 2, x, y);
    EXPECT_LT(planesEqual, 16 * 16 / 20) << "planes differ";
    // The diagonal is left out, as a sample there equals itself. That leaves 32 * 31 = 992
    // positions and a limit of 49; each mirrored pair counts twice.
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            transposedEqual += x != y && sampleAt(a2, 0, x, y) == sampleAt(a2, 0, y, x);
    EXPECT_LT(transposedEqual, 32 * 31 / 20) << "rows and columns differ";
    Frame again = getFrame(a, 2);
    EXPECT_TRUE(sameFrame(a2, again)) << "the pattern is deterministic";
}

TEST_F(HostTest, SourceSamplesStayInTheirRange) {
    forEachFormat(commonFormats(), [&](const VSFormat *f) {
        ClipSpec clipSpec;
        clipSpec.format = f;
        for (int p = 0; p < f->numPlanes; p++)
            for (int x = 0; x < 200; x++) {
                double v = sourceSample(clipSpec, p, 1, x, 3);
                if (f->sampleType == stInteger) {
                    ASSERT_GE(v, 0);
                    // The upper bound is two to the power of the bit depth and is itself excluded:
                    // for 8 bits, values run from 0 to 255.
                    ASSERT_LT(v, std::ldexp(1.0, f->bitsPerSample));
                } else {
                    // Float chroma of YUV is centred on zero and runs from -0.5 to 0.5; luma, gray
                    // and RGB run from 0 to 1. The upper end is excluded in each case.
                    const double low = p > 0 && f->colorFamily == cmYUV ? -0.5 : 0.0;
                    ASSERT_GE(v, low);
                    ASSERT_LT(v, low + 1.0);
                }
            }
    });
}

TEST_F(HostTest, HalfFloatSourcesRoundTrip) {
    forEachFormat(halfFormats(), [&](const VSFormat *f) {
        ClipSpec clipSpec;
        clipSpec.format = f;
        clipSpec.width = 16;
        clipSpec.height = 8;
        Node clip = makeClip(clipSpec);
        Frame frame = getFrame(clip, 0);
        for (int p = 0; p < f->numPlanes; p++)
            for (int x = 0; x < 16; x++)
                ASSERT_EQ(sampleAt(frame, p, x, 5), sourceSample(clipSpec, p, 0, x, 5));
    });
    // Values a half float holds exactly, among them its largest finite number 65504, its smallest
    // normal number 6.1035156e-05 and its smallest subnormal 5.9604645e-08. Any other float would
    // be rounded and fail the comparison.
    for (float v : {0.0f, 1.0f, -0.5f, 0.099975586f, 65504.0f, 6.1035156e-05f, 5.9604645e-08f})
        EXPECT_EQ(halfToFloat(floatToHalf(v)), v);
}

TEST_F(HostTest, VariableClipsDescribeThemselvesAsSuch) {
    ClipSpec clipSpec;
    clipSpec.format = nullptr;
    clipSpec.width = 0;
    clipSpec.height = 0;
    clipSpec.fpsNum = 0;
    clipSpec.fpsDen = 0;
    Node clip = makeClip(clipSpec);
    EXPECT_EQ(clip.vi().format, nullptr);
    EXPECT_EQ(clip.vi().width, 0);
    EXPECT_EQ(clip.vi().fpsDen, 0);
    // The clip announces neither format nor size, yet each frame has both. Code that handles such
    // a clip has to ask the frame, since the clip's format pointer is null.
    Frame f = getFrame(clip, 0);
    EXPECT_EQ(f.format(), preset(pfGray8));
    EXPECT_EQ(f.width(), 64);
    EXPECT_EQ(f.height(), 48);
}

TEST_F(HostTest, PassThroughHandsOnTheSourceFrame) {
    Node src = makeClip(preset(pfYUV444P16), 64, 48, 10);
    Node pass = misbehave("Pass", 0, src);
    EXPECT_EQ(pass.vi().numFrames, 10);
    // Read before the request: the one frame added afterwards is the source's own, so Pass made
    // none.
    const int64_t before = host().ledger().framesCreated;
    Frame f = getFrame(pass, 5);
    EXPECT_EQ(sourceOf(f), "A:5");
    EXPECT_EQ(host().ledger().framesCreated, before + 1) << "no copy was made";
    // Ten frames are numbered 0 to 9, so 10 is the first number past the end. Requests on both
    // sides come back as an error and not as an abort.
    EXPECT_TRUE(contains(frameError(pass, 10), "frame 10 is out of range"));
    EXPECT_TRUE(contains(frameError(pass, -1), "out of range"));
}

TEST_F(HostTest, EachGetFrameFilterCallGivesANewReference) {
    Node src = makeClip(preset(pfGray8));
    Node twice = misbehave("Pass", 1, src);
    Frame f = getFrame(twice, 2);
    EXPECT_EQ(sourceOf(f), "A:2");
    // Released before the ledger is read, because a reference handed out twice by mistake would
    // only show as a fault when it is freed.
    f.reset();
    EXPECT_TRUE(host().ledger().faults.empty()) << host().ledger().describe();
}

TEST_F(HostTest, FilterFailuresReachTheCaller) {
    Node src = makeClip(preset(pfGray8));
    Node silent = misbehave("Fail", 0, src);
    Node loud = misbehave("Fail", 1, src);
    // The filter set no message, so the host writes one with the filter's name and the frame
    // number. A message set by the filter arrives unchanged.
    EXPECT_EQ(frameError(silent, 3), "Fail returned no frame for frame 3 and set no error");
    EXPECT_EQ(frameError(loud, 3), "Fail: the frame is broken");
    char buffer[64] = "";
    // The caller passes a buffer and its size; the failure is told by the null result, and the
    // text goes into the buffer.
    EXPECT_EQ(api()->getFrame(3, loud, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "Fail: the frame is broken") << "the API's own getFrame reports it too";
    Node above = misbehave("Pass", 0, loud);
    EXPECT_EQ(frameError(above, 2), "Fail: the frame is broken") << "an input's failure travels on";
    // A failed render returns the error as its result. The callback owns each frame it is given,
    // so it frees them even though none is expected here.
    std::string message = host().renderOrdered(above, 0, 5, [&](int, const VSFrameRef *f) { api()->freeFrame(f); });
    EXPECT_EQ(message, "Fail: the frame is broken");
}

TEST_F(HostTest, ParallelFiltersOverlapAndSerialOnesDoNot) {
    Node src = makeClip(preset(pfGray8), 64, 48, 24);
    for (int serial : {0, 1}) {
        SCOPED_TRACE(serial ? "fmSerial" : "fmParallel");
        Node probe = misbehave("Probe", serial, src);
        // The frames are asked for in shuffled order on four threads, so the serial filter is put
        // under the same pressure as the parallel one.
        std::vector<Frame> frames = getFrames(probe, shuffledFrames(24), 4);
        ASSERT_EQ(frames.size(), 24u);
        // Each frame carries the filter's MaxActive reading in a property. Single readings may be
        // lower than the peak, so the largest one is judged.
        int64_t most = 0;
        for (const Frame &f : frames)
            most = std::max(most, intProp(f, "MaxActive"));
        if (serial)
            EXPECT_EQ(most, 1);
        else
            EXPECT_GT(most, 1);
    }
}

TEST_F(HostTest, FramesFromManyThreadsEqualFramesOneByOne) {
    Node src = makeClip(preset(pfYUV420P8), 64, 48, 40);
    Node pass = misbehave("Pass", 0, src);
    std::vector<int> order = shuffledFrames(40, 3);
    std::vector<Frame> frames = getFrames(pass, order, 8);
    ASSERT_EQ(frames.size(), order.size());
    // Result i belongs to the frame number order[i], not to frame i, and the comparison follows
    // that mapping.
    for (size_t i = 0; i < order.size(); i++) {
        Frame one = getFrame(pass, order[i]);
        EXPECT_EQ(sourceOf(frames[i]), "A:" + std::to_string(order[i]));
        EXPECT_TRUE(sameFrame(frames[i], one)) << "frame " << order[i];
    }
}

// The host keeps its threads from one parallel request to the next: each
// request runs on as many of them as it asks for, no more, whether it asks
// for more or fewer than the last one, and requests made from two threads at
// once each get their own frames.
TEST_F(HostTest, ParallelRequestsReuseTheHostsThreads) {
    Node src = makeClip(preset(pfGray8), 64, 48, 16);
    // The counts go down, up and down again, so a request follows both a wider and a narrower one.
    for (int threads : {4, 1, 8, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        // A new filter each round, so that MaxActive is not read from one that has already served
        // a request with more threads.
        Node probe = misbehave("Probe", 0, src);
        std::vector<int> order = shuffledFrames(16, uint32_t(threads));
        std::vector<Frame> frames = getFrames(probe, order, threads);
        ASSERT_EQ(frames.size(), order.size());
        int64_t most = 0;
        for (size_t i = 0; i < order.size(); i++) {
            EXPECT_EQ(sourceOf(frames[i]), "A:" + std::to_string(order[i]));
            most = std::max(most, intProp(frames[i], "MaxActive"));
        }
        EXPECT_LE(most, threads);
        // A single thread cannot overlap with itself, so overlap is only expected from two threads
        // upwards.
        if (threads > 1) {
            EXPECT_GT(most, 1);
        }
    }
    Node pass = misbehave("Pass", 0, src);
    std::vector<const VSFrameRef *> got[2];
    std::vector<int> orders[2] = {shuffledFrames(16, 5), shuffledFrames(16, 6)};
    std::thread callers[2];
    // c is captured by value, as the loop changes it, and each thread writes only its own element
    // of got, so no lock is needed. The results are read after both joins.
    for (int c = 0; c < 2; c++)
        callers[c] = std::thread([&, c] { got[c] = host().getFramesParallel(pass, orders[c], 3); });
    for (std::thread &t : callers)
        t.join();
    for (int c = 0; c < 2; c++) {
        ASSERT_EQ(got[c].size(), orders[c].size());
        for (size_t i = 0; i < got[c].size(); i++) {
            EXPECT_EQ(sourceOf(got[c][i]), "A:" + std::to_string(orders[c][i]));
            // getFramesParallel gives raw references that belong to the caller. Skipping this
            // would leave them live in the ledger.
            api()->freeFrame(got[c][i]);
        }
    }
}

TEST_F(HostTest, RenderOrderedHandsFramesOverInOrder) {
    Node src = makeClip(preset(pfGray8), 64, 48, 30);
    Node probe = misbehave("Probe", 0, src);
    std::vector<int> seen;
    // Both ends are included: frames 3 to 29 make 29 - 3 + 1 = 27. The callback appends to a plain
    // vector without a lock, so it relies on being called for one frame at a time.
    std::string error = host().renderOrdered(probe, 3, 29, [&](int n, const VSFrameRef *f) {
        EXPECT_EQ(sourceOf(f), "A:" + std::to_string(n));
        seen.push_back(n);
        api()->freeFrame(f);
    });
    EXPECT_EQ(error, "");
    // Stops the test if frames are missing, since front() on an empty vector is undefined.
    ASSERT_EQ(seen.size(), 27u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.front(), 3);
}

TEST_F(HostTest, CoreInfoNamesTheStandIn) {
    // Older plug-ins still ask through the deprecated member.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const VSCoreInfo *info = api()->getCoreInfo(host().core());
#pragma GCC diagnostic pop
    EXPECT_STREQ(info->versionString, "standin");
    EXPECT_EQ(info->api, 3);
    EXPECT_EQ(info->numThreads, host().threads());
    // getCoreInfo returns a pointer to the host's own structure, while getCoreInfo2 fills one
    // supplied by the caller. Zeroing it first means a call that wrote nothing would fail the
    // check below.
    VSCoreInfo copy{};
    api()->getCoreInfo2(host().core(), &copy);
    EXPECT_EQ(copy.numThreads, info->numThreads);
}

TEST_F(FaultTest, EachMistakeLandsInTheLedger) {
    struct Case {
        const char *filter;
        int option;
        const char *fault;
    };
    // The numbers come from the request for frame 3 below: Unrequested reaches for the next one,
    // 4. Expected texts stop before details that vary, such as the running number of a frame.
    const Case cases[] = {
        {"Scribble", 0, "Guard memory corrupted in frame 3 returned from Scribble: plane 0, padding of row 3"},
        {"Scribble", 1, "Guard memory corrupted in frame 3 returned from Scribble: plane 0, guard zone before"},
        {"Scribble", 2, "Guard memory corrupted in frame 3 returned from Scribble: plane 2, guard zone after"},
        {"FreeTwice", 0, "freeFrame: a reference to frame #"},
        {"Unrequested", 0, "Unrequested asked getFrameFilter for frame 4 of SourceClip(A), which it had not requested"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.option));
        // Each case gets a host of its own, so its ledger holds the faults of that case alone. The
        // same library may be loaded here again because a second load is refused per host.
        Host host(2);
        host.loadPlugin(STANDIN_TEST_PLUGIN);
        ClipSpec clipSpec;
        clipSpec.format = host.preset(pfYUV420P8);
        Node src(host.sourceClip(clipSpec));
        {
            // The block ends the maps, the filter and the frame before the ledger is read.
            // Otherwise their references would still count as live.
            Map in = makeArgs({{"clip", src}, {"option", c.option}});
            Map out(host.invoke("misbehave", c.filter, in));
            Node filter(api()->propGetNode(out, "clip", 0, nullptr));
            std::string error;
#ifdef STANDIN_TEST_POISONED_GUARDS
            if (std::string(c.filter) == "Scribble") {
                // The sanitizer stops the write itself, before any guard check.
                GTEST_FLAG_SET(death_test_style, "threadsafe");
                EXPECT_DEATH(host.getFrame(filter, 3, &error), "use-after-poison");
                // The death check runs in a child process, so this host's ledger records no fault
                // and the checks after the block would fail.
                continue;
            }
#endif
            Frame f(host.getFrame(filter, 3, &error));
            // Only this filter's mistake must also fail the request itself. The others are judged
            // through the ledger alone.
            if (std::string(c.filter) == "Unrequested") {
                EXPECT_TRUE(contains(error, c.fault)) << error;
            }
        }
        // The source clip is the last reference still held, so the live counts must now be zero
        // even though a fault was recorded.
        src.reset();
        LedgerReport r = host.ledger();
        ASSERT_EQ(r.faults.size(), 1u) << r.describe();
        EXPECT_TRUE(contains(r.faults[0], c.fault)) << r.faults[0];
        EXPECT_EQ(r.liveFrameRefs, 0) << r.describe();
        EXPECT_EQ(r.liveNodeRefs, 0) << r.describe();
        EXPECT_TRUE(contains(r.describe(), c.fault));
    }
}

// Reads outside a plane: one sample past a row's end, before the first
// sample, past the last row. Only the sanitizer build sees a read.
TEST_F(HostTest, AReadOutsideAPlaneStopsAtTheRead) {
#ifndef STANDIN_TEST_POISONED_GUARDS
    GTEST_SKIP() << "reads are caught in the AddressSanitizer build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // At two bytes a sample, rows take 84 bytes in plane 0 and 42 in the chroma planes. Neither is
    // a multiple of 8, the unit in which AddressSanitizer tracks memory, so the boundary has to be
    // exact inside such a unit.
    Node clip = makeClip(preset(pfYUV420P16), 42, 26, 2);
    Frame f = getFrame(clip, 1);
    auto readByte = [&](int plane, ptrdiff_t offset) {
        const uint8_t *p = api()->getReadPtr(f, plane) + offset;
        // The volatile access keeps the compiler from dropping a read whose value nobody uses;
        // without it the death checks could find nothing to stop.
        return *static_cast<const volatile uint8_t *>(p);
    };
    for (int p = 0; p < 3; p++) {
        SCOPED_TRACE("plane " + std::to_string(p));
        const ptrdiff_t stride = api()->getStride(f, p);
        const ptrdiff_t rowBytes = 2 * f.width(p);
        const ptrdiff_t lastRow = stride * (f.height(p) - 1);
        // The first and last bytes of the first and last rows are readable:
        // were they poisoned, the test would stop here.
        for (ptrdiff_t offset : {ptrdiff_t(0), rowBytes - 1, lastRow, lastRow + rowBytes - 1})
            readByte(p, offset);
        // The offsets are in bytes: rowBytes is the first byte of the padding, the next check
        // lands in the padding of row 3, -1 is the byte before the plane, and lastRow + stride is
        // the first byte after the last row with its padding.
        EXPECT_DEATH(readByte(p, rowBytes), "use-after-poison");
        EXPECT_DEATH(readByte(p, 3 * stride + rowBytes + 1), "use-after-poison");
        EXPECT_DEATH(readByte(p, -1), "use-after-poison");
        EXPECT_DEATH(readByte(p, lastRow + stride), "use-after-poison");
    }
#endif
}

// The host's functions never throw, and an exception a plug-in lets out of a
// callback stops at the host: the call fails with an error and a fault.
TEST_F(FaultTest, AnExceptionOutOfACallbackFailsTheCall) {
    // Option 0 lets the exception out of the create function, option 1 out of a callback that runs
    // inside createFilter. Both come back as an error in the result map.
    EXPECT_EQ(invokeError("Throw", {{"option", 0}}), "Throw: an exception escaped the create function");
    EXPECT_EQ(invokeError("Throw", {{"option", 1}}), "createFilter: the filter could not be created");
    LedgerReport r = host().ledger();
    ASSERT_EQ(r.faults.size(), 2u) << r.describe();
    EXPECT_EQ(r.faults[0], "Throw: an exception escaped the create function");
    // The caller's error leaves the filter's name out, but the ledger names it, so the fault can
    // be traced. Faults stand in the order in which the calls were made.
    EXPECT_EQ(r.faults[1], "createFilter: Throw could not be created");
    EXPECT_EQ(r.liveNodeRefs, 0) << r.describe();
}

TEST_F(FaultTest, LeakedFramesAndTwiceFreedNodesShow) {
    Node src = makeClip(preset(pfGray8));
    {
        // The filter and the frame are released at the end of this block, so the one frame
        // reference still live later is the one that Leak kept.
        Node leak = misbehave("Leak", 0, src);
        Frame f = getFrame(leak, 0);
    }
    // The function answers with an error text even when it has run to its end, so "done" here
    // shows that the second free did not stop it.
    EXPECT_EQ(invokeError("NodeTwice", {{"clip", src}}), "NodeTwice: done");
    src.reset();
    LedgerReport r = host().ledger();
    EXPECT_EQ(r.liveFrameRefs, 1) << r.describe();
    EXPECT_TRUE(contains(joined(r.live), "1 frame reference to frame #")) << r.describe();
    // A leaked reference is reported with the filter that made the frame, here the source clip,
    // and not with the filter that failed to free it.
    EXPECT_TRUE(contains(joined(r.live), "made by SourceClip(A) for frame 0")) << r.describe();
    ASSERT_EQ(r.faults.size(), 1u) << r.describe();
    EXPECT_TRUE(contains(r.faults[0], "freeNode: a reference to SourceClip(A) was freed twice")) << r.faults[0];
    EXPECT_FALSE(r.clean());
}

TEST_F(FaultTest, MisusedFramesAndLateRegistrationAreFaults) {
    const VSFormat *yuv = preset(pfYUV420P8);
    // With 4:2:0 subsampling both sides must be even, so a width of 63 is refused. The call
    // returns null and records a fault instead of aborting.
    EXPECT_EQ(api()->newVideoFrame(yuv, 63, 48, nullptr, host().core()), nullptr);
    EXPECT_EQ(api()->newVideoFrame(yuv, 64, 0, nullptr, host().core()), nullptr);
    {
        Frame f(api()->newVideoFrame(yuv, 64, 48, nullptr, host().core()));
        // The clone is a second reference to the same frame. Writing is reserved for a frame with
        // one owner, so the next call is a fault.
        Frame shared = f.clone();
        api()->getWritePtr(const_cast<VSFrameRef *>(f.get()), 0);
    }
    // The call itself reports success. That the registration was refused shows only in the ledger
    // and in the function missing from the plug-in.
    EXPECT_EQ(invokeError("LateRegister", {}), "");
    LedgerReport r = host().ledger();
    // The four faults stand in the order in which they were provoked, and the indices below depend
    // on it.
    ASSERT_EQ(r.faults.size(), 4u) << r.describe();
    EXPECT_TRUE(contains(r.faults[0], "63x48 is not a valid size for YUV420P8")) << r.faults[0];
    EXPECT_TRUE(contains(r.faults[1], "64x0 is not a valid size")) << r.faults[1];
    EXPECT_TRUE(contains(r.faults[2], "getWritePtr on frame #")) << r.faults[2];
    EXPECT_TRUE(contains(r.faults[2], "which has 2 references")) << r.faults[2];
    EXPECT_TRUE(contains(r.faults[3], "registerFunction(Late)")) << r.faults[3];
    EXPECT_TRUE(contains(r.faults[3], "read-only")) << r.faults[3];
    EXPECT_EQ(plugin().function("Late"), nullptr);
    EXPECT_EQ(r.liveFrameRefs, 0);
}

}  // namespace
