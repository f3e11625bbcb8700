// The base picture a transition draws over, in a frame of its own.
#pragma once

#include "plugin/transition.h"

#include <VSHelper.h>

namespace morvane {

// A new output frame with the properties and samples of base, copied plane
// by plane through each frame's own stride; planes whose bit is clear in
// `planes` are left for the caller to fill whole. Drawing into a copyFrame of
// base instead would first have the host copy every plane it shares with base.
inline VSFrameRef *newCopyOf(const RenderCall &call, const VSFrameRef *base, unsigned planes = 7) {
    const VSAPI *vsapi = call.vsapi;
    VSFrameRef *out = newOutputFrame(call, base);
    const VSFormat *format = call.d.viA.format;
    for (int p = 0; p < format->numPlanes; p++)
        if (planes & (1u << p))
            vs_bitblt(vsapi->getWritePtr(out, p), vsapi->getStride(out, p), vsapi->getReadPtr(base, p),
                      vsapi->getStride(base, p), size_t(vsapi->getFrameWidth(base, p)) * format->bytesPerSample,
                      size_t(vsapi->getFrameHeight(base, p)));
    return out;
}

}  // namespace morvane
