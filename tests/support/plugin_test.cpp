/*
 * Loads a VapourSynth plug-in into a test host, feeds it generated clips and checks the frames,
 * properties and errors that come back. Node, Frame and Map are owning handles over raw API
 * references. On the usual path SetUp loads the plug-in, makeClip gives a source, makeArgs packs
 * the Arg list into a map, invokeFilter returns a clip or an error text, and getFrame fetches
 * frames that sameRect and its wrappers compare sample by sample. TearDown then checks the host's
 * ledger, so a test's handles must be released by that time. SecondHost repeats the load and call
 * steps with a host of its own, which is why formats are compared by description and not just by
 * pointer.
 */
#include "plugin_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace standin::test {

namespace {

const VSAPI *vs() { return hostApi(); }

uint32_t seedFromName(const std::string &name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    // Zero is kept out of the results because clipSpecOf reads a seed of 0 as "derive it from the
    // name".
    return h ? h : 1;
}

// Creates the key with its type but no values: paTouch ignores the value passed, so the zeros and
// nulls here are not stored. makeArgs needs this for empty lists, since appending nothing would
// leave the key out of the map.
void touchKey(VSMap *map, const char *key, char type) {
    switch (type) {
    case ptInt: vs()->propSetInt(map, key, 0, paTouch); break;
    case ptFloat: vs()->propSetFloat(map, key, 0, paTouch); break;
    case ptData: vs()->propSetData(map, key, nullptr, 0, paTouch); break;
    case ptNode: vs()->propSetNode(map, key, nullptr, paTouch); break;
    case ptFrame: vs()->propSetFrame(map, key, nullptr, paTouch); break;
    }
}

}  // namespace

