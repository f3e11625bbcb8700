// Filters and nodes through the API 4 face. A filter's description comes
// with it at creation, and so do its sources and the way it reads each of
// them: the host holds it to that, and records a fault when a filter asks a
// source for a frame its declared request pattern rules out, or asks a node
// it did not declare at all.
#include "face.h"

#include <algorithm>

namespace standin::api4 {
namespace {

// rpFrameReuseLastOnly, where the declarations have it (API 4.1).
#if VAPOURSYNTH_API_MINOR >= 1
constexpr int kFrameReuseLastOnly = rpFrameReuseLastOnly;
#else
// Equals none of the API's patterns. filterFace refuses -1 like any other unknown number, so with
// these declarations the comparison in brokenPromise is never true.
constexpr int kFrameReuseLastOnly = -1;
#endif

const char *patternName(int pattern) {
    switch (pattern) {
    case rpGeneral: return "rpGeneral";
    case rpNoFrameReuse: return "rpNoFrameReuse";
    case rpStrictSpatial: return "rpStrictSpatial";
#if VAPOURSYNTH_API_MINOR >= 1
    case rpFrameReuseLastOnly: return "rpFrameReuseLastOnly";
#endif
    }
    // Not reached for a declared source, because filterFace has already refused unknown numbers.
    return "an unknown request pattern";
}

// From the strictest promise to none: a strictly spatial filter reuses no
// frame, and one that reuses no frame keeps to "the last one only".
int looseness(int pattern) {
    switch (pattern) {
    case rpStrictSpatial: return 0;
    case rpNoFrameReuse: return 1;
#if VAPOURSYNTH_API_MINOR >= 1
    case rpFrameReuseLastOnly: return 2;
#endif
    }
    // Both rpGeneral and numbers the API does not define end up here, so a 3 alone does not prove
    // a pattern valid. filterFace compares with rpGeneral as well to tell them apart.
    return 3;
}

bridge::FilterMode bridgedMode(int mode) {
    switch (mode) {
    case fmParallel: return bridge::FilterMode::Parallel;
    case fmParallelRequests: return bridge::FilterMode::ParallelRequests;
    case fmUnordered: return bridge::FilterMode::Unordered;
    }
    // fmFrameState arrives here. Other numbers would too, but makeFilter has checked the range
    // before it calls this, so they cannot be mistaken for serial filters.
    return bridge::FilterMode::Serial;
}

// The record of a new filter, with its sources: a node listed more than once
// counts with the loosest pattern given for it.
std::unique_ptr<bridge::NodeFace> filterFace(const char *name, VSFilterGetFrame getFrame, VSFilterFree free,
                                             const VSFilterDependency *dependencies, int numDeps, void *instanceData,
                                             const char *caller) {
    // A null list is fine as long as numDeps is 0, which is how a source filter without inputs
    // comes in. A null list with a positive count, or a negative count, would make the copy below
    // read memory that is not a list.
    if (numDeps < 0 || (numDeps > 0 && !dependencies))
        detail::fatal(std::string(caller) + ": " + name + " gave an invalid list of dependencies");
    auto face = std::make_unique<bridge::NodeFace>();
    face->isFilter = true;
    face->name = name;
    face->getFrame = getFrame;
    face->free = free;
    face->instanceData = instanceData;
    // Copies the plug-in's array, which need not outlive the call. This copy keeps the order and
    // the duplicates as given and is what getNodeDependency points into; the merged view used for
    // checking requests is built separately in sources.
    face->declared.assign(dependencies, dependencies + numDeps);
    for (const VSFilterDependency &d : face->declared) {
        // Looseness 3 with anything but rpGeneral means an unknown pattern. It has to be stopped
        // here, since brokenPromise would treat it as no promise at all.
        if (looseness(d.requestPattern) == 3 && d.requestPattern != rpGeneral)
            detail::fatal(std::string(caller) + ": " + name + " gave a dependency the unknown request pattern " +
                          std::to_string(d.requestPattern));
        // Sources are matched by nodeIdentity and not by the VSNode pointer. brokenPromise
        // searches with the same key, so both places must keep using it.
        const void *identity = bridge::nodeIdentity(bridged(d.source), caller);
        auto known = std::find_if(face->sources.begin(), face->sources.end(),
                                  [&](const auto &s) { return s.identity == identity; });
        if (known == face->sources.end()) {
            // The length is stored with the source because brokenPromise needs the number of the
            // last frame for rpFrameReuseLastOnly.
            const int numFrames = bridge::nodeFace(bridged(d.source), caller)->vi.numFrames;
            face->sources.push_back({identity, bridge::nodeName(bridged(d.source), caller), numFrames,
                                     d.requestPattern, {}, false});
        } else if (looseness(d.requestPattern) > looseness(known->pattern)) {
            // Only a looser pattern replaces the stored one, so the order of the list does not
            // matter. A node given as rpStrictSpatial (0) and then as rpGeneral (3) ends as
            // rpGeneral, and so it does the other way round.
            known->pattern = d.requestPattern;
        }
    }
    return face;
}

// Null, with *error set, when the host refuses the filter.
VSNode *makeFilter(const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame, VSFilterFree free,
                   int filterMode, const VSFilterDependency *dependencies, int numDeps, void *instanceData,
                   VSCore *core, std::string *error, const char *caller) {
    if (!name || !vi || !getFrame)
        detail::fatal(std::string(caller) + ": null name, video info or getFrame");
    // Relies on the API's filter modes being consecutive numbers from fmParallel up to
    // fmFrameState.
    if (filterMode < fmParallel || filterMode > fmFrameState)
        detail::fatal(std::string(caller) + ": " + name + " asked for an unknown filter mode " +
                      std::to_string(filterMode));
    bridge::VideoInfo v;
    // Fails for a colour family the API does not know. An undefined family gets through as an
    // empty format and is left for createFilter to judge.
    if (!bridgedFormat(vi->format, &v.format)) {
        *error = std::string(caller) + " of " + name + ": the format is not a valid video format";
        // Recorded on the core as well as in *error, because createVideoFilter2 drops the text and
        // gives its caller nothing but null.
        bridge::fault(bridged(core), *error);
        return nullptr;
    }
    v.fpsNum = vi->fpsNum;
    v.fpsDen = vi->fpsDen;
    v.width = vi->width;
    v.height = vi->height;
    v.numFrames = vi->numFrames;
    std::unique_ptr<bridge::NodeFace> face;
    // If building the record throws, the assignment does not happen and face stays null, which the
    // check below turns into an error for the caller.
    detail::guarded(caller, [&] {
        face = filterFace(name, getFrame, free, dependencies, numDeps, instanceData, caller);
    });
    if (!face) {
        *error = std::string(caller) + ": the filter could not be created";
        return nullptr;
    }
    // Taken before release() empties the unique_ptr, since the record is needed once more after
    // createFilter has taken ownership of it.
    bridge::NodeFace *kept = face.get();
    bridge::VideoInfo accepted;
    bridge::NodeRef *node = bridge::createFilter(bridged(core), name, v, bridgedMode(filterMode), face.release(),
                                                 &accepted, error, caller);
    // The record may be touched only when a node came back; otherwise this function has no claim
    // on it any more. It gets the video info createFilter accepted, not the one the plug-in
    // passed, and getVideoInfo later hands out a pointer to exactly this.
    if (node)
        kept->vi = exposedVideoInfo(accepted);  // nobody else holds the node yet
    return exposed(node);
}

// Returns nothing: the plug-in finds either a node under "clip" or an error in out. The node is
// appended, so two successful calls with the same map leave two nodes under the key. Its reference
// is consumed by setNode, which is why nothing is freed here, not even when setNode reports
// failure.
void VS_CC createVideoFilter(VSMap *out, const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame,
                             VSFilterFree free, int filterMode, const VSFilterDependency *dependencies, int numDeps,
                             void *instanceData, VSCore *core) noexcept {
    const char *caller = "createVideoFilter";
    if (!out)
        detail::fatal("createVideoFilter: null map");
    std::string error;
    VSNode *node =
        makeFilter(name, vi, getFrame, free, filterMode, dependencies, numDeps, instanceData, core, &error, caller);
    if (!node)
        bridge::setError(bridged(out), error.c_str(), caller);
    else if (bridge::setNode(bridged(out), "clip", bridged(node), maAppend, true, caller))
        bridge::setError(bridged(out), "createVideoFilter: out of memory", caller);
}

VSNode *VS_CC createVideoFilter2(const char *name, const VSVideoInfo *vi, VSFilterGetFrame getFrame,
                                 VSFilterFree free, int filterMode, const VSFilterDependency *dependencies,
                                 int numDeps, void *instanceData, VSCore *core) noexcept {
    std::string error;
    // The error text ends with this call. The caller learns of a refusal from the null alone.
    return makeFilter(name, vi, getFrame, free, filterMode, dependencies, numDeps, instanceData, core, &error,
                      "createVideoFilter2");
}

// Without a cache there is nothing to set: the hint is taken and ignored.
int VS_CC setLinearFilter(VSNode *node) noexcept {
    // Answers with the core's thread count, so 8 threads give 8 whatever the node is. Fetching the
    // core through the node also checks the reference.
    return bridge::coreInfo(bridge::coreOfNode(bridged(node), "setLinearFilter"), "setLinearFilter").numThreads;
}

// The core is fetched for the check of the reference alone and then dropped; the mode has no
// effect.
void VS_CC setCacheMode(VSNode *node, int) noexcept { bridge::coreOfNode(bridged(node), "setCacheMode"); }

void VS_CC setCacheOptions(VSNode *node, int, int, int) noexcept {
    bridge::coreOfNode(bridged(node), "setCacheOptions");
}

#if VAPOURSYNTH_API_MINOR >= 1
void VS_CC clearNodeCache(VSNode *node) noexcept { bridge::coreOfNode(bridged(node), "clearNodeCache"); }
#endif

void VS_CC freeNode(VSNode *node) noexcept { bridge::freeNode(bridged(node)); }
VSNode *VS_CC addNodeRef(VSNode *node) noexcept { return exposed(bridge::addNodeRef(bridged(node))); }

int VS_CC getNodeType(VSNode *node) noexcept {
    bridge::coreOfNode(bridged(node), "getNodeType");  // checks the reference
    // The host makes no audio nodes, so a node that passes the check is a video node.
    return mtVideo;
}

const VSVideoInfo *VS_CC getVideoInfo(VSNode *node) noexcept {
    // Points into the node's own record, so it is good only as long as that record exists; a
    // plug-in that frees its node must copy the info first.
    return &bridge::nodeFace(bridged(node), "getVideoInfo")->vi;
}

#if VAPOURSYNTH_API_MINOR >= 1
const char *VS_CC getNodeName(VSNode *node) noexcept { return bridge::nodeName(bridged(node), "getNodeName"); }

// Undoes bridgedMode, with Serial coming back as fmFrameState. A mode added to one of the two
// switches has to be added to the other.
int VS_CC getNodeFilterMode(VSNode *node) noexcept {
    switch (bridge::nodeMode(bridged(node), "getNodeFilterMode")) {
    case bridge::FilterMode::Parallel: return fmParallel;
    case bridge::FilterMode::ParallelRequests: return fmParallelRequests;
    case bridge::FilterMode::Unordered: return fmUnordered;
    case bridge::FilterMode::Serial: break;
    }
    return fmFrameState;
}

// A node made through the API 3 face declared no dependencies.
int VS_CC getNumNodeDependencies(VSNode *node) noexcept {
    // Counts the list as it was declared: a filter that named one node twice gets 2 here, although
    // its requests are checked against a single merged source.
    return static_cast<int>(bridge::nodeFace(bridged(node), "getNumNodeDependencies")->declared.size());
}

const VSFilterDependency *VS_CC getNodeDependency(VSNode *node, int index) noexcept {
    const auto &declared = bridge::nodeFace(bridged(node), "getNodeDependency")->declared;
    // An index out of range gives null instead of ending the process. With two dependencies, 0 and
    // 1 give entries, while -1 and 2 give null.
    return index >= 0 && size_t(index) < declared.size() ? &declared[size_t(index)] : nullptr;
}
#endif

const VSFrame *VS_CC getFrame(int n, VSNode *node, char *errorMsg, int bufSize) noexcept {
    return exposed(bridge::getFrameNow(bridged(node), n, errorMsg, bufSize, "getFrame"));
}

// Made at once, on the calling thread, and handed to the callback, which
// owns the frame.
void VS_CC getFrameAsync(int n, VSNode *node, VSFrameDoneCallback callback, void *userData) noexcept {
    if (!callback)
        detail::fatal("getFrameAsync: null callback");
    // Starts as an empty string, so the callback gets readable text even if nothing is written
    // into it.
    char error[1024] = "";
    const VSFrame *f = exposed(bridge::getFrameNow(bridged(node), n, error, sizeof error, "getFrameAsync"));
    // The error text lives on this stack frame, so the callback must copy what it wants to keep.
    // It runs before getFrameAsync returns: a caller that holds a lock the callback also takes
    // will block itself.
    callback(userData, f, n, node, f ? nullptr : error);
}

// What a request of frame k of `source` for output frame n says about the
// filter's promises; empty when it keeps them. Each lie is told once per
// source.
std::string brokenPromise(bridge::NodeFace *self, const void *identity, const char *sourceName, int k, int n) {
    // Frames of one filter can be made in parallel, and the request records, the undeclared set
    // and the lieReported flags are all shared between them. The lock covers the whole check, so
    // two threads cannot both report the same lie.
    std::lock_guard lock(self->requestMutex);
    auto source = std::find_if(self->sources.begin(), self->sources.end(),
                               [&](const auto &s) { return s.identity == identity; });
    if (source == self->sources.end()) {
        // The insert succeeds the first time this node is seen; later requests for it return
        // empty.
        if (!self->undeclared.insert(identity).second)
            return {};
        return self->name + " requested frame " + std::to_string(k) + " of " + sourceName +
               ", which is not among its dependencies (making frame " + std::to_string(n) + ")";
    }
    // Stops at "for frame" on purpose: the strict case below adds " 5" and the reuse case adds "s
    // 4 and 5".
    const std::string lie = self->name + " declared " + patternName(source->pattern) + " for its dependency " +
                            source->name + " but requested frame " + std::to_string(k) + " of it for frame";
    if (source->pattern == rpStrictSpatial) {
        // Strictly spatial means output frame n may use source frame n and no other, so a single
        // request is enough to judge and nothing needs recording.
        if (k == n || source->lieReported)
            return {};
        source->lieReported = true;
        return lie + " " + std::to_string(n);
    }
    const bool lastOnly = source->pattern == kFrameReuseLastOnly;
    // rpGeneral promises nothing and leaves here, before its requests would be stored in
    // requestedFor.
    if (source->pattern != rpNoFrameReuse && !lastOnly)
        return {};
    // Remembers the first output frame that asked for source frame k; try_emplace does not
    // overwrite it. Under rpNoFrameReuse, frame 5 requested for output 4 is new, requesting it
    // again for output 4 is still fine, and requesting it for output 5 is a lie naming frames 4
    // and 5.
    auto [first, fresh] = source->requestedFor.try_emplace(k, n);
    // For a source of 100 frames, frame 99 may serve any number of output frames, as happens when
    // a filter runs past the end. Frame 98 may not.
    const bool mayReuse = lastOnly && k == source->numFrames - 1;
    if (fresh || first->second == n || mayReuse || source->lieReported)
        return {};
    source->lieReported = true;
    return lie + "s " + std::to_string(first->second) + " and " + std::to_string(n);
}

void VS_CC requestFrameFilter(int n, VSNode *node, VSFrameContext *frameCtx) noexcept {
    bridge::FrameContext *ctx = bridged(frameCtx);
    bridge::NodeFace *self = bridge::makingFace(ctx, "requestFrameFilter");
    // The request itself comes first, and a refused one is not judged. Nodes whose record did not
    // come from filterFace lack the isFilter mark and have no declared pattern to be held to.
    if (!bridge::requestFrame(ctx, n, bridged(node)) || !self || !self->isFilter)
        return;
    const char *caller = "requestFrameFilter";
    // The n here is the frame of the source, which brokenPromise calls k; the frame being made
    // comes from makingFrame. The empty string is the fallback, so trouble while checking does not
    // count as a broken promise.
    std::string problem = detail::guarded(caller, std::string(), [&] {
        return brokenPromise(self, bridge::nodeIdentity(bridged(node), caller), bridge::nodeName(bridged(node), caller),
                             n, bridge::makingFrame(ctx));
    });
    // Recorded after the request was made, so the filter still gets its frame. brokenPromise has
    // already let go of its lock by now.
    if (!problem.empty())
        bridge::fault(bridge::coreOfContext(ctx, caller), problem);
}

const VSFrame *VS_CC getFrameFilter(int n, VSNode *node, VSFrameContext *frameCtx) noexcept {
    return exposed(bridge::getFrameFilter(bridged(frameCtx), n, bridged(node)));
}

void VS_CC releaseFrameEarly(VSNode *node, int n, VSFrameContext *frameCtx) noexcept {
    bridge::releaseFrameEarly(bridged(frameCtx), n, bridged(node));
}

// Without a cache, a frame offered to it is simply not kept.
void VS_CC cacheFrame(const VSFrame *frame, int, VSFrameContext *frameCtx) noexcept {
    // Both calls serve to check the two arguments; no reference to the frame is taken.
    bridge::coreOfFrame(bridged(frame), "cacheFrame");
    bridge::coreOfContext(bridged(frameCtx), "cacheFrame");
}

void VS_CC setFilterError(const char *errorMessage, VSFrameContext *frameCtx) noexcept {
    if (!frameCtx)
        detail::fatal("setFilterError: null frame context");
    bridge::setFilterError(bridged(frameCtx), errorMessage);
}

}  // namespace

// Names from API 4.1 are assigned under the same condition that compiles their functions, and the
// two must stay in step, since older declarations have no such members.
void installNodeApi(VSAPI &api) {
    api.createVideoFilter = createVideoFilter;
    api.createVideoFilter2 = createVideoFilter2;
    api.setLinearFilter = setLinearFilter;
    api.setCacheMode = setCacheMode;
    api.setCacheOptions = setCacheOptions;
    api.freeNode = freeNode;
    api.addNodeRef = addNodeRef;
    api.getNodeType = getNodeType;
    api.getVideoInfo = getVideoInfo;
    api.getFrame = getFrame;
    api.getFrameAsync = getFrameAsync;
    api.getFrameFilter = getFrameFilter;
    api.requestFrameFilter = requestFrameFilter;
    api.releaseFrameEarly = releaseFrameEarly;
    api.cacheFrame = cacheFrame;
    api.setFilterError = setFilterError;
#if VAPOURSYNTH_API_MINOR >= 1
    api.clearNodeCache = clearNodeCache;
    api.getNodeName = getNodeName;
    api.getNodeFilterMode = getNodeFilterMode;
    api.getNumNodeDependencies = getNumNodeDependencies;
    api.getNodeDependency = getNodeDependency;
#endif
}

}  // namespace standin::api4

