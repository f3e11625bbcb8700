// The stand-in host's own records behind the API's opaque handles, shared by
// the files of the host library.
#pragma once

#include "bridge.h"
#include "failures.h"

#include <standin/host.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace standin::detail {

struct HostState;

// The API 4 face's records for a node and a core go with the host's own.
struct NodeFaceDeleter {
    void operator()(bridge::NodeFace *face) const noexcept { bridge::deleteNodeFace(face); }
};
struct CoreFaceDeleter {
    void operator()(bridge::CoreFace *face) const noexcept { bridge::deleteCoreFace(face); }
};

// Where a plane lies in its buffer.
struct PlaneLayout {
    size_t offset = 0;  // of the first sample
    int stride = 0;     // bytes from one row to the next
    int width = 0;      // samples
    int height = 0;
    int rowBytes = 0;   // width * bytesPerSample
};

// The guard zone before and after every plane.
inline constexpr size_t kGuardBytes = 64;

// One plane's memory: a guard zone, the rows padded up to the stride, and
// another guard zone. A frame made by copyFrame shares its source's buffers
// until a write pointer of a plane is asked for; only then is that plane
// copied.
struct PlaneBuffer {
    uint8_t *memory = nullptr;
    size_t size = 0;
    std::atomic<int> users{1};  // frames holding it
};

// A frame's storage, shared by all references to it.
struct Frame {
    HostState *host = nullptr;
    int64_t serial = 0;
    const VSFormat *format = nullptr;
    int width = 0;
    int height = 0;
    std::array<PlaneLayout, 3> planes{};
    std::array<PlaneBuffer *, 3> buffers{};
    std::mutex planeMutex;  // serialises copy-on-write of its planes
    VSMap *props = nullptr;
    std::atomic<int> refs{0};
    std::atomic<bool> damageReported{false};  // guard damage is reported once per frame
    // Set whenever a write pointer is handed out; a frame nobody could have
    // written since its last scan is not scanned again.
    std::atomic<bool> writtenSinceCheck{true};
    std::string madeBy;  // the filter whose callback made it; empty outside filters
    int madeFor = -1;    // the frame number that callback was making
};

}  // namespace standin::detail

inline constexpr uint32_t kStandinFrameRefMagic = 0x46524546u;
inline constexpr uint32_t kStandinNodeRefMagic = 0x4e524546u;

// One reference to a frame. References are never deleted before their Host,
// so a second free of one is seen and reported instead of corrupting memory.
struct VSFrameRef {
    uint32_t magic = kStandinFrameRefMagic;
    standin::detail::HostState *host = nullptr;
    standin::detail::Frame *frame = nullptr;
    int64_t serial = 0;  // the frame's, kept for messages after it is gone
    std::atomic<bool> freed{false};
};

// A filter instance. One made through the API 4 face has no API 3 callbacks:
// its own live in its face record.
struct VSNode {
    standin::detail::HostState *host = nullptr;
    int64_t serial = 0;
    std::string name;
    VSFilterInit init = nullptr;
    VSFilterGetFrame getFrame = nullptr;
    VSFilterFree free = nullptr;
    bool madeThroughApi4 = false;
    // What the API 4 face shows of the node; set once its video info is known.
    std::unique_ptr<standin::bridge::NodeFace, standin::detail::NodeFaceDeleter> face;
    int mode = fmParallel;
    int flags = 0;
    void *instanceData = nullptr;
    VSVideoInfo vi{};
    bool viSet = false;
    bool initialising = false;
    std::atomic<int> refs{0};
    std::atomic<bool> destroyed{false};
    std::mutex callMutex;  // serialises the callbacks of serial filters
};

// One reference to a node; kept until the Host goes, like frame references.
struct VSNodeRef {
    uint32_t magic = kStandinNodeRefMagic;
    standin::detail::HostState *host = nullptr;
    VSNode *node = nullptr;
    std::atomic<bool> freed{false};
};

struct VSCore {
    standin::detail::HostState *host = nullptr;
};

struct VSPlugin {
    standin::detail::HostState *host = nullptr;
    standin::PluginInfo info;
    void *handle = nullptr;
    bool initDone = false;
    int api = 3;  // the face its entry point was called through
};

// Maps keep their keys in insertion order. Node and frame values are
// references of the map's own.
struct VSMap {
    struct Entry {
        std::string key;
        char type = ptUnset;
        std::vector<int64_t> ints;
        std::vector<double> floats;
        std::vector<std::string> data;
        std::vector<int> dataHints;  // one per data value: the API 4 type hint (-1 unknown, 0 binary, 1 UTF-8)
        std::vector<VSNodeRef *> nodes;
        std::vector<const VSFrameRef *> frames;
        int size() const;
    };
    std::vector<Entry> entries;
    bool hasError = false;
    std::string error;
};

