// The passage between the stand-in host's API 4 face (src/api4) and the
// records behind both faces. The two API headers declare the same global
// names with different meanings, so no translation unit may include both:
// this header uses neither. Handles are opaque here; an API 4 VSNode* is the
// host's node reference record (API 3 VSNodeRef), an API 4 VSFrame* its frame
// reference record, and VSMap, VSCore, VSPlugin and VSFrameContext are the
// same records under both faces. Formats go by value, in a description of
// their own.
//
// The functions in the first part are implemented beside the records they
// work on (maps.cpp, frames.cpp, ...); those in the second part by the API 4
// face. Every function checks its handles the way the API 3 face does, and
// `caller` names the API 4 function in messages and ledger faults.
#pragma once

#include <standin/face.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace standin::bridge {

// The host's records.
struct Core;
struct Map;
struct NodeRef;
struct FrameRef;
struct FrameContext;
struct Plugin;
struct PluginFunction;

// The API 4 face's own records, owned by the host's records: one per node
// (what API 4 shows of it, and for a filter made through API 4 its callbacks
// and dependencies) and one per core.
struct NodeFace;
struct CoreFace;

// A function of a plug-in, whichever face's signature it has.
using AnyFunction = void (*)();

enum class ColorFamily { Undefined, Gray, RGB, YUV, YCoCg };

struct Format {
    ColorFamily colorFamily = ColorFamily::Undefined;
    int sampleType = 0;  // 0 integer, 1 float in both faces
    int bitsPerSample = 0;
    int bytesPerSample = 0;
    int subSamplingW = 0;
    int subSamplingH = 0;
    int numPlanes = 0;
};

// A clip's description; a colour family of Undefined is a variable format,
// a width of 0 a variable size.
struct VideoInfo {
    Format format;
    int64_t fpsNum = 0;
    int64_t fpsDen = 0;
    int width = 0;
    int height = 0;
    int numFrames = 0;
};

// What a map entry holds; audio nodes and frames do not exist in this host.
enum class PropType { Unset, Int, Float, Data, Function, Node, Frame };

enum class Activation { Initial, AllFramesReady, Error };

// Parallel and the two kinds of one-call-at-a-time; Serial is the API 3
// name of what API 4 calls fmFrameState.
enum class FilterMode { Parallel, ParallelRequests, Unordered, Serial };

// Map lookups fail with the codes both faces share: 1 unset, 2 other type,
// 4 index out of range, and 3 (API 4 only) the map holds an error.
inline constexpr int kMapHoldsError = 3;

// ---------------------------------------------------------------------------
// Implemented by the host's records.

// Failures (misuse that aborts is failures.h's fatal).
void fault(Core *core, const std::string &message) noexcept;  // kept in the ledger
Core *coreOfNode(const NodeRef *node, const char *caller) noexcept;
Core *coreOfFrame(const FrameRef *frame, const char *caller) noexcept;
Core *coreOfContext(FrameContext *ctx, const char *caller) noexcept;

// The core.
struct CoreInfo {
    const char *versionString;
    int numThreads;
    int64_t maxFramebufferSize;
    int64_t usedFramebufferSize;
};
CoreInfo coreInfo(Core *core, const char *caller) noexcept;
CoreFace *coreFace(Core *core, const char *caller) noexcept;
void recordMessage(Core *core, MessageLevel level, const char *text) noexcept;

