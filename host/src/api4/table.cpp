// The API 4 function table: the core, logging, and the slots the host has no
// records for. The other files of this folder fill in maps, frames, nodes
// and plug-ins.
#include "face.h"

#include <cstdio>
#include <cstring>

namespace standin::api4 {
namespace {

// Builds the one VSAPI table that plug-ins call the host through, and holds the logging, core and
// format code behind it. The table's constructor first fills the unsupported slots, then the ones
// served here, then lets the map, frame, node and plug-in installers add theirs, and ends with a
// scan that refuses a null slot. Log handlers belong to the core's CoreFace and are guarded by its
// logMutex, which is released before a plug-in's callback runs. The format converters below are
// shared with the node code.
MessageLevel levelOf(int msgType) {
    switch (msgType) {
    case mtDebug: return MessageLevel::Debug;
    case mtInformation: return MessageLevel::Information;
    case mtWarning: return MessageLevel::Warning;
    case mtCritical: return MessageLevel::Critical;
    case mtFatal: return MessageLevel::Fatal;
    }
    detail::fatal("logMessage: unknown message type " + std::to_string(msgType));
}

const char *levelName(MessageLevel level) {
    switch (level) {
    case MessageLevel::Debug: return "debug";
    case MessageLevel::Information: return "information";
    case MessageLevel::Warning: return "warning";
    case MessageLevel::Critical: return "critical";
    case MessageLevel::Fatal: return "fatal";
    }
    return "message";
}

// The host keeps every message; handlers see it as well, and without any it
// goes to standard error. A fatal message ends the process, as it does in a
// real host.
void VS_CC logMessage(int msgType, const char *msg, VSCore *core) noexcept {
    // Translated first, so an unknown type ends the process before anything is recorded.
    const MessageLevel level = levelOf(msgType);
    const char *text = msg ? msg : "";
    // Recorded before the handlers run, so the message is kept whatever they do, and also when it
    // is fatal.
    bridge::recordMessage(bridged(core), level, text);
    bridge::CoreFace *face = bridge::coreFace(bridged(core), "logMessage");
    detail::guarded("logMessage", [&] {
        // The handlers are copied under the lock and called without it. A handler can therefore
        // log, or add and remove handlers, without blocking on logMutex; one added during these
        // calls sees later messages only.
        std::vector<VSLogHandle> handlers;
        {
            std::lock_guard lock(face->logMutex);
            for (const auto &h : face->logHandlers)
                handlers.push_back(*h);
        }
        if (handlers.empty())
            std::fprintf(stderr, "standin host: %s: %s\n", levelName(level), text);
        for (const VSLogHandle &h : handlers)
            h.handler(msgType, text, h.userData);
    });
    // Comes after the handlers, so they still get to see the message that ends the process.
    if (level == MessageLevel::Fatal)
        detail::fatal(std::string("fatal message: ") + text);
}

VSLogHandle *VS_CC addLogHandler(VSLogHandler handler, VSLogHandlerFree free, void *userData, VSCore *core) noexcept {
    if (!handler)
        detail::fatal("addLogHandler: null handler");
    bridge::CoreFace *face = bridge::coreFace(bridged(core), "addLogHandler");
    return detail::guarded("addLogHandler", static_cast<VSLogHandle *>(nullptr), [&] {
        std::lock_guard lock(face->logMutex);
        // Each handle has its own allocation, so its address stays the same when the vector grows
        // or loses an entry. That address is what the plug-in keeps and later passes to
        // removeLogHandler.
        face->logHandlers.push_back(std::make_unique<VSLogHandle>(VSLogHandle{handler, free, userData}));
        return face->logHandlers.back().get();
    });
}

// Finds the handle by comparing addresses and does not read through it, so null or an already
// removed handle simply gives 0. A match gives 1, and the handle is gone on return.
int VS_CC removeLogHandler(VSLogHandle *handle, VSCore *core) noexcept {
    bridge::CoreFace *face = bridge::coreFace(bridged(core), "removeLogHandler");
    std::unique_ptr<VSLogHandle> removed;
    {
        std::lock_guard lock(face->logMutex);
        for (auto it = face->logHandlers.begin(); it != face->logHandlers.end(); ++it)
            if (it->get() == handle) {
                // Moved out before the erase, which would otherwise destroy the handle while its
                // free function and userData are still needed.
                removed = std::move(*it);
                face->logHandlers.erase(it);
                break;
            }
    }
    if (!removed)
        return 0;
    // Called after the lock is released, so the plug-in's free function may itself log.
    if (removed->free)
        detail::guarded("removeLogHandler", [&] { removed->free(removed->userData); });
    return 1;
}

void VS_CC getCoreInfo(VSCore *core, VSCoreInfo *info) noexcept {
    if (!info)
        detail::fatal("getCoreInfo: null info");
    // The struct below is filled by position, so the values must follow the order of its fields.
    // The 0 after the version string stands in the place of the core's version number.
    const bridge::CoreInfo c = bridge::coreInfo(bridged(core), "getCoreInfo");
    *info = VSCoreInfo{c.versionString, 0, VAPOURSYNTH_API_VERSION, c.numThreads, c.maxFramebufferSize,
                       c.usedFramebufferSize};
}

#if VAPOURSYNTH_API_MINOR >= 2
void VS_CC getCoreInfo2(VSCore *core, VSCoreInfo2 *info) noexcept {
    if (!info)
        detail::fatal("getCoreInfo2: null info");
    // Same as in getCoreInfo, except that this struct has one more field before the thread count,
    // which is also given 0.
    const bridge::CoreInfo c = bridge::coreInfo(bridged(core), "getCoreInfo2");
    *info = VSCoreInfo2{c.versionString, 0, VAPOURSYNTH_API_VERSION, 0, c.numThreads, c.maxFramebufferSize,
                        c.usedFramebufferSize};
}
#endif

int VS_CC getAPIVersion() noexcept { return VAPOURSYNTH_API_VERSION; }

#if VAPOURSYNTH_API_MINOR >= 1
// The host keeps no caches: there is nothing to clear.
void VS_CC clearCoreCaches(VSCore *core) noexcept { bridge::coreInfo(bridged(core), "clearCoreCaches"); }
#endif

// No function value exists in this host (createFunction makes none), so the
// only one a plug-in can free is null.
void VS_CC freeFunction(VSFunction *f) noexcept {
    if (f)
        detail::fatal("freeFunction: not a function of the stand-in host, which has none");
}

// An audio filter cannot be made; the caller hears so through `out` too.
void VS_CC createAudioFilter(VSMap *out, const char *, const VSAudioInfo *, VSFilterGetFrame, VSFilterFree, int,
                             const VSFilterDependency *, int, void *, VSCore *core) noexcept {
    const char *what = "createAudioFilter is not supported by the stand-in host";
    // The fault is recorded even without a map to put the error in; a null out is tolerated here,
    // while createVideoFilter ends the process over it.
    bridge::fault(bridged(core), what);
    if (out)
        bridge::setError(bridged(out), what, "createAudioFilter");
}

// Gives a filler to the slots that have no function of their own. It runs before the other
// installers, so a real function assigned later takes the place of a filler. A name may be listed
// only under the conditions in which the API declares it, since a missing member does not compile.
void installUnsupported(VSAPI &api) {
    STANDIN_UNSUPPORTED(api, createAudioFilter2);
    STANDIN_UNSUPPORTED(api, getAudioInfo);
    STANDIN_UNSUPPORTED(api, newAudioFrame);
    STANDIN_UNSUPPORTED(api, newAudioFrame2);
    STANDIN_UNSUPPORTED(api, getAudioFrameFormat);
    STANDIN_UNSUPPORTED(api, getFrameLength);
    STANDIN_UNSUPPORTED(api, getAudioFormatName);
    STANDIN_UNSUPPORTED(api, queryAudioFormat);
    STANDIN_UNSUPPORTED(api, createFunction);
    STANDIN_UNSUPPORTED(api, addFunctionRef);
    STANDIN_UNSUPPORTED(api, callFunction);
    STANDIN_UNSUPPORTED(api, mapSetFunction);
    STANDIN_UNSUPPORTED(api, mapConsumeFunction);
    STANDIN_UNSUPPORTED(api, createCore);
    STANDIN_UNSUPPORTED(api, freeCore);
    STANDIN_UNSUPPORTED(api, setMaxCacheSize);
    STANDIN_UNSUPPORTED(api, setThreadCount);
#if VAPOURSYNTH_API_MINOR >= 1
    STANDIN_UNSUPPORTED(api, getCoreNodeTiming);
    STANDIN_UNSUPPORTED(api, setCoreNodeTiming);
    STANDIN_UNSUPPORTED(api, getNodeProcessingTime);
    STANDIN_UNSUPPORTED(api, getFreedNodeProcessingTime);
#endif
#if VAPOURSYNTH_API_MINOR >= 2 && defined(VS_GRAPH_API)
    STANDIN_UNSUPPORTED(api, getNodeCreationFunctionName);
    STANDIN_UNSUPPORTED(api, getNodeCreationPluginID);
    STANDIN_UNSUPPORTED(api, getNodeCreationPluginNS);
    STANDIN_UNSUPPORTED(api, getNodeCreationFunctionArguments);
#endif
    api.createAudioFilter = createAudioFilter;
    api.freeFunction = freeFunction;
}

// Filled in place; every slot must end up filled, or a plug-in calling it
// would jump to null.
struct Table {
    // The braces start the slots as null, which is what lets the scan below find a forgotten one.
    VSAPI api{};
    Table() {
        installUnsupported(api);
        api.getCoreInfo = getCoreInfo;
        api.getAPIVersion = getAPIVersion;
#if VAPOURSYNTH_API_MINOR >= 1
        api.clearCoreCaches = clearCoreCaches;
#endif
#if VAPOURSYNTH_API_MINOR >= 2
        api.getCoreInfo2 = getCoreInfo2;
#endif
        api.logMessage = logMessage;
        api.addLogHandler = addLogHandler;
        api.removeLogHandler = removeLogHandler;
        installMapApi(api);
        installFrameApi(api);
        installNodeApi(api);
        installPluginApi(api);
        using Slot = void (*)();
        // The scan treats the struct as a plain row of function pointers. A member of another size
        // could break that, and this catches the cases where the total no longer divides evenly.
        static_assert(sizeof api % sizeof(Slot) == 0);
        for (size_t i = 0; i < sizeof api / sizeof(Slot); i++) {
            Slot slot;
            // Copies the bytes instead of reading the slot through a pointer of another type,
            // which the language does not allow. With 8-byte pointers, slot 3 is read from byte
            // 24. The number in the message is therefore the position of the member in VSAPI,
            // counted from 0.
            std::memcpy(&slot, reinterpret_cast<const char *>(&api) + i * sizeof(Slot), sizeof slot);
            if (!slot)
                detail::fatal("the API 4 table leaves slot " + std::to_string(i) + " empty");
        }
    }
};

}  // namespace

const VSAPI *table() {
    // Built on the first call, so a missing slot shows up then and not when a plug-in first uses
    // it. Later calls return the same address.
    static const Table t;
    return &t.api;
}

// A family without an API 4 counterpart gives the zeroed format, whose family is cfUndefined, and
// none of the other fields are copied.
VSVideoFormat exposedFormat(const bridge::Format &format) {
    VSVideoFormat f{};
    switch (format.colorFamily) {
    case bridge::ColorFamily::Gray: f.colorFamily = cfGray; break;
    case bridge::ColorFamily::RGB: f.colorFamily = cfRGB; break;
    case bridge::ColorFamily::YUV: f.colorFamily = cfYUV; break;
    default: return f;
    }
    f.sampleType = format.sampleType;
    f.bitsPerSample = format.bitsPerSample;
    f.bytesPerSample = format.bytesPerSample;
    f.subSamplingW = format.subSamplingW;
    f.subSamplingH = format.subSamplingH;
    f.numPlanes = format.numPlanes;
    return f;
}

// Writes to *out only when it returns true. makeFilter turns a false into a refused filter.
bool bridgedFormat(const VSVideoFormat &format, bridge::Format *out) {
    bridge::Format f;
    switch (format.colorFamily) {
    // An undefined family is accepted and gives a default Format; whatever the other fields hold
    // is ignored.
    case cfUndefined: *out = f; return true;
    case cfGray: f.colorFamily = bridge::ColorFamily::Gray; break;
    case cfRGB: f.colorFamily = bridge::ColorFamily::RGB; break;
    case cfYUV: f.colorFamily = bridge::ColorFamily::YUV; break;
    default: return false;
    }
    f.sampleType = format.sampleType;
    f.bitsPerSample = format.bitsPerSample;
    f.bytesPerSample = format.bytesPerSample;
    f.subSamplingW = format.subSamplingW;
    f.subSamplingH = format.subSamplingH;
    f.numPlanes = format.numPlanes;
    *out = f;
    return true;
}

// Also used for the records of nodes, by makeFilter and newNodeFace, so what it returns is what
// plug-ins see through getVideoInfo.
VSVideoInfo exposedVideoInfo(const bridge::VideoInfo &vi) {
    VSVideoInfo v{};
    v.format = exposedFormat(vi.format);
    v.fpsNum = vi.fpsNum;
    v.fpsDen = vi.fpsDen;
    v.width = vi.width;
    v.height = vi.height;
    v.numFrames = vi.numFrames;
    return v;
}

}  // namespace standin::api4

namespace standin::bridge {

int api4Version() noexcept { return VAPOURSYNTH_API_VERSION; }

CoreFace *newCoreFace() { return new CoreFace; }

// Handlers still registered get their free function called here; those already removed have left
// the list, so none is freed twice. logMutex is not taken, so no other thread may still be using
// the core.
void deleteCoreFace(CoreFace *face) noexcept {
    if (!face)
        return;
    for (const auto &h : face->logHandlers)
        if (h->free)
            detail::guarded("freeCore", [&] { h->free(h->userData); });
    // Has to come last, because the calls above read the handles that this destroys.
    delete face;
}

}  // namespace standin::bridge
