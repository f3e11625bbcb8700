// Dark wedges along both ends of a band of lines, as FlipPage draws the
// edges of its book seen in perspective. One template over the sample type
// with instances for uint8_t, uint16_t and float; steps count samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvane {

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

}  // namespace morvane
