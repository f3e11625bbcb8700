// Filter nodes and frame requests. A frame is made in two calls of the
// filter: arInitial, in which it requests the frames it needs, and, once the
// host has fetched them, arAllFramesReady, in which getFrameFilter hands out
// only those frames. There is no cache: every request makes the frame anew.
#include "internal.h"

namespace standin::detail {

// The innermost filter callback running on this thread, or null outside any. The scopes live on
// the stack of the code that makes the call and are chained through `outer`, so whoever sets this
// must put the outer scope back before its own goes away, or the pointer is left dangling.
thread_local CallScope *currentCall = nullptr;

namespace {

bool validMode(int mode) {
    return mode == fmParallel || mode == fmParallelRequests || mode == fmUnordered || mode == fmSerial;
}

// Serial and unordered filters see one call at a time; parallel-request
// filters make their frames one at a time but request in parallel.
bool callNeedsLock(int mode, int reason) {
    // The reason does not matter for these two modes: arInitial, arAllFramesReady and arError all
    // take the lock.
    if (mode == fmSerial || mode == fmUnordered)
        return true;
    // fmParallel also ends up here and gets false, so its calls may overlap freely. For
    // fmParallelRequests, arError locks just as arAllFramesReady does.
    return mode == fmParallelRequests && reason != arInitial;
}

// Reached from the last released reference and from destroyAllNodes. The exchange lets the first
// of them through, so the filter's free callback runs at most once. A node whose init did not
// succeed still has the flag set and is passed over.
void destroyNode(VSNode *node) noexcept {
    if (node->destroyed.exchange(true))
        return;
    if (node->free) {
        // Frame number -1 marks a callback that is not making a frame; getFrame tests for n >= 0
        // and so raises no fault when called from here.
        CallScope scope{node, -1, currentCall};
        currentCall = &scope;
        guarded("freeNode", [&] { node->free(node->instanceData, &node->host->core, hostApi()); });
        currentCall = scope.outer;
    }
}

// Makes one call of the filter, with the phase and the call scope set around it. The lock covers
// this one call and not the whole frame: fetchFrame gets the inputs between two calls with the
// mutex released, so calls for different frames of a serial filter can interleave.
const VSFrameRef *callGetFrame(VSNode *node, int n, int reason, void **frameData, VSFrameContext *ctx) {
    std::unique_lock lock(node->callMutex, std::defer_lock);
    if (callNeedsLock(node->mode, reason))
        lock.lock();
    // requestFrameFilter and getFrameFilter read the phase to decide whether they may be used now,
    // so it has to be set before the filter runs.
    ctx->phase = reason;
    CallScope scope{node, n, currentCall};
    currentCall = &scope;
    const VSFrameRef *f = node->getFrame(n, reason, &node->instanceData, frameData, ctx, &node->host->core, hostApi());
    currentCall = scope.outer;
    return f;
}

std::string frameOfNode(const VSNode *node, int n) { return "frame " + std::to_string(n) + " of " + node->name; }

// Checks a frame a filter returned before it goes to the caller; the frame
// is released and null returned when the caller must not get it.
const VSFrameRef *acceptReturnedFrame(VSNode *node, int n, const VSFrameRef *f, std::string *error) {
    HostState *host = node->host;
    // The magic number comes first because no other field means anything until the pointer is
    // known to be a frame reference. There is nothing to release or report on in that case, hence
    // fatal.
    if (f->magic != kStandinFrameRefMagic)
        fatal(node->name + " returned something that is not a frame reference for frame " + std::to_string(n));
    // An already freed reference is not released again; the request just fails.
    if (f->freed.load()) {
        *error = node->name + " returned a reference it had already freed for frame " + std::to_string(n);
        host->fault(*error);
        return nullptr;
    }
    Frame *frame = f->frame;
    // The guards are searched only if the frame was written since the last check, so a frame
    // handed on unchanged through several filters is not searched at each of them. Damage is
    // reported once per frame and does not by itself keep the frame from the caller.
    std::string damage = frame->writtenSinceCheck.exchange(false) ? findGuardDamage(frame) : std::string();
    if (!damage.empty() && !frame->damageReported.exchange(true))
        host->fault("Guard memory corrupted in frame " + std::to_string(n) + " returned from " + node->name + ": " +
                    damage + "; " + frameDescription(frame));
    const VSVideoInfo &vi = node->vi;
    // A null format or a width of 0 in the video info means variable, and then anything passes.
    // With a declared 640x480, a 640x360 frame is refused because the heights differ.
    bool formatWrong = vi.format && frame->format != vi.format;
    bool sizeWrong = vi.width > 0 && (frame->width != vi.width || frame->height != vi.height);
    if (formatWrong || sizeWrong) {
        *error = node->name + " returned a " + frame->format->name + " " + std::to_string(frame->width) + "x" +
                 std::to_string(frame->height) + " frame for frame " + std::to_string(n) + " of a clip declared as " +
                 (vi.format ? vi.format->name : "variable format") + " " + std::to_string(vi.width) + "x" +
                 std::to_string(vi.height);
        host->fault(*error);
        // Released last, since the message above still reads the frame's format and size through
        // this reference.
        releaseFrameRef(f, "getFrame");
        return nullptr;
    }
    return f;
}

// Gives up the host's own references to the inputs. Those the filter got from getFrameFilter are
// separate and remain the filter's to free.
void releaseFetched(VSFrameContext &ctx) {
    for (auto &entry : ctx.fetched)
        releaseFrameRef(entry.second, "getFrame");
    ctx.fetched.clear();
}

// What a failed call leaves: any frame it returned is the host's to release.
const VSFrameRef *fail(const VSFrameRef *returned, const std::string &message, std::string *error) {
    // Tests the same two things as acceptReturnedFrame, so a pointer that is no frame reference,
    // or one already freed, is left alone while the original error is passed on.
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

// The result points into the node, not to a copy, so it must not be used once the node is gone.
const VSVideoInfo *VS_CC getVideoInfo(VSNodeRef *node) noexcept { return &nodeOf(node, "getVideoInfo")->vi; }

void VS_CC setVideoInfo(const VSVideoInfo *vi, int numOutputs, VSNode *node) noexcept {
    if (!node || !vi)
        fatal("setVideoInfo: null video info or node");
    HostState *host = node->host;
    // Video info is accepted only while createFilter is running init. After that fetchFrame and
    // requestFrameFilter read the frame count without a lock, which relies on it no longer
    // changing.
    if (!node->initialising) {
        // Building the message can throw, and this function is noexcept, so even the report goes
        // through guarded.
        guarded("setVideoInfo", [&] { host->fault("setVideoInfo called by " + node->name + " outside its init"); });
        return;
    }
    const VSVideoInfo &v = vi[0];
    guarded("setVideoInfo", [&] {
        if (numOutputs != 1)
            host->fault("setVideoInfo: " + node->name + " declared " + std::to_string(numOutputs) +
                        " outputs; the stand-in host supports one");
        // The first problem found is the one reported, and later tests lean on earlier ones: the
        // subsampling test reads the format only after it was found among the host's own. With
        // subSamplingW 1 the width must divide by 1 << 1 = 2, so 640 passes and 641 does not.
        std::string problem;
        if (v.format && !isHostFormat(host, v.format))
            problem = "the format is not one of this host's formats";
        else if ((v.width == 0) != (v.height == 0) || v.width < 0 || v.height < 0)
            problem = "width and height must both be positive or both 0 (variable size)";
        else if (v.format && v.width &&
                 (v.width % (1 << v.format->subSamplingW) || v.height % (1 << v.format->subSamplingH)))
            problem = "the size is not a multiple of the subsampling";
        else if (v.numFrames <= 0)
            problem = "the frame count must be positive";
        else if (v.fpsNum < 0 || v.fpsDen < 0 || (v.fpsNum == 0) != (v.fpsDen == 0))
            problem = "the frame rate must be positive or 0/0";
        if (!problem.empty())
            host->fault("setVideoInfo of " + node->name + ": " + problem);
    });
    // Stored after a reported problem too, so createFilter does not add a second complaint about
    // missing video info.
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
        {
            // The lock covers adding the node. The pointer is kept by references, requests and
            // scopes, so the container must not move its elements as it grows.
            std::lock_guard lock(host->objectMutex);
            node = &host->nodes.emplace_back();
            // Taken after the node was added, so serials start at 1.
            node->serial = static_cast<int64_t>(host->nodes.size());
            node->destroyed = true;  // until init has succeeded
        }
        host->nodesCreated++;
        node->host = host;
        node->name = name;
        node->init = init;
        node->getFrame = getFrame;
        node->free = free;
        node->mode = filterMode;
        node->flags = flags;
        node->instanceData = instanceData;

        // Opens the window in which setVideoInfo accepts calls for this node; both ways out of
        // init close it again.
        node->initialising = true;
        CallScope scope{node, -1, currentCall};
        currentCall = &scope;
        // The scope sits on this stack frame, so currentCall must be restored before the exception
        // leaves it. Rethrowing lets guarded turn it into done == false, with `destroyed` still
        // set so that the free callback is not run.
        try {
            // Init gets the address of instanceData and may replace the pointer; the later
            // getFrame and free calls use whatever it left there.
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
        if (!node->viSet) {
            hostApi()->setError(out, ("Filter " + node->name + " didn't set videoinfo").c_str());
            return true;
        }
        // Must precede the reference: if releasing it below drops the count to zero, destroyNode
        // has to find the flag clear, or the filter's free callback would be skipped.
        node->destroyed = false;
        VSNodeRef *ref = newNodeRef(node);
        int failed = hostApi()->propSetNode(out, "clip", ref, paAppend);
        // Gives up this function's own reference. From here on the node lives by the references
        // others hold.
        releaseNodeRef(ref, "createFilter");
        if (failed)
            hostApi()->setError(out, "createFilter: out of memory");
        return true;
    });
    // Reached only when something threw. Errors that init reported itself return true above and
    // keep their own message on `out`.
    if (!done) {
        guarded("createFilter", [&] { host->fault(std::string("createFilter: ") + name + " could not be created"); });
        hostApi()->setError(out, "createFilter: the filter could not be created");
    }
}

// Notes the wish only; fetchFrame makes the frames after arInitial has returned. A misplaced or
// out-of-range request is a host fault and is not recorded, so a later getFrameFilter for it fails
// as well.
void VS_CC requestFrameFilter(int n, VSNodeRef *node, VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("requestFrameFilter: null frame context");
    VSNode *target = nodeOf(node, "requestFrameFilter");
    HostState *host = ctx->node->host;
    bool done = guarded("requestFrameFilter", false, [&] {
        if (ctx->phase != arInitial) {
            host->fault(ctx->node->name + " requested " + frameOfNode(target, n) + " after arInitial (making frame " +
                        std::to_string(ctx->n) + ")");
            return true;
        }
        // No clamping is done for the filter: a clip of 100 frames takes 0 to 99, and a request
        // for -1 or 100 is a fault.
        if (n < 0 || n >= target->vi.numFrames) {
            host->fault(ctx->node->name + " requested " + frameOfNode(target, n) + ", which has " +
                        std::to_string(target->vi.numFrames) + " frames (making frame " + std::to_string(ctx->n) +
                        ")");
            return true;
        }
        // A frame asked for twice is fetched once. That is enough, because getFrameFilter makes a
        // new reference on each call.
        for (const auto &r : ctx->requests)
            if (r.node == target && r.n == n)
                return true;
        ctx->requests.push_back({target, n});
        return true;
    });
    // The callback returns nothing, so the flag carries the failure to fetchFrame, which tests it
    // after arInitial.
    if (!done)
        ctx->outOfMemory = true;
}

const VSFrameRef *VS_CC getFrameFilter(int n, VSNodeRef *node, VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("getFrameFilter: null frame context");
    VSNode *target = nodeOf(node, "getFrameFilter");
    return guarded("getFrameFilter", static_cast<const VSFrameRef *>(nullptr), [&]() -> const VSFrameRef * {
        // Searches what fetchFrame collected and returns a new reference that belongs to the
        // filter. During arInitial and arError this is skipped, and the call ends in a fault.
        if (ctx->phase == arAllFramesReady)
            for (const auto &entry : ctx->fetched)
                if (entry.first.node == target && entry.first.n == n)
                    return newFrameRef(entry.second->frame);
        std::string message = ctx->node->name + " asked getFrameFilter for " + frameOfNode(target, n) +
                              (ctx->phase == arAllFramesReady ? ", which it had not requested"
                                                              : " before its frames were ready") +
                              " (making frame " + std::to_string(ctx->n) + ")";
        ctx->node->host->fault(message);
        // The first failure is kept, as later ones often follow from it. fetchFrame fails the
        // frame on it even if the filter goes on and returns one.
        if (ctx->failure.empty())
            ctx->failure = message;
        return nullptr;
    });
}

void VS_CC setFilterError(const char *message, VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("setFilterError: null frame context");
    // The first error wins. The flag is separate from the text, so an empty or null message still
    // fails the frame.
    if (!ctx->hasFilterError) {
        ctx->hasFilterError = true;  // without its text if that cannot be stored
        guarded("setFilterError", [&] { ctx->filterError = message ? message : ""; });
    }
}

int VS_CC getOutputIndex(VSFrameContext *ctx) noexcept {
    if (!ctx)
        fatal("getOutputIndex: null frame context");
    // Nodes have a single output, and setVideoInfo reports a filter that declares another number.
    return 0;
}

// Cuts the text to fit and ends it with a null byte: with bufSize 8, "out of range" becomes the
// seven characters "out of " and the terminator. A null buffer or a size of 0 or less gets
// nothing.
void copyMessage(const std::string &message, char *errorMsg, int bufSize) noexcept {
    if (!errorMsg || bufSize <= 0)
        return;
    size_t len = std::min(message.size(), static_cast<size_t>(bufSize - 1));
    message.copy(errorMsg, len);
    errorMsg[len] = '\0';
}

const VSFrameRef *VS_CC getFrame(int n, VSNodeRef *node, char *errorMsg, int bufSize) noexcept {
    VSNode *target = nodeOf(node, "getFrame");
    const VSFrameRef *f = nullptr;
    bool done = guarded("getFrame", false, [&] {
        // The call is reported as a fault but still served, so the filter's run goes on.
        if (currentCall && currentCall->n >= 0)  // inside a getFrame callback, not init or free
            target->host->fault("getFrame called inside a callback of " + currentCall->node->name +
                                "; filters must use requestFrameFilter and getFrameFilter");
        std::string error;
        f = fetchFrame(target, n, &error);
        if (!f)
            copyMessage(error, errorMsg, bufSize);
        // True even when there is no frame: the error text has been copied by then. False is left
        // for an exception, where `f` is still null and the general message is used.
        return true;
    });
    if (!done)
        copyMessage("getFrame: the frame could not be made", errorMsg, bufSize);
    return f;
}

}  // namespace

// Makes one frame on the calling thread, going down through the inputs by recursion before the
// filter's second call. On success the caller owns the reference; on null, `error` says why.
const VSFrameRef *fetchFrame(VSNode *node, int n, std::string *error) {
    if (node->destroyed.load())
        fatal("getFrame on " + node->name + ", which is already destroyed");
    if (n < 0 || n >= node->vi.numFrames) {
        *error = node->name + ": frame " + std::to_string(n) + " is out of range (the clip has " +
                 std::to_string(node->vi.numFrames) + " frames)";
        return nullptr;
    }
    // The context lasts for this one frame. Both it and frameData are handed to each call of the
    // filter, so what arInitial stores in frameData is there again in arAllFramesReady or arError.
    VSFrameContext ctx;
    ctx.node = node;
    ctx.n = n;
    void *frameData = nullptr;

    const VSFrameRef *f = callGetFrame(node, n, arInitial, &frameData, &ctx);
    // Misuse noted by the host comes before the filter's own error, and both before a returned
    // frame, so a frame returned along with an error is released and not passed on.
    if (!ctx.failure.empty())
        return fail(f, ctx.failure, error);
    if (ctx.outOfMemory)
        return fail(f, "requestFrameFilter: out of memory", error);
    if (ctx.hasFilterError)
        return fail(f, ctx.filterError, error);
    // Frames requested in the same call are then not fetched at all.
    if (f)  // a source makes its frame at once
        return acceptReturnedFrame(node, n, f, error);

    // Without requests the loop does nothing and arAllFramesReady follows at once.
    for (const auto &request : ctx.requests) {
        std::string inputError;
        const VSFrameRef *input = fetchFrame(request.node, request.n, &inputError);
        if (!input) {
            // Like the real host: the filter hears of the failure, and the
            // error travels on to whoever asked for the frame.
            const VSFrameRef *ignored = callGetFrame(node, n, arError, &frameData, &ctx);
            // With requests A, B and C where B fails, A is released here and C is not fetched. The
            // error passed on is that of B, whatever the filter reported during arError.
            releaseFetched(ctx);
            return fail(ignored, inputError, error);
        }
        ctx.fetched.push_back({request, input});
    }

    f = callGetFrame(node, n, arAllFramesReady, &frameData, &ctx);
    // Has to wait until the call is over, because getFrameFilter looks in `fetched` during it. It
    // comes before the checks so that each way out below has released the inputs.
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

// Adds a reference and counts it on the node and on the host; releaseNodeRef undoes both counts.
// It can throw when memory runs out, before any count has changed.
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

// Every API call that takes a node reference from a filter comes through here or releaseNodeRef. A
// null, foreign or freed reference is fatal because there is no node to go on with.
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
    // Freeing only marks the reference, and the object stays in nodeRefs, which is why a second
    // free can be recognised and reported. The exchange lets just one of two simultaneous frees
    // reach the count.
    if (ref->freed.exchange(true)) {
        guarded(caller, [&] {
            ref->host->fault(std::string(caller) + ": a reference to " + ref->node->name + " was freed twice" +
                             (currentCall ? " (in " + currentCall->node->name + ")" : ""));
        });
        return;
    }
    ref->host->liveNodeRefs--;
    // A filter's free callback usually frees the references to its inputs, which leads back here,
    // so a whole chain can be destroyed from its last clip upwards.
    if (--ref->node->refs == 0)
        destroyNode(ref->node);
}

// Calls the free callback of nodes still alive, for example those whose references leaked. Nodes
// already destroyed, or whose init failed, are passed over by destroyNode.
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
