// A plug-in for testing the stand-in host's API 4 face: a well-behaved
// filter, filters that make the mistakes the host must catch (the request
// patterns they declare among them), and functions that report what the
// face shows them. Every filter takes one clip and makes frame n from frame
// n of it, unless it lies about that.
#define VS_USE_API_41  // for rpFrameReuseLastOnly
#include <VapourSynth4.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct FilterData {
    VSNode *node;
    VSVideoInfo vi;
    int64_t option;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
};

struct FilterKind {
    const char *name;
    VSFilterGetFrame getFrame;
};

std::atomic<int> checkCreateCalls{0};

void VS_CC filterFree(void *instanceData, VSCore *, const VSAPI *vsapi) {
    auto *d = static_cast<FilterData *>(instanceData);
    vsapi->freeNode(d->node);
    delete d;
}

// Requests frame n at arInitial and returns what `act` makes of the input
// frame at arAllFramesReady.
template <typename Act>
const VSFrame *requestAndAct(int n, int reason, void *instanceData, VSFrameContext *ctx, VSCore *core,
                             const VSAPI *vsapi, Act act) {
    auto *d = static_cast<FilterData *>(instanceData);
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->node, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady)
        return nullptr;
    return act(d, vsapi->getFrameFilter(n, d->node, ctx), core);
}

void copyRows(const VSAPI *vsapi, const VSFrame *src, VSFrame *dst, int plane, int skipLastSamples) {
    const int bytes = vsapi->getVideoFrameFormat(src)->bytesPerSample;
    const ptrdiff_t rowBytes = ptrdiff_t(vsapi->getFrameWidth(src, plane) - skipLastSamples) * bytes;
    const uint8_t *from = vsapi->getReadPtr(src, plane);
    uint8_t *to = vsapi->getWritePtr(dst, plane);
    for (int y = 0; y < vsapi->getFrameHeight(src, plane); y++)
        std::memcpy(to + y * vsapi->getStride(dst, plane), from + y * vsapi->getStride(src, plane), size_t(rowBytes));
}

// Copies its input sample by sample into a new frame, each frame read with
// its own stride, and marks it "Copied". Option 1 forgets the last sample of
// every row of plane 0; option 2 makes the frame with newVideoFrame2, taking
// every plane but the first from the input as it is.
const VSFrame *VS_CC copyGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx, VSCore *core,
                                  const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi, n](FilterData *d, const VSFrame *src, VSCore *c) -> const VSFrame * {
                             const VSVideoFormat *f = vsapi->getVideoFrameFormat(src);
                             const int w = vsapi->getFrameWidth(src, 0), h = vsapi->getFrameHeight(src, 0);
                             VSFrame *dst;
                             if (d->option == 2) {
                                 const VSFrame *planeSrc[3] = {nullptr, src, src};
                                 const int planes[3] = {0, 1, 2};
                                 dst = vsapi->newVideoFrame2(f, w, h, planeSrc, planes, src, c);
                             } else {
                                 dst = vsapi->newVideoFrame(f, w, h, src, c);
                             }
                             for (int p = 0; p < (d->option == 2 ? 1 : f->numPlanes); p++)
                                 copyRows(vsapi, src, dst, p, p == 0 && d->option == 1 ? 1 : 0);
                             vsapi->freeFrame(src);
                             VSMap *props = vsapi->getFramePropertiesRW(dst);
                             vsapi->mapSetInt(props, "Copied", n, maReplace);
                             vsapi->mapSetData(props, "Face", "API 4", -1, dtUtf8, maReplace);
                             return dst;
                         });
}

// One byte past the end of row 3 of plane 0.
const VSFrame *VS_CC scribbleGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx,
                                      VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *, const VSFrame *src, VSCore *c) -> const VSFrame * {
                             VSFrame *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             const int bytes = vsapi->getVideoFrameFormat(dst)->bytesPerSample;
                             uint8_t *row3 = vsapi->getWritePtr(dst, 0) + 3 * vsapi->getStride(dst, 0);
                             row3[vsapi->getFrameWidth(dst, 0) * bytes] ^= 0xff;
                             return dst;
                         });
}

const VSFrame *VS_CC freeTwiceGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx,
                                       VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *, const VSFrame *src, VSCore *c) -> const VSFrame * {
                             VSFrame *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             vsapi->freeFrame(src);
                             return dst;
                         });
}

const VSFrame *VS_CC leakGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx, VSCore *core,
                                  const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *, const VSFrame *src, VSCore *c) -> const VSFrame * {
                             return vsapi->copyFrame(src, c);  // src is never freed
                         });
}

// Counts the calls inside it at once and stamps the highest count so far on
// each frame as "MaxActive".
const VSFrame *VS_CC probeGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx, VSCore *core,
                                   const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *d, const VSFrame *src, VSCore *c) -> const VSFrame * {
                             int now = ++d->active;
                             int seen = d->maxActive.load();
                             while (now > seen && !d->maxActive.compare_exchange_weak(seen, now)) {
                             }
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             VSFrame *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             vsapi->mapSetInt(vsapi->getFramePropertiesRW(dst), "MaxActive", d->maxActive.load(),
                                              maReplace);
                             --d->active;
                             return dst;
                         });
}