namespace standin::bridge {

// Makes a record that holds nothing but the video info, with no dependencies and no getFrame set.
// The caller owns it and gives it back through deleteNodeFace.
NodeFace *newNodeFace(const VideoInfo &vi) {
    auto *face = new NodeFace;
    face->vi = api4::exposedVideoInfo(vi);
    return face;
}

void deleteNodeFace(NodeFace *face) noexcept { delete face; }

// For records made by filterFace only: getFrame is called without a check, and makeFilter is what
// guarantees it is not null. frameData is passed on as a pointer, so what the filter stores there
// in one activation can be there in the next.
const FrameRef *callGetFrame(NodeFace *face, int n, Activation reason, void **frameData, FrameContext *ctx,
                             Core *core) {
    // A reason other than the first two reaches the filter as arError.
    const int activation = reason == Activation::Initial          ? arInitial
                           : reason == Activation::AllFramesReady ? arAllFramesReady
                                                                  : arError;
    return api4::bridged(face->getFrame(n, activation, face->instanceData, frameData, api4::exposed(ctx),
                                        api4::exposed(core), api4::table()));
}

void callFree(NodeFace *face, Core *core) {
    // A filter may come without a free function; its instanceData is then left alone. This reads
    // the record, so it has to run before deleteNodeFace.
    if (face->free)
        face->free(face->instanceData, api4::exposed(core), api4::table());
}

}  // namespace standin::bridge