// What one getFrame call of a filter asked for and was given.
struct VSFrameContext {
    VSNode *node = nullptr;
    int n = 0;
    int phase = arInitial;
    struct Request {
        VSNode *node;
        int n;
    };
    std::vector<Request> requests;
    // The frames fetched for the requests; null once released early.
    std::vector<std::pair<Request, const VSFrameRef *>> fetched;
    std::string filterError;
    bool hasFilterError = false;
    std::string failure;  // a fault of the filter that fails this frame
    bool outOfMemory = false;  // a request could not be stored
};

namespace standin::detail {

// The threads that serve a host's parallel requests (pooled_workers.cpp).
class PooledWorkers;
struct PooledWorkersDeleter {
    void operator()(PooledWorkers *workers) const noexcept;
};

struct HostState {
    explicit HostState(int threads);
    ~HostState();

    int threads;
    std::atomic<bool> junkFill{true};  // fill new frames with junk samples
    std::atomic<bool> refusingFilters{false};  // createVideoFilter2 gives null
    VSCore core;
    VSCoreInfo coreInfo{};
    uint64_t layoutSeed;

    std::mutex formatMutex;
    std::deque<VSFormat> formats;  // stable addresses: formats compare by identity
    std::map<std::tuple<int, int, int, int, int>, const VSFormat *> formatByDescription;
    int nextFormatId = 0;

    std::mutex pluginMutex;
    std::vector<std::unique_ptr<VSPlugin>> plugins;

    std::mutex objectMutex;  // guards the four containers below
    std::deque<VSFrameRef> frameRefs;
    std::deque<VSNodeRef> nodeRefs;
    std::deque<VSNode> nodes;
    std::unordered_set<Frame *> liveFrames;

    std::atomic<int64_t> liveFrameRefs{0};
    std::atomic<int64_t> liveNodeRefs{0};
    std::atomic<int64_t> framesCreated{0};
    std::atomic<int64_t> nodesCreated{0};
    std::atomic<int64_t> nextFrameSerial{1};
    std::atomic<int64_t> copiedPlanes{0};  // shared planes copied for a write pointer

    mutable std::mutex faultMutex;
    std::vector<std::string> faults;

    std::unique_ptr<bridge::CoreFace, CoreFaceDeleter> face;  // the API 4 face's record of the core
    mutable std::mutex messageMutex;
    std::vector<LoggedMessage> messages;  // logged through the API 4 face

    // Started at the first parallel request and kept until the host goes.
    std::mutex workersMutex;
    std::unique_ptr<PooledWorkers, PooledWorkersDeleter> workers;

