// Rectangular block copies between frames, shared by the sliding transitions
// that build a picture from a few moved blocks of the two sources.
#pragma once

#include "plugin/samples.h"

#include <VSHelper.h>
#include <VapourSynth.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Two blocks over the same rows, such as the side-by-side column strips of
// one plane, copied row by row together: each output row is written in one
// pass and both sources are read in step with it, which the prefetcher
// follows far better than two passes of short, far-apart row pieces. Other
// pairs are copied one block after the other.
inline void copyBlockPair(VSFrameRef *out, int plane, int bytesPerSample, const VSFrameRef *srcA, const Block &a,
                          const VSFrameRef *srcB, const Block &b, const VSAPI *vsapi) {
    if (a.rows != b.rows || a.srcY != b.srcY || a.dstY != b.dstY || a.cols <= 0 || b.cols <= 0) {
        copyBlock(out, srcA, plane, bytesPerSample, a, vsapi);
        copyBlock(out, srcB, plane, bytesPerSample, b, vsapi);
        return;
    }
    const ptrdiff_t srcStrideA = vsapi->getStride(srcA, plane);
    const ptrdiff_t srcStrideB = vsapi->getStride(srcB, plane);
    const ptrdiff_t dstStride = vsapi->getStride(out, plane);
    const uint8_t *fromA = vsapi->getReadPtr(srcA, plane) + a.srcY * srcStrideA + ptrdiff_t(a.srcX) * bytesPerSample;
    const uint8_t *fromB = vsapi->getReadPtr(srcB, plane) + b.srcY * srcStrideB + ptrdiff_t(b.srcX) * bytesPerSample;
    uint8_t *to = vsapi->getWritePtr(out, plane) + a.dstY * dstStride;
    const ptrdiff_t toA = ptrdiff_t(a.dstX) * bytesPerSample;
    const ptrdiff_t toB = ptrdiff_t(b.dstX) * bytesPerSample;
    const size_t bytesA = size_t(a.cols) * bytesPerSample;
    const size_t bytesB = size_t(b.cols) * bytesPerSample;
    for (int r = 0; r < a.rows; r++) {
        memcpy(to + toA, fromA, bytesA);
        memcpy(to + toB, fromB, bytesB);
        fromA += srcStrideA;
        fromB += srcStrideB;
        to += dstStride;
    }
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
