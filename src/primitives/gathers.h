// Picking a row piece of samples from a source row through a table of
// source columns, as nearest-sample scaling does.
#pragma once

#include "primitives/line_kernels.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvane {

// out[i] = from[column[i]] for i < n. Columns are 16-bit, as no plane is
// wider than 65535 samples. Bytes are gathered eight at a time, their
// columns read four to a word, and stored as one word: a load or a store per
// sample is what a byte gather waits on.
template <typename T>
inline void gatherSamples(T *out, const T *from, const uint16_t *column, int n) {
    int i = 0;
    if constexpr (sizeof(T) == 1 && std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t columns[2];
            std::memcpy(columns, column + i, 16);
            uint64_t word = 0;
            for (int j = 0; j < 8; j++)
                word |= uint64_t(from[(columns[j / 4] >> (16 * (j % 4))) & 0xffff]) << (8 * j);
            std::memcpy(out + i, &word, 8);
        }
    }
    for (; i < n; i++)
        out[i] = from[column[i]];
}

// gatherSamples with one table for many rows, worked out once. Byte rows go
// through shuffle blocks where the processor has them: 16 samples whose
// columns lie within 32 (or 64) bytes of each other from one load of 32 (or
// 64) source bytes, which starts at the first column the block takes or
// ends at the source row's last sample, so it stays within the row. The last block is
// moved inward to end at the table's last column, drawing a few samples
// twice with the same values. Blocks that cannot be planned (columns further
// apart, rows narrower than the window), and rows of other samples, go
// through gatherSamples. The table must outlive the gather; it holds at most
// kMostColumns columns, nondecreasing.
template <typename T>
class RowGather {
public:
    static constexpr int kMostColumns = 4096;

    // srcLength: the samples of each source row, every column below it.
    RowGather(const uint16_t *column, int n, int srcLength, const LineKernels &kernels = lineKernels())
        : column_(column), n_(n) {
        if constexpr (sizeof(T) == 1) {
            shuffle_ = kernels.shuffleRows;
            if (!shuffle_ || n < 16) {
                shuffle_ = nullptr;
                return;
            }
            for (int done = 0; done < n;) {
                const int first = std::min(done, n - 16);
                done = first + 16;
                if (planBlock(first, srcLength, plan_[blocks_]))
                    blocks_++;
                else
                    unplanned_[unplannedCount_++] = uint16_t(first);
            }
        }
    }
    RowGather(const RowGather &) = delete;
    RowGather &operator=(const RowGather &) = delete;

    // `rows` rows, source row j at from + j * srcStride into out + j * dstStride.
    void draw(const T *from, ptrdiff_t srcStride, T *out, ptrdiff_t dstStride, int rows) const {
        if constexpr (sizeof(T) == 1) {
            if (shuffle_) {
                shuffle_(plan_, blocks_, from, srcStride, out, dstStride, rows);
                for (int b = 0; b < unplannedCount_; b++)
                    for (int j = 0; j < rows; j++)
                        gatherSamples(out + j * dstStride + unplanned_[b], from + j * srcStride,
                                      column_ + unplanned_[b], 16);
                return;
            }
        }
        for (int j = 0; j < rows; j++)
            gatherSamples(out + j * dstStride, from + j * srcStride, column_, n_);
    }

private:
    // A block from a window of 32 source bytes, or of 64 where its columns
    // lie further apart.
    bool planBlock(int first, int srcLength, ShuffleBlock &block) const {
        const int lowest = column_[first];
        const int highest = column_[first + 15];
        for (const int window : {32, 64}) {
            if (srcLength < window || highest - lowest > window - 1)
                continue;
            block.dstByte = first;
            block.srcByte = std::min(lowest, srcLength - window);
            block.pieces = window / 16;
            int byte[16];
            for (int j = 0; j < 16; j++)
                byte[j] = column_[first + j] - int(block.srcByte);
            setPicks(block, byte);
            return true;
        }
        return false;
    }

    static constexpr int kMostBlocks = kMostColumns / 16;
    const uint16_t *column_;
    int n_;
    decltype(LineKernels::shuffleRows) shuffle_ = nullptr;
    int blocks_ = 0;
    int unplannedCount_ = 0;
    ShuffleBlock plan_[sizeof(T) == 1 ? kMostBlocks : 1];
    uint16_t unplanned_[sizeof(T) == 1 ? kMostBlocks : 1];
};

}  // namespace morvane
