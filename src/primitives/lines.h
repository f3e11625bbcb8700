// Line resampling: lines of one plane squeezed or stretched about their
// centres by nearest-sample picking, one at a time, in blocks that share one
// squeeze, or bounded by their plane's ends. The folding transitions (Accord,
// Crumple, Funnel, FlipPage) and Sprite draw with them.
//
// Every operation is one template over the sample type with instances for
// uint8_t (8-bit), uint16_t (9 to 16 bits) and float. Positions, steps and
// lengths count samples, not bytes; a step is usually the plane's stride in
// samples and may be negative to walk a line upward. Nothing allocates or
// checks bounds: the caller makes sure every addressed sample lies inside its
// plane.
#pragma once

#include "primitives/line_kernels.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

// Copies one line of samples, squeezed (factor > 1) or stretched (factor < 1)
// symmetrically about its centre, by nearest-sample picking. With
// half = count / 2, for i = 0 .. half - 1 in turn the destination sample +i
// steps from dstCentre takes the source sample +p steps from srcCentre, then
// the one -i steps takes the one -p steps, where p = trunc(factor * i) in
// double precision. So offsets -(half - 1) .. +(half - 1) are written (the
// centre twice), never +-half: an even count covers one sample fewer than
// count, an odd count two fewer, and a count below 2 writes nothing. Source
// offsets reach +-trunc(factor * (half - 1)).
//
// Note the argument order: the column form takes the destination first, the
// row form the source first.
template <typename T>
void resampleColumn(int count, T *dstCentre, int dstStep, const T *srcCentre, int srcStep, double factor);

// The same along a row (both steps 1).
template <typename T>
void resampleRow(int count, const T *srcCentre, T *dstCentre, double factor);

// Batch forms for a block of adjacent lines resampled alike, with the same
// result as the single-line form applied to each line in turn, provided the
// source and destination blocks do not overlap.
//
// resampleColumns: `columns` adjacent columns, the first through dstCentre
// and srcCentre, each resampled as resampleColumn does. Destination line +-i
// of the block is source line +-p of the block, so whole row pieces are
// copied at once.
template <typename T>
void resampleColumns(int count, T *dstCentre, ptrdiff_t dstStep, const T *srcCentre, ptrdiff_t srcStep, int columns,
                     double factor);

// resampleRows: `rows` rows, row y through srcCentre + y * srcStride and
// dstCentre + y * dstStride, each resampled as resampleRow does. Each source
// offset is worked out once for several rows.
template <typename T>
void resampleRows(int count, const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows,
                  double factor);

// resampleRows worked out once for a count and a factor and then drawn on
// any number of blocks of rows, each draw giving what resampleRows gives:
// for callers that draw one squeeze a block of rows at a time, so that the
// planning is not paid per block. It lives on the caller's stack (about
// 12 KB) and allocates nothing; lines longer than the plan holds are planned
// further as they are drawn.
template <typename T>
class RowResampling {
public:
    explicit RowResampling(int count, double factor, const LineKernels &kernels = lineKernels());
    void draw(const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows) const;

    static constexpr int kPlannedBlocks = 64;  // per half of the line

    // How far the blocks of a plan reach along each half of the line.
    struct Reach {
        int upper = 0;          // offsets 0 .. upper - 1 drawn by blocks
        int lower = 0;          // offsets 0 .. -(lower - 1)
        bool upperOpen = true;  // more blocks can follow
        bool lowerOpen = true;
    };

private:
    int count_;
    double factor_;
    decltype(LineKernels::shuffleRows) shuffle_;
    int blocks_ = 0;
    Reach reach_;
    ShuffleBlock plan_[2 * kPlannedBlocks];
};

// resampleColumn and resampleRow for a line that may reach past the ends of
// its plane. The destination line is the dstLength samples from dstLine on
// (index 0, dstStep apart), the source line the srcLength samples from
// srcLine; the centres are indices on them and may lie off them. Of the
// samples the plain form would write, each one is written when it and the
// source sample it takes both lie on their lines, and skipped otherwise, so
// nothing outside either line is read or written.
template <typename T>
void resampleColumnWithin(int count, T *dstLine, int dstStep, int dstCentre, int dstLength, const T *srcLine,
                          int srcStep, int srcCentre, int srcLength, double factor);
template <typename T>
void resampleRowWithin(int count, const T *srcLine, int srcCentre, int srcLength, T *dstLine, int dstCentre,
                       int dstLength, double factor);

// resampleRow for lines that each have a count and factor of their own, as
// the lines of a funnel do: the same result. 8- and 16-bit lines of at
// least 16 bytes of samples each side work their source offsets out four at
// a time on processors with AVX2 and, where a block of 16 bytes of samples
// comes from within 32 source bytes, pick them with byte shuffles.
template <typename T>
void resampleSingleRow(int count, const T *srcCentre, T *dstCentre, double factor,
                       const LineKernels &kernels = lineKernels());

// A fan of columns squeezed about one middle row, each by a factor of its
// own, as the columns of a funnel are. src and dst point at the middle row
// of their planes; srcWidth is the source plane's width. For d = 0 .. reach
// of each column, destination row +d of column `to` takes source row
// +(o >> shift) of column `from` and row -d takes row (-o) >> shift, where
// o = trunc(factor * (d << shift)) in double precision: a plane whose rows
// stand for 1 << shift rows of another is squeezed as that one is, each
// source row rounded down to the plane. The columns' reaches must not
// decrease along the fan and no two columns may share a `to`; at most
// kMostFanColumns columns. Runs of eight columns side by side (to rising or
// falling by one) are gathered eight at a time on processors with AVX2.
constexpr int kMostFanColumns = 64;

// Column pieces in mirrored fours, drawn row by row over a block of pieces:
// for each piece and each of the plane's rows y from planes.firstRow while
// r = y << shiftH is at most planes.lastRow, offset i = r - d within the
// piece (|i| < half) takes plane-0 source row s = sr + trunc(factor * i)
// (sr - trunc(factor * -i) above d); with x the piece's plane column
// x >> shiftW and a = across, rows y and down - y take
//   dst(y, x)        = src(s >> shiftH, x),
//   dst(y, a - x)    = src(s >> shiftH, a - x),
//   dst(down - y, x) = src((down0 - s) >> shiftH, x),
//   dst(down - y, a - x) = src((down0 - s) >> shiftH, a - x),
// piece by piece in order, each sample's four writes in that order. So one
// source position serves four samples. The pieces' x must lie left of the
// mirror (2x < across) and their endBefore must not decrease; every sample
// addressed lies inside both planes. Eight pieces side by side are
// gathered together on processors with AVX2. At most kMostMirroredPieces
// pieces.
constexpr int kMostMirroredPieces = 256;
template <typename T>
void drawMirroredPieces(const MirroredPiece *pieces, int n, const MirroredPlanes &planes, const T *src, T *dst,
                        const LineKernels &kernels = lineKernels());
template <typename T>
void resampleColumnFan(const FanColumn *columns, int n, int shift, const T *src, ptrdiff_t srcStride, int srcWidth,
                       T *dst, ptrdiff_t dstStride, const LineKernels &kernels = lineKernels());

}  // namespace morvane
