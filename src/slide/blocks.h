// Rectangular block copies between frames, shared by the sliding transitions
// that build a picture from a few moved blocks of the two sources.
#pragma once

#include "plugin/samples.h"

#include <VSHelper.h>
#include <VapourSynth.h>

#include <cstddef>
#include <cstdint>

namespace morvane {

// A block of cols x rows samples of one plane, from (srcX, srcY) of a source
// frame to (dstX, dstY) of the output.
struct Block {
    int srcX, srcY, dstX, dstY, cols, rows;
};

// One vs_bitblt of the block; an empty block copies nothing.
inline void copyBlock(VSFrameRef *out, const VSFrameRef *src, int plane, int bytesPerSample, const Block &b,
                      const VSAPI *vsapi) {
    if (b.cols <= 0 || b.rows <= 0)
        return;
    const int srcStride = vsapi->getStride(src, plane);
    const int dstStride = vsapi->getStride(out, plane);
    const uint8_t *from =
        vsapi->getReadPtr(src, plane) + ptrdiff_t(b.srcY) * srcStride + ptrdiff_t(b.srcX) * bytesPerSample;
    uint8_t *to = vsapi->getWritePtr(out, plane) + ptrdiff_t(b.dstY) * dstStride + ptrdiff_t(b.dstX) * bytesPerSample;
    vs_bitblt(to, dstStride, from, srcStride, size_t(b.cols) * bytesPerSample, size_t(b.rows));
}

// Rows (vertical) or columns [srcFirst, srcFirst + length) across the whole
// plane, placed from dstFirst on.
inline Block strip(const BytePlane &geo, bool vertical, int srcFirst, int dstFirst, int length) {
    if (vertical)
        return {0, srcFirst, 0, dstFirst, geo.width, length};
    return {srcFirst, 0, dstFirst, 0, length, geo.height};
}

// Four-way directions are 1 up, 2 right, 3 down, 4 left.
inline bool isVertical(int dir) {
    return dir == 1 || dir == 3;
}

}  // namespace morvane
