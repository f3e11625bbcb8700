// A plug-in for testing the stand-in host: one well-behaved filter and a few
// that make the mistakes the host must catch. Every filter takes one clip and
// makes frame n from frame n of it.
#include <VapourSynth.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

struct FilterData {
    VSNodeRef *node;
    VSVideoInfo vi;
    int64_t option;
    std::atomic<int> active{0};
    std::atomic<int> maxActive{0};
};

struct FilterKind {
    const char *name;
    VSFilterGetFrame getFrame;
};

// Calls of Check's create function, reported by the Calls function.
std::atomic<int> checkCreateCalls{0};

// Kept from the entry point so LateRegister can call registerFunction after
// the entry point returned, which a read-only plug-in must not do.
VSRegisterFunction savedRegister = nullptr;
VSPlugin *savedPlugin = nullptr;

void VS_CC filterInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) {
    auto *d = static_cast<FilterData *>(*instanceData);
    vsapi->setVideoInfo(&d->vi, 1, node);
}

void VS_CC filterFree(void *instanceData, VSCore *, const VSAPI *vsapi) {
    auto *d = static_cast<FilterData *>(instanceData);
    vsapi->freeNode(d->node);
    delete d;
}

// Requests frame n at arInitial and returns the input frame at
// arAllFramesReady, after `act` has had its way with it.
template <typename Act>
const VSFrameRef *requestAndAct(int n, int reason, void **instanceData, VSFrameContext *ctx, VSCore *core,
                                const VSAPI *vsapi, Act act) {
    auto *d = static_cast<FilterData *>(*instanceData);
    if (reason == arInitial) {
        vsapi->requestFrameFilter(n, d->node, ctx);
        return nullptr;
    }
    if (reason != arAllFramesReady)
        return nullptr;
    const VSFrameRef *src = vsapi->getFrameFilter(n, d->node, ctx);
    return act(d, src, core);
}

// Option 1 asks getFrameFilter twice and frees one of the two references:
// each call must hand out a reference of its own.
const VSFrameRef *VS_CC passGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                     VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi, n, ctx](FilterData *d, const VSFrameRef *src, VSCore *) {
                             if (d->option == 1)
                                 vsapi->freeFrame(vsapi->getFrameFilter(n, d->node, ctx));
                             return src;
                         });
}

// option 0: one byte past the end of row 3 of plane 0; 1: the byte before
// plane 0's first sample; 2: the byte after the last row of the last plane.
const VSFrameRef *VS_CC scribbleGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                         VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *d, const VSFrameRef *src, VSCore *c) -> const VSFrameRef * {
                             VSFrameRef *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             const VSFormat *f = vsapi->getFrameFormat(dst);
                             if (d->option == 0) {
                                 uint8_t *row3 = vsapi->getWritePtr(dst, 0) + 3 * vsapi->getStride(dst, 0);
                                 row3[vsapi->getFrameWidth(dst, 0) * f->bytesPerSample] ^= 0xff;
                             } else if (d->option == 1) {
                                 vsapi->getWritePtr(dst, 0)[-1] ^= 0xff;
                             } else {
                                 int last = f->numPlanes - 1;
                                 uint8_t *p = vsapi->getWritePtr(dst, last);
                                 p[vsapi->getFrameHeight(dst, last) * vsapi->getStride(dst, last)] ^= 0xff;
                             }
                             return dst;
                         });
}

const VSFrameRef *VS_CC freeTwiceGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                          VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *, const VSFrameRef *src, VSCore *c) -> const VSFrameRef * {
                             VSFrameRef *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             vsapi->freeFrame(src);
                             return dst;
                         });
}

// Asks for the frame after n as well, which it never requested.
const VSFrameRef *VS_CC unrequestedGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                            VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi, n, ctx](FilterData *d, const VSFrameRef *src, VSCore *) -> const VSFrameRef * {
                             const VSFrameRef *next = vsapi->getFrameFilter(n + 1, d->node, ctx);
                             vsapi->freeFrame(next);
                             return src;
                         });
}

const VSFrameRef *VS_CC leakGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                     VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *, const VSFrameRef *src, VSCore *c) -> const VSFrameRef * {
                             return vsapi->copyFrame(src, c);  // src is never freed
                         });
}

const VSFrameRef *VS_CC failGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                     VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi, ctx](FilterData *d, const VSFrameRef *src, VSCore *) -> const VSFrameRef * {
                             vsapi->freeFrame(src);
                             if (d->option)
                                 vsapi->setFilterError("Fail: the frame is broken", ctx);
                             return nullptr;
                         });
}

