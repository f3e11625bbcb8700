#include "primitives/column_picks.h"

#include "primitives/x86_vectors.h"

#include <algorithm>
#include <utility>

namespace morvane {

namespace {

#if MORVANE_X86_VECTORS
// Rows go in chunks, block by block within a chunk, so that each block's
// shuffle masks stay in registers while the chunk's rows stay in the cache.
constexpr int kPickedRowsTogether = 32;

// Each row asks for what the same block reads `ahead` rows further down
// (a chunk), so that the rows arrive before they are drawn.
template <int Pieces, int Bytes>
__attribute__((target("ssse3"))) void pickBlockRows(const PickBlock &block, const uint8_t *from, ptrdiff_t srcStride,
                                                    uint8_t *to, ptrdiff_t dstStride, int rows, int ahead) {
    __m128i select[Pieces];
    for (int p = 0; p < Pieces; p++)
        select[p] = _mm_load_si128(reinterpret_cast<const __m128i *>(block.select[p]));
    for (int y = 0; y < rows; y++, from += srcStride, to += dstStride) {
        if (y < ahead)
            __builtin_prefetch(from + rows * srcStride);
        __m128i picked = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), select[0]);
        for (int p = 1; p < Pieces; p++)
            picked = _mm_or_si128(
                picked, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * p)), select[p]));
        if constexpr (Bytes == 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), picked);
        else
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to), picked);
    }
}

using PickBlockRows = void (*)(const PickBlock &, const uint8_t *, ptrdiff_t, uint8_t *, ptrdiff_t, int, int);

// The form of each block: its pieces and the bytes it stores.
PickBlockRows pickBlockRowsOf(const PickBlock &block) {
    static constexpr PickBlockRows kForms[2][4] = {
        {pickBlockRows<1, 16>, pickBlockRows<2, 16>, pickBlockRows<3, 16>, pickBlockRows<4, 16>},
        {pickBlockRows<1, 8>, pickBlockRows<2, 8>, pickBlockRows<3, 8>, pickBlockRows<4, 8>}};
    return kForms[block.bytes == 8][block.pieces - 1];
}

__attribute__((target("ssse3"))) void pickRowsSsse3(const PickBlock *plan, int blocks, const uint8_t *src,
                                                    ptrdiff_t srcStride, uint8_t *dst, ptrdiff_t dstStride, int rows) {
    for (int y0 = 0; y0 < rows; y0 += kPickedRowsTogether) {
        const int chunk = std::min(kPickedRowsTogether, rows - y0);
        const int ahead = std::min(chunk, rows - y0 - chunk);
        for (int b = 0; b < blocks; b++) {
            const PickBlock &block = plan[b];
            const uint8_t *from = src + y0 * srcStride + block.srcByte;
            uint8_t *to = dst + y0 * dstStride + block.dstByte;
            pickBlockRowsOf(block)(block, from, srcStride, to, dstStride, chunk, ahead);
        }
    }
}
// Two neighbouring blocks of 16 bytes with as many pieces, side by side in
// one 256-bit register: the first block's pieces in the low lanes, the
// second's in the high, so that one shuffle, one or and one store do the work
// of two.
__attribute__((target("avx2"), always_inline)) inline __m256i pairPiece(const uint8_t *from, ptrdiff_t secondFrom,
                                                                        __m256i select) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + secondFrom));
    return _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), select);
}

template <int Pieces>
__attribute__((target("avx2"))) void pickPairRows(const PickBlock &first, const PickBlock &second, const uint8_t *from,
                                                  ptrdiff_t srcStride, uint8_t *to, ptrdiff_t dstStride, int rows,
                                                  int ahead) {
    const ptrdiff_t secondFrom = second.srcByte - first.srcByte;
    __m256i select[Pieces];
    for (int p = 0; p < Pieces; p++)
        select[p] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(first.select[p]))),
            _mm_load_si128(reinterpret_cast<const __m128i *>(second.select[p])), 1);
    for (int y = 0; y < rows; y++, from += srcStride, to += dstStride) {
        if (y < ahead) {
            __builtin_prefetch(from + rows * srcStride);
            __builtin_prefetch(from + secondFrom + rows * srcStride);
        }
        __m256i picked = pairPiece(from, secondFrom, select[0]);
        for (int p = 1; p < Pieces; p++)
            picked = _mm256_or_si256(picked, pairPiece(from + 16 * p, secondFrom, select[p]));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), picked);
    }
}

using PickPairRows = void (*)(const PickBlock &, const PickBlock &, const uint8_t *, ptrdiff_t, uint8_t *, ptrdiff_t,
                              int, int);

// Blocks pair up where both store 16 bytes, the second right after the
// first, from as many pieces.
bool pairable(const PickBlock &first, const PickBlock &second) {
    return first.bytes == 16 && second.bytes == 16 && second.dstByte == first.dstByte + 16 &&
           first.pieces == second.pieces;
}

