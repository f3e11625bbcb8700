// The stand-in host: a small VapourSynth host for tests, benchmarks and
// tools, with an API version 3 face and an API version 4 face over the same
// records. It loads plug-ins through either entry point, checks
// every call against the function's argument string, runs filters in both
// request phases on several threads, and keeps a ledger of every node and
// frame reference so a test can tell that each one was released exactly once
// and that no filter wrote outside a plane.
//
// Frames are laid out so that mistakes show: every new frame draws strides of
// its own (32-byte aligned, padded by one to seven 32-byte steps, different
// for each plane), so a filter that uses one frame's stride for another reads
// or writes the wrong samples; copyFrame shares the source's planes until a
// plane's write pointer is asked for, as a real host does; and in a build with
// AddressSanitizer the guard zones and row padding are poisoned, so a read
// outside a plane stops at the read.
//
// This header speaks API 3: tests make sources and read frames through it
// whichever face the plug-in under test uses. The nodes, frames and maps an
// API 4 plug-in sees are the same records (an API 4 VSNode* is a VSNodeRef
// here, a VSFrame* a VSFrameRef), so one ledger counts both.
#pragma once

#include <standin/face.h>

#include <VapourSynth.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

// One argument of a function's argument string ("name:type[:opt][:empty]",
// "[]" after the type for arrays). Types through API 3: "int", "float",
// "data", "clip", "frame", "func"; through API 4: "int", "float", "data",
// "vnode", "anode", "vframe", "aframe", "func".
struct ArgSpec {
    std::string name;
    // The VSPropTypes value a value must have: vnode is ptNode and vframe
    // ptFrame, and the audio types are ptUnset, which no value of this host
    // has (the stand-in host has no audio).
    char type = ptUnset;
    std::string typeName;  // as written, without "[]"
    bool optional = false;
    bool array = false;
    bool empty = false;
};

// Parses an argument string of API version `api` (3 or 4); throws
// std::invalid_argument naming the bad entry.
std::vector<ArgSpec> parseArgString(const std::string &args, int api = 3);

struct FunctionInfo {
    std::string name;
    std::string args;  // exactly as registered
    std::vector<ArgSpec> parsedArgs;
    // Through API 4 as registered ("clip:vnode;"); "any" through API 3, as a
    // real host shows those.
    std::string returnType = "any";
    // The create function; an API 4 plug-in's has the same shape and is
    // called with the API 4 table.
    VSPublicFunction create = nullptr;
    void *userData = nullptr;
};

struct PluginInfo {
    std::string path;
    std::string identifier;
    std::string ns;
    std::string displayName;
    int api = 0;               // the face its entry point was called through: 3 or 4
    int apiVersion = 0;        // the API version it gave configPlugin
    int pluginVersion = -1;    // API 4: its version (VS_MAKE_VERSION); -1 through API 3, as a real host shows it
    int flags = 0;             // API 4: configPlugin's flags (1: pcModifiable); API 3: 1 unless read-only
    bool readOnly = false;     // no registering once the entry point has returned
    int configCalls = 0;                  // how often configPlugin was called
    bool exportsInit2 = false;            // the library exports VapourSynthPluginInit2 (API 4)
    bool exportsInit = false;             // the library exports VapourSynthPluginInit (API 3)
    std::vector<FunctionInfo> functions;  // in registration order
    const FunctionInfo *function(const std::string &name) const;
};

// What a source clip looks like. Content is deterministic: every sample is a
// function of (seed, plane, frame, x, y), so two clips, two planes, two frames,
// or a row and a column never hold the same picture. Integer samples stay in
// 0 .. 2^bits - 1; float samples in 0 .. 1 (plane 0 and RGB) or -0.5 .. 0.5
// (chroma planes of YUV); half floats are multiples of 1/1024 in the same
// ranges. Frames of a clip of variable size are 64x48, and Gray8 where the
// format varies too. sourceClip throws std::invalid_argument for a ClipSpec no
// clip can have (no frames, a size that is not a multiple of the subsampling).
struct ClipSpec {
    const VSFormat *format = nullptr;  // null: a clip of variable format
    int width = 64;                    // 0 with height 0: a clip of variable size
    int height = 48;
    int numFrames = 30;
    int64_t fpsNum = 25;
    int64_t fpsDen = 1;
    int flags = 0;
    std::string name = "A";  // stored in each frame's "SourceClip" property
    uint32_t seed = 1;
    // When set, fills each new frame instead of the built-in pattern (used by
    // tools to feed decoded pictures). Called from any thread.
    std::function<void(int n, VSFrameRef *frame, const VSAPI *api)> fill;
};

// Frame property names set on every source frame.
inline constexpr const char *kSourceClipProp = "SourceClip";    // data: ClipSpec::name
inline constexpr const char *kSourceFrameProp = "SourceFrame";  // int: frame number

// The sample a built-in source clip holds, as a double (the stored integer
// value, or the float value). Lets tests predict frames without fetching them.
double sourceSample(const ClipSpec &clipSpec, int plane, int frame, int x, int y);

// Half-precision float samples (IEEE binary16), as stored in GrayH, YUV444PH
// and RGBH frames. floatToHalf rounds to the nearest value.
float halfToFloat(uint16_t bits);
uint16_t floatToHalf(float value);

