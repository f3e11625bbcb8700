// Filter nodes and frame requests. A frame is made in two calls of the
// filter: arInitial, in which it requests the frames it needs, and, once the
// host has fetched them, arAllFramesReady, in which getFrameFilter hands out
// only those frames. There is no cache: every request makes the frame anew.
// Filters made through the API 4 face run on the same machinery; only their
// callbacks are called through that face.
#include "internal.h"

#include <utility>

namespace standin::detail {

// Each thread keeps its own stack of running callbacks: a call puts a CallScope on the C++ stack,
// links it to the one before through `outer`, and restores that link when it ends. The scope's n
// is the frame being made, or -1 during init and free, and getFrame relies on that difference.
thread_local CallScope *currentCall = nullptr;

namespace {

// What is wrong with a clip's description; empty when nothing is.
std::string videoInfoProblem(HostState *host, const VSVideoInfo &v) {
    if (v.format && !isHostFormat(host, v.format))
        return "the format is not one of this host's formats";
    // 0x0 passes as variable size, while 640x0 fails the first comparison and -2x-2 fails the sign
    // tests.
    if ((v.width == 0) != (v.height == 0) || v.width < 0 || v.height < 0)
        return "width and height must both be positive or both 0 (variable size)";
    // Subsampling is stored as a power of two, so subSamplingW 1 asks for a multiple of 2 and a
    // width of 641 is refused. The check before it has already made sure that a nonzero width
    // comes with a nonzero height.
    if (v.format && v.width && (v.width % (1 << v.format->subSamplingW) || v.height % (1 << v.format->subSamplingH)))
        return "the size is not a multiple of the subsampling";
    if (v.numFrames <= 0)
        return "the frame count must be positive";
    // 0/0 stands for a variable rate; a single zero, as in 30000/0, is refused.
    if (v.fpsNum < 0 || v.fpsDen < 0 || (v.fpsNum == 0) != (v.fpsDen == 0))
        return "the frame rate must be positive or 0/0";
    return {};
}

// A new node record, not alive until its creation has succeeded.
VSNode *newNode(HostState *host, const char *name) {
    // References, requests and contexts keep this pointer, so the node container must not move its
    // elements when it grows.
    VSNode *node;
    {
        std::lock_guard lock(host->objectMutex);
        node = &host->nodes.emplace_back();
        node->serial = static_cast<int64_t>(host->nodes.size());
        // Starting as destroyed makes destroyNode skip the record, so a filter whose creation
        // fails early never has its free callback run, not even by destroyAllNodes.
        node->destroyed = true;
    }
    host->nodesCreated++;
    node->host = host;
    node->name = name;
    return node;
}

// callNeedsLock would take no lock for an unknown mode, so createFilter turns such a mode away
// with this test first.
bool validMode(int mode) {
    return mode == fmParallel || mode == fmParallelRequests || mode == fmUnordered || mode == fmSerial;
}

// Serial and unordered filters see one call at a time; parallel-request
// filters make their frames one at a time but request in parallel.
bool callNeedsLock(int mode, int reason) {
    if (mode == fmSerial || mode == fmUnordered)
        return true;
    // With fmParallelRequests, two arInitial calls may overlap, but arAllFramesReady and arError
    // calls of the same node wait for each other.
    return mode == fmParallelRequests && reason != arInitial;
}

// Reached both when the last reference goes and from destroyAllNodes; the atomic exchange lets
// just the first arrival run the free callback. The record itself stays in the host's list, so its
// name can still be read for messages.
void destroyNode(VSNode *node) noexcept {
    if (node->destroyed.exchange(true))
        return;
    if (node->free || node->madeThroughApi4) {
        // The -1 marks this as no frame call, so a getFrame made during free is not reported.
        // Scopes nest when a free callback drops the last reference to an input and destroyNode
        // runs again for that node.
        CallScope scope{node, -1, currentCall};
        currentCall = &scope;
        guarded("freeNode", [&] {
            if (node->madeThroughApi4)
                bridge::callFree(node->face.get(), handle(&node->host->core));
            else
                node->free(node->instanceData, &node->host->core, hostApi());
        });
        currentCall = scope.outer;
    }
}

bridge::Activation activation(int reason) {
    switch (reason) {
    case arInitial: return bridge::Activation::Initial;
    case arAllFramesReady: return bridge::Activation::AllFramesReady;
    }
    return bridge::Activation::Error;
}

// Runs one callback for one frame, for either API face. fetchFrame calls it separately for each
// phase, so the node's lock is not held while inputs are fetched, and calls for other frames may
// come between the two calls of one frame. frameData belongs to the caller and carries the
// filter's per-frame pointer from one call to the next.
const VSFrameRef *callGetFrame(VSNode *node, int n, int reason, void **frameData, VSFrameContext *ctx) {
    std::unique_lock lock(node->callMutex, std::defer_lock);
    if (callNeedsLock(node->mode, reason))
        lock.lock();
    // takeRequest, getFrameFilter and releaseFrameEarly read the phase to decide what the filter
    // may do, so it has to be set before the callback runs.
    ctx->phase = reason;
    CallScope scope{node, n, currentCall};
    currentCall = &scope;
    const VSFrameRef *f =
        node->madeThroughApi4
            ? record(bridge::callGetFrame(node->face.get(), n, activation(reason), frameData, handle(ctx),
                                          handle(&node->host->core)))
            : node->getFrame(n, reason, &node->instanceData, frameData, ctx, &node->host->core, hostApi());
    currentCall = scope.outer;
    return f;
}

std::string frameOfNode(const VSNode *node, int n) { return "frame " + std::to_string(n) + " of " + node->name; }

// Checks a frame a filter returned before it goes to the caller; the frame
// is released and null returned when the caller must not get it.
const VSFrameRef *acceptReturnedFrame(VSNode *node, int n, const VSFrameRef *f, std::string *error) {
    HostState *host = node->host;
    // The magic number comes first because no other field means anything unless this really is a
    // frame reference.
    if (f->magic != kStandinFrameRefMagic)
        fatal(node->name + " returned something that is not a frame reference for frame " + std::to_string(n));
    // A freed reference is reported but not released again, since the filter has already given it
    // up.
    if (f->freed.load()) {
        *error = node->name + " returned a reference it had already freed for frame " + std::to_string(n);
        host->fault(*error);
        return nullptr;
    }
    Frame *frame = f->frame;
    // The exchange clears the mark, so guard memory is scanned once after a write and not again
    // each time an unchanged frame passes through another filter. damageReported keeps one damaged
    // frame from being reported at every later node; the frame still goes on to the caller.
    std::string damage = frame->writtenSinceCheck.exchange(false) ? findGuardDamage(frame) : std::string();
    if (!damage.empty() && !frame->damageReported.exchange(true))
        host->fault("Guard memory corrupted in frame " + std::to_string(n) + " returned from " + node->name + ": " +
                    damage + "; " + frameDescription(frame));
    const VSVideoInfo &vi = node->vi;
    // Comparing pointers is enough because videoInfoProblem accepts just the host's own format
    // records. A null format or a zero width in the clip's description means variable and lets any
    // value through; a clip declared 640x480 refuses a 640x360 frame.
    bool formatWrong = vi.format && frame->format != vi.format;
    bool sizeWrong = vi.width > 0 && (frame->width != vi.width || frame->height != vi.height);
    if (formatWrong || sizeWrong) {
        *error = node->name + " returned a " + frame->format->name + " " + std::to_string(frame->width) + "x" +
                 std::to_string(frame->height) + " frame for frame " + std::to_string(n) + " of a clip declared as " +
                 (vi.format ? vi.format->name : "variable format") + " " + std::to_string(vi.width) + "x" +
                 std::to_string(vi.height);
        host->fault(*error);
        releaseFrameRef(f, "getFrame");
        return nullptr;
    }
    return f;
}

// Gives back the host's own references to the inputs, after the filter's last callback for this
// frame. References the filter got from getFrameFilter are separate and remain its own to release.
// Entries released early hold null by now.
void releaseFetched(VSFrameContext &ctx) {
    for (auto &entry : ctx.fetched)
        releaseFrameRef(entry.second, "getFrame");
    ctx.fetched.clear();
}

// What a failed call leaves: any frame it returned is the host's to release.
const VSFrameRef *fail(const VSFrameRef *returned, const std::string &message, std::string *error) {
    // The filter may have returned null, something that is no frame reference, or a reference it
    // had freed; none of these may be released, so each is ruled out first.
    if (returned && returned->magic == kStandinFrameRefMagic && !returned->freed.load())
        releaseFrameRef(returned, "getFrame");
    *error = message;
    return nullptr;
}

VSNodeRef *VS_CC cloneNodeRef(VSNodeRef *node) noexcept {
    VSNode *target = nodeOf(node, "cloneNodeRef");
    return guarded("cloneNodeRef", static_cast<VSNodeRef *>(nullptr), [&] { return newNodeRef(target); });
}

void VS_CC freeNode(VSNodeRef *node) noexcept { releaseNodeRef(node, "freeNode"); }

// The pointer leads into the node's record and not to a copy, and it outlives the reference
// because destroyNode leaves the record in place.
const VSVideoInfo *VS_CC getVideoInfo(VSNodeRef *node) noexcept { return &nodeOf(node, "getVideoInfo")->vi; }

void VS_CC setVideoInfo(const VSVideoInfo *vi, int numOutputs, VSNode *node) noexcept {
    if (!node || !vi)
        fatal("setVideoInfo: null video info or node");
    HostState *host = node->host;
    // The flag is set just while createFilter runs the filter's init. A later call changes
    // nothing, so the description cannot shift under frame requests that rely on it.
    if (!node->initialising) {
        guarded("setVideoInfo", [&] { host->fault("setVideoInfo called by " + node->name + " outside its init"); });
        return;
    }
    const VSVideoInfo &v = vi[0];
    guarded("setVideoInfo", [&] {
        if (numOutputs != 1)
            host->fault("setVideoInfo: " + node->name + " declared " + std::to_string(numOutputs) +
                        " outputs; the stand-in host supports one");
        std::string problem = videoInfoProblem(host, v);
        if (!problem.empty())
            host->fault("setVideoInfo of " + node->name + ": " + problem);
    });
    // Stored even when a fault was recorded above, so creation goes on. viSet is what createFilter
    // checks to learn that init described its clip.
    node->vi = v;
    node->viSet = true;
}

// Runs init and hands out the new clip. What throws in here (the host out of
// memory, or an init that lets an exception out) fails the call with an error
// on `out`; the node is then dropped like one whose init failed.
void VS_CC createFilter(const VSMap *in, VSMap *out, const char *name, VSFilterInit init, VSFilterGetFrame getFrame,
                        VSFilterFree free, int filterMode, int flags, void *instanceData, VSCore *core) noexcept {
    HostState *host = hostOf(core, "createFilter");
    if (!in || !out || !name || !init || !getFrame)
        fatal("createFilter: null map, name, init or getFrame");
    if (!validMode(filterMode))
        fatal(std::string("createFilter: ") + name + " asked for an unknown filter mode " + std::to_string(filterMode));
    VSNode *node = nullptr;
    bool done = guarded("createFilter", false, [&] {
        node = newNode(host, name);
        node->init = init;
        node->getFrame = getFrame;
        node->free = free;
        node->mode = filterMode;
        node->flags = flags;
        // init gets the address of this field and may replace the pointer; the later callbacks
        // then see the new value.
        node->instanceData = instanceData;

        node->initialising = true;
        CallScope scope{node, -1, currentCall};
        currentCall = &scope;
        // The scope lives on this stack frame, so currentCall must be put back before an exception
        // leaves, or it would point at a dead object. The rethrow ends in guarded, which turns it
        // into the error set on `out` below.
        try {
            init(const_cast<VSMap *>(in), out, &node->instanceData, node, core, hostApi());
        } catch (...) {
            currentCall = scope.outer;
            node->initialising = false;
            throw;
        }
        currentCall = scope.outer;
        node->initialising = false;

        // As in the real host, a filter whose init fails is dropped without its
        // free callback: init cleans up after itself.
        if (out->hasError)
            return true;
        // An init that neither set an error nor described its clip counts as failed, because range
        // checks and frame checks both need the description.
        if (!node->viSet) {
            hostApi()->setError(out, ("Filter " + node->name + " didn't set videoinfo").c_str());
            return true;
        }
        // The face is built from the description, so it has to wait until init has settled it;
        // nodeFace stops the host if it is asked for one earlier.
        node->face.reset(bridge::newNodeFace(neutralVideoInfo(node->vi)));
        // From this point the node counts as alive. This must come before the reference is made:
        // if the append fails and the release below drops the last reference, destroyNode then
        // runs the free callback.
        node->destroyed = false;
        VSNodeRef *ref = newNodeRef(node);
        int failed = hostApi()->propSetNode(out, "clip", ref, paAppend);
        releaseNodeRef(ref, "createFilter");
        if (failed)
            hostApi()->setError(out, "createFilter: out of memory");
        return true;
    });
    if (!done) {
        guarded("createFilter", [&] { host->fault(std::string("createFilter: ") + name + " could not be created"); });
        hostApi()->setError(out, "createFilter: the filter could not be created");
    }
}

// True when the request was taken: at arInitial, for a frame the node has.
bool takeRequest(int n, VSNodeRef *node, VSFrameContext *ctx, const char *caller) noexcept {
    if (!ctx)
        fatal(std::string(caller) + ": null frame context");
    VSNode *target = nodeOf(node, caller);
    HostState *host = ctx->node->host;
    bool taken = false;
    bool done = guarded(caller, false, [&] {
        // Inputs are fetched once, right after arInitial, so a request in a later phase could not
        // be met. It is recorded as a fault and the function returns false.
        if (ctx->phase != arInitial) {
            host->fault(ctx->node->name + " requested " + frameOfNode(target, n) + " after arInitial (making frame " +
                        std::to_string(ctx->n) + ")");
            return true;
        }
        if (n < 0 || n >= target->vi.numFrames) {
            host->fault(ctx->node->name + " requested " + frameOfNode(target, n) + ", which has " +
                        std::to_string(target->vi.numFrames) + " frames (making frame " + std::to_string(ctx->n) +
                        ")");
            return true;
        }
        // Set before the search for duplicates, so asking again for a frame already on the list
        // also returns true. Requests for 5, 5 and 6 of one node leave two entries, and frame 5 is
        // fetched once.
        taken = true;
        for (const auto &r : ctx->requests)
            if (r.node == target && r.n == n)
                return true;
        ctx->requests.push_back({target, n});
        return true;
    });
    if (!done) {
        // fetchFrame looks at this flag after arInitial and fails the frame, so the filter never
        // reaches arAllFramesReady with an input missing from the list.
        ctx->outOfMemory = true;
        return false;
    }
    return taken;
}

// The outcome is dropped because this API returns nothing; requestFrame on the API 4 side passes
// it on.
void VS_CC requestFrameFilter(int n, VSNodeRef *node, VSFrameContext *ctx) noexcept {
    takeRequest(n, node, ctx, "requestFrameFilter");
}

const VSFrameRef *VS_CC getFrameFilter(int n, VSNodeRef *node, VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("getFrameFilter: null frame context");
    VSNode *target = nodeOf(node, "getFrameFilter");
    return guarded("getFrameFilter", static_cast<const VSFrameRef *>(nullptr), [&]() -> const VSFrameRef * {
        // `why` is narrowed as the search goes on, so the message tells a call in the wrong phase
        // from a frame never requested and from one released early.
        const char *why = " before its frames were ready";
        if (ctx->phase == arAllFramesReady) {
            why = ", which it had not requested";
            for (const auto &entry : ctx->fetched)
                if (entry.first.node == target && entry.first.n == n) {
                    if (entry.second)
                        return newFrameRef(entry.second->frame);
                    why = ", which it had released early";
                }
        }
        std::string message = ctx->node->name + " asked getFrameFilter for " + frameOfNode(target, n) + why +
                              " (making frame " + std::to_string(ctx->n) + ")";
        ctx->node->host->fault(message);
        // The first misuse is kept as the failure. fetchFrame then fails the whole frame, even if
        // the filter goes on and returns one.
        if (ctx->failure.empty())
            ctx->failure = message;
        return nullptr;
    });
}

void VS_CC setFilterError(const char *message, VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("setFilterError: null frame context");
    // The first error wins; later calls for the same frame are ignored. A null message is stored
    // as empty text, and hasFilterError still marks the failure.
    if (!ctx->hasFilterError) {
        ctx->hasFilterError = true;  // without its text if that cannot be stored
        guarded("setFilterError", [&] { ctx->filterError = message ? message : ""; });
    }
}

int VS_CC getOutputIndex(VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("getOutputIndex: null frame context");
    // The host supports one output per filter, so its index can be nothing but 0.
    return 0;
}

void copyMessage(const std::string &message, char *errorMsg, int bufSize) noexcept {
    if (!errorMsg || bufSize <= 0)
        return;
    // Leaves one byte for the terminator: with bufSize 8, "out of range" is cut to the seven
    // characters "out of ". The check above keeps bufSize - 1 from going negative before the cast.
    size_t len = std::min(message.size(), static_cast<size_t>(bufSize - 1));
    message.copy(errorMsg, len);
    errorMsg[len] = '\0';
}

const VSFrameRef *VS_CC getFrame(int n, VSNodeRef *node, char *errorMsg, int bufSize) noexcept {
    VSNode *target = nodeOf(node, "getFrame");
    const VSFrameRef *f = nullptr;
    bool done = guarded("getFrame", false, [&] {
        // The fault is only a record; the frame is still made and returned.
        if (currentCall && currentCall->n >= 0)  // inside a getFrame callback, not init or free
            target->host->fault("getFrame called inside a callback of " + currentCall->node->name +
                                "; filters must use requestFrameFilter and getFrameFilter");
        std::string error;
        f = fetchFrame(target, n, &error);
        if (!f)
            copyMessage(error, errorMsg, bufSize);
        return true;
    });
    // If an exception cut the call short, no error text was copied, so the caller gets a general
    // one.
    if (!done)
        copyMessage("getFrame: the frame could not be made", errorMsg, bufSize);
    return f;
}

}  // namespace

bridge::VideoInfo neutralVideoInfo(const VSVideoInfo &vi) {
    bridge::VideoInfo v;
    v.format = neutralFormat(vi.format);
    v.fpsNum = vi.fpsNum;
    v.fpsDen = vi.fpsDen;
    v.width = vi.width;
    v.height = vi.height;
    v.numFrames = vi.numFrames;
    return v;
}

// Makes one frame on the calling thread, going depth first through the inputs by calling itself.
// For frame 3 of a filter that requests frames 2 and 3 of a source, the order is arInitial of the
// filter, source frame 2, source frame 3, then arAllFramesReady of the filter. The caller owns the
// returned reference; on null, *error says why.
const VSFrameRef *fetchFrame(VSNode *node, int n, std::string *error) {
    if (node->destroyed.load())
        fatal("getFrame on " + node->name + ", which is already destroyed");
    if (n < 0 || n >= node->vi.numFrames) {
        *error = node->name + ": frame " + std::to_string(n) + " is out of range (the clip has " +
                 std::to_string(node->vi.numFrames) + " frames)";
        return nullptr;
    }
    // The context lives just as long as this call, so a filter must not keep the pointer after its
    // last callback for the frame.
    VSFrameContext ctx;
    ctx.node = node;
    ctx.n = n;
    void *frameData = nullptr;

    const VSFrameRef *f = callGetFrame(node, n, arInitial, &frameData, &ctx);
    // Misuse of the API outranks the filter's own error, and any of these three ends the frame
    // without a second callback.
    if (!ctx.failure.empty())
        return fail(f, ctx.failure, error);
    if (ctx.outOfMemory)
        return fail(f, "requestFrameFilter: out of memory", error);
    if (ctx.hasFilterError)
        return fail(f, ctx.filterError, error);
    // A frame returned at arInitial ends the work at once, and any requests made in that call are
    // not fetched.
    if (f)  // a source makes its frame at once
        return acceptReturnedFrame(node, n, f, error);

    // An empty list goes straight on to arAllFramesReady, so a filter that returned nothing and
    // requested nothing still gets its second call.
    for (const auto &request : ctx.requests) {
        std::string inputError;
        const VSFrameRef *input = fetchFrame(request.node, request.n, &inputError);
        if (!input) {
            // Like the real host: the filter hears of the failure, and the
            // error travels on to whoever asked for the frame.
            const VSFrameRef *ignored = callGetFrame(node, n, arError, &frameData, &ctx);
            // Inputs fetched before the failing one are still held: if the third of three fails,
            // the first two are given back at this point. The input's message goes up unchanged,
            // so the outermost caller sees the original cause.
            releaseFetched(ctx);
            return fail(ignored, inputError, error);
        }
        ctx.fetched.push_back({request, input});
    }

    f = callGetFrame(node, n, arAllFramesReady, &frameData, &ctx);
    // The inputs are held through the callback and released whatever came of it. A filter that
    // returns an input unchanged hands over the separate reference it got from getFrameFilter, so
    // the result survives this.
    releaseFetched(ctx);
    if (!ctx.failure.empty())
        return fail(f, ctx.failure, error);
    if (ctx.hasFilterError)
        return fail(f, ctx.filterError, error);
    if (!f)
        return fail(nullptr, node->name + " returned no frame for frame " + std::to_string(n) + " and set no error",
                    error);
    return acceptReturnedFrame(node, n, f, error);
}

// Each reference gets its own record, even when many point to one node. That is how a second free
// of one reference can be told from a proper free of another. The caller must release the result
// once.
VSNodeRef *newNodeRef(VSNode *node) {
    HostState *host = node->host;
    VSNodeRef *ref;
    {
        std::lock_guard lock(host->objectMutex);
        ref = &host->nodeRefs.emplace_back();
        ref->host = host;
        ref->node = node;
    }
    node->refs++;
    host->liveNodeRefs++;
    return ref;
}

// Stops the host on a null, foreign or freed reference, so callers can use the result without a
// test. The freed message can still name the node because its record stays.
VSNode *nodeOf(const VSNodeRef *ref, const char *caller) noexcept {
    if (!ref)
        fatal(std::string(caller) + ": null node reference");
    if (ref->magic != kStandinNodeRefMagic)
        fatal(std::string(caller) + ": not a node reference of the stand-in host");
    if (ref->freed.load())
        fatal(std::string(caller) + ": a reference to " + ref->node->name + " was used after it was freed");
    return ref->node;
}

void releaseNodeRef(VSNodeRef *ref, const char *caller) noexcept {
    if (!ref)
        return;
    if (ref->magic != kStandinNodeRefMagic)
        fatal(std::string(caller) + ": not a node reference of the stand-in host");
    // Of two frees of one reference, the exchange lets one through. The other is recorded as a
    // fault and leaves the counts alone, so it cannot destroy a node that others still hold.
    if (ref->freed.exchange(true)) {
        guarded(caller, [&] {
            ref->host->fault(std::string(caller) + ": a reference to " + ref->node->name + " was freed twice" +
                             (currentCall ? " (in " + currentCall->node->name + ")" : ""));
        });
        return;
    }
    ref->host->liveNodeRefs--;
    if (--ref->node->refs == 0)
        destroyNode(ref->node);
}

// With three nodes the loop visits indexes 2, 1 and 0. Nodes already destroyed, or never alive,
// are passed over by destroyNode, and references still held do not stop the others from going.
void destroyAllNodes(HostState *host) {
    // Later nodes use earlier ones, so they go first.
    for (size_t i = host->nodes.size(); i-- > 0;)
        destroyNode(&host->nodes[i]);
}

void installNodeApi(VSAPI &api) {
    api.cloneNodeRef = cloneNodeRef;
    api.freeNode = freeNode;
    api.getVideoInfo = getVideoInfo;
    api.setVideoInfo = setVideoInfo;
    api.createFilter = createFilter;
    api.requestFrameFilter = requestFrameFilter;
    api.getFrameFilter = getFrameFilter;
    api.setFilterError = setFilterError;
    api.getOutputIndex = getOutputIndex;
    api.getFrame = getFrame;
}

}  // namespace standin::detail