__attribute__((target("avx2"))) void pickRowsAvx2(const PickBlock *plan, int blocks, const uint8_t *src,
                                                  ptrdiff_t srcStride, uint8_t *dst, ptrdiff_t dstStride, int rows) {
    static constexpr PickPairRows kPairForms[4] = {pickPairRows<1>, pickPairRows<2>, pickPairRows<3>, pickPairRows<4>};
    for (int y0 = 0; y0 < rows; y0 += kPickedRowsTogether) {
        const int chunk = std::min(kPickedRowsTogether, rows - y0);
        const int ahead = std::min(chunk, rows - y0 - chunk);
        for (int b = 0; b < blocks;) {
            const PickBlock &block = plan[b];
            const uint8_t *from = src + y0 * srcStride + block.srcByte;
            uint8_t *to = dst + y0 * dstStride + block.dstByte;
            if (b + 1 < blocks && pairable(block, plan[b + 1])) {
                kPairForms[block.pieces - 1](block, plan[b + 1], from, srcStride, to, dstStride, chunk, ahead);
                b += 2;
            } else {
                pickBlockRowsOf(block)(block, from, srcStride, to, dstStride, chunk, ahead);
                b++;
            }
        }
    }
}
#endif

constexpr PickKernels kPlainKernels{CpuLevel::Plain, nullptr};
#if MORVANE_X86_VECTORS
constexpr PickKernels kSsse3Kernels{CpuLevel::Ssse3, pickRowsSsse3};
constexpr PickKernels kAvx2Kernels{CpuLevel::Avx2, pickRowsAvx2};
#else
constexpr PickKernels kSsse3Kernels = kPlainKernels;
constexpr PickKernels kAvx2Kernels = kPlainKernels;
#endif

constexpr KernelLevels<PickKernels> kLevels{kPlainKernels, kSsse3Kernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const PickKernels &kChosenKernels = kLevels.at(availableCpuLevel());

// Plans the block of destination samples first .. first + count - 1,
// count samples making 16 or 8 bytes: the pieces loaded start at the
// block's first source byte, or end at the last byte the row reads, so
// they stay within the row.
template <typename T>
bool planBlock(const std::vector<ptrdiff_t> &column, int first, int count, PickBlock &block) {
    constexpr ptrdiff_t S = sizeof(T);
    const ptrdiff_t lowest = column.front() * S;
    const ptrdiff_t rowEnd = (column.back() + 1) * S;
    const ptrdiff_t begin = column[size_t(first)] * S;
    const ptrdiff_t end = (column[size_t(first + count - 1)] + 1) * S;
    // As few pieces as the block's sources span.
    const int pieces = int((end - begin + 15) / 16);
    if (pieces > 4 || rowEnd - lowest < 16 * pieces)
        return false;
    block.dstByte = first * S;
    block.bytes = int(count * S);
    block.srcByte = std::min(begin, rowEnd - 16 * pieces);
    block.pieces = pieces;
    for (int p = 0; p < 4; p++)
        for (int j = 0; j < 16; j++)
            block.select[p][j] = 0x80;
    for (int j = 0; j < count; j++)
        for (int c = 0; c < S; c++) {
            const ptrdiff_t byte = column[size_t(first + j)] * S + c - block.srcByte;
            block.select[byte / 16][j * S + c] = uint8_t(byte % 16);
        }
    return true;
}

}  // namespace

const PickKernels &pickKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const PickKernels &pickKernels() {
    return kChosenKernels;
}

// The last block is moved inward to end at the last column, drawing a few
// samples twice with the same values.
template <typename T>
ColumnPicking<T>::ColumnPicking(std::vector<ptrdiff_t> column, const PickKernels &kernels)
    : column_(std::move(column)), pick_(kernels.pickRows) {
    constexpr int L = 16 / int(sizeof(T));
    const int n = int(column_.size());
    if (!pick_ || n < L)
        return;
    // Blocks whose 16 bytes come from further apart go as two of 8 bytes.
    auto plan = [&](int first, int count) {
        PickBlock block;
        const bool planned = planBlock<T>(column_, first, count, block);
        if (planned)
            plan_.push_back(block);
        return planned;
    };
    for (int done = 0; done < n;) {
        const int first = std::min(done, n - L);
        done = first + L;
        if (plan(first, L))
            continue;
        for (const int half : {first, first + L / 2})
            if (!plan(half, L / 2))
                unplanned_.push_back({half, L / 2});
    }
}

template <typename T>
void ColumnPicking<T>::draw(const T *from, ptrdiff_t srcStride, T *out, ptrdiff_t dstStride, int rows) const {
    constexpr int L = 16 / int(sizeof(T));
    const ptrdiff_t *column = column_.data();
    if (!pick_ || column_.size() < size_t(L)) {
        for (int y = 0; y < rows; y++)
            for (size_t i = 0; i < column_.size(); i++)
                out[y * dstStride + ptrdiff_t(i)] = from[y * srcStride + column[i]];
        return;
    }
    if (!plan_.empty())
        pick_(plan_.data(), int(plan_.size()), reinterpret_cast<const uint8_t *>(from),
              srcStride * ptrdiff_t(sizeof(T)), reinterpret_cast<uint8_t *>(out), dstStride * ptrdiff_t(sizeof(T)),
              rows);
    for (const auto [first, count] : unplanned_)
        for (int y = 0; y < rows; y++)
            for (int i = first; i < first + count; i++)
                out[y * dstStride + i] = from[y * srcStride + column[i]];
}

template class ColumnPicking<uint8_t>;
template class ColumnPicking<uint16_t>;
template class ColumnPicking<float>;

}  // namespace morvane