// Live references and faults seen by one host. A clean ledger has no live
// frame or node references left and no faults.
struct LedgerReport {
    int64_t liveFrameRefs = 0;
    int64_t liveNodeRefs = 0;
    int64_t framesCreated = 0;
    int64_t nodesCreated = 0;
    std::vector<std::string> faults;  // double frees, guard corruption, unrequested frames, ...
    std::vector<std::string> live;    // the live references by what holds them, e.g. "2 node references to Wipe"
    bool clean() const { return liveFrameRefs == 0 && liveNodeRefs == 0 && faults.empty(); }
    std::string describe() const;     // one line per live reference kind and per fault
};

// The function table every Host hands out (the API has one table per
// process, as a real host does; each call finds its Host through its core,
// node or frame argument). The API 4 table goes only to API 4 plug-ins.
const VSAPI *hostApi();

// One host with its own core, formats, plug-ins and ledger. Destroying it
// runs the free callback of every node still alive, releases the frames a
// test leaked and only then closes the libraries; free every map that holds
// its references before that.
class Host {
public:
    explicit Host(int threads = 4);

    // New frames from newVideoFrame start out filled with junk (integer
    // bytes with the top bit set, NaN floats), drawn afresh for each frame,
    // so that a sample a filter forgets to write shows, and differs between
    // two renderings of the same frame. A real host leaves them as they
    // come; benchmarks turn the fill off so that they time what a real host
    // would.
    void setJunkFill(bool fill);
    // While set, the API 4 face refuses every new filter as a real host
    // refuses one whose video info it finds invalid: createVideoFilter2 gives
    // null (createVideoFilter an error) and drops the filter without calling
    // its free function, so the instance and the nodes it holds stay the
    // plug-in's to release. Not a fault of the plug-in, so the ledger keeps
    // none.
    void refuseNewFilters(bool refuse);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    const VSAPI *api() const;
    VSCore *core() const;
    int threads() const;

    // dlopen()s the library and calls its entry point: by default the API 4
    // one when the library has it, else the API 3 one, as current hosts do.
    // Throws std::runtime_error with a readable message on failure; a
    // library without the entry point asked for fails with "No entry point
    // found in <path>", as a host that loads only API 4 plug-ins says.
    const PluginInfo &loadPlugin(const std::string &path, PluginFace face = PluginFace::AsHostsDo);
    const PluginInfo *pluginByNamespace(const std::string &ns) const;
    const PluginInfo *pluginById(const std::string &identifier) const;

    // Calls ns.function with `args` after checking them against the argument
    // string the way the real host does: an unknown name fails with
    // "<Function>: no argument(s) named <name>", a wrong type with
    // "<Function>: argument <name> is not of the correct type", a missing
    // required argument with "<Function>: argument <name> is required",
    // several values for a non-array argument with "<Function>: argument
    // <name> is not of array type but more than one value was supplied"; the
    // create function is then not called. Returns a new map (free it with
    // api()->freeMap) holding "clip" or the error.
    VSMap *invoke(const std::string &ns, const std::string &function, const VSMap *args);

    // Formats: one description per format, so formats compare by identity.
    // Null for a preset without a planar description or an invalid one.
    const VSFormat *preset(int presetId);
    const VSFormat *format(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH);

    // A new source clip; the caller owns the returned reference.
    VSNodeRef *sourceClip(const ClipSpec &clipSpec);

    // Fetches frame n through both request phases, like a host's getFrame.
    // Returns a reference the caller frees, or null with *error set.
    const VSFrameRef *getFrame(VSNodeRef *node, int n, std::string *error = nullptr);

    // Fetches the frames in `order` from `threads` threads at once (each
    // thread takes the next index of `order`); result[i] is frame order[i].
    // The threads are the host's own, kept from one call to the next; calls
    // from several threads take their turns.
    // Throws std::runtime_error when a frame fails.
    std::vector<const VSFrameRef *> getFramesParallel(VSNodeRef *node, const std::vector<int> &order, int threads);

    // Renders frames first..last on the host's threads and hands each one to
    // `sink` in order, on the calling thread; the sink owns the frame. Stops at
    // the first failure and returns its message (empty on success).
    std::string renderOrdered(VSNodeRef *node, int first, int last,
                              const std::function<void(int n, const VSFrameRef *frame)> &sink);

    LedgerReport ledger() const;

    // The messages plug-ins logged through the API 4 face, oldest first
    // (API 3's logMessage has no core to tell its host by).
    std::vector<LoggedMessage> messages() const;

    // copyFrame shares the source's planes, as a real host does; a plane is
    // copied only when its write pointer is asked for while another frame
    // still holds it. This counts those copies since the host started, so a
    // test can tell that a filter asked for no write pointer it did not need.
    int64_t copiedPlanes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A clip made of the frames of `source`, all made at once, now, and then
// handed out as further references to those same frames: a filter that
// passes a frame through returns the very frame the test holds, and fetching
// costs no drawing. Frame n is source frame n modulo the source's length, and
// the clip has numFrames frames (the source's length when 0 or less). The
// caller owns the returned reference. Throws std::runtime_error when a source
// frame fails.
VSNodeRef *holdFrames(Host &host, VSNodeRef *source, int numFrames = 0);

}  // namespace standin
