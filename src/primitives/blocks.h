// Rectangular block copies between frames, for the transitions that build a
// picture from a few moved blocks of the two sources (the sliding ones, and
// Central's window). Each frame is read or written through its own stride.
#pragma once

#include "transition/frames.h"
#include "transition/samples.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvane {

// Rows put together from pieces of two pictures ask for the pieces this many
// rows ahead: the jump from one picture to the other at each piece is what
// the processor's own prefetching does not foresee, and each piece would
// start with a wait for memory.
constexpr int kPieceRowsAhead = 2;

// Asks for the first and the last cache line of a piece that a later row
// copies (memcpy reads both ends first).
inline void prefetchPiece(const uint8_t *from, size_t count) {
    if (count == 0)
        return;
    __builtin_prefetch(from);
    __builtin_prefetch(from + count - 1);
}

// A block of cols x rows samples of one plane, from (srcX, srcY) of a source
// frame to (dstX, dstY) of the output.
struct Block {
    int srcX, srcY, dstX, dstY, cols, rows;
};

// Plane 0's block b carried to another plane by its ChromaRule: the plane's
// samples whose top-left plane-0 sample lies in b, each taken from the
// sample whose block holds that plane-0 sample's source. Within a block the
// source lies a fixed distance (srcX - dstX) from the plane-0 sample, and the
// top-left samples are whole blocks apart, so the plane's samples keep one
// distance too: the plane-0 one shifted down (rounding towards minus
// infinity). An unsubsampled plane gets b itself.
inline Block colourBlockOf(const Block &b, const ChromaRule &rule) {
    const int dstX = rule.ownXFrom(b.dstX), dstY = rule.ownYFrom(b.dstY);
    const int cols = rule.ownXFrom(b.dstX + b.cols) - dstX;
    const int rows = rule.ownYFrom(b.dstY + b.rows) - dstY;
    return {
        dstX + ((b.srcX - b.dstX) >> rule.shiftW), dstY + ((b.srcY - b.dstY) >> rule.shiftH), dstX, dstY, cols, rows};
}

// One copyRows of the block; an empty block copies nothing.
inline void copyBlock(NewFrame &out, const FramePlanes &src, int plane, int bytesPerSample, const Block &b) {
    if (b.cols <= 0 || b.rows <= 0)
        return;
    const ptrdiff_t srcStride = src.stride(plane);
    const ptrdiff_t dstStride = out.stride(plane);
    const uint8_t *from = src.readPtr(plane) + ptrdiff_t(b.srcY) * srcStride + ptrdiff_t(b.srcX) * bytesPerSample;
    uint8_t *to = out.writePtr(plane) + ptrdiff_t(b.dstY) * dstStride + ptrdiff_t(b.dstX) * bytesPerSample;
    copyRows(to, dstStride, from, srcStride, size_t(b.cols) * bytesPerSample, size_t(b.rows));
}

// Two blocks over the same rows, such as the side-by-side column strips of
// one plane, copied row by row together: each output row is written in one
// pass and both sources are read in step with it, which the prefetcher
// follows far better than two passes of short, far-apart row pieces. Other
// pairs are copied one block after the other.
inline void copyBlockPair(NewFrame &out, int plane, int bytesPerSample, const FramePlanes &srcA, const Block &a,
                          const FramePlanes &srcB, const Block &b) {
    if (a.rows != b.rows || a.srcY != b.srcY || a.dstY != b.dstY || a.cols <= 0 || b.cols <= 0) {
        copyBlock(out, srcA, plane, bytesPerSample, a);
        copyBlock(out, srcB, plane, bytesPerSample, b);
        return;
    }
    const ptrdiff_t srcStrideA = srcA.stride(plane);
    const ptrdiff_t srcStrideB = srcB.stride(plane);
    const ptrdiff_t dstStride = out.stride(plane);
    const uint8_t *fromA = srcA.readPtr(plane) + a.srcY * srcStrideA + ptrdiff_t(a.srcX) * bytesPerSample;
    const uint8_t *fromB = srcB.readPtr(plane) + b.srcY * srcStrideB + ptrdiff_t(b.srcX) * bytesPerSample;
    uint8_t *to = out.writePtr(plane) + a.dstY * dstStride;
    const ptrdiff_t toA = ptrdiff_t(a.dstX) * bytesPerSample;
    const ptrdiff_t toB = ptrdiff_t(b.dstX) * bytesPerSample;
    const size_t bytesA = size_t(a.cols) * bytesPerSample;
    const size_t bytesB = size_t(b.cols) * bytesPerSample;
    for (int r = 0; r < a.rows; r++) {
        if (r + kPieceRowsAhead < a.rows) {
            prefetchPiece(fromA + kPieceRowsAhead * srcStrideA, bytesA);
            prefetchPiece(fromB + kPieceRowsAhead * srcStrideB, bytesB);
        }
        memcpy(to + toA, fromA, bytesA);
        memcpy(to + toB, fromB, bytesB);
        fromA += srcStrideA;
        fromB += srcStrideB;
        to += dstStride;
    }
}

