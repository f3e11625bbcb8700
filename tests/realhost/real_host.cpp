// The real host's side: API 4 only. Every reference taken here is let go
// before the call that took it returns, so that freeing the core is the last
// step and a guard-pattern host checks every frame.
#include "real_host.h"

#include <VapourSynth4.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace realhost {

// Defined only here, so the header can name it without pulling in any API 4 type. Nothing closes
// the handle; the table stays usable for as long as the process runs.
struct RealHost::Library {
    void *handle = nullptr;
    const VSAPI *api = nullptr;
};

namespace {

// Appended to the folder as it stands, so the leading slash is the separator.
constexpr const char *kLibrary = "/site-packages/vapoursynth/libvapoursynth.so.4";
constexpr const char *kStdPlugin = "com.vapoursynth.std";

int familyOf(Family family) {
    switch (family) {
    case Family::Gray:
        return cfGray;
    case Family::RGB:
        return cfRGB;
    case Family::YUV:
        return cfYUV;
    }
    return cfUndefined;
}

// The name buffer has the 32 bytes getVideoFormatName asks for and starts zeroed, so a format
// without a name gives an empty string. A colour family other than RGB or YUV is reported as Gray.
FormatSpec formatSpecOf(const VSVideoFormat &f, const VSAPI *api) {
    char name[32] = {};
    api->getVideoFormatName(&f, name);
    return {name,
            f.colorFamily == cfRGB   ? Family::RGB
            : f.colorFamily == cfYUV ? Family::YUV
                                     : Family::Gray,
            f.sampleType == stFloat ? Kind::Float : Kind::Integer,
            f.bitsPerSample,
            f.subSamplingW,
            f.subSamplingH};
}

// Owners of one reference each.
struct MapOwner {
    const VSAPI *api;
    VSMap *map;
    MapOwner(const VSAPI *a, VSMap *m) : api(a), map(m) {}
    ~MapOwner() {
        if (map)
            api->freeMap(map);
    }
    // Two owners of one map would free it twice, hence no copies.
    MapOwner(const MapOwner &) = delete;
    MapOwner &operator=(const MapOwner &) = delete;
};

struct NodeOwner {
    const VSAPI *api;
    VSNode *node;
    NodeOwner(const VSAPI *a, VSNode *n) : api(a), node(n) {}
    ~NodeOwner() {
        if (node)
            api->freeNode(node);
    }
    NodeOwner(const NodeOwner &) = delete;
    NodeOwner &operator=(const NodeOwner &) = delete;
};

// Makes a deep copy that no longer depends on the host. The frame is only borrowed: frameDone, its
// caller, frees it afterwards.
FrameData frameDataOf(const VSFrame *frame, const VSAPI *api) {
    FrameData data;
    const VSVideoFormat *format = api->getVideoFrameFormat(frame);
    data.format = formatSpecOf(*format, api);
    for (int p = 0; p < format->numPlanes; p++) {
        PlaneData plane;
        plane.width = api->getFrameWidth(frame, p);
        plane.height = api->getFrameHeight(frame, p);
        plane.bytesPerSample = format->bytesPerSample;
        // Bytes of real samples in a row, which the stride may exceed. A 64 sample wide 16-bit
        // plane has 64 * 2 = 128, whatever padding the host adds, so rows are copied one at a time
        // and packed.
        const size_t rowBytes = size_t(plane.width) * size_t(plane.bytesPerSample);
        plane.bytes.resize(rowBytes * size_t(plane.height));
        const uint8_t *row = api->getReadPtr(frame, p);
        const ptrdiff_t stride = api->getStride(frame, p);
        for (int y = 0; y < plane.height; y++, row += stride)
            std::memcpy(plane.bytes.data() + size_t(y) * rowBytes, row, rowBytes);
        data.planes.push_back(std::move(plane));
    }
    const VSMap *props = api->getFramePropertiesRO(frame);
    for (int i = 0; i < api->mapNumKeys(props); i++) {
        const char *key = api->mapGetKey(props, i);
        const int count = api->mapNumElements(props, key);
        int error = 0;
        switch (api->mapGetType(props, key)) {
        case ptInt:
            // Type and count were just read from the same map, so the error value is not looked
            // at. The entry is created by the first element, so a key with no elements leaves no
            // trace in the record.
            for (int j = 0; j < count; j++)
                data.ints[key].push_back(api->mapGetInt(props, key, j, &error));
            break;
        case ptFloat:
            for (int j = 0; j < count; j++)
                data.floats[key].push_back(api->mapGetFloat(props, key, j, &error));
            break;
        case ptData:
            for (int j = 0; j < count; j++) {
                const char *bytes = api->mapGetData(props, key, j, &error);
                // Built with an explicit size, so data containing zero bytes arrives whole.
                data.data[key].emplace_back(bytes, size_t(api->mapGetDataSize(props, key, j, &error)));
            }
            break;
        default:
            data.otherProps.push_back(key);
            break;
        }
    }
    return data;
}

// The test's own source filter: each frame is made anew from the stored
// samples and properties of another host's frame.
struct StoredClip {
    ClipData clip;
    VSVideoInfo vi{};
};

// Asks for no frames of other clips, so the initial activation does all the work. Instances run
// with fmParallel and may be entered by several threads at once; that works because the StoredClip
// is only read. The stored planes must have the dimensions and sample size of the clip's
// description, since the new frame is sized from vi but filled by the plane's own numbers.
const VSFrame *VS_CC storedGetFrame(int n, int activationReason, void *instanceData, void **, VSFrameContext *,
                                    VSCore *core, const VSAPI *api) {
    if (activationReason != arInitial)
        return nullptr;
    const auto *stored = static_cast<const StoredClip *>(instanceData);
    const FrameData &source = stored->clip.frames[size_t(n)];
    VSFrame *frame = api->newVideoFrame(&stored->vi.format, stored->vi.width, stored->vi.height, nullptr, core);
    for (size_t p = 0; p < source.planes.size(); p++) {
        const PlaneData &plane = source.planes[p];
        const size_t rowBytes = size_t(plane.width) * size_t(plane.bytesPerSample);
        uint8_t *row = api->getWritePtr(frame, int(p));
        // The new frame's stride is the host's choice and need not match the packed rows of the
        // record, so each row is placed separately.
        const ptrdiff_t stride = api->getStride(frame, int(p));
        for (int y = 0; y < plane.height; y++, row += stride)
            std::memcpy(row, plane.bytes.data() + size_t(y) * rowBytes, rowBytes);
    }
    // The frame was made without a property source, so its map starts empty and appending rebuilds
    // each value list in its stored order. Keys in otherProps have no stored value and are not
    // restored.
    VSMap *props = api->getFramePropertiesRW(frame);
    for (const auto &[key, values] : source.ints)
        for (int64_t v : values)
            api->mapSetInt(props, key.c_str(), v, maAppend);
    for (const auto &[key, values] : source.floats)
        for (double v : values)
            api->mapSetFloat(props, key.c_str(), v, maAppend);
    for (const auto &[key, values] : source.data)
        for (const std::string &v : values)
            api->mapSetData(props, key.c_str(), v.data(), int(v.size()), dtUtf8, maAppend);
    return frame;
}

// Counterpart of stored.release() in run: the host calls it when the filter instance goes away.
void VS_CC storedFree(void *instanceData, VSCore *, const VSAPI *) {
    delete static_cast<StoredClip *>(instanceData);
}

// Frames fetched with getFrameAsync, copied out and freed in the callback.
struct Fetch {
    // Set once before the first request and only read afterwards. The mutex guards pending, frames
    // and errors, which callbacks on different host threads change.
    const VSAPI *api;
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
    std::map<int, FrameData> frames;
    std::map<int, std::string> errors;
};

void VS_CC frameDone(void *userData, const VSFrame *frame, int n, VSNode *, const char *errorMsg) {
    auto *fetch = static_cast<Fetch *>(userData);
    FrameData data;
    if (frame) {
        // Copying happens before the lock is taken, so callbacks do not wait for each other's
        // copies. The frame is freed before pending drops, so none of these references is left
        // when run wakes up.
        data = frameDataOf(frame, fetch->api);
        fetch->api->freeFrame(frame);
    }
    std::lock_guard<std::mutex> lock(fetch->mutex);
    if (frame)
        fetch->frames[n] = std::move(data);
    else
        fetch->errors[n] = errorMsg ? errorMsg : "no frame and no message";
    // Notified with the lock still held: the Fetch lives on run's stack, and run cannot leave its
    // wait and destroy it until this callback lets go of the mutex.
    if (--fetch->pending == 0)
        fetch->done.notify_all();
}

}  // namespace