// Counts how many calls are inside it at once and stamps the highest count
// so far on each frame it returns as "MaxActive".
const VSFrameRef *VS_CC probeGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *ctx,
                                      VSCore *core, const VSAPI *vsapi) {
    return requestAndAct(n, reason, instanceData, ctx, core, vsapi,
                         [vsapi](FilterData *d, const VSFrameRef *src, VSCore *c) -> const VSFrameRef * {
                             int now = ++d->active;
                             int seen = d->maxActive.load();
                             while (now > seen && !d->maxActive.compare_exchange_weak(seen, now)) {
                             }
                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             VSFrameRef *dst = vsapi->copyFrame(src, c);
                             vsapi->freeFrame(src);
                             vsapi->propSetInt(vsapi->getFramePropsRW(dst), "MaxActive", d->maxActive.load(), paReplace);
                             --d->active;
                             return dst;
                         });
}

const FilterKind kPass{"Pass", passGetFrame};
const FilterKind kScribble{"Scribble", scribbleGetFrame};
const FilterKind kFreeTwice{"FreeTwice", freeTwiceGetFrame};
const FilterKind kUnrequested{"Unrequested", unrequestedGetFrame};
const FilterKind kLeak{"Leak", leakGetFrame};
const FilterKind kFail{"Fail", failGetFrame};
const FilterKind kProbe{"Probe", probeGetFrame};

// "clip" plus an optional integer "option"; Probe's option 1 asks for the
// serial mode.
void VS_CC filterCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) {
    const auto *kind = static_cast<const FilterKind *>(userData);
    auto *d = new FilterData;
    d->node = vsapi->propGetNode(in, "clip", 0, nullptr);
    d->vi = *vsapi->getVideoInfo(d->node);
    int err = 0;
    d->option = vsapi->propGetInt(in, "option", 0, &err);
    int mode = kind == &kProbe && d->option == 1 ? fmSerial : fmParallel;
    vsapi->createFilter(in, out, kind->name, filterInit, kind->getFrame, filterFree, mode, 0, d, core);
}

// Takes one argument of every kind; counts its calls so a test can tell
// that the host's argument checks kept it from running.
void VS_CC checkCreate(const VSMap *, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    ++checkCreateCalls;
    vsapi->propSetInt(out, "ok", 1, paReplace);
}

void VS_CC callsCreate(const VSMap *, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    vsapi->propSetInt(out, "calls", checkCreateCalls.load(), paReplace);
}

// Frees its clip argument's reference twice.
void VS_CC nodeTwiceCreate(const VSMap *in, VSMap *out, void *, VSCore *, const VSAPI *vsapi) {
    VSNodeRef *node = vsapi->propGetNode(in, "clip", 0, nullptr);
    vsapi->freeNode(node);
    vsapi->freeNode(node);
    vsapi->setError(out, "NodeTwice: done");
}

void VS_CC lateRegisterCreate(const VSMap *, VSMap *, void *, VSCore *, const VSAPI *) {
    savedRegister("Late", "clip:clip;", checkCreate, nullptr, savedPlugin);
}

// Lets an exception out of a C callback: option 0 out of the create function,
// 1 out of the filter's init.
void VS_CC throwingInit(VSMap *, VSMap *, void **, VSNode *, VSCore *, const VSAPI *) {
    throw std::runtime_error("Throw: init gave up");
}

void VS_CC throwCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    int err = 0;
    if (vsapi->propGetInt(in, "option", 0, &err) == 0)
        throw std::runtime_error("Throw: create gave up");
    vsapi->createFilter(in, out, "Throw", throwingInit, passGetFrame, nullptr, fmParallel, 0, nullptr, core);
}

}  // namespace

VS_EXTERNAL_API(void) VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin) {
    savedRegister = registerFunc;
    savedPlugin = plugin;
    configFunc("org.standin.misbehave", "misbehave", "Filters that misbehave", VAPOURSYNTH_API_VERSION, 1, plugin);
    for (const FilterKind *kind : {&kPass, &kScribble, &kFreeTwice, &kUnrequested, &kLeak, &kFail, &kProbe})
        registerFunc(kind->name, "clip:clip;option:int:opt;", filterCreate, const_cast<FilterKind *>(kind), plugin);
    registerFunc("Check", "clip:clip;amount:float:opt;count:int:opt;names:data[]:opt;extra:int[]:opt:empty;",
                 checkCreate, nullptr, plugin);
    registerFunc("Calls", "", callsCreate, nullptr, plugin);
    registerFunc("NodeTwice", "clip:clip;", nodeTwiceCreate, nullptr, plugin);
    registerFunc("LateRegister", "", lateRegisterCreate, nullptr, plugin);
    registerFunc("Throw", "option:int:opt;", throwCreate, nullptr, plugin);
}
