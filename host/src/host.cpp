// The Host object, the function table, the ledger, and running frame
// requests on several threads.
#include "internal.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

namespace standin {

namespace detail {

// Ends the process without running destructors. The flush comes first because abort does not
// promise to write out buffered text. Being noreturn, it can close a function that owes a value,
// as Trap::call does.
[[noreturn]] void fatal(const std::string &message) noexcept {
    std::fprintf(stderr, "standin host: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Call it only from inside a catch block: the bare throw raises the current exception again so the
// clauses below can sort it by type, and with none in flight it would terminate the process.
void reportThrown(const char *caller) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "standin host: %s: out of memory\n", caller);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "standin host: %s: %s\n", caller, e.what());
    } catch (...) {
        std::fprintf(stderr, "standin host: %s: an exception that is not a std::exception\n", caller);
    }
    std::fflush(stderr);
}

// The step from the core pointer plug-ins hold to the state behind it. A null core, or one whose
// host was never set, ends the process with the caller's name, so the result is never null.
HostState *hostOf(VSCore *core, const char *caller) noexcept {
    if (!core || !core->host)
        fatal(std::string(caller) + ": null core");
    return core->host;
}

namespace {

// Every member of the table that morvane and its tests do not need traps
// with its name, so a library calling one fails loudly instead of quietly.
template <MemberName Name, typename F>
struct Trap;

// Takes the return and argument types out of the member's own function pointer type, so one
// template fits each signature. The name is a template argument, so every member gets a separate
// function that needs no stored state to know which one was called.
template <MemberName Name, typename R, typename... Args>
struct Trap<Name, R(VS_CC *)(Args...) noexcept> {
    // No value is returned even when R is not void, since fatal does not come back.
    static R VS_CC call(Args...) noexcept { fatal(std::string(Name.text) + " is not implemented"); }
};

#define STANDIN_TRAP(member) api.member = &Trap<#member, decltype(api.member)>::call

// The table still holds the members the API keeps for older plug-ins.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void installTraps(VSAPI &api) {
    // A member of the table left out of this list stays null from the table's initialiser unless
    // an installer sets it, and calling it would then crash without saying which one it was.
    STANDIN_TRAP(createCore);
    STANDIN_TRAP(freeCore);
    STANDIN_TRAP(getCoreInfo);
    STANDIN_TRAP(cloneFrameRef);
    STANDIN_TRAP(cloneNodeRef);
    STANDIN_TRAP(cloneFuncRef);
    STANDIN_TRAP(freeFrame);
    STANDIN_TRAP(freeNode);
    STANDIN_TRAP(freeFunc);
    STANDIN_TRAP(newVideoFrame);
    STANDIN_TRAP(copyFrame);
    STANDIN_TRAP(copyFrameProps);
    STANDIN_TRAP(registerFunction);
    STANDIN_TRAP(getPluginById);
    STANDIN_TRAP(getPluginByNs);
    STANDIN_TRAP(getPlugins);
    STANDIN_TRAP(getFunctions);
    STANDIN_TRAP(createFilter);
    STANDIN_TRAP(setError);
    STANDIN_TRAP(getError);
    STANDIN_TRAP(setFilterError);
    STANDIN_TRAP(invoke);
    STANDIN_TRAP(getFormatPreset);
    STANDIN_TRAP(registerFormat);
    STANDIN_TRAP(getFrame);
    STANDIN_TRAP(getFrameAsync);
    STANDIN_TRAP(getFrameFilter);
    STANDIN_TRAP(requestFrameFilter);
    STANDIN_TRAP(queryCompletedFrame);
    STANDIN_TRAP(releaseFrameEarly);
    STANDIN_TRAP(getStride);
    STANDIN_TRAP(getReadPtr);
    STANDIN_TRAP(getWritePtr);
    STANDIN_TRAP(createFunc);
    STANDIN_TRAP(callFunc);
    STANDIN_TRAP(createMap);
    STANDIN_TRAP(freeMap);
    STANDIN_TRAP(clearMap);
    STANDIN_TRAP(getVideoInfo);
    STANDIN_TRAP(setVideoInfo);
    STANDIN_TRAP(getFrameFormat);
    STANDIN_TRAP(getFrameWidth);
    STANDIN_TRAP(getFrameHeight);
    STANDIN_TRAP(getFramePropsRO);
    STANDIN_TRAP(getFramePropsRW);
    STANDIN_TRAP(propNumKeys);
    STANDIN_TRAP(propGetKey);
    STANDIN_TRAP(propNumElements);
    STANDIN_TRAP(propGetType);
    STANDIN_TRAP(propGetInt);
    STANDIN_TRAP(propGetFloat);
    STANDIN_TRAP(propGetData);
    STANDIN_TRAP(propGetDataSize);
    STANDIN_TRAP(propGetNode);
    STANDIN_TRAP(propGetFrame);
    STANDIN_TRAP(propGetFunc);
    STANDIN_TRAP(propDeleteKey);
    STANDIN_TRAP(propSetInt);
    STANDIN_TRAP(propSetFloat);
    STANDIN_TRAP(propSetData);
    STANDIN_TRAP(propSetNode);
    STANDIN_TRAP(propSetFrame);
    STANDIN_TRAP(propSetFunc);
    STANDIN_TRAP(setMaxCacheSize);
    STANDIN_TRAP(getOutputIndex);
    STANDIN_TRAP(newVideoFrame2);
    STANDIN_TRAP(setMessageHandler);
    STANDIN_TRAP(setThreadCount);
    STANDIN_TRAP(getPluginPath);
    STANDIN_TRAP(propGetIntArray);
    STANDIN_TRAP(propGetFloatArray);
    STANDIN_TRAP(propSetIntArray);
    STANDIN_TRAP(propSetFloatArray);
    STANDIN_TRAP(logMessage);
    STANDIN_TRAP(addMessageHandler);
    STANDIN_TRAP(removeMessageHandler);
    STANDIN_TRAP(getCoreInfo2);
}

