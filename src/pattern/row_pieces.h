// Output rows put together from pieces of source rows, so that each output
// sample is written once, from its own source, even where a transition's
// drawing order lets later pieces cover earlier ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace morvane {

// Samples [begin, end) of an output row, taken from src, which points at the
// source sample of column `begin`.
struct RowPiece {
    int begin;
    int end;
    const uint8_t *src;
};

// Writes one output row of `width` samples: the pieces (sorted, disjoint,
// inside the row) from their sources and `base` between them, at the same
// columns.
inline void composeRow(uint8_t *dst, const uint8_t *base, int width, int bytesPerSample, const RowPiece *pieces,
                       int count) {
    const size_t bps = size_t(bytesPerSample);
    int at = 0;
    for (int i = 0; i < count; i++) {
        const RowPiece &p = pieces[i];
        if (p.begin > at)
            std::memcpy(dst + at * bps, base + at * bps, size_t(p.begin - at) * bps);
        std::memcpy(dst + p.begin * bps, p.src, size_t(p.end - p.begin) * bps);
        at = p.end;
    }
    if (at < width)
        std::memcpy(dst + at * bps, base + at * bps, size_t(width - at) * bps);
}

// The stretch [begin, end) of an output row cut to the columns 0 .. width - 1,
// output column c taken from column c + shift of the source row srcRow;
// false when nothing of it is left.
inline bool clippedPiece(int begin, int end, int width, const uint8_t *srcRow, int shift, int bytesPerSample,
                         RowPiece &piece) {
    begin = std::max(begin, 0);
    end = std::min(end, width);
    if (begin >= end)
        return false;
    piece = {begin, end, srcRow + ptrdiff_t(begin + shift) * bytesPerSample};
    return true;
}

// Where a layer of pieces shows in a row that many rows share: 0xFF on the
// bytes of the samples of each span [begin, end) (sorted, cut to the row),
// 0 elsewhere. Rows of many short pieces are put together faster by
// selecting bytes through it than piece by piece.
inline std::vector<uint8_t> rowMask(const std::vector<std::pair<int, int>> &spans, int width, int bytesPerSample) {
    std::vector<uint8_t> mask(size_t(width) * bytesPerSample, 0);
    for (auto [begin, end] : spans) {
        begin = std::max(begin, 0);
        end = std::min(end, width);
        if (begin < end)
            std::memset(mask.data() + size_t(begin) * bytesPerSample, 0xFF, size_t(end - begin) * bytesPerSample);
    }
    return mask;
}

// dst takes top's bytes where the mask is set and base's elsewhere (dst
// may not overlap base or top). Rows of many short pieces cost little more
// this way than the three streams they read: the loop runs in 32-byte
// vectors where the processor has them, chosen once when the library loads.
void blendRow(uint8_t *dst, const uint8_t *base, const uint8_t *top, const uint8_t *mask, size_t bytes);
// The same over what dst holds already: top's bytes where the mask is set.
void blendRowInPlace(uint8_t *dst, const uint8_t *top, const uint8_t *mask, size_t bytes);

}  // namespace morvane