// The frame of its input Lie asks for when making frame n: option 0 (which
// declares rpNoFrameReuse) always frame 0, option 1 (rpStrictSpatial) frame
// n + 1, option 2 (which declares no dependency) frame n, option 3
// (rpFrameReuseLastOnly, truthfully) the last frame.
int lieSource(const FilterData *d, int n) {
    switch (d->option) {
    case 0: return 0;
    case 1: return std::min(n + 1, d->vi.numFrames - 1);
    case 3: return d->vi.numFrames - 1;
    }
    return n;
}

const VSFrame *VS_CC lieGetFrame(int n, int reason, void *instanceData, void **, VSFrameContext *ctx, VSCore *,
                                 const VSAPI *vsapi) {
    auto *d = static_cast<FilterData *>(instanceData);
    if (reason == arInitial)
        vsapi->requestFrameFilter(lieSource(d, n), d->node, ctx);
    else if (reason == arAllFramesReady)
        return vsapi->getFrameFilter(lieSource(d, n), d->node, ctx);
    return nullptr;
}

const FilterKind kCopy{"Copy", copyGetFrame};
const FilterKind kScribble{"Scribble", scribbleGetFrame};
const FilterKind kFreeTwice{"FreeTwice", freeTwiceGetFrame};
const FilterKind kLeak{"Leak", leakGetFrame};
const FilterKind kProbe{"Probe", probeGetFrame};
const FilterKind kLie{"Lie", lieGetFrame};

int declaredPattern(const FilterKind *kind, int64_t option) {
    if (kind != &kLie)
        return rpStrictSpatial;
    return option == 0 ? rpNoFrameReuse : option == 1 ? rpStrictSpatial : rpFrameReuseLastOnly;
}

// "clip" plus an optional integer "option"; Probe's option 1 asks for
// fmFrameState, Lie's option 2 declares no dependency.
void VS_CC filterCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) {
    const auto *kind = static_cast<const FilterKind *>(userData);
    auto *d = new FilterData;
    d->node = vsapi->mapGetNode(in, "clip", 0, nullptr);
    d->vi = *vsapi->getVideoInfo(d->node);
    int err = 0;
    d->option = vsapi->mapGetInt(in, "option", 0, &err);
    const int mode = kind == &kProbe && d->option == 1 ? fmFrameState : fmParallel;
    const VSFilterDependency deps[] = {{d->node, declaredPattern(kind, d->option)}};
    const int numDeps = kind == &kLie && d->option == 2 ? 0 : 1;
    VSNode *node = vsapi->createVideoFilter2(kind->name, &d->vi, kind->getFrame, filterFree, mode, deps, numDeps, d,
                                             core);
    if (!node) {
        filterFree(d, core, vsapi);
        vsapi->mapSetError(out, "createVideoFilter2 failed");
        return;
    }
    vsapi->mapConsumeNode(out, "clip", node, maAppend);
}

void VS_CC checkCreate(const VSMap *, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    ++checkCreateCalls;
    vsapi->mapSetInt(out, "ok", 1, maReplace);
}

void VS_CC callsCreate(const VSMap *, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    vsapi->mapSetInt(out, "calls", checkCreateCalls.load(), maReplace);
}

// The clip's format as API 4 shows it, in its video info and in frame 0.
void VS_CC formatCreate(const VSMap *in, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    VSNode *node = vsapi->mapGetNode(in, "clip", 0, nullptr);
    const VSVideoFormat &f = vsapi->getVideoInfo(node)->format;
    const int64_t description[] = {f.colorFamily, f.sampleType,   f.bitsPerSample, f.bytesPerSample,
                                   f.subSamplingW, f.subSamplingH, f.numPlanes};
    vsapi->mapSetIntArray(out, "format", description, 7);
    char name[32] = "";
    vsapi->getVideoFormatName(&f, name);
    vsapi->mapSetData(out, "name", name, -1, dtUtf8, maReplace);
    char error[256];
    const VSFrame *frame = vsapi->getFrame(0, node, error, sizeof error);
    vsapi->mapSetInt(out, "frameColorFamily", vsapi->getVideoFrameFormat(frame)->colorFamily, maReplace);
    vsapi->freeFrame(frame);
    vsapi->freeNode(node);
}

