// Line resampling and fold shading over the samples of one plane, shared by
// the folding transitions (Accord, Crumple, Funnel, FlipPage) and by Sprite.
//
// Every operation is one template over the sample type with instances for
// uint8_t (8-bit), uint16_t (9 to 16 bits) and float. Positions, steps and
// lengths count samples, not bytes; a step is usually the plane's stride in
// samples and may be negative to walk a line upward. Nothing allocates or
// checks bounds: the caller makes sure every addressed sample lies inside its
// plane.
#pragma once

#include "plugin/cpu_level.h"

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

// One block of a planned squeeze: 16 destination bytes gathered from 32
// consecutive source bytes with byte shuffles, on processors that have them.
struct ShuffleBlock {
    ptrdiff_t dstByte;             // first destination byte, from the destination centre
    ptrdiff_t srcByte;             // first of the 32 source bytes, from the source centre
    alignas(16) uint8_t low[16];   // source byte of each destination byte among the first 16, or 0x80
    alignas(16) uint8_t high[16];  // the same among the next 16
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
    void (*pleatColumnsFloat)(float *bandStart, int step, int folds, int extent, int length, float factor,
                              float dark);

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

// resampleRows worked out once for a count and a factor and then drawn on
// any number of blocks of rows, each draw giving what resampleRows gives:
// for callers that draw one squeeze a block of rows at a time, so that the
// planning is not paid per block. It lives on the caller's stack (about
// 6 KB) and allocates nothing; lines longer than the plan holds are planned
// further as they are drawn.
template <typename T>
class RowResampling {
public:
    explicit RowResampling(int count, double factor, const LineKernels &kernels = lineKernels());
    void draw(const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows) const;

    static constexpr int kPlannedBlocks = 64;  // per half of the line

    // How far the blocks of a plan reach along each half of the line.
    struct Reach {
        int upper = 0;  // offsets 0 .. upper - 1 drawn by blocks
        int lower = 0;  // offsets 0 .. -(lower - 1)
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

// Folds: a band of `extent` lines is cut into `folds` folds; fold m covers
// lines m * extent / folds up to, not including, (m + 1) * extent / folds
// (integer division). Only the even folds 0, 2, 4, ... are touched. Nothing
// is done when folds or extent is not positive; with more folds than lines
// some folds are empty.
//
// Lines of the row forms are rows: line l starts at bandStart + l * step and
// its `length` samples are contiguous. Lines of the column forms are columns:
// sample r of line l is bandStart + l + r * step, for r = 0 .. length - 1.
// The column forms pass over whole rows of the band, writing the samples
// they leave alone back with their own bits.

// Multiplies the first `length` samples of every line of the even folds by
// factor. Integer samples take trunc(factor * v), the product formed in
// double precision (1000 * 0.9f gives 899, not 900); float samples take the
// float product. Callers pass factors of at most 1, so integer results never
// exceed their input.
template <typename T>
void shadeFoldRows(T *bandStart, int step, int folds, int extent, int length, float factor);
template <typename T>
void shadeFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor);

// Sets the first line of every even fold (line 2j * extent / folds for
// j = 0 .. ceil(folds / 2) - 1; line 0 always) to `dark` over its first
// `length` samples. Several creases may fall on one line when there are more
// folds than lines. The integer kinds crease to 0 and callers leave `dark`
// at its default; float callers pass the dark value (the folding transitions
// pass 0.0).
template <typename T>
void creaseFoldRows(T *bandStart, int step, int folds, int extent, int length, T dark = T(0));
template <typename T>
void creaseFoldColumns(T *bandStart, int step, int folds, int extent, int length, T dark = T(0));

// shadeFoldColumns and then creaseFoldColumns over the same band, with the
// same result, in one pass over the band's rows.
template <typename T>
void pleatFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor, T dark = T(0));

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

// Dark wedges along both ends of a band of `count` adjacent lines, as a book
// seen in perspective has: line i gets `value` over its first n and its last
// n samples, n = i * depth / count (growing: 0 on the first line, depth *
// (count - 1) / count on the last) or (count - i) * depth / count
// (shrinking: depth on the first line, depth / count on the last), never
// more than the line holds. Nothing is done when count or depth is not
// positive.
//
// fillRowWedges: the lines are rows of `width` samples, row i starting at
// start + i * step. fillColumnWedges: the lines are the columns start + i,
// of `height` samples each step apart; the wedges are written row by row.
template <typename T>
void fillRowWedges(T *start, ptrdiff_t step, int count, int width, int depth, bool shrinking, T value);
template <typename T>
void fillColumnWedges(T *start, ptrdiff_t step, int count, int height, int depth, bool shrinking, T value);

// resampleRow for lines that each have a count and factor of their own, as
// the lines of a funnel do: the same result. 8-bit lines of at least 32
// samples work their source offsets out 16 at a time on processors with
// AVX2 and, where 16 samples come from within 32 source bytes, pick them
// with byte shuffles.
template <typename T>
void resampleSingleRow(int count, const T *srcCentre, T *dstCentre, double factor);

}  // namespace morvane
