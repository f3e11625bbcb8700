// Dark wedges along both ends of a band of lines, as a book seen in
// perspective has.
#include "primitives/wedges.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

// The depth of line i of a band of wedges, at most `most`.
inline int wedgeDepth(int i, int count, int depth, bool shrinking, int most) {
    const int64_t n = int64_t(shrinking ? count - i : i) * depth / count;
    return int(std::min<int64_t>(n, most));
}

}  // namespace

template <typename T>
void fillRowWedges(T *start, ptrdiff_t step, int count, int width, int depth, bool shrinking, T value) {
    if (count <= 0 || depth <= 0 || width <= 0)
        return;
    for (int i = 0; i < count; i++) {
        const int n = wedgeDepth(i, count, depth, shrinking, width);
        T *row = start + i * step;
        std::fill_n(row, n, value);
        std::fill_n(row + width - n, n, value);
    }
}

// Row r of the band lies in the wedge of every column i whose depth is
// above r. The depths grow (or shrink) with i, so those columns are one run:
// i >= first for growing wedges, i < count - first + 1 for shrinking ones,
// where first is the least i with i * depth >= (r + 1) * count.
template <typename T>
void fillColumnWedges(T *start, ptrdiff_t step, int count, int height, int depth, bool shrinking, T value) {
    if (count <= 0 || depth <= 0 || height <= 0)
        return;
    const int deepest = std::max(wedgeDepth(0, count, depth, shrinking, height),
                                 wedgeDepth(count - 1, count, depth, shrinking, height));
    for (int r = 0; r < deepest; r++) {
        const int64_t first = ((int64_t(r) + 1) * count + depth - 1) / depth;
        const int begin = shrinking ? 0 : int(std::min<int64_t>(first, count));
        const int end = shrinking ? int(std::max<int64_t>(count - first + 1, 0)) : count;
        if (end <= begin)
            continue;
        std::fill(start + r * step + begin, start + r * step + end, value);
        std::fill(start + (height - 1 - r) * step + begin, start + (height - 1 - r) * step + end, value);
    }
}

#define MORVANE_WEDGE_FILLS(T)                                                                                         \
    template void fillRowWedges<T>(T *, ptrdiff_t, int, int, int, bool, T);                                            \
    template void fillColumnWedges<T>(T *, ptrdiff_t, int, int, int, bool, T);

MORVANE_WEDGE_FILLS(uint8_t)
MORVANE_WEDGE_FILLS(uint16_t)
MORVANE_WEDGE_FILLS(float)

#undef MORVANE_WEDGE_FILLS

}  // namespace morvane
