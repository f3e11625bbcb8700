// The API 3 face of the plug-in: the entry point hosts before R55 take, and
// the calls of API 3 that the shared adapter steps (plugin/adapter.h) make.
// Everything API 3 knows stays in this file.
#include <VapourSynth.h>

#include "plugin/adapter.h"

namespace morvane {
namespace {

// Translates between API 3 of the host and the shared steps of HostAdapter<Api3>, which does the
// filter work through the static calls of Api3. The entry point registers one create callback for
// every row of the build's table, with the row itself as user data, and Adapter::create works from
// that row. makeFilter then gives the host a finished instance and three callbacks: init announces
// the output clip, getFrame first requests sources and later makes the frame, and free destroys
// the instance.
ColourFamily familyOf(int colorFamily) {
    switch (colorFamily) {
    case cmGray:
        return ColourFamily::Gray;
    case cmRGB:
        return ColourFamily::RGB;
    case cmYUV:
        return ColourFamily::YUV;
    case cmYCoCg:
        return ColourFamily::YCoCg;
    default:
        return ColourFamily::Other;  // the compat formats
    }
}

struct Api3 {
    using Map = VSMap;
    using Node = VSNodeRef;
    using Frame = const VSFrameRef;
    using WritableFrame = VSFrameRef;
    using VideoInfo = VSVideoInfo;
    using Core = VSCore;
    using FrameContext = VSFrameContext;
    using Vsapi = VSAPI;

    // Copies the host's description into the form the shared code reads. A clip of variable format
    // has a null format here, so info.format then keeps its default, while rate, size and length
    // are still filled in.
    static ClipInfo clipInfoOf(const VSVideoInfo &vi) {
        ClipInfo info;
        // Both format and size must be fixed: the host gives a width and height of 0 for a clip
        // whose size varies.
        info.constant = vi.format && vi.width > 0 && vi.height > 0;
        if (vi.format) {
            const VSFormat &f = *vi.format;
            // Members go in by position, so the order must match that of the format type. 10-bit
            // 4:2:0 YUV gives YUV, Integer, 10 bits, 2 bytes, 1, 1, 3 planes.
            info.format = {familyOf(f.colorFamily),
                           f.sampleType == stFloat ? SampleType::Float : SampleType::Integer,
                           f.bitsPerSample,
                           f.bytesPerSample,
                           f.subSamplingW,
                           f.subSamplingH,
                           f.numPlanes};
        }
        info.fpsNum = vi.fpsNum;
        info.fpsDen = vi.fpsDen;
        info.width = vi.width;
        info.height = vi.height;
        info.numFrames = vi.numFrames;
        return info;
    }
    // Needs a clip of constant format, as a null format is not checked for here.
    static int numPlanesOf(const VSVideoInfo &vi) { return vi.format->numPlanes; }

    // With a null error pointer the host treats a missing key as fatal, so this suits required
    // arguments only. The caller owns the reference and gives it back through freeNode.
    static VSNodeRef *node(const VSMap *in, const char *key, const VSAPI *vsapi) {
        return vsapi->propGetNode(in, key, 0, nullptr);
    }
    static const VSVideoInfo &videoInfo(VSNodeRef *node, const VSAPI *vsapi) { return *vsapi->getVideoInfo(node); }
    static int64_t getInt(const VSMap *in, const char *key, int *error, const VSAPI *vsapi) {
        return vsapi->propGetInt(in, key, 0, error);
    }
    static double getFloat(const VSMap *in, const char *key, int *error, const VSAPI *vsapi) {
        return vsapi->propGetFloat(in, key, 0, error);
    }
    static int numElements(const VSMap *in, const char *key, const VSAPI *vsapi) {
        return vsapi->propNumElements(in, key);
    }
    static void setError(VSMap *out, const char *text, const VSAPI *vsapi) { vsapi->setError(out, text); }
    static void freeNode(VSNodeRef *node, const VSAPI *vsapi) { vsapi->freeNode(node); }

    static void requestFrame(int n, VSNodeRef *node, VSFrameContext *ctx, const VSAPI *vsapi) {
        vsapi->requestFrameFilter(n, node, ctx);
    }
    // Valid only for a frame asked for earlier with requestFrame, once all are ready. The caller
    // owns the reference.
    static const VSFrameRef *getFrame(int n, VSNodeRef *node, VSFrameContext *ctx, const VSAPI *vsapi) {
        return vsapi->getFrameFilter(n, node, ctx);
    }
    static void setFrameError(const char *text, VSFrameContext *ctx, const VSAPI *vsapi) {
        vsapi->setFilterError(text, ctx);
    }
    static void freeFrame(const VSFrameRef *frame, const VSAPI *vsapi) { vsapi->freeFrame(frame); }

