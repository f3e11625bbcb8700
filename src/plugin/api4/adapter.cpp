// The API 4 face of the plug-in: the entry point every host since R55 takes
// (and the only one R80 and later know), and the calls of API 4 that the
// shared adapter steps (plugin/adapter.h) make. Everything API 4 knows stays
// in this file.
#include <VapourSynth4.h>

#include "plugin/adapter.h"

#include <cstring>

namespace morvane {
namespace {

// Asked for in configPlugin: nothing newer than 4.0 is used, so that every
// host from R55 on loads the plug-in.
constexpr int kApiVersion = VS_MAKE_VERSION(4, 0);

struct Api4 {
    using Map = VSMap;
    using Node = VSNode;
    using Frame = const VSFrame;
    using WritableFrame = VSFrame;
    using VideoInfo = VSVideoInfo;
    using Core = VSCore;
    using FrameContext = VSFrameContext;
    using Vsapi = VSAPI;

    // API 4 knows Gray, RGB and YUV only; an undefined family is a clip of
    // variable format.
    static ClipInfo clipInfoOf(const VSVideoInfo &vi) {
        ClipInfo info;
        const VSVideoFormat &f = vi.format;
        info.constant = f.colorFamily != cfUndefined && vi.width > 0 && vi.height > 0;
        const ColourFamily family = f.colorFamily == cfRGB   ? ColourFamily::RGB
                                    : f.colorFamily == cfYUV ? ColourFamily::YUV
                                                             : ColourFamily::Gray;
        info.format = {family,          f.sampleType == stFloat ? SampleType::Float : SampleType::Integer,
                       f.bitsPerSample, f.bytesPerSample,
                       f.subSamplingW,  f.subSamplingH,
                       f.numPlanes};
        info.fpsNum = vi.fpsNum;
        info.fpsDen = vi.fpsDen;
        info.width = vi.width;
        info.height = vi.height;
        info.numFrames = vi.numFrames;
        return info;
    }
    static int numPlanesOf(const VSVideoInfo &vi) { return vi.format.numPlanes; }

    static VSNode *node(const VSMap *in, const char *key, const VSAPI *vsapi) {
        return vsapi->mapGetNode(in, key, 0, nullptr);
    }
    static const VSVideoInfo &videoInfo(VSNode *node, const VSAPI *vsapi) { return *vsapi->getVideoInfo(node); }
    static int64_t getInt(const VSMap *in, const char *key, int *error, const VSAPI *vsapi) {
        return vsapi->mapGetInt(in, key, 0, error);
    }
    static double getFloat(const VSMap *in, const char *key, int *error, const VSAPI *vsapi) {
        return vsapi->mapGetFloat(in, key, 0, error);
    }
    static int numElements(const VSMap *in, const char *key, const VSAPI *vsapi) {
        return vsapi->mapNumElements(in, key);
    }
    static void setError(VSMap *out, const char *text, const VSAPI *vsapi) { vsapi->mapSetError(out, text); }
    static void freeNode(VSNode *node, const VSAPI *vsapi) { vsapi->freeNode(node); }

    static void requestFrame(int n, VSNode *node, VSFrameContext *ctx, const VSAPI *vsapi) {
        vsapi->requestFrameFilter(n, node, ctx);
    }
    static const VSFrame *getFrame(int n, VSNode *node, VSFrameContext *ctx, const VSAPI *vsapi) {
        return vsapi->getFrameFilter(n, node, ctx);
    }
    static void setFrameError(const char *text, VSFrameContext *ctx, const VSAPI *vsapi) {
        vsapi->setFilterError(text, ctx);
    }
    static void freeFrame(const VSFrame *frame, const VSAPI *vsapi) { vsapi->freeFrame(frame); }

    static const uint8_t *readPtr(const VSFrame *f, int p, const VSAPI *vsapi) { return vsapi->getReadPtr(f, p); }
    static uint8_t *writePtr(VSFrame *f, int p, const VSAPI *vsapi) { return vsapi->getWritePtr(f, p); }
    static ptrdiff_t stride(const VSFrame *f, int p, const VSAPI *vsapi) { return vsapi->getStride(f, p); }
    static int width(const VSFrame *f, int p, const VSAPI *vsapi) { return vsapi->getFrameWidth(f, p); }
    static int height(const VSFrame *f, int p, const VSAPI *vsapi) { return vsapi->getFrameHeight(f, p); }
    static VSFrame *newFrame(const VSVideoInfo &vi, const VSFrame *propSrc, VSCore *core, const VSAPI *vsapi) {
        return vsapi->newVideoFrame(&vi.format, vi.width, vi.height, propSrc, core);
    }
    static VSFrame *copyFrame(const VSFrame *frame, VSCore *core, const VSAPI *vsapi) {
        return vsapi->copyFrame(frame, core);
    }

