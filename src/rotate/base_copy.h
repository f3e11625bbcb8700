// The base picture a transition draws over, in a frame of its own.
#pragma once

#include "transition/frames.h"
#include "transition/transition.h"

#include <cstddef>

namespace morvane {

// A new output frame with the properties and samples of base, copied plane
// by plane through each frame's own stride; planes whose bit is clear in
// `planes` are left for the caller to fill whole. Drawing into a copyOfSource of
// base instead would first have the host copy every plane it shares with base.
inline NewFrame newCopyOf(const RenderCall &call, const SourceFrame *base, unsigned planes = 7) {
    NewFrame out = newOutputFrame(call, base);
    const Format *format = &call.d.viA.format;
    for (int p = 0; p < format->numPlanes; p++)
        if (planes & (1u << p))
            copyRows(out.writePtr(p), out.stride(p), base->readPtr(p), base->stride(p),
                     size_t(base->width(p)) * format->bytesPerSample, size_t(base->height(p)));
    return out;
}

}  // namespace morvane