#pragma GCC diagnostic pop
#undef STANDIN_TRAP

// Message handlers belong to the process, as the API gives them no core.
struct MessageHandlers {
    // The free callback may be null, as it is for handlers set through setMessageHandler; removal
    // then just drops the entry.
    struct Entry {
        int id;
        VSMessageHandler handler;
        VSMessageHandlerFree free;
        void *userData;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
    // Starts at 1 so that 0 can mean "no handler", both in legacyId and as the failure result of
    // addMessageHandler.
    int nextId = 1;
    int legacyId = 0;  // the one setMessageHandler installed
};

// Built on the first call, which the language makes safe between threads, and then shared by every
// host in the process.
MessageHandlers &messageHandlers() {
    static MessageHandlers handlers;
    return handlers;
}

const char *messageTypeName(int type) {
    switch (type) {
    case mtDebug: return "debug";
    case mtWarning: return "warning";
    case mtCritical: return "critical";
    case mtFatal: return "fatal";
    }
    return "message";
}

void VS_CC logMessage(int type, const char *message) noexcept {
    const char *text = message ? message : "";
    guarded("logMessage", [&] {
        // The handlers are copied under the lock and called after it is dropped. The mutex is not
        // recursive, so a handler that logs, or adds or removes a handler, would deadlock if it
        // were still held.
        std::vector<MessageHandlers::Entry> handlers;
        {
            MessageHandlers &h = messageHandlers();
            std::lock_guard lock(h.mutex);
            handlers = h.entries;
        }
        if (handlers.empty())
            std::fprintf(stderr, "standin host: %s: %s\n", messageTypeName(type), text);
        for (const auto &e : handlers)
            e.handler(type, text, e.userData);
    });
    // Sits after the guarded part so that handlers see a fatal message before the process ends.
    if (type == mtFatal)
        fatal(std::string("fatal message: ") + text);
}

// 0, which is no handler's id, when the handler cannot be added.
int VS_CC addMessageHandler(VSMessageHandler handler, VSMessageHandlerFree free, void *userData) noexcept {
    if (!handler)
        fatal("addMessageHandler: null handler");
    return guarded("addMessageHandler", 0, [&] {
        MessageHandlers &h = messageHandlers();
        std::lock_guard lock(h.mutex);
        // The id is stored first and advanced only on return, so a push_back that throws uses up
        // no id. Both happen under one lock, which keeps ids unique; the first handler gets 1.
        h.entries.push_back({h.nextId, handler, free, userData});
        return h.nextId++;
    });
}

// Returns 1 when the id was found and 0 when it was not, so removing the same id twice gives 1 and
// then 0.
int VS_CC removeMessageHandler(int id) noexcept {
    MessageHandlers::Entry removed{};
    {
        MessageHandlers &h = messageHandlers();
        std::lock_guard lock(h.mutex);
        auto it = std::find_if(h.entries.begin(), h.entries.end(), [id](const auto &e) { return e.id == id; });
        if (it == h.entries.end())
            return 0;
        removed = *it;
        h.entries.erase(it);
    }
    // Runs on the copied entry with the lock released, so the callback may itself use the message
    // functions.
    if (removed.free)
        guarded("removeMessageHandler", [&] { removed.free(removed.userData); });
    return 1;
}

// Replaces only the handler it installed earlier and leaves those from addMessageHandler alone. A
// null handler just removes the old one. The lock is taken in short pieces because
// removeMessageHandler and addMessageHandler each lock the same mutex.
void VS_CC setMessageHandler(VSMessageHandler handler, void *userData) noexcept {
    int old;
    {
        MessageHandlers &h = messageHandlers();
        std::lock_guard lock(h.mutex);
        old = std::exchange(h.legacyId, 0);
    }
    if (old)
        removeMessageHandler(old);
    if (handler) {
        int id = addMessageHandler(handler, nullptr, userData);
        MessageHandlers &h = messageHandlers();
        std::lock_guard lock(h.mutex);
        h.legacyId = id;
    }
}

// The pointer leads into the host's own state and is good only while that host lives; getCoreInfo2
// fills the caller's struct instead.
const VSCoreInfo *VS_CC getCoreInfo(VSCore *core) noexcept { return &hostOf(core, "getCoreInfo")->coreInfo; }

void VS_CC getCoreInfo2(VSCore *core, VSCoreInfo *info) noexcept {
    if (!info)
        fatal("getCoreInfo2: null info");
    *info = hostOf(core, "getCoreInfo2")->coreInfo;
}

}  // namespace

