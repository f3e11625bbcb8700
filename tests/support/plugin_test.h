// The fixture and helpers shared by the plug-in's tests. Every test goes
// through a built library loaded by the stand-in host: a test makes source
// clips, calls a filter by name the way a script would, fetches frames and
// looks at their samples. TearDown fails the test when a node or frame
// reference is left over, was freed twice, or a filter wrote outside a plane.
//
//   using namespace standin::test;
//   TEST_F(PluginTest, WipeEast) {
//       Node a = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "A");
//       Node b = makeClip(preset(pfYUV420P8), 64, 48, 30, 25, 1, "B");
//       FilterResult r = callFilter("Wipe", {{"clip", a}, {"clipb", b}, {"overlap", 0.4}, {"dir", 3}});
//       ASSERT_TRUE(r.ok()) << r.error;
//       Frame f = getFrame(r.clip, 25);
//       EXPECT_EQ(sourceOf(f), "A:25");
//   }
//
// Keep holders local to the test body: they release their references before
// TearDown looks at the ledger.
//
// The plug-in is loaded through the face a fixture names, or else through
// the one MORVANE_TEST_API names ("3" or "4"; unset, as current hosts do:
// the API 4 entry point when the library has one). Whichever it is, the
// test itself speaks API 3: the host shows the plug-in's clips and frames
// through that face too.
#pragma once