    static void makeFilter(const VSMap *in, VSMap *out, const char *name, void *instance, VSCore *core,
                           const VSAPI *vsapi);
};

using Adapter = HostAdapter<Api4>;

const VSFrame *VS_CC filterGetFrame(int n, int activationReason, void *instanceData, void **, VSFrameContext *frameCtx,
                                    VSCore *core, const VSAPI *vsapi) noexcept {
    const auto &instance = *static_cast<const Adapter::Instance *>(instanceData);
    if (activationReason == arInitial)
        Adapter::requestSources(n, instance, frameCtx, vsapi);
    else if (activationReason == arAllFramesReady)
        return Adapter::makeFrame(n, instance, frameCtx, core, vsapi);
    return nullptr;
}

void VS_CC filterFree(void *instanceData, VSCore *, const VSAPI *vsapi) noexcept {
    Adapter::destroy(static_cast<Adapter::Instance *>(instanceData), vsapi);
}

// Output frame n asks clip A for frame n and clip B for frame n -
// startFrame, each at most once and never past either clip's end. Clip A is
// not asked for every n, so it is not strictly spatial.
void Api4::makeFilter(const VSMap *, VSMap *out, const char *name, void *instance, VSCore *core, const VSAPI *vsapi) {
    auto *record = static_cast<Adapter::Instance *>(instance);
    const VSFilterDependency deps[] = {{record->nodeA, rpNoFrameReuse}, {record->nodeB, rpNoFrameReuse}};
    VSNode *node =
        vsapi->createVideoFilter2(name, &record->output, filterGetFrame, filterFree, fmParallel, deps, 2, record, core);
    if (!node) {
        // A host that refuses a filter drops it without calling filterFree.
        Adapter::destroy(record, vsapi);
        char message[256];
        std::snprintf(message, sizeof message, "%s: the host could not create the filter", name);
        vsapi->mapSetError(out, message);
        return;
    }
    vsapi->mapConsumeNode(out, "clip", node, maAppend);
}

void VS_CC filterCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept {
    Adapter::create(in, out, *static_cast<const BuildRow *>(userData), core, vsapi);
}

// The API 4 argument string of a filter: its API 3 one with each argument of
// type `clip` typed `vnode`. False when it does not fit `size` bytes.
bool api4ArgsOf(const char *api3Args, char *args, size_t size) {
    size_t used = 0;
    const auto append = [&](const char *text, size_t length) {
        if (used + length >= size)
            return false;
        std::memcpy(args + used, text, length);
        used += length;
        return true;
    };
    for (const char *entry = api3Args; *entry;) {
        const size_t length = std::strcspn(entry, ";");
        // name:type[:opt][:empty]
        const size_t nameLength = std::strcspn(entry, ":;");
        const char *type = entry + nameLength + (entry[nameLength] == ':' ? 1 : 0);
        const size_t typeLength = std::strcspn(type, ":;");
        const bool isClip = typeLength == 4 && std::strncmp(type, "clip", 4) == 0;
        const bool fits = isClip ? append(entry, size_t(type - entry)) && append("vnode", 5) &&
                                       append(type + 4, size_t(entry + length - (type + 4)))
                                 : append(entry, length);
        if (!fits || !append(";", 1))
            return false;
        entry += length;
        if (*entry == ';')
            entry++;
    }
    args[used] = '\0';
    return true;
}

}  // namespace
}  // namespace morvane

VS_EXTERNAL_API(void) VapourSynthPluginInit2(VSPlugin *plugin, const VSPLUGINAPI *vspapi) noexcept {
    const morvane::BuildTable table = morvane::registeredFilters();
    vspapi->configPlugin(table.identifier, table.ns, table.displayName,
                         VS_MAKE_VERSION(MORVANE_VERSION_MAJOR, MORVANE_VERSION_MINOR), morvane::kApiVersion, 0,
                         plugin);
    for (int i = 0; i < table.count; i++) {
        const morvane::BuildRow &row = table.rows[i];
        char args[1024];
        if (morvane::api4ArgsOf(row.filter.args, args, sizeof args))
            vspapi->registerFunction(row.filter.name, args, "clip:vnode;", morvane::filterCreate,
                                     const_cast<morvane::BuildRow *>(&row), plugin);
    }
}