    static const uint8_t *readPtr(const VSFrameRef *f, int p, const VSAPI *vsapi) { return vsapi->getReadPtr(f, p); }
    static uint8_t *writePtr(VSFrameRef *f, int p, const VSAPI *vsapi) { return vsapi->getWritePtr(f, p); }
    // In bytes, and widened so that row offsets are computed in pointer width.
    static ptrdiff_t stride(const VSFrameRef *f, int p, const VSAPI *vsapi) { return vsapi->getStride(f, p); }
    // In samples of plane p, after subsampling: 960 for a chroma plane of a 1920-wide 4:2:0 clip.
    static int width(const VSFrameRef *f, int p, const VSAPI *vsapi) { return vsapi->getFrameWidth(f, p); }
    static int height(const VSFrameRef *f, int p, const VSAPI *vsapi) { return vsapi->getFrameHeight(f, p); }
    // Properties are copied from propSrc, but the samples start undefined, so every plane has to
    // be written.
    static VSFrameRef *newFrame(const VSVideoInfo &vi, const VSFrameRef *propSrc, VSCore *core, const VSAPI *vsapi) {
        return vsapi->newVideoFrame(vi.format, vi.width, vi.height, propSrc, core);
    }
    static VSFrameRef *copyFrame(const VSFrameRef *frame, VSCore *core, const VSAPI *vsapi) {
        return vsapi->copyFrame(frame, core);
    }

    static void makeFilter(const VSMap *in, VSMap *out, const char *name, void *instance, VSCore *core,
                           const VSAPI *vsapi);
};

using Adapter = HostAdapter<Api3>;

// Runs inside createFilter, so the instance's output must be complete before makeFilter is called.
void VS_CC filterInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) noexcept {
    vsapi->setVideoInfo(&static_cast<const Adapter::Instance *>(*instanceData)->output, 1, node);
}

const VSFrameRef *VS_CC filterGetFrame(int n, int activationReason, void **instanceData, void **,
                                       VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi) noexcept {
    // Read as const because fmParallel lets several threads make frames from one instance at once.
    const auto &instance = *static_cast<const Adapter::Instance *>(*instanceData);
    if (activationReason == arInitial)
        Adapter::requestSources(n, instance, frameCtx, vsapi);
    else if (activationReason == arAllFramesReady)
        return Adapter::makeFrame(n, instance, frameCtx, core, vsapi);
    // Reached after requesting sources, when no frame exists yet, and for any other activation
    // reason.
    return nullptr;
}

void VS_CC filterFree(void *instanceData, VSCore *, const VSAPI *vsapi) noexcept {
    Adapter::destroy(static_cast<Adapter::Instance *>(instanceData), vsapi);
}

// The host calls init from here, and takes the instance along with it.
void Api3::makeFilter(const VSMap *in, VSMap *out, const char *name, void *instance, VSCore *core, const VSAPI *vsapi) {
    vsapi->createFilter(in, out, name, filterInit, filterGetFrame, filterFree, fmParallel, 0, instance, core);
}

void VS_CC filterCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept {
    Adapter::create(in, out, *static_cast<const BuildRow *>(userData), core, vsapi);
}

}  // namespace
}  // namespace morvane

// Hosts before R55 take this entry point; later ones prefer the API 4 one
// when the library has it.
VS_EXTERNAL_API(void)
VapourSynthPluginInit(VSConfigPlugin configFunc, VSRegisterFunction registerFunc, VSPlugin *plugin) noexcept {
    const morvane::BuildTable table = morvane::registeredFilters();
    configFunc(table.identifier, table.ns, table.displayName, VAPOURSYNTH_API_MAJOR, 1, plugin);
    for (int i = 0; i < table.count; i++) {
        const morvane::BuildRow &row = table.rows[i];
        // The row is passed by address and read again at each filterCreate, so the table's rows
        // must outlive this call; the local table only points to them. The cast merely fits the
        // host's void pointer, and filterCreate restores the const.
        registerFunc(row.filter.name, row.filter.args, morvane::filterCreate, const_cast<morvane::BuildRow *>(&row),
                     plugin);
    }
}
