// The API 3 face of the plug-in: the entry point hosts before R55 take, the
// registration, and the create, init, getFrame and free callbacks around the
// shared transition record. Everything API 3 knows stays in this file; the
// transitions see planes, a frame maker and an option reader.
#include "transition/registry.h"

#include <VapourSynth.h>

#include <memory>
#include <new>

namespace morvane {
namespace {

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
        return ColourFamily::Other;
    }
}

ClipInfo clipInfoOf(const VSVideoInfo &vi) {
    ClipInfo info;
    info.constant = vi.format && vi.width > 0 && vi.height > 0;
    if (vi.format) {
        const VSFormat &f = *vi.format;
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

class Reader final : public OptionReader {
public:
    Reader(const VSMap *in, const VSAPI *vsapi) : in_(in), vsapi_(vsapi) {}
    int64_t raw(const char *key, int64_t fallback) const override {
        int error = 0;
        const int64_t value = vsapi_->propGetInt(in_, key, 0, &error);
        return error ? fallback : value;
    }
    double rawFloat(const char *key, double fallback) const override {
        int error = 0;
        const double value = vsapi_->propGetFloat(in_, key, 0, &error);
        return error ? fallback : value;
    }
    bool given(const char *key) const override { return vsapi_->propNumElements(in_, key) > 0; }

private:
    const VSMap *in_;
    const VSAPI *vsapi_;
};

// The host's record of one filter instance.
struct Instance {
    std::unique_ptr<Transition> transition;
    VSNodeRef *nodeA = nullptr;
    VSNodeRef *nodeB = nullptr;
    VSVideoInfo output{};
};

void releaseNodes(VSNodeRef *a, VSNodeRef *b, const VSAPI *vsapi) {
    if (a)
        vsapi->freeNode(a);
    if (b)
        vsapi->freeNode(b);
}

class Maker final : public FrameMaker {
public:
    Maker(const VSVideoInfo &vi, VSCore *core, const VSAPI *vsapi) : vi_(vi), core_(core), vsapi_(vsapi) {}

    NewFrame newFrame(const SourceFrame &propSource) override {
        VSFrameRef *frame = vsapi_->newVideoFrame(vi_.format, vi_.width, vi_.height, handleOf(propSource), core_);
        if (!frame)
            throw std::bad_alloc();
        NewFrame out(*this, frame);
        for (int p = 0; p < vi_.format->numPlanes; p++)
            out.setWritablePlane(p, vsapi_->getWritePtr(frame, p), vsapi_->getStride(frame, p),
                                 vsapi_->getFrameWidth(frame, p), vsapi_->getFrameHeight(frame, p));
        return out;
    }
    void *copyFrame(const SourceFrame &source) override {
        VSFrameRef *frame = vsapi_->copyFrame(handleOf(source), core_);
        if (!frame)
            throw std::bad_alloc();
        return frame;
    }
    void freeFrame(void *handle) noexcept override { vsapi_->freeFrame(static_cast<VSFrameRef *>(handle)); }

    static const VSFrameRef *handleOf(const SourceFrame &frame) {
        return static_cast<const VSFrameRef *>(frame.handle());
    }

private:
    const VSVideoInfo &vi_;
    VSCore *core_;
    const VSAPI *vsapi_;
};

SourceFrame sourceFrame(ClipSide side, const VSFrameRef *frame, int numPlanes, const VSAPI *vsapi) {
    SourceFrame source(side, frame);
    for (int p = 0; p < numPlanes; p++)
        source.setPlane(p, vsapi->getReadPtr(frame, p), vsapi->getStride(frame, p), vsapi->getFrameWidth(frame, p),
                        vsapi->getFrameHeight(frame, p));
    return source;
}

void VS_CC filterInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) noexcept {
    const auto *instance = static_cast<const Instance *>(*instanceData);
    vsapi->setVideoInfo(&instance->output, 1, node);
}

const VSFrameRef *VS_CC filterGetFrame(int n, int activationReason, void **instanceData, void **,
                                       VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi) noexcept {
    const auto *instance = static_cast<const Instance *>(*instanceData);
    const Transition &t = *instance->transition;
    if (activationReason == arInitial) {
        const SourceRequests wanted = sourceFramesOf(t.d, n);
        if (wanted.frameA >= 0)
            vsapi->requestFrameFilter(wanted.frameA, instance->nodeA, frameCtx);
        if (wanted.frameB >= 0)
            vsapi->requestFrameFilter(wanted.frameB, instance->nodeB, frameCtx);
        return nullptr;
    }
    if (activationReason != arAllFramesReady)
        return nullptr;
    const SourceRequests wanted = sourceFramesOf(t.d, n);
    if (!isTransitionFrame(t.d, n))
        return wanted.frameA >= 0 ? vsapi->getFrameFilter(wanted.frameA, instance->nodeA, frameCtx)
                                  : vsapi->getFrameFilter(wanted.frameB, instance->nodeB, frameCtx);

    const VSFrameRef *frameA = vsapi->getFrameFilter(wanted.frameA, instance->nodeA, frameCtx);
    const VSFrameRef *frameB = vsapi->getFrameFilter(wanted.frameB, instance->nodeB, frameCtx);
    const int planes = instance->output.format->numPlanes;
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
    return kept ? Maker::handleOf(*kept) : static_cast<const VSFrameRef *>(own);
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
    VSNodeRef *nodeA = vsapi->propGetNode(in, "clip", 0, nullptr);
    const VSVideoInfo viA = *vsapi->getVideoInfo(nodeA);
    if (!checkClipA(ops.rules, clipInfoOf(viA), message)) {
        vsapi->setError(out, message.text);
        releaseNodes(nodeA, nullptr, vsapi);
        return;
    }
    VSNodeRef *nodeB = vsapi->propGetNode(in, "clipb", 0, nullptr);
    const ClipInfo b = clipInfoOf(*vsapi->getVideoInfo(nodeB));
    std::unique_ptr<Transition> transition =
        createTransition(ops, clipInfoOf(viA), b, Reader(in, vsapi), row.variant, message);
    Instance *instance = nullptr;
    if (transition)
        instance = new (std::nothrow) Instance{std::move(transition), nodeA, nodeB, viA};
    if (!instance) {
        if (!message)
            describeOutOfMemory(ops.rules.name, message);
        vsapi->setError(out, message.text);
        releaseNodes(nodeA, nodeB, vsapi);
        return;
    }
    instance->output.numFrames = instance->transition->d.totalFrames;
    // The host calls init from here, and takes the instance along with it.
    vsapi->createFilter(in, out, ops.rules.name, filterInit, filterGetFrame, filterFree, fmParallel, 0, instance,
                        core);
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
        registerFunc(row.filter.name, row.filter.args, morvane::filterCreate, const_cast<morvane::BuildRow *>(&row),
                     plugin);
    }
}
