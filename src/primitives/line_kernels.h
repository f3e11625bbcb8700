// The vector kernels of the line operations at each processor level: the
// byte shuffles that draw a planned squeeze (SSSE3), the pleating of a
// band of columns, the squeezing of a fan of columns, of mirrored column
// pieces and of single rows (AVX2), chosen once when the library is loaded.
#pragma once

#include "plugin/cpu_level.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// One block of a planned squeeze: 16 destination bytes gathered from 32 or
// 64 consecutive source bytes with byte shuffles, on processors that have
// them, one shuffle per 16 source bytes.
struct ShuffleBlock {
    ptrdiff_t dstByte;  // first destination byte, from the destination centre
    ptrdiff_t srcByte;  // first of the source bytes, from the source centre
    int pieces;         // 16-byte pieces of source bytes: 2 or 4
    // For each piece, the source byte of each destination byte within it,
    // or 0x80.
    alignas(16) uint8_t picks[4][16];
};

// Fills in the picks of a block whose destination byte j takes source byte
// srcByte + byte[j], for 16 bytes, within pieces * 16 source bytes.
inline void setPicks(ShuffleBlock &block, const int *byte) {
    for (int piece = 0; piece < 4; piece++)
        for (int j = 0; j < 16; j++)
            block.picks[piece][j] = uint8_t(byte[j] / 16 == piece ? byte[j] % 16 : 0x80);
}

// One column of a fan (resampleColumnFan): destination column `to` holds
// source column `from` squeezed about the fan's middle row by `factor`,
// over the rows middle - reach .. middle + reach.
struct FanColumn {
    int to;
    int from;
    int reach;
    double factor;
};

// One column piece of a mirrored four (drawMirroredPieces), in plane-0
// terms: column x holds a piece about row d from the source rows about sr,
// offsets -(half - 1) .. half - 1, with a factor of its own.
struct MirroredPiece {
    int x;
    int d;
    int sr;
    int half;
    int endBefore;  // this piece and every one before it cover only rows above this one
    double factor;
};

// The planes a block of mirrored pieces is drawn on, both of the same size:
// the plane's samples stand for 1 << shiftW by 1 << shiftH plane-0 samples.
struct MirroredPlanes {
    ptrdiff_t dstStride;  // in samples
    ptrdiff_t srcStride;
    int width;
    int height;
    int across;  // the plane's mirror column: x and across - x
    int down;    // the plane's mirror row
    int down0;   // plane 0's mirror row
    int shiftW;
    int shiftH;
    int firstRow;  // the plane's first row the pieces cover
    int lastRow;   // plane 0's last row they cover
};

// The vector kernels of one processor level. The primitives here draw with
// lineKernels(), chosen once when the library is loaded; tests take the set
// of each level with lineKernelsAt and hold it against the plain one.
struct LineKernels {
    CpuLevel level;
    // Draws the blocks of a planned squeeze on `rows` rows (bytes and byte
    // strides). Null below SSSE3: the plain loops then draw every squeeze.
    void (*shuffleRows)(const ShuffleBlock *plan, int blocks, const uint8_t *src, ptrdiff_t srcStride, uint8_t *dst,
                        ptrdiff_t dstStride, int rows);
    // pleatFoldColumns, one per sample type.
    void (*pleatColumnsByte)(uint8_t *bandStart, int step, int folds, int extent, int length, float factor,
                             uint8_t dark);
    void (*pleatColumnsWord)(uint16_t *bandStart, int step, int folds, int extent, int length, float factor,
                             uint16_t dark);
    void (*pleatColumnsFloat)(float *bandStart, int step, int folds, int extent, int length, float factor, float dark);

    // resampleSingleRow's halves (half = count / 2), one per sample type.
    void (*singleRowByte)(int half, const uint8_t *src, uint8_t *dst, double factor);
    void (*singleRowWord)(int half, const uint16_t *src, uint16_t *dst, double factor);
    void (*singleRowFloat)(int half, const float *src, float *dst, double factor);

    template <typename T>
    void singleRow(int half, const T *src, T *dst, double factor) const {
        if constexpr (sizeof(T) == 1)
            singleRowByte(half, src, dst, factor);
        else if constexpr (sizeof(T) == 2)
            singleRowWord(half, src, dst, factor);
        else
            singleRowFloat(half, src, dst, factor);
    }

    // drawMirroredPieces, one per sample type.
    void (*mirroredPiecesByte)(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const uint8_t *src,
                               uint8_t *dst);
    void (*mirroredPiecesWord)(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const uint16_t *src,
                               uint16_t *dst);
    void (*mirroredPiecesFloat)(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const float *src,
                                float *dst);

    template <typename T>
    void mirroredPieces(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const T *src, T *dst) const {
        if constexpr (sizeof(T) == 1)
            mirroredPiecesByte(pieces, n, planes, src, dst);
        else if constexpr (sizeof(T) == 2)
            mirroredPiecesWord(pieces, n, planes, src, dst);
        else
            mirroredPiecesFloat(pieces, n, planes, src, dst);
    }

    // resampleColumnFan, one per sample type.
    void (*fanColumnsByte)(const FanColumn *columns, int n, int shift, const uint8_t *src, ptrdiff_t srcStride,
                           int srcWidth, uint8_t *dst, ptrdiff_t dstStride);
    void (*fanColumnsWord)(const FanColumn *columns, int n, int shift, const uint16_t *src, ptrdiff_t srcStride,
                           int srcWidth, uint16_t *dst, ptrdiff_t dstStride);
    void (*fanColumnsFloat)(const FanColumn *columns, int n, int shift, const float *src, ptrdiff_t srcStride,
                            int srcWidth, float *dst, ptrdiff_t dstStride);

    template <typename T>
    void fanColumns(const FanColumn *columns, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth, T *dst,
                    ptrdiff_t dstStride) const {
        if constexpr (sizeof(T) == 1)
            fanColumnsByte(columns, n, shift, src, srcStride, srcWidth, dst, dstStride);
        else if constexpr (sizeof(T) == 2)
            fanColumnsWord(columns, n, shift, src, srcStride, srcWidth, dst, dstStride);
        else
            fanColumnsFloat(columns, n, shift, src, srcStride, srcWidth, dst, dstStride);
    }

    template <typename T>
    void pleatColumns(T *bandStart, int step, int folds, int extent, int length, float factor, T dark) const {
        if constexpr (sizeof(T) == 1)
            pleatColumnsByte(bandStart, step, folds, extent, length, factor, dark);
        else if constexpr (sizeof(T) == 2)
            pleatColumnsWord(bandStart, step, folds, extent, length, factor, dark);
        else
            pleatColumnsFloat(bandStart, step, folds, extent, length, factor, dark);
    }
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const LineKernels &lineKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set every renderer draws with.
const LineKernels &lineKernels();

}  // namespace morvane
