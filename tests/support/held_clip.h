// A source clip whose frames are made once, when the clip is made, and then
// handed out as further references to those same frames. A filter that
// passes a frame through unchanged therefore returns a frame whose planes
// are the very planes of the held frame, which a test can see by comparing
// read pointers.
#pragma once

#include "plugin_test.h"

#include <vector>

namespace standin::test {

namespace held_detail {

struct HeldFrames {
    VSVideoInfo vi;
    std::vector<const VSFrameRef *> frames;
};

inline void VS_CC init(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) {
    vsapi->setVideoInfo(&static_cast<HeldFrames *>(*instanceData)->vi, 1, node);
}

inline const VSFrameRef *VS_CC getFrame(int n, int activationReason, void **instanceData, void **, VSFrameContext *,
                                        VSCore *, const VSAPI *vsapi) {
    if (activationReason != arInitial)
        return nullptr;
    return vsapi->cloneFrameRef(static_cast<HeldFrames *>(*instanceData)->frames[n]);
}

inline void VS_CC release(void *instanceData, VSCore *, const VSAPI *vsapi) {
    auto *held = static_cast<HeldFrames *>(instanceData);
    for (const VSFrameRef *f : held->frames)
        vsapi->freeFrame(f);
    delete held;
}

}  // namespace held_detail

// Every frame of `source`, held by a new node of the same description.
inline Node holdFrames(Host &host, VSNodeRef *source) {
    const VSAPI *api = host.api();
    auto *held = new held_detail::HeldFrames{*api->getVideoInfo(source), {}};
    for (int n = 0; n < held->vi.numFrames; n++)
        held->frames.push_back(host.getFrame(source, n));
    VSMap *in = api->createMap();
    VSMap *out = api->createMap();
    api->createFilter(in, out, "Held", held_detail::init, held_detail::getFrame, held_detail::release, fmParallel, 0,
                      held, host.core());
    Node node(api->propGetNode(out, "clip", 0, nullptr));
    api->freeMap(in);
    api->freeMap(out);
    return node;
}

// True when both references share their planes: one frame, two references.
inline bool sameFrameObject(const VSAPI *api, const VSFrameRef *x, const VSFrameRef *y) {
    return x && y && api->getReadPtr(x, 0) == api->getReadPtr(y, 0);
}

}  // namespace standin::test