// Maps. Setters give 0 on success; append is 0 (replace) or 1 (append).
Map *createMap() noexcept;
void freeMap(Map *map) noexcept;
void clearMap(Map *map, const char *caller) noexcept;
void copyMap(const Map *src, Map *dst, const char *caller) noexcept;  // replaces the keys src has
void setError(Map *map, const char *message, const char *caller) noexcept;
const char *getError(const Map *map, const char *caller) noexcept;
int numKeys(const Map *map, const char *caller) noexcept;
const char *keyAt(const Map *map, int index, const char *caller) noexcept;
int deleteKey(Map *map, const char *key, const char *caller) noexcept;
int numElements(const Map *map, const char *key, const char *caller) noexcept;
PropType typeOf(const Map *map, const char *key, const char *caller) noexcept;
int setEmpty(Map *map, const char *key, PropType type, const char *caller) noexcept;  // 1 when the key exists
// A missing element sets *error, or aborts when error is null.
int64_t getInt(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
double getFloat(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
const char *getData(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
int getDataSize(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
int getDataHint(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
NodeRef *getNode(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
const FrameRef *getFrame(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
// Only the key's type is looked at: this host's maps hold no functions.
void lookUpFunction(const Map *map, const char *key, int index, int *error, const char *caller) noexcept;
const int64_t *getIntArray(const Map *map, const char *key, int *error, const char *caller) noexcept;
const double *getFloatArray(const Map *map, const char *key, int *error, const char *caller) noexcept;
int setInt(Map *map, const char *key, int64_t value, int append, const char *caller) noexcept;
int setFloat(Map *map, const char *key, double value, int append, const char *caller) noexcept;
int setData(Map *map, const char *key, const char *data, int size, int hint, int append, const char *caller) noexcept;
// With `consume` the caller's reference goes to the map, even on failure.
int setNode(Map *map, const char *key, NodeRef *node, int append, bool consume, const char *caller) noexcept;
int setFrame(Map *map, const char *key, const FrameRef *frame, int append, bool consume, const char *caller) noexcept;
int setIntArray(Map *map, const char *key, const int64_t *values, int size, const char *caller) noexcept;
int setFloatArray(Map *map, const char *key, const double *values, int size, const char *caller) noexcept;

// Formats. Completes a description (bytes per sample, planes) and makes sure
// the host has a record for it; false for a description no format has.
bool completeFormat(Core *core, Format *format) noexcept;
std::string formatName(const Format &format);  // "YUV420P8", "RGBS", ...

// Frames.
// A new frame of a format (completed by completeFormat). With planeSrc, plane
// p is plane planes[p] of planeSrc[p] where that is not null, shared the way
// copyFrame shares planes.
FrameRef *newFrame(Core *core, const Format &format, int width, int height, const FrameRef *const *planeSrc,
                   const int *planes, const FrameRef *propSrc, const char *caller) noexcept;
FrameRef *copyFrame(const FrameRef *frame, Core *core) noexcept;
const FrameRef *addFrameRef(const FrameRef *frame) noexcept;
void freeFrame(const FrameRef *frame) noexcept;
const Map *framePropsRO(const FrameRef *frame) noexcept;
Map *framePropsRW(FrameRef *frame) noexcept;
ptrdiff_t stride(const FrameRef *frame, int plane) noexcept;
const uint8_t *readPtr(const FrameRef *frame, int plane) noexcept;
uint8_t *writePtr(FrameRef *frame, int plane) noexcept;
int frameWidth(const FrameRef *frame, int plane) noexcept;
int frameHeight(const FrameRef *frame, int plane) noexcept;
// The host's record of the frame's format (one per format and host, so it
// can key a table), and the format's description.
const void *frameFormat(const FrameRef *frame, Format *format, const char *caller) noexcept;

// Nodes.
NodeRef *addNodeRef(NodeRef *node) noexcept;
void freeNode(NodeRef *node) noexcept;
NodeFace *nodeFace(const NodeRef *node, const char *caller) noexcept;
const void *nodeIdentity(const NodeRef *node, const char *caller) noexcept;  // the same for every reference to a node
const char *nodeName(const NodeRef *node, const char *caller) noexcept;
FilterMode nodeMode(const NodeRef *node, const char *caller) noexcept;
// A filter whose callbacks live in `face`, which the node owns from here on
// (also when this fails). *accepted is the description the host keeps. Null,
// with a ledger fault and *error set, when the description or the mode is
// not one a filter may have.
NodeRef *createFilter(Core *core, const char *name, const VideoInfo &vi, FilterMode mode, NodeFace *face,
                      VideoInfo *accepted, std::string *error, const char *caller) noexcept;
// Frame n of a node through both request phases, from outside any filter.
const FrameRef *getFrameNow(NodeRef *node, int n, char *errorMsg, int bufSize, const char *caller) noexcept;

// Frame contexts. requestFrame is true when the request was taken (at
// arInitial, for a frame the node has).
bool requestFrame(FrameContext *ctx, int n, NodeRef *node) noexcept;
const FrameRef *getFrameFilter(FrameContext *ctx, int n, NodeRef *node) noexcept;
void releaseFrameEarly(FrameContext *ctx, int n, NodeRef *node) noexcept;
void setFilterError(FrameContext *ctx, const char *message) noexcept;
NodeFace *makingFace(FrameContext *ctx, const char *caller) noexcept;  // of the node making the frame
int makingFrame(FrameContext *ctx) noexcept;                          // the frame number it makes
const char *makingName(FrameContext *ctx) noexcept;

// Plug-ins. The entry point calls these through the API 4 face.
bool configurePlugin(Plugin *plugin, const char *identifier, const char *ns, const char *name, int pluginVersion,
                     int apiVersion, int flags) noexcept;
bool registerFunction(Plugin *plugin, const char *name, const char *args, const char *returnType, AnyFunction create,
                      void *userData, const char *caller) noexcept;
Plugin *pluginById(Core *core, const char *identifier) noexcept;
Plugin *pluginByNamespace(Core *core, const char *ns) noexcept;
Plugin *nextPlugin(Core *core, const Plugin *plugin) noexcept;  // the first for null; null after the last
const char *pluginName(const Plugin *plugin) noexcept;
const char *pluginId(const Plugin *plugin) noexcept;
const char *pluginNamespace(const Plugin *plugin) noexcept;
const char *pluginPath(const Plugin *plugin) noexcept;
int pluginVersion(const Plugin *plugin) noexcept;
PluginFunction *nextFunction(const Plugin *plugin, const PluginFunction *function) noexcept;
PluginFunction *functionByName(const Plugin *plugin, const char *name) noexcept;
const char *functionName(const PluginFunction *function) noexcept;
const char *functionArguments(const PluginFunction *function) noexcept;
const char *functionReturnType(const PluginFunction *function) noexcept;
Map *invoke(Plugin *plugin, const char *name, const Map *args) noexcept;

// ---------------------------------------------------------------------------
// Implemented by the API 4 face.

// The highest API 4 version the face offers (VS_MAKE_VERSION(4, minor)).
int api4Version() noexcept;

CoreFace *newCoreFace();
// Calls the free callback of every log handler still added.
void deleteCoreFace(CoreFace *face) noexcept;

// What a node made through the API 3 face (a source, an API 3 filter) shows
// through the API 4 face.
NodeFace *newNodeFace(const VideoInfo &vi);
void deleteNodeFace(NodeFace *face) noexcept;
// The callbacks of a filter made through the API 4 face.
const FrameRef *callGetFrame(NodeFace *face, int n, Activation reason, void **frameData, FrameContext *ctx,
                             Core *core);
void callFree(NodeFace *face, Core *core);

// An API 4 plug-in's entry point, and its functions' create functions, get
// the API 4 tables.
void callEntryPoint(AnyFunction entry, Plugin *plugin);
void callCreate(AnyFunction create, const Map *in, Map *out, void *userData, Core *core);

}  // namespace standin::bridge