// Hands every value of its arguments back through API 4's typed getters and
// setters (nodes and frames through the consuming setters), with each key's
// API 4 type in "types", the type hint a UTF-8 text keeps in "hint", and the
// error code of a read from a map that holds an error in "errorCode".
void VS_CC echoCreate(const VSMap *in, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    std::vector<int64_t> types;
    for (int k = 0; k < vsapi->mapNumKeys(in); k++) {
        const char *key = vsapi->mapGetKey(in, k);
        const int type = vsapi->mapGetType(in, key);
        types.push_back(type);
        for (int i = 0; i < vsapi->mapNumElements(in, key); i++) {
            switch (type) {
            case ptInt: vsapi->mapSetInt(out, key, vsapi->mapGetInt(in, key, i, nullptr), maAppend); break;
            case ptFloat: vsapi->mapSetFloat(out, key, vsapi->mapGetFloat(in, key, i, nullptr), maAppend); break;
            case ptData:
                vsapi->mapSetData(out, key, vsapi->mapGetData(in, key, i, nullptr),
                                  vsapi->mapGetDataSize(in, key, i, nullptr), dtUtf8, maAppend);
                break;
            case ptVideoNode: vsapi->mapConsumeNode(out, key, vsapi->mapGetNode(in, key, i, nullptr), maAppend); break;
            case ptVideoFrame:
                vsapi->mapConsumeFrame(out, key, vsapi->mapGetFrame(in, key, i, nullptr), maAppend);
                break;
            }
        }
    }
    vsapi->mapSetIntArray(out, "types", types.data(), int(types.size()));
    int err = 0;
    const int hint = vsapi->mapGetDataTypeHint(out, "texts", 0, &err);
    vsapi->mapSetInt(out, "hint", err ? -2 : hint, maReplace);
    VSMap *broken = vsapi->createMap();
    vsapi->mapSetInt(broken, "x", 1, maReplace);
    vsapi->mapSetError(broken, "broken");
    vsapi->mapGetInt(broken, "x", 0, &err);
    vsapi->mapSetInt(out, "errorCode", err, maReplace);
    vsapi->freeMap(broken);
}

// How many slots of the table are empty, and the versions it tells.
void VS_CC tableCreate(const VSMap *, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    using Slot = void (*)();
    int empty = 0;
    for (size_t i = 0; i < sizeof(VSAPI) / sizeof(Slot); i++) {
        Slot slot;
        std::memcpy(&slot, reinterpret_cast<const char *>(vsapi) + i * sizeof(Slot), sizeof slot);
        empty += slot == nullptr;
    }
    VSCoreInfo info;
    vsapi->getCoreInfo(core, &info);
    vsapi->mapSetInt(out, "emptySlots", empty, maReplace);
    vsapi->mapSetInt(out, "apiVersion", vsapi->getAPIVersion(), maReplace);
    vsapi->mapSetInt(out, "coreApi", info.api, maReplace);
    vsapi->mapSetInt(out, "threads", info.numThreads, maReplace);
}

struct LogCount {
    int handled = 0;
    int freed = 0;
};

void VS_CC countMessage(int, const char *, void *userData) { static_cast<LogCount *>(userData)->handled++; }
void VS_CC countFree(void *userData) { static_cast<LogCount *>(userData)->freed++; }

// Logs one warning with a handler added, and removes it again.
void VS_CC logCreate(const VSMap *, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    LogCount count;
    VSLogHandle *handle = vsapi->addLogHandler(countMessage, countFree, &count, core);
    vsapi->logMessage(mtWarning, "Log: careful", core);
    const int removed = vsapi->removeLogHandler(handle, core);
    vsapi->mapSetInt(out, "handled", count.handled, maReplace);
    vsapi->mapSetInt(out, "freed", count.freed, maReplace);
    vsapi->mapSetInt(out, "removed", removed, maReplace);
}

// Asks for something the host has no records for.
void VS_CC audioCreate(const VSMap *, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    VSAudioFormat format;
    vsapi->mapSetInt(out, "result", vsapi->queryAudioFormat(&format, stInteger, 16, 3, core), maReplace);
}

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin *plugin, const VSPLUGINAPI *vspapi) {
    vspapi->configPlugin("org.standin.misbehave4", "misbehave4", "Filters that misbehave, through API 4",
                         VS_MAKE_VERSION(2, 5), VAPOURSYNTH_API_VERSION, 0, plugin);
    for (const FilterKind *kind : {&kCopy, &kScribble, &kFreeTwice, &kLeak, &kProbe, &kLie})
        vspapi->registerFunction(kind->name, "clip:vnode;option:int:opt;", "clip:vnode;", filterCreate,
                                 const_cast<FilterKind *>(kind), plugin);
    vspapi->registerFunction("Check",
                             "clip:vnode;amount:float:opt;count:int:opt;names:data[]:opt;extra:int[]:opt:empty;"
                             "still:vframe:opt;sound:anode:opt;",
                             "ok:int;", checkCreate, nullptr, plugin);
    vspapi->registerFunction("Calls", "", "calls:int;", callsCreate, nullptr, plugin);
    vspapi->registerFunction("Format", "clip:vnode;", "any", formatCreate, nullptr, plugin);
    vspapi->registerFunction("Echo",
                             "ints:int[]:opt;floats:float[]:opt;texts:data[]:opt;clips:vnode[]:opt;"
                             "frames:vframe[]:opt;",
                             "any", echoCreate, nullptr, plugin);
    vspapi->registerFunction("Table", "", "any", tableCreate, nullptr, plugin);
    vspapi->registerFunction("Log", "", "any", logCreate, nullptr, plugin);
    vspapi->registerFunction("Audio", "", "any", audioCreate, nullptr, plugin);
}
