// Line resampling for lines that may reach past the ends of their plane:
// each sample written only where it and its source lie on their lines.
#include "primitives/lines.h"

#include <algorithm>
#include <cstddef>

namespace morvane {

namespace {

// One half of a bounded line, sign +1 or -1: destination index
// dstCentre + sign * i takes source index srcCentre + sign * trunc(factor * i)
// for i < half, wherever both lie on their lines. The destination bounds
// give a range of i at once; with factor >= 0 the source index moves away
// from its centre as i grows, so its bounds cut a few offsets off either
// end of that range, and the samples between are copied without checks.
template <typename T>
inline void resampleHalfWithin(int sign, int half, T *dst, ptrdiff_t dstStep, int dstCentre, int dstLength,
                               const T *src, ptrdiff_t srcStep, int srcCentre, int srcLength, double factor) {
    const int towardEnd = sign > 0 ? dstLength - dstCentre : dstCentre + 1;  // offsets before the line's far end
    const int fromStart = sign > 0 ? -dstCentre : dstCentre - dstLength + 1;
    int begin = std::max(0, fromStart);
    int end = std::min(half, towardEnd);
    auto from = [&](int i) { return srcCentre + sign * static_cast<int>(factor * i); };
    auto onSource = [&](int i) { return from(i) >= 0 && from(i) < srcLength; };
    if (factor < 0) {
        for (int i = begin; i < end; i++)
            if (onSource(i))
                dst[(dstCentre + sign * i) * dstStep] = src[from(i) * srcStep];
        return;
    }
    while (begin < end && !onSource(begin))
        begin++;
    while (end > begin && !onSource(end - 1))
        end--;
    T *to = dst + (dstCentre + sign * begin) * dstStep;
    const ptrdiff_t step = sign * dstStep;
    for (int i = begin; i < end; i++, to += step)
        *to = src[from(i) * srcStep];
}

// The bounded line: each half in turn. The halves meet only at the centre,
// which both give the same value.
template <typename T>
inline void resampleLineWithin(int count, T *dst, ptrdiff_t dstStep, int dstCentre, int dstLength, const T *src,
                               ptrdiff_t srcStep, int srcCentre, int srcLength, double factor) {
    const int half = count / 2;
    resampleHalfWithin(+1, half, dst, dstStep, dstCentre, dstLength, src, srcStep, srcCentre, srcLength, factor);
    resampleHalfWithin(-1, half, dst, dstStep, dstCentre, dstLength, src, srcStep, srcCentre, srcLength, factor);
}

}  // namespace

template <typename T>
void resampleColumnWithin(int count, T *dstLine, int dstStep, int dstCentre, int dstLength, const T *srcLine,
                          int srcStep, int srcCentre, int srcLength, double factor) {
    resampleLineWithin(count, dstLine, dstStep, dstCentre, dstLength, srcLine, srcStep, srcCentre, srcLength, factor);
}

template <typename T>
void resampleRowWithin(int count, const T *srcLine, int srcCentre, int srcLength, T *dstLine, int dstCentre,
                       int dstLength, double factor) {
    resampleLineWithin(count, dstLine, 1, dstCentre, dstLength, srcLine, 1, srcCentre, srcLength, factor);
}

#define MORVANE_BOUNDED_LINES(T)                                                                                       \
    template void resampleColumnWithin<T>(int, T *, int, int, int, const T *, int, int, int, double);                  \
    template void resampleRowWithin<T>(int, const T *, int, int, T *, int, int, double);

MORVANE_BOUNDED_LINES(uint8_t)
MORVANE_BOUNDED_LINES(uint16_t)
MORVANE_BOUNDED_LINES(float)

#undef MORVANE_BOUNDED_LINES

}  // namespace morvane