RealHost::RealHost(std::string folder, std::unique_ptr<Library> library)
    : folder_(std::move(folder)), library_(std::move(library)) {}

// "/hosts/r77-guard/" is trimmed to "/hosts/r77-guard" and gives "r77-guard". Without any slash
// find_last_of returns npos, npos + 1 wraps to 0, and the whole string is returned.
std::string RealHost::name() const {
    std::string trimmed = folder_;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed.substr(trimmed.find_last_of('/') + 1);
}

RealHost &RealHost::open(const std::string &folder) {
    // Each library stays loaded until the process ends: a host's library is
    // not made to be unloaded and loaded again.
    static std::mutex mutex;
    // Keyed by the folder exactly as passed, so "x" and "x/" are separate entries. A host is
    // entered only after its API table was obtained; a call that throws leaves no entry and the
    // next one tries again.
    static std::map<std::string, RealHost *> opened;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = opened.find(folder); it != opened.end())
        return *it->second;
    const std::string path = folder + kLibrary;
    auto library = std::make_unique<Library>();
    // Local symbols: the three builds of the host share their names.
    library->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library->handle)
        throw std::runtime_error("cannot load the host " + path + ": " + dlerror());
    auto get = reinterpret_cast<VSGetVapourSynthAPI>(dlsym(library->handle, "getVapourSynthAPI"));
    if (!get)
        throw std::runtime_error(path + " has no getVapourSynthAPI");
    library->api = get(VAPOURSYNTH_API_VERSION);
    if (!library->api)
        throw std::runtime_error(path + " hands out no API " + std::to_string(VAPOURSYNTH_API_MAJOR) + "." +
                                 std::to_string(VAPOURSYNTH_API_MINOR) + " table");
    // The constructor is private, which rules out make_unique. The object is never deleted, so the
    // references handed out stay valid.
    RealHost *host = new RealHost(folder, std::move(library));
    opened[folder] = host;
    return *host;
}