void installCoreApi(VSAPI &api) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    api.getCoreInfo = getCoreInfo;
    api.setMessageHandler = setMessageHandler;
#pragma GCC diagnostic pop
    api.getCoreInfo2 = getCoreInfo2;
    api.logMessage = logMessage;
    api.addMessageHandler = addMessageHandler;
    api.removeMessageHandler = removeMessageHandler;
}

namespace {

// Filled in place: a copy of the table would copy its deprecated members.
struct ApiTable {
    VSAPI api{};
    ApiTable() {
        // Has to run first: the installers below overwrite the traps of the members they provide,
        // and whatever they leave stays trapped. Run last, it would trap the whole table.
        installTraps(api);
        installCoreApi(api);
        installMapApi(api);
        installFrameApi(api);
        installNodeApi(api);
        installFormatApi(api);
        installPluginApi(api);
    }
};

uint64_t layoutSeedFromEnvironment() {
    // STANDIN_LAYOUT_SEED picks other strides, to shake out more stride mistakes.
    const char *text = std::getenv("STANDIN_LAYOUT_SEED");
    // Base 0 lets the prefix choose the radix, so "0x10" reads as 16, "010" as 8 and "10" as 10.
    // Text that does not begin with a number gives seed 0.
    return text ? std::strtoull(text, nullptr, 0) : 0x6d6f7276616e65ull;
}

}  // namespace

// The thread count is raised to at least 1, so a request for 0 or -3 gives 1. The frame window and
// worker loop in renderOrdered depend on this: with 0 nothing would ever make a frame.
HostState::HostState(int threadCount) : threads(std::max(1, threadCount)), layoutSeed(layoutSeedFromEnvironment()) {
    // hostOf follows this link back, so the object must stay at the address it was built at.
    core.host = this;
    coreInfo.versionString = "standin";
    coreInfo.core = 0;
    coreInfo.api = VAPOURSYNTH_API_MAJOR;
    coreInfo.numThreads = threads;
    coreInfo.maxFramebufferSize = 0;
    coreInfo.usedFramebufferSize = 0;
    registerPresets(this);
    face.reset(bridge::newCoreFace());
}