// Output row `to` of rowBytes bytes: the still picture's row in place, with
// `count` bytes of the moving picture from `piece` on over bytes [first,
// first + count). Each byte is written once, by at most three copies.
inline void pasteRow(uint8_t *to, const uint8_t *still, const uint8_t *piece, size_t rowBytes, size_t first,
                     size_t count) {
    memcpy(to, still, first);
    memcpy(to + first, piece, count);
    memcpy(to + first + count, still + first + count, rowBytes - first - count);
}

// One plane of the output made of the still picture in place with block b of
// the moving picture over it; every sample is written once. Rows above and
// below the block, and whole-width blocks, go as one copyRows each; the
// block's rows otherwise go row by row, the still picture's pieces beside
// the moving one. An empty block leaves the still picture whole.
inline void pasteBlock(NewFrame &out, const FramePlanes &still, const FramePlanes &moving, int plane,
                       int bytesPerSample, const Block &b) {
    const int w = out.width(plane);
    const int h = out.height(plane);
    const ptrdiff_t outStride = out.stride(plane);
    const ptrdiff_t stillStride = still.stride(plane);
    const ptrdiff_t movingStride = moving.stride(plane);
    uint8_t *to = out.writePtr(plane);
    const uint8_t *from = still.readPtr(plane);
    const size_t rowBytes = size_t(w) * bytesPerSample;
    const auto stillRows = [&](int first, int count) {
        if (count > 0)
            copyRows(to + first * outStride, outStride, from + first * stillStride, stillStride, rowBytes,
                     size_t(count));
    };
    if (b.cols <= 0 || b.rows <= 0) {
        stillRows(0, h);
        return;
    }
    stillRows(0, b.dstY);
    const uint8_t *piece = moving.readPtr(plane) + b.srcY * movingStride + ptrdiff_t(b.srcX) * bytesPerSample;
    uint8_t *dst = to + b.dstY * outStride;
    if (b.cols == w) {
        copyRows(dst, outStride, piece, movingStride, rowBytes, size_t(b.rows));
    } else {
        const uint8_t *src = from + b.dstY * stillStride;
        const size_t first = size_t(b.dstX) * bytesPerSample;
        const size_t count = size_t(b.cols) * bytesPerSample;
        const ptrdiff_t stillAhead = kPieceRowsAhead * stillStride;
        const ptrdiff_t movingAhead = kPieceRowsAhead * movingStride;
        for (int r = 0; r < b.rows; r++) {
            if (r + kPieceRowsAhead < b.rows) {
                prefetchPiece(src + stillAhead, first);
                prefetchPiece(piece + movingAhead, count);
                prefetchPiece(src + stillAhead + first + count, rowBytes - first - count);
            }
            pasteRow(dst, src, piece, rowBytes, first, count);
            dst += outStride;
            src += stillStride;
            piece += movingStride;
        }
    }
    stillRows(b.dstY + b.rows, h - b.dstY - b.rows);
}

}  // namespace morvane
