// Line resampling by nearest-sample picking in plain loops: one line, a
// block of adjacent columns, and rows that share one squeeze (enough of them
// to be worth it through RowResampling's plan).
#include "primitives/lines.h"

#include "primitives/line_loops.h"

#include <cstddef>
#include <cstring>

namespace morvane {

namespace {

// Copies n samples; a single sample without a library call, since the
// single-column form comes through here once per sample.
template <typename T>
inline void copySamples(T *dst, const T *src, int n) {
    if (n == 1)
        *dst = *src;
    else if (n > 1)
        std::memcpy(dst, src, size_t(n) * sizeof(T));
}

// A block of adjacent columns: destination lines +-i take source lines +-p,
// each line a row piece of `columns` samples.
template <typename T>
inline void resampleColumnBlock(int count, T *dst, ptrdiff_t dstStep, const T *src, ptrdiff_t srcStep, int columns,
                                double factor) {
    const int half = count / 2;
    for (int i = 0; i < half; i++) {
        const ptrdiff_t p = static_cast<int>(factor * i);
        copySamples(dst + i * dstStep, src + p * srcStep, columns);
        copySamples(dst - i * dstStep, src - p * srcStep, columns);
    }
}

}  // namespace

template <typename T>
void resampleColumn(int count, T *dstCentre, int dstStep, const T *srcCentre, int srcStep, double factor) {
    resampleColumnBlock(count, dstCentre, dstStep, srcCentre, srcStep, 1, factor);
}

template <typename T>
void resampleColumns(int count, T *dstCentre, ptrdiff_t dstStep, const T *srcCentre, ptrdiff_t srcStep, int columns,
                     double factor) {
    resampleColumnBlock(count, dstCentre, dstStep, srcCentre, srcStep, columns, factor);
}

// Planning a squeeze costs about what drawing a few rows of it sample by
// sample does, so a single row and short blocks go sample by sample.
constexpr int kRowsWorthPlanning = 8;

template <typename T>
void resampleRow(int count, const T *srcCentre, T *dstCentre, double factor) {
    resampleRowTail(0, count / 2, srcCentre, 0, dstCentre, 0, 1, factor);
}

template <typename T>
void resampleRows(int count, const T *srcCentre, ptrdiff_t srcStride, T *dstCentre, ptrdiff_t dstStride, int rows,
                  double factor) {
    if (rows < kRowsWorthPlanning)
        resampleRowTail(0, count / 2, srcCentre, srcStride, dstCentre, dstStride, rows, factor);
    else
        RowResampling<T>(count, factor).draw(srcCentre, srcStride, dstCentre, dstStride, rows);
}

#define MORVANE_LINE_RESAMPLING(T)                                                                                     \
    template void resampleColumn<T>(int, T *, int, const T *, int, double);                                            \
    template void resampleColumns<T>(int, T *, ptrdiff_t, const T *, ptrdiff_t, int, double);                          \
    template void resampleRow<T>(int, const T *, T *, double);                                                         \
    template void resampleRows<T>(int, const T *, ptrdiff_t, T *, ptrdiff_t, int, double);

MORVANE_LINE_RESAMPLING(uint8_t)
MORVANE_LINE_RESAMPLING(uint16_t)
MORVANE_LINE_RESAMPLING(float)

#undef MORVANE_LINE_RESAMPLING

}  // namespace morvane