#include <standin/host.h>

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace standin::test {

// Owning holders: each releases its reference exactly once, when it goes out
// of scope or is reset. They convert to the raw pointer for API calls.
class Node {
public:
    Node() = default;
    explicit Node(VSNodeRef *ref) : ref_(ref) {}
    Node(Node &&other) noexcept : ref_(other.release()) {}
    Node &operator=(Node &&other) noexcept;
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;
    ~Node() { reset(); }

    VSNodeRef *get() const { return ref_; }
    operator VSNodeRef *() const { return ref_; }
    VSNodeRef *release() { return std::exchange(ref_, nullptr); }
    void reset(VSNodeRef *ref = nullptr);
    Node clone() const;             // a second reference to the same node
    const VSVideoInfo &vi() const;  // the clip's description

private:
    VSNodeRef *ref_ = nullptr;
};

class Frame {
public:
    Frame() = default;
    explicit Frame(const VSFrameRef *ref) : ref_(ref) {}
    Frame(Frame &&other) noexcept : ref_(other.release()) {}
    Frame &operator=(Frame &&other) noexcept;
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
    ~Frame() { reset(); }

    const VSFrameRef *get() const { return ref_; }
    operator const VSFrameRef *() const { return ref_; }
    const VSFrameRef *release() { return std::exchange(ref_, nullptr); }
    void reset(const VSFrameRef *ref = nullptr);
    Frame clone() const;
    const VSFormat *format() const;
    int width(int plane = 0) const;
    int height(int plane = 0) const;

private:
    const VSFrameRef *ref_ = nullptr;
};

class Map {
public:
    Map();  // a new empty map
    explicit Map(VSMap *map) : map_(map) {}
    Map(Map &&other) noexcept : map_(std::exchange(other.map_, nullptr)) {}
    Map &operator=(Map &&other) noexcept;
    Map(const Map &) = delete;
    Map &operator=(const Map &) = delete;
    ~Map();

    VSMap *get() const { return map_; }
    operator VSMap *() const { return map_; }
    // The map's error message, or "" when it holds none.
    std::string error() const;

private:
    VSMap *map_ = nullptr;
};

// One argument of a filter call, written as a braced pair:
//   {"clip", node}, {"overlap", 0.5}, {"dir", 3}, {"name", "text"},
//   {"dirs", std::vector<int64_t>{1, 2}} (several elements under one key).
// Integers become "int" values, floating-point numbers "float" values, text
// "data", node references "clip" and frame references "frame". The caller
// keeps its references: the argument map takes references of its own.
struct Arg {
    template <std::integral I>
    Arg(std::string key, I value) : Arg(std::move(key), std::vector<int64_t>{static_cast<int64_t>(value)}) {}
    template <std::floating_point F>
    Arg(std::string key, F value) : Arg(std::move(key), std::vector<double>{static_cast<double>(value)}) {}
    Arg(std::string key, std::vector<int64_t> values);
    Arg(std::string key, std::vector<double> values);
    Arg(std::string key, const char *text);
    Arg(std::string key, std::string text);
    Arg(std::string key, VSNodeRef *node);
    Arg(std::string key, std::vector<VSNodeRef *> nodes);
    Arg(std::string key, const VSFrameRef *frame);

    std::string name;
    char type = ptUnset;  // the VSPropTypes value it is stored as
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<std::string> texts;
    std::vector<VSNodeRef *> nodes;
    std::vector<const VSFrameRef *> frames;
};

// Builds an argument map (fresh references for nodes and frames).
Map makeArgs(const std::vector<Arg> &args);

// What a filter call gave: the new clip, or the error message.
struct FilterResult {
    Node clip;
    std::string error;  // "" on success
    bool ok() const { return clip.get() != nullptr && error.empty(); }
};

// Samples, read as double whatever the sample kind (8-bit, 16-bit words,
// 32-bit integers, half or single floats).
double sampleAt(const VSFrameRef *frame, int plane, int x, int y);

// Comparisons of samples (not of frame properties). They succeed or name the
// first differing sample with both values, so EXPECT_TRUE(...) says enough.
// Row rowA of plane `plane` of a against row rowB of b (same plane width).
::testing::AssertionResult sameRow(const VSFrameRef *a, int rowA, const VSFrameRef *b, int rowB, int plane);
// Column colA of a against column colB of b (same plane height).
::testing::AssertionResult sameColumn(const VSFrameRef *a, int colA, const VSFrameRef *b, int colB, int plane);
// The width x height rectangle at (ax, ay) of a against the one at (bx, by) of b.
::testing::AssertionResult sameRect(const VSFrameRef *a, int plane, int ax, int ay, const VSFrameRef *b, int bx, int by,
                                    int width, int height);
// Same format (by description, so frames of two hosts compare too), same
// size, and every sample of every plane equal.
::testing::AssertionResult sameFrame(const VSFrameRef *a, const VSFrameRef *b);

// The same keys with the same values, in any order (nodes and frames by
// identity, everything else by value).
::testing::AssertionResult sameProperties(const VSFrameRef *a, const VSFrameRef *b);

// Frame properties. intProp returns `fallback` when the key is absent.
int64_t intProp(const VSFrameRef *frame, const char *key, int64_t fallback = -1);
std::string dataProp(const VSFrameRef *frame, const char *key);  // "" when absent
// "A:5" for frame 5 of the source clip named "A" (from the SourceClip and
// SourceFrame properties); "?" when the frame carries neither.
std::string sourceOf(const VSFrameRef *frame);

// Runs body once per format with the format's name in every failure message.
void forEachFormat(const std::vector<const VSFormat *> &formats, const std::function<void(const VSFormat *)> &body);

// 0 .. count-1 in a shuffled order, the same for the same seed.
std::vector<int> shuffledFrames(int count, uint32_t seed = 1);

// The face MORVANE_TEST_API asks for: "3" Api3, "4" Api4, unset or empty
// AsHostsDo. Throws std::invalid_argument for any other value.
PluginFace faceFromEnvironment();

// A host of its own that runs a plug-in through one face, so that a test can
// hold what two faces make of the same call against each other. Its clips
// are those PluginTest::makeClip makes for the same arguments, and its
// ledger must be clean when it goes.
class SecondHost {
public:
    SecondHost(const std::string &pluginPath, PluginFace face, int threads = 4);
    ~SecondHost();

    Host &host() { return *host_; }
    const PluginInfo &plugin() const { return *plugin_; }
    // This host's format of the same description.
    const VSFormat *sameFormat(const VSFormat *format);
    Node makeClip(const VSFormat *format, int width, int height, int frames, int64_t fpsNum = 25,
                  int64_t fpsDen = 1, const std::string &name = "A", uint32_t seed = 0);
    FilterResult callFilter(const std::string &function, const std::vector<Arg> &args);

private:
    std::unique_ptr<Host> host_;
    const PluginInfo *plugin_ = nullptr;
};

// The face a plug-in was not loaded through: API 3 for one loaded through
// API 4, and the other way round.
PluginFace otherFace(const PluginInfo &plugin);

class PluginTest : public ::testing::Test {
protected:
    // Loads the full build (MORVANE_PLUGIN_FULL of the test target).
    PluginTest();
    // Loads the full build through this face, whatever MORVANE_TEST_API says.
    explicit PluginTest(PluginFace face);
    // Loads another library, e.g. PluginTest(MORVANE_PLUGIN_13), through
    // `face` or, without one, the face MORVANE_TEST_API names.
    explicit PluginTest(std::string pluginPath, int threads = 4, std::optional<PluginFace> face = std::nullopt);
    ~PluginTest() override;

    // The library SetUp loads; override to choose it in a derived fixture.
    virtual std::string pluginPath() const { return pluginPath_; }
    void SetUp() override;     // loads the plug-in (a failure ends the test)
    void TearDown() override;  // expects a clean ledger

    Host &host() { return *host_; }
    const VSAPI *api() const { return host_->api(); }
    const PluginInfo &plugin() const { return *plugin_; }
    // The face SetUp loads the plug-in through (valid from SetUp on).
    PluginFace face() const { return loadedFace_; }

    // False for the formats the API the plug-in was loaded through has no
    // description of: YCoCg and the compat formats exist only in API 3.
    bool apiHasFormat(const VSFormat *format) const;
    // forEachFormat over the formats apiHasFormat allows; the others are
    // left to the tests of what each API allows.
    void forEachFormat(const std::vector<const VSFormat *> &formats,
                       const std::function<void(const VSFormat *)> &body) const;

    // The cases of `cases` (formats, or records with a `format` field) whose
    // format apiHasFormat allows, in order.
    template <typename Cases>
    auto described(const Cases &cases) const {
        std::vector<std::decay_t<decltype(*std::begin(cases))>> kept;
        for (const auto &c : cases) {
            const VSFormat *f;
            if constexpr (std::is_convertible_v<decltype(c), const VSFormat *>)
                f = c;
            else
                f = c.format;
            if (apiHasFormat(f))
                kept.push_back(c);
        }
        return kept;
    }

    // Formats, by preset id or by description (null when invalid).
    const VSFormat *preset(int presetId) { return host_->preset(presetId); }
    const VSFormat *format(int colorFamily, int sampleType, int bits, int ssW = 0, int ssH = 0) {
        return host_->format(colorFamily, sampleType, bits, ssW, ssH);
    }
    // The formats every filter is expected to handle: 8-bit, 10-bit, 16-bit
    // and float samples; 4:2:0, 4:2:2, 4:4:4, RGB and Gray.
    std::vector<const VSFormat *> commonFormats();
    // Half-precision float formats (Gray, YUV 4:4:4, RGB).
    std::vector<const VSFormat *> halfFormats();

    // A source clip. A seed of 0 derives the seed from the name, so clips
    // named differently always differ.
    Node makeClip(const VSFormat *format, int width = 64, int height = 48, int frames = 30, int64_t fpsNum = 25,
                  int64_t fpsDen = 1, const std::string &name = "A", uint32_t seed = 0);
    Node makeClip(const ClipSpec &clipSpec);
    // An 8-bit clip of `frames` frames whose every sample, in every plane, is
    // `value`; its rate is `frames` per second, so that the default overlap
    // of one second spans the whole clip.
    Node makeFlatClip(const VSFormat *format, int width, int height, int frames, uint8_t value,
                      const std::string &name);

    // Calls a function of the loaded plug-in through the host's argument
    // checks, as a script would.
    FilterResult callFilter(const std::string &function, const std::vector<Arg> &args);

    // Fetches frame n through both request phases. A failure adds a test
    // failure with the host's message and gives an empty Frame.
    Frame getFrame(VSNodeRef *node, int n);
    // The message frame n fails with, or "" when it comes (the frame is freed).
    std::string frameError(VSNodeRef *node, int n);
    // The frames of `order`, fetched from `threads` threads at once;
    // result[i] is frame order[i]. A failure adds a test failure.
    std::vector<Frame> getFrames(VSNodeRef *node, const std::vector<int> &order, int threads = 4);
    // Every frame of the clip, fetched in a shuffled order (from `seed`) from
    // `threads` threads at once, equals the same frame fetched on its own.
    void expectAnyOrderGivesTheSameFrames(VSNodeRef *node, uint32_t seed, int threads = 4);

private:
    std::string pluginPath_;
    std::optional<PluginFace> face_;
    PluginFace loadedFace_ = PluginFace::AsHostsDo;
    std::unique_ptr<Host> host_;
    const PluginInfo *plugin_ = nullptr;
};

#ifdef MORVANE_PLUGIN_FULL
inline PluginTest::PluginTest() : PluginTest(MORVANE_PLUGIN_FULL) {}
inline PluginTest::PluginTest(PluginFace face) : PluginTest(MORVANE_PLUGIN_FULL, 4, face) {}
#endif

}  // namespace standin::test
