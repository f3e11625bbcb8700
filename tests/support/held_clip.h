// Held clips for tests: a filter that passes a frame through unchanged
// returns a frame whose planes are the very planes of the held frame, which a
// test sees by comparing read pointers.
#pragma once

#include "plugin_test.h"

namespace standin::test {

// Every frame of `source`, held by a new node of the same description.
inline Node heldClip(Host &host, VSNodeRef *source) {
    return Node(standin::holdFrames(host, source));
}

// True when both references share their planes: one frame, two references.
inline bool sameFrameObject(const VSAPI *api, const VSFrameRef *x, const VSFrameRef *y) {
    return x && y && api->getReadPtr(x, 0) == api->getReadPtr(y, 0);
}

}  // namespace standin::test