    void fault(const std::string &message) noexcept;  // kept in the ledger
    LedgerReport ledger();
};

// Runs job() on `count` of the host's pooled threads at once and returns
// when every one has finished it; one request at a time per host.
void runOnWorkers(HostState *host, int count, const std::function<void()> &job);

HostState *hostOf(VSCore *core, const char *caller) noexcept;

// The filter callback running on this thread, for naming who made a frame.
struct CallScope {
    const VSNode *node;
    int n;
    CallScope *outer;
};
extern thread_local CallScope *currentCall;

// Maps.
void clearMapContents(VSMap *map) noexcept;
void copyMapContents(const VSMap *src, VSMap *dst);  // dst's own references

// Frames.
VSFrameRef *newFrameRef(Frame *frame);
Frame *frameOf(const VSFrameRef *ref, const char *caller) noexcept;  // aborts on a foreign or dead reference
void releaseFrameRef(const VSFrameRef *ref, const char *caller) noexcept;
// Throws std::bad_alloc, leaving nothing behind, when there is no memory.
// With `sharing`, the new frame shares that frame's planes (and its layout)
// instead of having planes of its own.
VSFrameRef *createFrame(HostState *host, const VSFormat *format, int width, int height, bool fillJunk,
                        Frame *sharing = nullptr);
// Empty when the guard zones and row padding of every plane are intact,
// otherwise where they are not ("plane 1, row padding of row 3").
std::string findGuardDamage(const Frame *frame);
void destroyFrameStorage(Frame *frame) noexcept;
void releasePlaneBuffer(PlaneBuffer *buffer) noexcept;  // frees it when its last user goes
std::string frameDescription(const Frame *frame);  // "frame #12 (YUV420P8 64x48, made by Wipe for frame 3)"

// Nodes.
VSNodeRef *newNodeRef(VSNode *node);
// The description of a node's clip as the API 4 face shows it.
bridge::VideoInfo neutralVideoInfo(const VSVideoInfo &vi);
VSNode *nodeOf(const VSNodeRef *ref, const char *caller) noexcept;
void releaseNodeRef(VSNodeRef *ref, const char *caller) noexcept;
// Frame n of node through both request phases; null with *error on failure.
const VSFrameRef *fetchFrame(VSNode *node, int n, std::string *error);
// Calls the free callback of every node still alive, the newest first.
void destroyAllNodes(HostState *host);

// Plug-ins.
VSMap *invokeFunction(VSPlugin *plugin, const std::string &name, const VSMap *args);
void unloadPlugins(HostState *host);
const PluginInfo &loadPluginInto(HostState *host, const std::string &path, PluginFace face);  // throws std::runtime_error

// Formats.
bridge::Format neutralFormat(const VSFormat *format);  // YCoCg comes out as such; null as Undefined
// The host's record for a description; null for one no format has (throws
// std::bad_alloc when a new record cannot be stored).
const VSFormat *hostFormatOf(HostState *host, const bridge::Format &format);
void registerPresets(HostState *host);
const VSFormat *registerFormatIn(HostState *host, int colorFamily, int sampleType, int bits, int ssW, int ssH);
const VSFormat *presetIn(HostState *host, int id);
bool isHostFormat(HostState *host, const VSFormat *format);

// Source clips.
VSNodeRef *createSourceClip(HostState *host, const ClipSpec &clipSpec);

// The parts of the function table each file provides.
void installMapApi(VSAPI &api);
void installFrameApi(VSAPI &api);
void installNodeApi(VSAPI &api);
void installFormatApi(VSAPI &api);
void installPluginApi(VSAPI &api);
void installCoreApi(VSAPI &api);

}  // namespace standin::detail

// The records behind the bridge's opaque handles.
namespace standin::detail {

inline HostState *hostOf(bridge::Core *core, const char *caller) noexcept {
    return hostOf(reinterpret_cast<VSCore *>(core), caller);
}
inline VSCore *record(bridge::Core *core) { return reinterpret_cast<VSCore *>(core); }
inline VSMap *record(bridge::Map *map) { return reinterpret_cast<VSMap *>(map); }
inline const VSMap *record(const bridge::Map *map) { return reinterpret_cast<const VSMap *>(map); }
inline VSNodeRef *record(bridge::NodeRef *node) { return reinterpret_cast<VSNodeRef *>(node); }
inline const VSNodeRef *record(const bridge::NodeRef *node) { return reinterpret_cast<const VSNodeRef *>(node); }
inline VSFrameRef *record(bridge::FrameRef *frame) { return reinterpret_cast<VSFrameRef *>(frame); }
inline const VSFrameRef *record(const bridge::FrameRef *frame) { return reinterpret_cast<const VSFrameRef *>(frame); }
inline VSFrameContext *record(bridge::FrameContext *ctx) { return reinterpret_cast<VSFrameContext *>(ctx); }
inline VSPlugin *record(bridge::Plugin *plugin) { return reinterpret_cast<VSPlugin *>(plugin); }
inline const VSPlugin *record(const bridge::Plugin *plugin) { return reinterpret_cast<const VSPlugin *>(plugin); }

inline bridge::Core *handle(VSCore *core) { return reinterpret_cast<bridge::Core *>(core); }
inline bridge::Map *handle(VSMap *map) { return reinterpret_cast<bridge::Map *>(map); }
inline const bridge::Map *handle(const VSMap *map) { return reinterpret_cast<const bridge::Map *>(map); }
inline bridge::NodeRef *handle(VSNodeRef *node) { return reinterpret_cast<bridge::NodeRef *>(node); }
inline bridge::FrameRef *handle(VSFrameRef *frame) { return reinterpret_cast<bridge::FrameRef *>(frame); }
inline const bridge::FrameRef *handle(const VSFrameRef *frame) { return reinterpret_cast<const bridge::FrameRef *>(frame); }
inline bridge::FrameContext *handle(VSFrameContext *ctx) { return reinterpret_cast<bridge::FrameContext *>(ctx); }
inline bridge::Plugin *handle(VSPlugin *plugin) { return reinterpret_cast<bridge::Plugin *>(plugin); }
inline bridge::Core *handle(const VSCore *core) { return reinterpret_cast<bridge::Core *>(const_cast<VSCore *>(core)); }

}  // namespace standin::detail
