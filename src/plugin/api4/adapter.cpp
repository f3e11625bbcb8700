// The API 4 face of the plug-in: the entry point every host since R55 takes
// (and the only one R80 and later know), the registration, and the create,
// getFrame and free callbacks around the shared transition record.
// Everything API 4 knows stays in this file; the transitions see planes, a
// frame maker and an option reader.
#include "transition/registry.h"

#include <VapourSynth4.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace morvane {
namespace {

// Asked for in configPlugin: nothing newer than 4.0 is used, so that every
// host from R55 on loads the plug-in.
constexpr int kApiVersion = VS_MAKE_VERSION(4, 0);

ClipInfo clipInfoOf(const VSVideoInfo &vi) {
    ClipInfo info;
    const VSVideoFormat &f = vi.format;
    info.constant = f.colorFamily != cfUndefined && vi.width > 0 && vi.height > 0;
    const ColourFamily family = f.colorFamily == cfRGB   ? ColourFamily::RGB
                                : f.colorFamily == cfYUV ? ColourFamily::YUV
                                                         : ColourFamily::Gray;
    info.format = {family,
                   f.sampleType == stFloat ? SampleType::Float : SampleType::Integer,
                   f.bitsPerSample,
                   f.bytesPerSample,
                   f.subSamplingW,
                   f.subSamplingH,
                   f.numPlanes};
    info.fpsNum = vi.fpsNum;
    info.fpsDen = vi.fpsDen;
    info.width = vi.width;
    info.height = vi.height;
    info.numFrames = vi.numFrames;
    return info;
}

class Reader final : public OptionReader {
public:
    Reader(const VSMap *in, const VSAPI *vsapi) : in_(in), vsapi_(vsapi) {}
    int64_t raw(const char *key, int64_t fallback) const override {
        int error = 0;
        const int64_t value = vsapi_->mapGetInt(in_, key, 0, &error);
        return error ? fallback : value;
    }
    double rawFloat(const char *key, double fallback) const override {
        int error = 0;
        const double value = vsapi_->mapGetFloat(in_, key, 0, &error);
        return error ? fallback : value;
    }
    bool given(const char *key) const override { return vsapi_->mapNumElements(in_, key) > 0; }

private:
    const VSMap *in_;
    const VSAPI *vsapi_;
};

// The host's record of one filter instance.
struct Instance {
    std::unique_ptr<Transition> transition;
    VSNode *nodeA = nullptr;
    VSNode *nodeB = nullptr;
    VSVideoInfo output{};
};

void releaseNodes(VSNode *a, VSNode *b, const VSAPI *vsapi) {
    if (a)
        vsapi->freeNode(a);
    if (b)
        vsapi->freeNode(b);
}

class Maker final : public FrameMaker {
public:
    Maker(const VSVideoInfo &vi, VSCore *core, const VSAPI *vsapi) : vi_(vi), core_(core), vsapi_(vsapi) {}

    NewFrame newFrame(const SourceFrame &propSource) override {
        VSFrame *frame = vsapi_->newVideoFrame(&vi_.format, vi_.width, vi_.height, handleOf(propSource), core_);
        if (!frame)
            throw std::bad_alloc();
        NewFrame out(*this, frame);
        for (int p = 0; p < vi_.format.numPlanes; p++)
            out.setWritablePlane(p, vsapi_->getWritePtr(frame, p), vsapi_->getStride(frame, p),
                                 vsapi_->getFrameWidth(frame, p), vsapi_->getFrameHeight(frame, p));
        return out;
    }
    void *copyFrame(const SourceFrame &source) override {
        VSFrame *frame = vsapi_->copyFrame(handleOf(source), core_);
        if (!frame)
            throw std::bad_alloc();
        return frame;
    }
    void freeFrame(void *handle) noexcept override { vsapi_->freeFrame(static_cast<VSFrame *>(handle)); }