struct RealCore::Impl {
    const VSAPI *api = nullptr;
    VSCore *core = nullptr;
    std::mutex mutex;
    std::vector<std::string> messages;  // warnings and worse

    // Message types rise with severity, so the comparison drops debug and information messages.
    // The host may log from its worker threads, hence the lock.
    static void VS_CC log(int msgType, const char *msg, void *userData) {
        if (msgType < mtWarning)
            return;
        auto *impl = static_cast<Impl *>(userData);
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->messages.push_back(msg);
    }
};

RealCore::RealCore(RealHost &host, int threads) : impl_(std::make_unique<Impl>()) {
    impl_->api = host.library_->api;
    impl_->core = impl_->api->createCore(ccfDisableAutoLoading);
    if (!impl_->core)
        throw std::runtime_error("the host in " + host.folder() + " made no core");
    // Registered before any plug-in is loaded, so later warnings are caught. The host keeps the
    // raw Impl pointer, so Impl has to outlive the core; the destructor ensures this by calling
    // close() before impl_ is destroyed.
    impl_->api->addLogHandler(Impl::log, nullptr, impl_.get(), impl_->core);
    impl_->api->setThreadCount(threads, impl_->core);
}

RealCore::~RealCore() {
    close();
}

// A second call frees nothing and returns the same messages. The other methods use the core
// pointer without checking it, so this must be the last use of the object apart from destruction.
std::vector<std::string> RealCore::close() {
    if (impl_->core) {
        // The mutex must not be held here: freeing can log, and Impl::log takes the same
        // non-recursive mutex.
        impl_->api->freeCore(impl_->core);
        impl_->core = nullptr;
    }
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->messages;
}

int RealCore::coreVersion() const {
    VSCoreInfo info{};
    impl_->api->getCoreInfo(impl_->core, &info);
    return info.core;
}

// The early returns leave loaded false with the reason in error. A failed lookup by identifier is
// different: loaded stays true, the rest of the report is filled in, and error is set as well, so
// callers need to look at both.
PluginReport RealCore::loadPlugin(const std::string &path) {
    const VSAPI *api = impl_->api;
    VSCore *core = impl_->core;
    PluginReport report;
    VSPlugin *stdPlugin = api->getPluginByID(kStdPlugin, core);
    if (!stdPlugin) {
        report.error = std::string("the host has no ") + kStdPlugin;
        return report;
    }
    MapOwner args(api, api->createMap());
    api->mapSetData(args.map, "path", path.data(), int(path.size()), dtUtf8, maReplace);
    MapOwner result(api, api->invoke(stdPlugin, "LoadPlugin", args.map));
    // A null pointer means success. The text belongs to the result map, so it is copied into the
    // report before the owner frees the map.
    if (const char *error = api->mapGetError(result.map)) {
        report.error = error;
        return report;
    }
    VSPlugin *plugin = api->getPluginByNamespace("trans", core);
    if (!plugin) {
        report.error = "LoadPlugin succeeded but no plug-in has the namespace trans";
        return report;
    }
    report.loaded = true;
    report.identifier = api->getPluginID(plugin);
    report.ns = api->getPluginNamespace(plugin);
    report.displayName = api->getPluginName(plugin);
    report.version = api->getPluginVersion(plugin);
    if (api->getPluginByID(report.identifier.c_str(), core) != plugin)
        report.error = "getPluginByID(\"" + report.identifier + "\") does not find the plug-in of namespace trans";
    // Passing null starts the walk and a null result ends it.
    for (VSPluginFunction *f = api->getNextPluginFunction(nullptr, plugin); f;
         f = api->getNextPluginFunction(f, plugin)) {
        const char *returnType = api->getPluginFunctionReturnType(f);
        report.functions.push_back(
            {api->getPluginFunctionName(f), api->getPluginFunctionArguments(f), returnType ? returnType : ""});
    }
    return report;
}

