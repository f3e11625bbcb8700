// Picking the same source columns from many rows: out[i] = from[column[i]]
// along every row, the columns worked out once. Accord squeezes its bands
// of columns this way, each band's columns the same on every row.
#pragma once

#include "plugin/cpu_level.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

// 16 or 8 destination bytes put together from up to four 16-byte pieces of
// source, the first starting at srcByte, one byte shuffle per piece.
struct PickBlock {
    ptrdiff_t dstByte;                  // first destination byte, from the destination row's start
    ptrdiff_t srcByte;                  // first source byte loaded, from the source row's origin
    int bytes;                          // 16 or 8
    int pieces;                         // 1 to 4
    alignas(16) uint8_t select[4][16];  // source byte of each destination byte within each piece, or 0x80
};

// The kernels of one processor level: the shuffles that draw the planned
// blocks on a number of rows, null where the level has none.
struct PickKernels {
    CpuLevel level;
    void (*pickRows)(const PickBlock *plan, int blocks, const uint8_t *src, ptrdiff_t srcStride, uint8_t *dst,
                     ptrdiff_t dstStride, int rows);
};

const PickKernels &pickKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), chosen once when the library is loaded.
const PickKernels &pickKernels();

// out[i] = from[column[i]] for i < n on every row drawn; columns are sample
// offsets from the source row's origin (they may be negative),
// nondecreasing, so that every row reads only between column[0] and
// column[n - 1]. Blocks of 16 destination bytes, or of 8, whose sources
// lie within 64 bytes go through byte shuffles where the processor has
// them, one 16-byte piece per 16 bytes their sources span, loading only
// bytes between those two columns; the others, and rows shorter than the
// pieces a block needs, go sample by sample.
template <typename T>
class ColumnPicking {
public:
    ColumnPicking(std::vector<ptrdiff_t> column, const PickKernels &kernels = pickKernels());

    // `rows` rows, source row j at from + j * srcStride into out + j * dstStride.
    void draw(const T *from, ptrdiff_t srcStride, T *out, ptrdiff_t dstStride, int rows) const;

private:
    std::vector<ptrdiff_t> column_;
    decltype(PickKernels::pickRows) pick_;
    std::vector<PickBlock> plan_;
    struct Run {
        int first;
        int count;
    };
    std::vector<Run> unplanned_;  // the destination samples left to the plain loop
};

}  // namespace morvane