Node &Node::operator=(Node &&other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

// Takes over the reference without adding one, so the caller must not free it afterwards. Null
// just drops what is held.
void Node::reset(VSNodeRef *ref) {
    if (ref_)
        vs()->freeNode(ref_);
    ref_ = ref;
}

// Adds a reference to the same node, so both handles must be released. An empty handle clones to
// an empty one.
Node Node::clone() const { return Node(ref_ ? vs()->cloneNodeRef(ref_) : nullptr); }

// Needs a held node. The result refers to data of that node and must not be used after the node is
// gone.
const VSVideoInfo &Node::vi() const { return *vs()->getVideoInfo(ref_); }

Frame &Frame::operator=(Frame &&other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

// Same ownership rule as Node::reset: the old frame is released and the new reference is taken
// over as it is.
void Frame::reset(const VSFrameRef *ref) {
    if (ref_)
        vs()->freeFrame(ref_);
    ref_ = ref;
}

Frame Frame::clone() const { return Frame(ref_ ? vs()->cloneFrameRef(ref_) : nullptr); }
const VSFormat *Frame::format() const { return vs()->getFrameFormat(ref_); }
int Frame::width(int plane) const { return vs()->getFrameWidth(ref_, plane); }
int Frame::height(int plane) const { return vs()->getFrameHeight(ref_, plane); }

Map::Map() : map_(vs()->createMap()) {}

Map &Map::operator=(Map &&other) noexcept {
    // Without this test a self-move would free the map and then store the freed pointer again.
    if (this != &other) {
        if (map_)
            vs()->freeMap(map_);
        map_ = std::exchange(other.map_, nullptr);
    }
    return *this;
}

Map::~Map() {
    if (map_)
        vs()->freeMap(map_);
}

// An empty string means no error, and a moved-from Map gives the same. The text is copied, so it
// stays valid after the map is freed.
std::string Map::error() const {
    const char *e = map_ ? vs()->getError(map_) : nullptr;
    return e ? e : "";
}

// Each constructor fills one list and records the matching type, which makeArgs needs when that
// list is empty. Nodes and frames are stored as plain pointers with no reference added, so they
// must outlive the makeArgs call.
Arg::Arg(std::string key, std::vector<int64_t> values) : name(std::move(key)), type(ptInt), ints(std::move(values)) {}
Arg::Arg(std::string key, std::vector<double> values) : name(std::move(key)), type(ptFloat), floats(std::move(values)) {}
Arg::Arg(std::string key, const char *text) : name(std::move(key)), type(ptData), texts{text} {}
Arg::Arg(std::string key, std::string text) : name(std::move(key)), type(ptData), texts{std::move(text)} {}
Arg::Arg(std::string key, VSNodeRef *node) : name(std::move(key)), type(ptNode), nodes{node} {}
Arg::Arg(std::string key, std::vector<VSNodeRef *> values) : name(std::move(key)), type(ptNode), nodes(std::move(values)) {}
Arg::Arg(std::string key, const VSFrameRef *frame) : name(std::move(key)), type(ptFrame), frames{frame} {}

// Values are appended, so two Args with one name and one type end up as a single longer list under
// that key. The map takes its own references to nodes and frames, and the caller keeps the ones it
// had.
Map makeArgs(const std::vector<Arg> &args) {
    Map map;
    for (const Arg &a : args) {
        const char *key = a.name.c_str();
        for (int64_t v : a.ints)
            vs()->propSetInt(map, key, v, paAppend);
        for (double v : a.floats)
            vs()->propSetFloat(map, key, v, paAppend);
        // The size is passed along with the pointer, so text with zero bytes inside arrives whole.
        for (const std::string &t : a.texts)
            vs()->propSetData(map, key, t.data(), static_cast<int>(t.size()), paAppend);
        for (VSNodeRef *n : a.nodes)
            vs()->propSetNode(map, key, n, paAppend);
        for (const VSFrameRef *f : a.frames)
            vs()->propSetFrame(map, key, f, paAppend);
        // The API reports -1 elements for a key that does not exist, which happens here when none
        // of the loops above ran for it.
        if (vs()->propNumElements(map, key) < 0)  // an empty list: the key with no values
            touchKey(map, key, a.type);
    }
    return map;
}

namespace {

// One plane of a frame, read as doubles; the API is asked once per plane.
struct PlaneReader {
    const VSFormat *format;
    const uint8_t *base;
    ptrdiff_t stride;
    int width;
    int height;

    PlaneReader(const VSFrameRef *frame, int plane) {
        const VSAPI *api = vs();
        format = api->getFrameFormat(frame);
        base = api->getReadPtr(frame, plane);
        stride = api->getStride(frame, plane);
        width = api->getFrameWidth(frame, plane);
        height = api->getFrameHeight(frame, plane);
    }

    // The far edge is exclusive: in a plane 640 wide, x = 600 with w = 40 fits and w = 41 does
    // not. A rectangle of zero width or height may sit right on the edge.
    bool holds(int x, int y, int w = 1, int h = 1) const {
        return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height;
    }

    // Does no range check, so callers ask holds() first. The stride counts bytes while x counts
    // samples: with a stride of 64 and two bytes per sample, (3, 2) lies at byte 2 * 64 + 3 * 2 =
    // 134. Integers of up to 32 bits and floats fit a double exactly, so comparing the results
    // loses nothing.
    double at(int x, int y) const {
        const uint8_t *p = base + y * stride + static_cast<ptrdiff_t>(x) * format->bytesPerSample;
        if (format->sampleType == stFloat) {
            if (format->bytesPerSample == 2) {
                // memcpy reads the sample without an aligned or aliasing pointer cast; the same
                // goes for the wider types below.
                uint16_t h;
                std::memcpy(&h, p, 2);
                return halfToFloat(h);
            }
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        switch (format->bytesPerSample) {
        case 1: return *p;
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }
};

}  // namespace

// The range check covers x and y; the plane must be one that the frame has.
double sampleAt(const VSFrameRef *frame, int plane, int x, int y) {
    PlaneReader r(frame, plane);
    if (!r.holds(x, y))
        throw std::out_of_range("sampleAt: (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside plane " +
                                std::to_string(plane));
    return r.at(x, y);
}

// One format, or formats of two hosts with the same description.
bool sameFormat(const VSFormat *f, const VSFormat *g) {
    // The name and id are left out, because a format registered with another host is a different
    // object that may differ in them.
    const auto described = [](const VSFormat *x) {
        return std::tuple(x->colorFamily, x->sampleType, x->bitsPerSample, x->subSamplingW, x->subSamplingH);
    };
    return f == g || described(f) == described(g);
}

::testing::AssertionResult sameRect(const VSFrameRef *a, int plane, int ax, int ay, const VSFrameRef *b, int bx, int by,
                                    int width, int height) {
    // Comes first because the format and plane queries below need real frames.
    if (!a || !b)
        return ::testing::AssertionFailure() << "a frame is missing";
    if (!sameFormat(vs()->getFrameFormat(a), vs()->getFrameFormat(b)))
        return ::testing::AssertionFailure() << "formats differ: " << vs()->getFrameFormat(a)->name << " and "
                                             << vs()->getFrameFormat(b)->name;
    PlaneReader ra(a, plane), rb(b, plane);
    // Checked for both frames before the loops, since at() would read outside the plane otherwise.
    // An empty rectangle inside both planes counts as equal.
    if (!ra.holds(ax, ay, width, height) || !rb.holds(bx, by, width, height))
        return ::testing::AssertionFailure() << "the " << width << "x" << height << " rectangle at (" << ax << ", "
                                             << ay << ") or (" << bx << ", " << by << ") leaves plane " << plane;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            double va = ra.at(ax + x, ay + y);
            double vb = rb.at(bx + x, by + y);
            // Written as a negated equality so that NaN counts as a difference, even against NaN.
            // Positive and negative zero compare equal. The first mismatch in row order ends the
            // comparison.
            if (!(va == vb))
                return ::testing::AssertionFailure() << "plane " << plane << " (" << ax + x << ", " << ay + y
                                                     << ") = " << va << " but (" << bx + x << ", " << by + y
                                                     << ") = " << vb;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameRow(const VSFrameRef *a, int rowA, const VSFrameRef *b, int rowB, int plane) {
    int width = vs()->getFrameWidth(a, plane);
    if (vs()->getFrameWidth(b, plane) != width)
        return ::testing::AssertionFailure() << "plane " << plane << " widths differ";
    return sameRect(a, plane, 0, rowA, b, 0, rowB, width, 1);
}

::testing::AssertionResult sameColumn(const VSFrameRef *a, int colA, const VSFrameRef *b, int colB, int plane) {
    int height = vs()->getFrameHeight(a, plane);
    if (vs()->getFrameHeight(b, plane) != height)
        return ::testing::AssertionFailure() << "plane " << plane << " heights differ";
    return sameRect(a, plane, colA, 0, b, colB, 0, 1, height);
}

::testing::AssertionResult sameFrame(const VSFrameRef *a, const VSFrameRef *b) {
    if (!a || !b)
        return ::testing::AssertionFailure() << "a frame is missing";
    const VSFormat *f = vs()->getFrameFormat(a);
    if (!sameFormat(f, vs()->getFrameFormat(b)))
        return ::testing::AssertionFailure() << "formats differ: " << f->name << " and "
                                             << vs()->getFrameFormat(b)->name;
    // Plane 0 is enough here: the formats already agree on subsampling, so equal luma sizes bring
    // equal chroma sizes.
    if (vs()->getFrameWidth(a, 0) != vs()->getFrameWidth(b, 0) ||
        vs()->getFrameHeight(a, 0) != vs()->getFrameHeight(b, 0))
        return ::testing::AssertionFailure() << "sizes differ";
    for (int p = 0; p < f->numPlanes; p++) {
        auto r = sameRect(a, p, 0, 0, b, 0, 0, vs()->getFrameWidth(a, p), vs()->getFrameHeight(a, p));
        if (!r)
            return r;
    }
    return ::testing::AssertionSuccess();
}

namespace {

// One property as text, for comparing and for messages.
std::string propertyText(const VSMap *props, const char *key) {
    std::ostringstream out;
    const char type = vs()->propGetType(props, key);
    const int count = vs()->propNumElements(props, key);
    // The type letter leads the text, so an integer 1, "i[1]", differs from a float 1, "f[1]". Two
    // integers 1 and 2 give "i[1, 2]".
    out << type << "[";
    for (int i = 0; i < count; i++) {
        if (i)
            out << ", ";
        switch (type) {
        case ptInt:
            out << vs()->propGetInt(props, key, i, nullptr);
            break;
        case ptFloat:
            // The stream's default precision of six significant digits applies, so 0.1234567 and
            // 0.1234568 both read 0.123457 and count as equal.
            out << vs()->propGetFloat(props, key, i, nullptr);
            break;
        case ptData:
            // Built from pointer and size, so binary data with zero bytes is compared in full.
            out << '"' << std::string(vs()->propGetData(props, key, i, nullptr),
                                      vs()->propGetDataSize(props, key, i, nullptr))
                << '"';
            break;
        case ptNode:
            out << "node " << static_cast<const void *>(vs()->propGetNode(props, key, i, nullptr));
            break;
        case ptFrame:
            out << "frame " << static_cast<const void *>(vs()->propGetFrame(props, key, i, nullptr));
            break;
        default:
            // Values of other types are not read, so for them just the type and the count take
            // part in the comparison.
            out << "?";
        }
    }
    out << "]";
    return out.str();
}

// The sorted map makes the comparison independent of the order in which the properties were set.
std::map<std::string, std::string> propertiesOf(const VSFrameRef *frame) {
    const VSMap *props = vs()->getFramePropsRO(frame);
    std::map<std::string, std::string> all;
    for (int i = 0; i < vs()->propNumKeys(props); i++) {
        const char *key = vs()->propGetKey(props, i);
        all[key] = propertyText(props, key);
    }
    return all;
}

}  // namespace

::testing::AssertionResult sameProperties(const VSFrameRef *a, const VSFrameRef *b) {
    if (!a || !b)
        return ::testing::AssertionFailure() << "a frame is missing";
    const auto pa = propertiesOf(a);
    const auto pb = propertiesOf(b);
    if (pa == pb)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "properties differ:";
    for (const auto &[key, value] : pa)
        if (!pb.count(key) || pb.at(key) != value)
            failure << " " << key << "=" << value << " against " << (pb.count(key) ? pb.at(key) : "(absent)") << ";";
    // The loop above has reported the keys that a holds, so this one adds those found in b alone.
    for (const auto &[key, value] : pb)
        if (!pa.count(key))
            failure << " " << key << " absent against " << value << ";";
    return failure;
}

// Reads the first value. The fallback covers a missing key and one of another type. Passing an
// error variable matters: with null the API treats a failed read as fatal.
int64_t intProp(const VSFrameRef *frame, const char *key, int64_t fallback) {
    int error = 0;
    int64_t v = vs()->propGetInt(vs()->getFramePropsRO(frame), key, 0, &error);
    return error ? fallback : v;
}

std::string dataProp(const VSFrameRef *frame, const char *key) {
    const VSMap *props = vs()->getFramePropsRO(frame);
    int error = 0;
    const char *data = vs()->propGetData(props, key, 0, &error);
    // A missing property and an empty one both give an empty string, so callers can't tell them
    // apart here.
    if (error)
        return {};
    return std::string(data, vs()->propGetDataSize(props, key, 0, nullptr));
}

// Names the source frame as "clip:number", for example "a:12". When just one part is present it is
// still shown: a clip without a number gives "a:-1", a number without a clip ":12". With neither
// the result is "?".
std::string sourceOf(const VSFrameRef *frame) {
    std::string clip = dataProp(frame, kSourceClipProp);
    int64_t n = intProp(frame, kSourceFrameProp, -1);
    if (clip.empty() && n < 0)
        return "?";
    return clip + ":" + std::to_string(n);
}

void forEachFormat(const std::vector<const VSFormat *> &formats, const std::function<void(const VSFormat *)> &body) {
    for (const VSFormat *f : formats) {
        // Adds the format's name to failures raised inside body, which would otherwise not tell
        // the formats apart. A null format is allowed and passed on.
        SCOPED_TRACE(f ? f->name : "(no format)");
        body(f);
    }
}

// A permutation of 0 to count - 1. The same seed gives the same order again with the same standard
// library, as the standard leaves the details of std::shuffle open.
std::vector<int> shuffledFrames(int count, uint32_t seed) {
    std::vector<int> order(count);
    for (int i = 0; i < count; i++)
        order[i] = i;
    std::mt19937 rng(seed);
    std::shuffle(order.begin(), order.end(), rng);
    return order;
}

// An unset variable and an empty one mean the same. An unknown value throws, and SetUp turns that
// into a test failure instead of running with another API than the one asked for.
PluginFace faceFromEnvironment() {
    const char *text = std::getenv("MORVANE_TEST_API");
    const std::string api = text ? text : "";
    if (api.empty())
        return PluginFace::AsHostsDo;
    if (api == "3")
        return PluginFace::Api3;
    if (api == "4")
        return PluginFace::Api4;
    throw std::invalid_argument("MORVANE_TEST_API is \"" + api + "\"; it takes 3 or 4, or nothing");
}

// Only creates the host. Loading waits for SetUp, because FAIL returns from its function and can't
// be used in a constructor.
PluginTest::PluginTest(std::string pluginPath, int threads, std::optional<PluginFace> face)
    : pluginPath_(std::move(pluginPath)), face_(face), host_(std::make_unique<Host>(threads)) {}

PluginTest::~PluginTest() = default;

void PluginTest::SetUp() {
    try {
        // A face given to the constructor wins, and the environment is then not read.
        loadedFace_ = face_ ? *face_ : faceFromEnvironment();
        plugin_ = &host_->loadPlugin(pluginPath(), loadedFace_);
    } catch (const std::exception &e) {
        // A fatal failure here makes GoogleTest skip the test body, so tests need not check
        // plugin_. TearDown still runs and uses host_, which the constructor has made.
        FAIL() << "cannot load the plug-in: " << e.what();
    }
}

// Under API 4 the YCoCg and Compat colour families are ruled out; under others each format passes.
// Null passes too. Reads plugin_, so SetUp must have succeeded.
bool PluginTest::apiHasFormat(const VSFormat *format) const {
    return plugin_->api != 4 || !format || (format->colorFamily != cmYCoCg && format->colorFamily != cmCompat);
}

void PluginTest::forEachFormat(const std::vector<const VSFormat *> &formats,
                               const std::function<void(const VSFormat *)> &body) const {
    std::vector<const VSFormat *> described;
    for (const VSFormat *f : formats)
        if (apiHasFormat(f))
            described.push_back(f);
    // The qualified name is needed: a plain forEachFormat would find this member again and recurse
    // without end.
    standin::test::forEachFormat(described, body);
}

// Runs after the test body, so handles that were locals there are already released. Handles kept
// in fixture members still hold their references at this point unless the test resets them.
void PluginTest::TearDown() {
    LedgerReport report = host_->ledger();
    EXPECT_TRUE(report.clean()) << report.describe();
}

// Integer formats of 8, 10 and 16 bits and 32-bit float. The last entry, float with chroma halved
// both ways, is requested by its fields. Half floats are separate, in halfFormats.
std::vector<const VSFormat *> PluginTest::commonFormats() {
    return {preset(pfGray8),     preset(pfYUV420P8),  preset(pfYUV422P8), preset(pfYUV444P8),
            preset(pfRGB24),     preset(pfYUV420P10), preset(pfYUV422P10), preset(pfGray16),
            preset(pfYUV420P16), preset(pfYUV444P16), preset(pfRGB48),     preset(pfGrayS),
            preset(pfYUV444PS),  preset(pfRGBS),      format(cmYUV, stFloat, 32, 1, 1)};
}

std::vector<const VSFormat *> PluginTest::halfFormats() {
    return {preset(pfGrayH), preset(pfYUV444PH), preset(pfRGBH)};
}

namespace {

ClipSpec clipSpecOf(const VSFormat *format, int width, int height, int frames, int64_t fpsNum, int64_t fpsDen,
                    const std::string &name, uint32_t seed) {
    ClipSpec clipSpec;
    clipSpec.format = format;
    clipSpec.width = width;
    clipSpec.height = height;
    clipSpec.numFrames = frames;
    clipSpec.fpsNum = fpsNum;
    clipSpec.fpsDen = fpsDen;
    clipSpec.name = name;
    // With seed 0 the name decides, so clips of one name get one seed, in a second host as well.
    // Fields not set here keep the defaults of ClipSpec.
    clipSpec.seed = seed ? seed : seedFromName(name);
    return clipSpec;
}

// Calls ns.function on host with the arguments, as a script would.
FilterResult invokeFilter(Host &host, const PluginInfo &plugin, const std::string &function,
                          const std::vector<Arg> &args) {
    Map in = makeArgs(args);
    // The Map takes ownership of the returned map and frees it on return, so the error text and
    // the clip are taken out before that.
    Map out(host.invoke(plugin.ns, function, in));
    FilterResult result;
    result.error = out.error();
    if (result.error.empty()) {
        int error = 0;
        // propGetNode hands out a new reference, which the Node takes over. If there is no clip it
        // gives null, the Node stays empty and error is set, so a caller finds either a clip or a
        // non-empty error.
        result.clip = Node(vs()->propGetNode(out, "clip", 0, &error));
        if (error)
            result.error = function + " gave neither a clip nor an error";
    }
    return result;
}

}  // namespace

Node PluginTest::makeClip(const VSFormat *format, int width, int height, int frames, int64_t fpsNum, int64_t fpsDen,
                          const std::string &name, uint32_t seed) {
    return makeClip(clipSpecOf(format, width, height, frames, fpsNum, fpsDen, name, seed));
}

PluginFace otherFace(const PluginInfo &plugin) {
    return plugin.api == 4 ? PluginFace::Api3 : PluginFace::Api4;
}

// Unlike SetUp, this lets a load failure escape as an exception. The destructor then does not run,
// so the ledger is not checked.
SecondHost::SecondHost(const std::string &pluginPath, PluginFace face, int threads)
    : host_(std::make_unique<Host>(threads)) {
    plugin_ = &host_->loadPlugin(pluginPath, face);
}

// The ledger is read while host_ is still alive. Nodes and frames from this host should be
// declared after the SecondHost, so that they are destroyed before it.
SecondHost::~SecondHost() {
    const LedgerReport report = host_->ledger();
    EXPECT_TRUE(report.clean()) << "the second host: " << report.describe();
}

// Finds this host's own format object for a description taken from another host. The format must
// not be null.
const VSFormat *SecondHost::sameFormat(const VSFormat *format) {
    return host_->format(format->colorFamily, format->sampleType, format->bitsPerSample, format->subSamplingW,
                         format->subSamplingH);
}

Node SecondHost::makeClip(const VSFormat *format, int width, int height, int frames, int64_t fpsNum, int64_t fpsDen,
                          const std::string &name, uint32_t seed) {
    // Apart from the translated format, the description matches what PluginTest::makeClip builds
    // from the same arguments, so clips of both hosts can be compared.
    return Node(host_->sourceClip(
        clipSpecOf(sameFormat(format), width, height, frames, fpsNum, fpsDen, name, seed)));
}

FilterResult SecondHost::callFilter(const std::string &function, const std::vector<Arg> &args) {
    return invokeFilter(*host_, *plugin_, function, args);
}

Node PluginTest::makeClip(const ClipSpec &clipSpec) { return Node(host_->sourceClip(clipSpec)); }

Node PluginTest::makeFlatClip(const VSFormat *format, int width, int height, int frames, uint8_t value,
                              const std::string &name) {
    ClipSpec clipSpec;
    clipSpec.format = format;
    clipSpec.width = width;
    clipSpec.height = height;
    clipSpec.numFrames = frames;
    clipSpec.fpsNum = frames;
    clipSpec.name = name;
    // The value is captured by copy because the host may call this after makeFlatClip has
    // returned. The stride is in bytes, and sizes are asked per plane since chroma planes can be
    // smaller.
    clipSpec.fill = [value](int, VSFrameRef *frame, const VSAPI *vs) {
        for (int p = 0; p < vs->getFrameFormat(frame)->numPlanes; p++)
            for (int y = 0; y < vs->getFrameHeight(frame, p); y++)
                std::memset(vs->getWritePtr(frame, p) + ptrdiff_t(y) * vs->getStride(frame, p), value,
                            size_t(vs->getFrameWidth(frame, p)));
    };
    return makeClip(clipSpec);
}

FilterResult PluginTest::callFilter(const std::string &function, const std::vector<Arg> &args) {
    return invokeFilter(*host_, *plugin_, function, args);
}

// A failed request is recorded as a non-fatal failure and gives an empty Frame. The test goes on,
// and sameFrame then reports a missing frame.
Frame PluginTest::getFrame(VSNodeRef *node, int n) {
    std::string error;
    const VSFrameRef *f = host_->getFrame(node, n, &error);
    if (!f)
        ADD_FAILURE() << "frame " << n << " failed: " << error;
    return Frame(f);
}

std::string PluginTest::frameError(VSNodeRef *node, int n) {
    std::string error;
    // The handle releases the frame when the request succeeds, in which case the result is an
    // empty string.
    Frame f(host_->getFrame(node, n, &error));
    return f ? std::string() : error;
}

// Requests the frames in parallel and shuffled, then one by one, and compares the two by position:
// with order {2, 0, 1}, parallel[0] is checked against frame 2. The parallel run goes first, so it
// is not preceded by the single requests made here.
void PluginTest::expectAnyOrderGivesTheSameFrames(VSNodeRef *node, uint32_t seed, int threads) {
    const std::vector<int> order = shuffledFrames(api()->getVideoInfo(node)->numFrames, seed);
    std::vector<Frame> parallel = getFrames(node, order, threads);
    // The second bound covers a failed getFrames, which returns fewer frames and has already
    // recorded the failure.
    for (size_t i = 0; i < order.size() && i < parallel.size(); i++)
        EXPECT_TRUE(sameFrame(parallel[i], getFrame(node, order[i]))) << "frame " << order[i];
}

std::vector<Frame> PluginTest::getFrames(VSNodeRef *node, const std::vector<int> &order, int threads) {
    std::vector<Frame> frames;
    try {
        // Each pointer goes straight into a Frame, which then owns it. If the host call throws,
        // the loop has not started and the vector comes back empty.
        for (const VSFrameRef *f : host_->getFramesParallel(node, order, threads))
            frames.emplace_back(f);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "a frame failed: " << e.what();
    }
    return frames;
}

}  // namespace standin::test
