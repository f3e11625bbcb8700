// Picking a row piece of samples from a source row through a table of
// source columns, as nearest-sample scaling does.
#pragma once

#include <bit>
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

}  // namespace morvane