// Every failure returns early with error set. The owners are locals, so on each path the clip, the
// result map and the argument map with its source nodes are released in that order before the
// caller can close the core.
FilterOutput RealCore::run(const ClipData &a, const ClipData &b, const FilterCall &call) {
    const VSAPI *api = impl_->api;
    VSCore *core = impl_->core;
    FilterOutput output;
    VSPlugin *plugin = api->getPluginByNamespace("trans", core);
    if (!plugin) {
        output.error = "no plug-in of namespace trans is loaded";
        return output;
    }
    MapOwner args(api, api->createMap());
    for (const auto &[key, clip] : {std::pair<const char *, const ClipData *>{"clip", &a}, {"clipb", &b}}) {
        auto stored = std::make_unique<StoredClip>();
        stored->clip = *clip;
        if (!api->queryVideoFormat(&stored->vi.format, familyOf(clip->format.family),
                                   clip->format.kind == Kind::Float ? stFloat : stInteger, clip->format.bits,
                                   clip->format.ssW, clip->format.ssH, core)) {
            output.error = "the host has no format " + clip->format.name;
            return output;
        }
        stored->vi.fpsNum = clip->fpsNum;
        stored->vi.fpsDen = clip->fpsDen;
        stored->vi.width = clip->width;
        stored->vi.height = clip->height;
        stored->vi.numFrames = int(clip->frames.size());
        // A copy on the stack, so the description handed over does not sit inside the record whose
        // ownership passes to the host in the same call.
        const VSVideoInfo vi = stored->vi;
        // The host owns the record from here on, failure or not.
        VSNode *node = api->createVideoFilter2("StoredFrames", &vi, storedGetFrame, storedFree, fmParallel, nullptr, 0,
                                               stored.release(), core);
        if (!node) {
            output.error = std::string("the host made no source node for ") + key;
            return output;
        }
        // The map takes over the node's reference, so no NodeOwner is needed. If clip B then
        // fails, clip A's node is released together with args.
        api->mapConsumeNode(args.map, key, node, maReplace);
    }
    api->mapSetFloat(args.map, "overlap", call.overlap, maReplace);
    for (const IntOption &option : call.options)
        api->mapSetInt(args.map, option.name.c_str(), option.value, maReplace);

    MapOwner result(api, api->invoke(plugin, call.function.c_str(), args.map));
    if (const char *error = api->mapGetError(result.map)) {
        output.error = error;
        return output;
    }
    int error = 0;
    NodeOwner clip(api, api->mapGetNode(result.map, "clip", 0, &error));
    if (!clip.node) {
        output.error = call.function + " returned no clip";
        return output;
    }
    output.numFrames = api->getVideoInfo(clip.node)->numFrames;

    Fetch fetch;
    fetch.api = api;
    // Set to the full count before the first request. Counting up in the loop would let a quick
    // callback reach zero while requests were still to be made. With no frames asked for it is 0
    // and the wait returns at once.
    fetch.pending = int(call.frames.size());
    for (int n : call.frames)
        api->getFrameAsync(n, clip.node, frameDone, &fetch);
    {
        std::unique_lock<std::mutex> lock(fetch.mutex);
        // No return may come between the requests and this wait, because the callbacks write into
        // the local Fetch. Once pending is 0 they have stored their results, so the maps are read
        // below without the lock.
        fetch.done.wait(lock, [&] { return fetch.pending == 0; });
    }
    // The map is sorted by frame number, not by arrival: if frame 7 fails first and frame 3 later,
    // the message is for frame 3. numFrames is already set in this case, but frames stays empty.
    if (!fetch.errors.empty()) {
        output.error = "frame " + std::to_string(fetch.errors.begin()->first) + ": " + fetch.errors.begin()->second;
        return output;
    }
    // Callbacks finish in any order; walking call.frames restores the order the caller asked for.
    for (int n : call.frames)
        output.frames.push_back(std::move(fetch.frames[n]));
    return output;
}

}  // namespace realhost
