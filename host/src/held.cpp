// A clip whose frames were all made up front and are handed out as further
// references to those same frames.
#include <standin/host.h>

#include <stdexcept>
#include <vector>

namespace standin {

namespace {

// Fetches each frame of a source clip once, then serves them through a filter that only clones
// references, so repeated requests cost no rendering. holdFrames fills the HeldFrames,
// createFilter passes it to the callbacks, and heldFree gives back the held references when the
// node goes.
struct HeldFrames {
    VSVideoInfo vi;
    std::vector<const VSFrameRef *> frames;
};

void VS_CC heldInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) {
    vsapi->setVideoInfo(&static_cast<HeldFrames *>(*instanceData)->vi, 1, node);
}

// Frame n is ready at once: it is returned from the first call.
const VSFrameRef *VS_CC heldGetFrame(int n, int activationReason, void **instanceData, void **, VSFrameContext *,
                                     VSCore *, const VSAPI *vsapi) {
    if (activationReason != arInitial)
        return nullptr;
    const auto *held = static_cast<HeldFrames *>(*instanceData);
    // A clip longer than the source repeats it: with 3 held frames, request 7 gives frame 1. The
    // requester gets a reference of its own, so the held one stays.
    return vsapi->cloneFrameRef(held->frames[size_t(n) % held->frames.size()]);
}

void VS_CC heldFree(void *instanceData, VSCore *, const VSAPI *vsapi) {
    auto *held = static_cast<HeldFrames *>(instanceData);
    for (const VSFrameRef *f : held->frames)
        vsapi->freeFrame(f);
    delete held;
}

}  // namespace

VSNodeRef *holdFrames(Host &host, VSNodeRef *source, int numFrames) {
    const VSAPI *api = host.api();
    auto *held = new HeldFrames{*api->getVideoInfo(source), {}};
    // Read before the length is changed below, as the loop must ask the source only for frames it
    // has.
    const int made = held->vi.numFrames;
    if (numFrames > 0)
        held->vi.numFrames = numFrames;
    for (int n = 0; n < made; n++) {
        std::string error;
        const VSFrameRef *frame = host.getFrame(source, n, &error);
        if (!frame) {
            // No node owns the data yet, so the frames fetched so far are released by hand.
            heldFree(held, host.core(), api);
            throw std::runtime_error("holdFrames: frame " + std::to_string(n) + " failed: " + error);
        }
        held->frames.push_back(frame);
    }
    // heldGetFrame takes a remainder by this count, so it must not be zero.
    if (held->frames.empty()) {
        heldFree(held, host.core(), api);
        throw std::runtime_error("holdFrames: the source clip has no frames");
    }
    VSMap *in = api->createMap();
    VSMap *out = api->createMap();
    api->createFilter(in, out, "Held", heldInit, heldGetFrame, heldFree, fmParallel, 0, held, host.core());
    VSNodeRef *node = api->propGetNode(out, "clip", 0, nullptr);
    api->freeMap(in);
    api->freeMap(out);
    return node;
}

}  // namespace standin