HostState::~HostState() {
    // The pooled threads go first (whatever a plug-in keeps per thread goes
    // with them), then the nodes (their free callbacks release what they
    // hold), the log handlers, whatever frames a leaking test left, and only
    // then the libraries whose code those callbacks are.
    workers.reset();
    destroyAllNodes(this);
    face.reset();
    // Walks a copy, so nothing done while the frames are torn down can invalidate the loop's
    // iterators.
    std::vector<Frame *> leftover(liveFrames.begin(), liveFrames.end());
    for (Frame *frame : leftover) {
        delete frame->props;  // the references it holds die with the host
        for (PlaneBuffer *buffer : frame->buffers)
            releasePlaneBuffer(buffer);
        delete frame;
    }
    liveFrames.clear();
    unloadPlugins(this);
}

// Prints before it takes the lock, so the message reaches stderr even if storing it fails and ends
// the process.
void HostState::fault(const std::string &message) noexcept {
    std::fprintf(stderr, "standin host: fault: %s\n", message.c_str());
    std::lock_guard lock(faultMutex);
    try {
        faults.push_back(message);
    } catch (...) {
        // A fault the ledger cannot hold must not pass for a clean run.
        fatal("out of memory for the ledger");
    }
}

// The counters are read one by one, not as a single snapshot, so the figures agree with each other
// only when no other thread is creating or releasing objects. The two mutexes are taken one after
// the other, never together.
LedgerReport HostState::ledger() {
    LedgerReport r;
    r.liveFrameRefs = liveFrameRefs.load();
    r.liveNodeRefs = liveNodeRefs.load();
    r.framesCreated = framesCreated.load();
    r.nodesCreated = nodesCreated.load();
    {
        std::lock_guard lock(faultMutex);
        r.faults = faults;
    }
    // With nothing live there is nothing to name, so the walk over the reference lists is skipped
    // and the live list stays empty.
    if (r.liveFrameRefs == 0 && r.liveNodeRefs == 0)
        return r;
    std::lock_guard lock(objectMutex);
    std::map<std::string, int> nodeRefsByName;
    for (const VSNodeRef &ref : nodeRefs)
        if (!ref.freed.load())
            nodeRefsByName[ref.node->name]++;
    for (const auto &[name, count] : nodeRefsByName)
        r.live.push_back(std::to_string(count) + " node reference" + (count == 1 ? "" : "s") + " to " + name);
    std::map<const Frame *, int> frameRefsByFrame;
    for (const VSFrameRef &ref : frameRefs)
        if (!ref.freed.load())
            frameRefsByFrame[ref.frame]++;
    int listed = 0;
    for (const auto &[frame, count] : frameRefsByFrame) {
        // Caps the list at 20 frames. With 23 frames held, the 21st pass writes "... and 3 more
        // frames" and stops.
        if (++listed > 20) {
            r.live.push_back("... and " + std::to_string(frameRefsByFrame.size() - 20) + " more frames");
            break;
        }
        r.live.push_back(std::to_string(count) + " frame reference" + (count == 1 ? "" : "s") + " to " +
                         frameDescription(frame));
    }
    return r;
}

}  // namespace detail

namespace bridge {

void fault(Core *core, const std::string &message) noexcept { detail::hostOf(core, "fault")->fault(message); }

CoreInfo coreInfo(Core *core, const char *caller) noexcept {
    const VSCoreInfo &info = detail::hostOf(core, caller)->coreInfo;
    return {info.versionString, info.numThreads, info.maxFramebufferSize, info.usedFramebufferSize};
}

CoreFace *coreFace(Core *core, const char *caller) noexcept { return detail::hostOf(core, caller)->face.get(); }

// A null text is stored as an empty string, since a std::string cannot be built from null.
void recordMessage(Core *core, MessageLevel level, const char *text) noexcept {
    detail::HostState *host = detail::hostOf(core, "logMessage");
    detail::guarded("logMessage", [&] {
        std::lock_guard lock(host->messageMutex);
        host->messages.push_back({level, text ? text : ""});
    });
}

}  // namespace bridge

