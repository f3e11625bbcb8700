// RowResampling: a squeeze of many rows planned once as blocks of SSSE3 byte
// shuffles and drawn with the shuffle kernel, the plain loops drawing what
// the plan leaves.
#include "primitives/lines.h"

#include "primitives/line_kernel_entries.h"
#include "primitives/line_loops.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cstdlib>

namespace morvane {

#if MORVANE_X86_VECTORS

// Picking samples with byte shuffles: 16 bytes of destination samples are
// gathered from 32 consecutive source bytes with two SSSE3 shuffles, one
// per half of the source bytes, or from 64 with four where the squeeze
// spreads them further. A plan of such blocks, worked out once, serves
// every row of a squeeze, and rows are what the squeeze spends its time on.
// The plain loops (line_loops.h) remain the reference, and draw whatever the plan
// cannot (samples too far apart, and the last ones of each half).

// Rows go in chunks, block by block within a chunk, so that each block's
// shuffle masks stay in registers while the chunk's rows stay in the cache.
constexpr int kShuffledRowsTogether = 32;

// One block of a plan on the rows of a chunk: its destination bytes
// gathered from `Pieces` 16-byte pieces of source bytes.
template <int Pieces>
__attribute__((target("ssse3"))) inline void shuffleBlockRows(const ShuffleBlock &block, const uint8_t *from,
                                                              ptrdiff_t srcStride, uint8_t *to, ptrdiff_t dstStride,
                                                              int chunk, int ahead) {
    __m128i picks[Pieces];
    for (int piece = 0; piece < Pieces; piece++)
        picks[piece] = _mm_load_si128(reinterpret_cast<const __m128i *>(block.picks[piece]));
    for (int y = 0; y < chunk; y++, from += srcStride, to += dstStride) {
        if (y < ahead)
            __builtin_prefetch(from + chunk * srcStride);
        __m128i picked = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), picks[0]);
        for (int piece = 1; piece < Pieces; piece++)
            picked = _mm_or_si128(
                picked,
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16 * piece)), picks[piece]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), picked);
    }
}

__attribute__((target("ssse3"))) void shuffleRowsSsse3(const ShuffleBlock *plan, int blocks, const uint8_t *src,
                                                       ptrdiff_t srcStride, uint8_t *dst, ptrdiff_t dstStride,
                                                       int rows) {
    for (int y0 = 0; y0 < rows; y0 += kShuffledRowsTogether) {
        const int chunk = std::min(kShuffledRowsTogether, rows - y0);
        // Each load asks for what the same block reads a chunk further
        // down, so that the rows arrive before they are drawn.
        const int ahead = std::min(chunk, rows - y0 - chunk);
        for (int b = 0; b < blocks; b++) {
            const ShuffleBlock &block = plan[b];
            const uint8_t *from = src + y0 * srcStride + block.srcByte;
            uint8_t *to = dst + y0 * dstStride + block.dstByte;
            if (block.pieces == 2)
                shuffleBlockRows<2>(block, from, srcStride, to, dstStride, chunk, ahead);
            else
                shuffleBlockRows<4>(block, from, srcStride, to, dstStride, chunk, ahead);
        }
    }
}