// The API 4 face's way to the same nodes and frame requests.
namespace standin::bridge {

using detail::record;

namespace {

VSFrameContext *checkedContext(FrameContext *ctx, const char *caller) {
    if (!ctx)
        detail::fatal(std::string(caller) + ": null frame context");
    return record(ctx);
}

// Any value not listed ends up as serial, the mode that lets the fewest calls overlap.
int modeCode(FilterMode mode) {
    switch (mode) {
    case FilterMode::Parallel: return fmParallel;
    case FilterMode::ParallelRequests: return fmParallelRequests;
    case FilterMode::Unordered: return fmUnordered;
    case FilterMode::Serial: break;
    }
    return fmSerial;
}

}  // namespace

Core *coreOfNode(const NodeRef *node, const char *caller) noexcept {
    return detail::handle(&detail::nodeOf(record(node), caller)->host->core);
}

Core *coreOfContext(FrameContext *ctx, const char *caller) noexcept {
    return detail::handle(&checkedContext(ctx, caller)->node->host->core);
}

NodeRef *addNodeRef(NodeRef *node) noexcept {
    VSNode *target = detail::nodeOf(record(node), "addNodeRef");
    return detail::handle(
        detail::guarded("addNodeRef", static_cast<VSNodeRef *>(nullptr), [&] { return detail::newNodeRef(target); }));
}

void freeNode(NodeRef *node) noexcept { detail::releaseNodeRef(record(node), "freeNode"); }

NodeFace *nodeFace(const NodeRef *node, const char *caller) noexcept {
    VSNode *target = detail::nodeOf(record(node), caller);
    if (!target->face)
        detail::fatal(std::string(caller) + ": " + target->name + " is not ready");
    return target->face.get();
}

// Two references to one clip differ as pointers but give the same node here, so this value can be
// compared to see whether they mean the same clip.
const void *nodeIdentity(const NodeRef *node, const char *caller) noexcept { return detail::nodeOf(record(node), caller); }

const char *nodeName(const NodeRef *node, const char *caller) noexcept {
    return detail::nodeOf(record(node), caller)->name.c_str();
}

FilterMode nodeMode(const NodeRef *node, const char *caller) noexcept {
    switch (detail::nodeOf(record(node), caller)->mode) {
    case fmParallel: return FilterMode::Parallel;
    case fmParallelRequests: return FilterMode::ParallelRequests;
    case fmUnordered: return FilterMode::Unordered;
    }
    return FilterMode::Serial;
}

NodeRef *createFilter(Core *core, const char *name, const VideoInfo &vi, FilterMode mode, NodeFace *face,
                      VideoInfo *accepted, std::string *error, const char *caller) noexcept {
    // Takes ownership of the face at once, so it is freed if anything throws before the node
    // receives it.
    std::unique_ptr<NodeFace, detail::NodeFaceDeleter> owned(face);
    detail::HostState *host = detail::hostOf(core, caller);
    if (!name)
        detail::fatal(std::string(caller) + ": null name");
    VSNodeRef *ref = nullptr;
    bool done = detail::guarded(caller, false, [&] {
        VSVideoInfo v{};
        v.format = detail::hostFormatOf(host, vi.format);
        v.fpsNum = vi.fpsNum;
        v.fpsDen = vi.fpsDen;
        v.width = vi.width;
        v.height = vi.height;
        v.numFrames = vi.numFrames;
        const bool refused = host->refusingFilters;
        // hostFormatOf leaves a null format both for an undefined format, which is a legal
        // variable one, and for one it cannot supply; looking at the colour family tells them
        // apart. videoInfoProblem alone would take the second for variable.
        std::string problem = refused ? "the host refuses new filters"
                              : vi.format.colorFamily != ColorFamily::Undefined && !v.format
                                  ? "the format is not a valid video format"
                                  : detail::videoInfoProblem(host, v);
        VSNode *node = detail::newNode(host, name);
        node->madeThroughApi4 = true;
        // Moved in after newNode has succeeded; until then `owned` still frees the face.
        node->face = std::move(owned);
        node->mode = modeCode(mode);
        if (!problem.empty()) {
            *error = std::string(caller) + " of " + name + ": " + problem;
            // A refusal is the host's own choice and not a mistake of the filter, so it gives an
            // error but no fault.
            if (!refused)
                host->fault(*error);
            return true;  // dropped without its free callback, like a filter whose init failed
        }
        node->vi = v;
        node->viSet = true;
        *accepted = detail::neutralVideoInfo(v);
        // As in the other createFilter, the node comes alive before its first reference exists, so
        // that dropping the reference runs the free callback.
        node->destroyed = false;
        ref = detail::newNodeRef(node);
        return true;
    });
    if (!done) {
        *error = std::string(caller) + ": the filter could not be created";
        detail::guarded(caller, [&] { host->fault(std::string(caller) + ": " + name + " could not be created"); });
    }
    return detail::handle(ref);
}

const FrameRef *getFrameNow(NodeRef *node, int n, char *errorMsg, int bufSize, const char *) noexcept {
    return detail::handle(detail::getFrame(n, record(node), errorMsg, bufSize));
}

bool requestFrame(FrameContext *ctx, int n, NodeRef *node) noexcept {
    return detail::takeRequest(n, record(node), record(ctx), "requestFrameFilter");
}

const FrameRef *getFrameFilter(FrameContext *ctx, int n, NodeRef *node) noexcept {
    return detail::handle(detail::getFrameFilter(n, record(node), record(ctx)));
}

void releaseFrameEarly(FrameContext *ctx, int n, NodeRef *node) noexcept {
    VSFrameContext *c = checkedContext(ctx, "releaseFrameEarly");
    VSNode *target = detail::nodeOf(record(node), "releaseFrameEarly");
    if (c->phase == arAllFramesReady)
        for (auto &entry : c->fetched)
            if (entry.first.node == target && entry.first.n == n && entry.second) {
                // Null replaces the reference so that releaseFetched has nothing left to release
                // for it. A second early release then finds no match and is reported, and
                // getFrameFilter can say the frame was released early.
                detail::releaseFrameRef(std::exchange(entry.second, nullptr), "releaseFrameEarly");
                return;
            }
    detail::guarded("releaseFrameEarly", [&] {
        c->node->host->fault(c->node->name + " released " + detail::frameOfNode(target, n) +
                             " early, which it did not hold (making frame " + std::to_string(c->n) + ")");
    });
}

void setFilterError(FrameContext *ctx, const char *message) noexcept { detail::setFilterError(message, record(ctx)); }

NodeFace *makingFace(FrameContext *ctx, const char *caller) noexcept {
    return checkedContext(ctx, caller)->node->face.get();
}

int makingFrame(FrameContext *ctx) noexcept { return record(ctx)->n; }

const char *makingName(FrameContext *ctx) noexcept { return record(ctx)->node->name.c_str(); }

}  // namespace standin::bridge
