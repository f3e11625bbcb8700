// The mirrored run of the roll transitions: a run of samples around one
// position of a line (a row, or a column) copied to a run around another
// position, turned back to front. It draws the back of a rolled-up picture.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace morvane {

// Where a run lies on its line, in positions along the line; the line holds
// positions 0 to extent - 1 in both the source and the destination plane.
struct MirrorRunSpan {
    int srcCentre;
    int dstCentre;
    int length;
    int extent;
};

// What the float instances do with samples below 0: write them as 0 in
// planes whose values start at 0 (luma, every plane of RGB), or copy them
// unchanged in the colour-difference planes of YUV and YCoCg, which hold
// -0.5 to 0.5. The integer instances copy every value unchanged.
enum class BelowZero { Clamp, Keep };

// For i = 0 to length / 2 - 1 the destination sample i steps after dstCentre
// takes the source sample i steps before srcCentre, and the destination
// sample i steps before dstCentre the source sample i steps after srcCentre.
// A pair whose destination or source lies off the line is skipped, so a run
// near a plane edge neither writes nor reads outside the plane.
//
// src and dst point at position 0 of the line, in two different planes; a
// step is 1 along a row or the stride (in samples) down a column. `lanes`
// lines lie side by side in consecutive samples, so one call can mirror a
// band of rows across every column of a plane. Float samples below 0 are
// written as 0 unless belowZero says Keep; integer samples are copied
// unchanged.
template <typename T>
void mirrorRun(const T *src, ptrdiff_t srcStep, T *dst, ptrdiff_t dstStep, const MirrorRunSpan &span, int lanes = 1,
               BelowZero belowZero = BelowZero::Clamp);

// The destination positions a run writes, [first, end): every position
// within length / 2 - 1 of dstCentre whose own position and whose source
// position (srcCentre + dstCentre - position) both lie on the line. They
// always form one interval, empty when first >= end, so a renderer can write
// the rest of the line from elsewhere and leave the run its own positions.
struct RunCover {
    int first;
    int end;
};

inline RunCover mirrorRunCover(const MirrorRunSpan &span) {
    const int half = span.length / 2;
    if (half <= 0)
        return {0, 0};
    const int64_t turn = int64_t(span.srcCentre) + span.dstCentre;
    int64_t first = std::max<int64_t>({int64_t(span.dstCentre) - half + 1, 0, turn - (span.extent - 1)});
    int64_t last = std::min<int64_t>({int64_t(span.dstCentre) + half - 1, span.extent - 1, turn});
    if (first > last)
        return {0, 0};
    return {int(first), int(last + 1)};
}

// The same run along one row (steps of one sample, one lane), drawn in one
// pass over its cover: each position takes its source sample, so the
// result is mirrorRun's, sample for sample.
template <typename T>
void mirrorRunAlongRow(const T *src, T *dst, const MirrorRunSpan &span, BelowZero belowZero);

// Positions [first, end) of a row of dst take the samples turn - first,
// turn - first - 1, ... of src's row: a run turned back to front, drawn as
// mirrorRunAlongRow draws its cover, for runs that are no span's cover (the
// colour rows that follow another plane's run). The caller keeps every
// position and its source on the row; an empty run draws nothing.
template <typename T>
void reverseAlongRow(const T *src, T *dst, int first, int end, int turn, BelowZero belowZero);

extern template void reverseAlongRow<uint8_t>(const uint8_t *, uint8_t *, int, int, int, BelowZero);
extern template void reverseAlongRow<uint16_t>(const uint16_t *, uint16_t *, int, int, int, BelowZero);
extern template void reverseAlongRow<float>(const float *, float *, int, int, int, BelowZero);

extern template void mirrorRunAlongRow<uint8_t>(const uint8_t *, uint8_t *, const MirrorRunSpan &, BelowZero);
extern template void mirrorRunAlongRow<uint16_t>(const uint16_t *, uint16_t *, const MirrorRunSpan &, BelowZero);
extern template void mirrorRunAlongRow<float>(const float *, float *, const MirrorRunSpan &, BelowZero);

extern template void mirrorRun<uint8_t>(const uint8_t *, ptrdiff_t, uint8_t *, ptrdiff_t, const MirrorRunSpan &, int,
                                        BelowZero);
extern template void mirrorRun<uint16_t>(const uint16_t *, ptrdiff_t, uint16_t *, ptrdiff_t, const MirrorRunSpan &, int,
                                         BelowZero);
extern template void mirrorRun<float>(const float *, ptrdiff_t, float *, ptrdiff_t, const MirrorRunSpan &, int,
                                      BelowZero);

}  // namespace morvane