namespace {

// Plans the block of destination offsets i0 .. i0 + L - 1 (sign +1) or
// -(i0 + L - 1) .. -i0 (sign -1), L samples making 16 bytes, from a window
// of 32 source bytes, or of 64 where the samples lie further apart. The
// window stays within the source offsets -reach .. +reach that the line
// reads anyway, so planning fails when the samples lie more than 64 bytes
// apart or the line reads fewer bytes than the window.
template <typename T>
bool planBlock(int i0, int sign, double factor, ptrdiff_t reach, ShuffleBlock &block) {
    constexpr int L = 16 / sizeof(T);
    constexpr ptrdiff_t S = sizeof(T);
    ptrdiff_t source[L];  // source offset of destination sample j of the block
    for (int j = 0; j < L; j++) {
        const int i = sign > 0 ? i0 + j : i0 + L - 1 - j;
        source[j] = sign * static_cast<ptrdiff_t>(static_cast<int>(factor * i));
    }
    const ptrdiff_t first = *std::min_element(source, source + L) * S;
    const ptrdiff_t end = (*std::max_element(source, source + L) + 1) * S;
    const ptrdiff_t lowest = -reach * S;
    for (const ptrdiff_t window : {32, 64}) {
        const ptrdiff_t highest = (reach + 1) * S - window;
        if (end - first > window || highest < lowest)
            continue;
        block.dstByte = (sign > 0 ? i0 : -(i0 + L - 1)) * S;
        block.srcByte = std::clamp(first, lowest, highest);
        block.pieces = int(window / 16);
        int byte[16];
        for (int j = 0; j < L; j++)
            for (int c = 0; c < S; c++)
                byte[j * S + c] = int(source[j] * S + c - block.srcByte);
        setPicks(block, byte);
        return true;
    }
    return false;
}

// The next block of one half, from offset `done` outward; the last block is
// moved inward to end at the half's last offset, drawing a few samples twice
// with the same values. Half is at least L.
template <typename T>
bool planNextBlock(int half, int sign, double factor, ptrdiff_t reach, int &done, ShuffleBlock &block) {
    constexpr int L = 16 / sizeof(T);
    if (done >= half)
        return false;
    const int i0 = std::min(done, half - L);
    if (!planBlock<T>(i0, sign, factor, reach, block))
        return false;
    done = i0 + L;
    return true;
}

// Plans the next blocks of each half, from where the reach stands outward,
// at most kPlannedBlocks per half, for as long as blocks can be planned.
// Returns the number of blocks planned.
template <typename T>
int planSegment(int half, double factor, typename RowResampling<T>::Reach &reach, ShuffleBlock *plan) {
    constexpr int kMost = RowResampling<T>::kPlannedBlocks;
    const ptrdiff_t extent = std::abs(static_cast<ptrdiff_t>(static_cast<int>(factor * (half - 1))));
    int blocks = 0;
    for (int b = 0; b < kMost && reach.upperOpen; b++) {
        reach.upperOpen = planNextBlock<T>(half, +1, factor, extent, reach.upper, plan[blocks]);
        blocks += reach.upperOpen;
    }
    for (int b = 0; b < kMost && reach.lowerOpen; b++) {
        reach.lowerOpen = planNextBlock<T>(half, -1, factor, extent, reach.lower, plan[blocks]);
        blocks += reach.lowerOpen;
    }
    return blocks;
}

}  // namespace

#endif  // MORVANE_X86_VECTORS

// The first blocks of each half are planned here; half lines shorter than
// 16 samples, and kernels without byte shuffles, are all plain loop.
template <typename T>
RowResampling<T>::RowResampling(int count, double factor, const LineKernels &kernels)
    : count_(count), factor_(factor), shuffle_(kernels.shuffleRows) {
    reach_.upperOpen = reach_.lowerOpen = false;
#if MORVANE_X86_VECTORS
    const int half = count / 2;
    if (half >= 16 && shuffle_) {
        reach_ = Reach{};
        blocks_ = planSegment<T>(half, factor, reach_, plan_);
    }
#endif
}

template <typename T>
void RowResampling<T>::draw(const T *src, ptrdiff_t srcStride, T *dst, ptrdiff_t dstStride, int rows) const {
    if (rows <= 0)
        return;
    const int half = count_ / 2;
    Reach reach = reach_;
#if MORVANE_X86_VECTORS
    constexpr ptrdiff_t S = sizeof(T);
    const auto *srcBytes = reinterpret_cast<const uint8_t *>(src);
    auto *dstBytes = reinterpret_cast<uint8_t *>(dst);
    if (blocks_ > 0)
        shuffle_(plan_, blocks_, srcBytes, srcStride * S, dstBytes, dstStride * S, rows);
    // Lines longer than the plan: the rest planned block by block here.
    while (reach.upperOpen || reach.lowerOpen) {
        ShuffleBlock more[2 * kPlannedBlocks];
        const int blocks = planSegment<T>(half, factor_, reach, more);
        shuffle_(more, blocks, srcBytes, srcStride * S, dstBytes, dstStride * S, rows);
    }
#endif
    // Where one half got further, the plain loop draws a few of its samples
    // again, with the same values.
    resampleRowTail(std::min(reach.upper, reach.lower), half, src, srcStride, dst, dstStride, rows, factor_);
}

template class RowResampling<uint8_t>;
template class RowResampling<uint16_t>;
template class RowResampling<float>;

}  // namespace morvane