// One read-only table, built on the first call and shared by all hosts. It can be shared because
// the functions that need a host get it from the core they are passed.
const VSAPI *hostApi() {
    static const detail::ApiTable table;
    return &table.api;
}

std::string LedgerReport::describe() const {
    if (clean())
        return "clean (" + std::to_string(framesCreated) + " frames and " + std::to_string(nodesCreated) +
               " nodes created)";
    std::string s = "live frame references: " + std::to_string(liveFrameRefs) +
                    "\nlive node references: " + std::to_string(liveNodeRefs);
    // Reached also when there are faults but no live references; the two counts above then read 0.
    for (const std::string &l : live)
        s += "\n  " + l;
    for (const std::string &f : faults)
        s += "\nfault: " + f;
    return s;
}

// Deriving from HostState lets impl_.get() go straight to the detail functions that take a
// HostState pointer.
struct Host::Impl : detail::HostState {
    using HostState::HostState;
};

Host::Host(int threads) : impl_(std::make_unique<Impl>(threads)) {}

// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
Host::~Host() = default;

const VSAPI *Host::api() const { return hostApi(); }

VSCore *Host::core() const { return &impl_->core; }

int Host::threads() const { return impl_->threads; }

void Host::setJunkFill(bool fill) { impl_->junkFill = fill; }
void Host::refuseNewFilters(bool refuse) { impl_->refusingFilters = refuse; }

const PluginInfo &Host::loadPlugin(const std::string &path, PluginFace face) {
    return detail::loadPluginInto(impl_.get(), path, face);
}

// Gives the first match, or null. The pointer is into the plug-in's own record and is used after
// the lock is gone, so it must not be kept past the host, which unloads its plug-ins when
// destroyed.
const PluginInfo *Host::pluginByNamespace(const std::string &ns) const {
    std::lock_guard lock(impl_->pluginMutex);
    for (auto &p : impl_->plugins)
        if (p->info.ns == ns)
            return &p->info;
    return nullptr;
}

const PluginInfo *Host::pluginById(const std::string &identifier) const {
    std::lock_guard lock(impl_->pluginMutex);
    for (auto &p : impl_->plugins)
        if (p->info.identifier == identifier)
            return &p->info;
    return nullptr;
}

VSMap *Host::invoke(const std::string &ns, const std::string &function, const VSMap *args) {
    VSPlugin *plugin = hostApi()->getPluginByNs(ns.c_str(), core());
    // An unknown namespace comes back as a map carrying an error, not as null, so callers look for
    // it with getError.
    if (!plugin) {
        VSMap *out = hostApi()->createMap();
        hostApi()->setError(out, ("no plug-in with the namespace " + ns + " is loaded").c_str());
        return out;
    }
    return detail::invokeFunction(plugin, function, args);
}

const VSFormat *Host::preset(int presetId) { return detail::presetIn(impl_.get(), presetId); }

const VSFormat *Host::format(int colorFamily, int sampleType, int bitsPerSample, int subSamplingW, int subSamplingH) {
    return detail::registerFormatIn(impl_.get(), colorFamily, sampleType, bitsPerSample, subSamplingW, subSamplingH);
}

VSNodeRef *Host::sourceClip(const ClipSpec &clipSpec) { return detail::createSourceClip(impl_.get(), clipSpec); }

const VSFrameRef *Host::getFrame(VSNodeRef *node, int n, std::string *error) {
    std::string local;
    // The local string takes the message when the caller passed no place for it, and it is then
    // dropped.
    return detail::fetchFrame(detail::nodeOf(node, "Host::getFrame"), n, error ? error : &local);
}