    static const VSFrame *handleOf(const SourceFrame &frame) { return static_cast<const VSFrame *>(frame.handle()); }

private:
    const VSVideoInfo &vi_;
    VSCore *core_;
    const VSAPI *vsapi_;
};

SourceFrame sourceFrame(ClipSide side, const VSFrame *frame, int numPlanes, const VSAPI *vsapi) {
    SourceFrame source(side, frame);
    for (int p = 0; p < numPlanes; p++)
        source.setPlane(p, vsapi->getReadPtr(frame, p), vsapi->getStride(frame, p), vsapi->getFrameWidth(frame, p),
                        vsapi->getFrameHeight(frame, p));
    return source;
}

const VSFrame *VS_CC filterGetFrame(int n, int activationReason, void *instanceData, void **, VSFrameContext *frameCtx,
                                    VSCore *core, const VSAPI *vsapi) noexcept {
    const auto *instance = static_cast<const Instance *>(instanceData);
    const Transition &t = *instance->transition;
    const SourceRequests wanted = sourceFramesOf(t.d, n);
    if (activationReason == arInitial) {
        if (wanted.frameA >= 0)
            vsapi->requestFrameFilter(wanted.frameA, instance->nodeA, frameCtx);
        if (wanted.frameB >= 0)
            vsapi->requestFrameFilter(wanted.frameB, instance->nodeB, frameCtx);
        return nullptr;
    }
    if (activationReason != arAllFramesReady)
        return nullptr;
    if (!isTransitionFrame(t.d, n))
        return wanted.frameA >= 0 ? vsapi->getFrameFilter(wanted.frameA, instance->nodeA, frameCtx)
                                  : vsapi->getFrameFilter(wanted.frameB, instance->nodeB, frameCtx);

    const VSFrame *frameA = vsapi->getFrameFilter(wanted.frameA, instance->nodeA, frameCtx);
    const VSFrame *frameB = vsapi->getFrameFilter(wanted.frameB, instance->nodeB, frameCtx);
    const int planes = instance->output.format.numPlanes;
    const SourceFrame a = sourceFrame(ClipSide::A, frameA, planes, vsapi);
    const SourceFrame b = sourceFrame(ClipSide::B, frameB, planes, vsapi);
    Maker maker(instance->output, core, vsapi);
    void *own = nullptr;
    Message message;
    const SourceFrame *kept = renderTransitionFrame(t, n, a, b, maker, &own, message);
    if (kept != &a)
        vsapi->freeFrame(frameA);
    if (kept != &b)
        vsapi->freeFrame(frameB);
    if (message)
        vsapi->setFilterError(message.text, frameCtx);
    return kept ? Maker::handleOf(*kept) : static_cast<const VSFrame *>(own);
}

void VS_CC filterFree(void *instanceData, VSCore *, const VSAPI *vsapi) noexcept {
    auto *instance = static_cast<Instance *>(instanceData);
    releaseNodes(instance->nodeA, instance->nodeB, vsapi);
    delete instance;
}

// One create function serves every filter: its registration row comes as the
// function's user data.
void VS_CC filterCreate(const VSMap *in, VSMap *out, void *userData, VSCore *core, const VSAPI *vsapi) noexcept {
    const auto &row = *static_cast<const BuildRow *>(userData);
    const FilterOps &ops = row.ops();
    Message message;
    VSNode *nodeA = vsapi->mapGetNode(in, "clip", 0, nullptr);
    const VSVideoInfo viA = *vsapi->getVideoInfo(nodeA);
    if (!checkClipA(ops.rules, clipInfoOf(viA), message)) {
        vsapi->mapSetError(out, message.text);
        releaseNodes(nodeA, nullptr, vsapi);
        return;
    }
    VSNode *nodeB = vsapi->mapGetNode(in, "clipb", 0, nullptr);
    const ClipInfo b = clipInfoOf(*vsapi->getVideoInfo(nodeB));
    std::unique_ptr<Transition> transition =
        createTransition(ops, clipInfoOf(viA), b, Reader(in, vsapi), row.variant, message);
    Instance *instance = nullptr;
    if (transition)
        instance = new (std::nothrow) Instance{std::move(transition), nodeA, nodeB, viA};
    if (!instance) {
        if (!message)
            describeOutOfMemory(ops.rules.name, message);
        vsapi->mapSetError(out, message.text);
        releaseNodes(nodeA, nodeB, vsapi);
        return;
    }
    instance->output.numFrames = instance->transition->d.totalFrames;
    // Output frame n asks clip A for frame n and clip B for frame n -
    // startFrame, each at most once and never past either clip's end; clip A
    // is not asked for every n, so it is not strictly spatial.
    const VSFilterDependency deps[] = {{nodeA, rpNoFrameReuse}, {nodeB, rpNoFrameReuse}};
    VSNode *node = vsapi->createVideoFilter2(ops.rules.name, &instance->output, filterGetFrame, filterFree, fmParallel,
                                             deps, 2, instance, core);
    if (!node) {
        std::snprintf(message.text, sizeof message.text, "%s: the host refused to create the filter",
                      ops.rules.name);
        vsapi->mapSetError(out, message.text);
        return;
    }
    vsapi->mapConsumeNode(out, "clip", node, maAppend);
}

// The API 4 argument string of a filter: its API 3 one with each clip
// argument typed `vnode`. Fits `size` bytes or gives false.
bool api4ArgsOf(const char *api3Args, char *args, size_t size) {
    size_t used = 0;
    for (const char *entry = api3Args; *entry;) {
        const char *end = std::strchr(entry, ';');
        const size_t length = end ? size_t(end - entry) : std::strlen(entry);
        const char *colon = static_cast<const char *>(std::memchr(entry, ':', length));
        const bool isClip = colon && size_t(entry + length - colon) >= 5 && std::strncmp(colon, ":clip", 5) == 0 &&
                            (colon + 5 == entry + length || colon[5] == ':');
        const size_t nameLength = colon ? size_t(colon - entry) : length;
        const char *rest = isClip ? colon + 5 : entry + nameLength;
        const size_t restLength = size_t(entry + length - rest);
        const char *type = isClip ? ":vnode" : "";
        const size_t needed = nameLength + std::strlen(type) + restLength + 1;
        if (used + needed + 1 > size)
            return false;
        std::memcpy(args + used, entry, nameLength);
        used += nameLength;
        std::memcpy(args + used, type, std::strlen(type));
        used += std::strlen(type);
        std::memcpy(args + used, rest, restLength);
        used += restLength;
        args[used++] = ';';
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