// Slot i of the result holds frame order[i], whatever order the threads finish in, and a number
// listed twice is fetched twice. It is all or nothing: on failure the frames already made are
// released and the first recorded error is thrown. On success the caller owns every reference.
std::vector<const VSFrameRef *> Host::getFramesParallel(VSNodeRef *node, const std::vector<int> &order, int threads) {
    VSNode *target = detail::nodeOf(node, "Host::getFramesParallel");
    std::vector<const VSFrameRef *> frames(order.size(), nullptr);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string firstError;
    auto work = [&] {
        // The failed test comes first so that no new index is claimed once a fetch has failed.
        // Each index goes to one thread only, which is why frames[i] is written without a lock;
        // the vector is never resized meanwhile.
        for (size_t i; !failed.load() && (i = next++) < order.size();) {
            std::string error;
            frames[i] = detail::fetchFrame(target, order[i], &error);
            if (!frames[i]) {
                std::lock_guard lock(errorMutex);
                // Only the thread that turns the flag from false to true stores its error, so
                // later failures do not overwrite it.
                if (!failed.exchange(true))
                    firstError = error;
            }
        }
    };
    // The work uses this function's locals by reference, so they must outlive every worker running
    // it. The count is the caller's argument, raised to at least 1, not the host's own thread
    // count.
    detail::runOnWorkers(impl_.get(), std::max(1, threads), work);
    if (failed) {
        // Slots that were never filled are passed along as null.
        for (const VSFrameRef *f : frames)
            detail::releaseFrameRef(f, "Host::getFramesParallel");
        throw std::runtime_error(firstError);
    }
    return frames;
}

// Threads make frames in any order while the calling thread hands them to the sink in ascending
// order. Returns an empty string on success or for an empty range, otherwise the error of the
// lowest failing frame; the frames before it have already been delivered. An exception from the
// sink is passed on after clean-up.
std::string Host::renderOrdered(VSNodeRef *node, int first, int last,
                                const std::function<void(int n, const VSFrameRef *frame)> &sink) {
    VSNode *target = detail::nodeOf(node, "Host::renderOrdered");
    if (first > last)
        return {};
    // At most `window` frames are made or waiting at once, so a slow sink
    // does not fill memory with finished frames.
    const int window = 2 * impl_->threads;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, std::pair<const VSFrameRef *, std::string>> done;
    int nextToMake = first;
    int nextToDeliver = first;
    bool stop = false;

    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || nextToMake > last || nextToMake - nextToDeliver < window; });
            if (stop || nextToMake > last)
                return;
            int n = nextToMake++;
            // The frame is made without the lock; holding it would let only one thread work at a
            // time and block delivery.
            lock.unlock();
            std::string error;
            const VSFrameRef *f = detail::fetchFrame(target, n, &error);
            lock.lock();
            // A failure is stored like a frame, with a null pointer and its error, so the delivery
            // loop meets it in its proper turn instead of waiting forever.
            done[n] = {f, error};
            // Workers and the delivery loop wait on the same condition variable, so waking just
            // one could wake a worker that still has no room and leave delivery asleep.
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < impl_->threads; t++)
        workers.emplace_back(work);

    std::string failure;
    // Has to run on every way out once the threads exist: they use the locals above, and
    // destroying a std::thread that was not joined terminates the process.
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            // Set under the lock so that a worker between testing its condition and going to sleep
            // cannot miss it.
            stop = true;
        }
        changed.notify_all();
        for (std::thread &w : workers)
            w.join();
        // Comes after the joins, because a worker busy when stop was set still stores its frame in
        // done before it leaves.
        for (auto &[n, result] : done)
            detail::releaseFrameRef(result.first, "Host::renderOrdered");
        done.clear();
    };
    try {
        for (int n = first; n <= last; n++) {
            std::pair<const VSFrameRef *, std::string> result;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done.count(n) != 0; });
                result = done[n];
                done.erase(n);
                // Moves on before the sink runs, so the frame the sink is holding does not count
                // against the window.
                nextToDeliver = n + 1;
            }
            changed.notify_all();
            if (!result.first) {
                failure = result.second;
                break;
            }
            // The entry has left done and nothing here releases it afterwards, so the reference
            // passes to the sink.
            sink(n, result.first);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return failure;
}

LedgerReport Host::ledger() const { return impl_->ledger(); }

// Returns a copy made under the lock, so the caller can read it while other threads go on logging.
std::vector<LoggedMessage> Host::messages() const {
    std::lock_guard lock(impl_->messageMutex);
    return impl_->messages;
}

int64_t Host::copiedPlanes() const { return impl_->copiedPlanes.load(); }

}  // namespace standin
