/*
 * Puts a frame together from two clips with a map that holds, per sample, the first frame on which
 * clip B shows. A marker paints runs into the map and passes over samples it has already painted,
 * so the earliest paint call wins. Once painting is done, summariseRows has to run before
 * composePlane, which uses the per-row bounds to copy whole rows and selects sample by sample only
 * in mixed ones. A map made by sampledOnGrid needs its own summariseRows call.
 */
#include "pattern/first_frames.h"

#include "plugin/cpu_level.h"
#include "transition/samples.h"

#include <algorithm>
#include <cstring>

namespace morvane {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Whether the rows are put together in 32-byte vectors: chosen once, when
// the library loads.
const bool kWideVectors = availableCpuLevel() >= CpuLevel::Avx2;
#endif

// to[x] = fromB[x] where first[x] <= frame, else fromA[x], without a branch
// per sample, so that the loop runs in vectors.
template <typename T, typename K>
void selectRowPlain(T *__restrict to, const T *__restrict fromA, const T *__restrict fromB, const K *__restrict first,
                    K frame, int width) {
    for (int x = 0; x < width; x++) {
        // The comparison gives 0 or 1, and subtracting it from 0 gives no bits or all bits: with
        // frame 5, an entry of 3 yields 0xFF for bytes and takes clip B, an entry of 9 yields 0
        // and takes clip A. The outer casts undo the promotion of narrow types to int.
        const T fromBMask = T(T(0) - T(first[x] <= frame));
        to[x] = T((fromB[x] & fromBMask) | (fromA[x] & T(~fromBMask)));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The target attribute applies to this function alone, so it may be called only after the CPU
// check behind kWideVectors. Its loop must give the same result as selectRowPlain.
template <typename T, typename K>
__attribute__((target("avx2"))) void selectRowAvx2(T *__restrict to, const T *__restrict fromA,
                                                   const T *__restrict fromB, const K *__restrict first, K frame,
                                                   int width) {
    for (int x = 0; x < width; x++) {
        const T fromBMask = T(T(0) - T(first[x] <= frame));
        to[x] = T((fromB[x] & fromBMask) | (fromA[x] & T(~fromBMask)));
    }
}
#endif

template <typename T, typename K>
void selectRow(T *to, const T *fromA, const T *fromB, const K *first, K frame, int width) {
#if defined(__x86_64__) || defined(__i386__)
    if (kWideVectors)
        return selectRowAvx2(to, fromA, fromB, first, frame, width);
#endif
    selectRowPlain(to, fromA, fromB, first, frame, width);
}

// Rows from clip A until painted, from clip B once all of it is, and
// sample by sample between. T moves a sample of its width; K is the entry.
template <typename T, typename K>
void composeRows(const K *entries, const uint32_t *rowFirst, const uint32_t *rowLast, int width, int height,
                 uint8_t *dst, ptrdiff_t dstStride, const uint8_t *fromA, ptrdiff_t strideA, const uint8_t *fromB,
                 ptrdiff_t strideB, uint32_t frame) {
    const size_t rowBytes = size_t(width) * sizeof(T);
    for (int y = 0; y < height; y++) {
        uint8_t *to = dst + ptrdiff_t(y) * dstStride;
        const uint8_t *a = fromA + ptrdiff_t(y) * strideA;
        const uint8_t *b = fromB + ptrdiff_t(y) * strideB;
        // A row with entries from 3 to 9 is clip A up to frame 2, clip B from frame 9, and mixed
        // between. In the mixed case frame is below rowLast, which fits K, so narrowing frame to K
        // loses nothing.
        if (rowFirst[y] > frame)
            std::memcpy(to, a, rowBytes);
        else if (rowLast[y] <= frame)
            std::memcpy(to, b, rowBytes);
        else
            selectRow(reinterpret_cast<T *>(to), reinterpret_cast<const T *>(a), reinterpret_cast<const T *>(b),
                      entries + size_t(y) * size_t(width), K(frame), width);
    }
}

}  // namespace

// The entry width leaves the all-ones value free to mean never: 255 frames number 0 to 254 and fit
// a byte, 256 frames need two. Filling with 0xFF bytes gives that value at each width.
FirstFrameMap::FirstFrameMap(int width, int height, int frames)
    : width_(width), height_(height), entryBytes_(frames <= 0xFF     ? 1
                                                  : frames <= 0xFFFF ? 2
                                                                     : 4),
      never_(entryBytes_ == 1   ? 0xFFu
             : entryBytes_ == 2 ? 0xFFFFu
                                : 0xFFFFFFFFu),
      entries_(size_t(width) * size_t(height) * size_t(entryBytes_), uint8_t(0xFF)) {}

uint32_t FirstFrameMap::at(int x, int y) const {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    switch (entryBytes_) {
    case 1:
        return entries_[i];
    case 2: {
        uint16_t v;
        std::memcpy(&v, entries_.data() + 2 * i, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, entries_.data() + 4 * i, 4);
        return v;
    }
    }
}

// Narrows frame to the entry width without a check and leaves the row summaries as they were.
void FirstFrameMap::set(int x, int y, uint32_t frame) {
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    switch (entryBytes_) {
    case 1:
        entries_[i] = uint8_t(frame);
        break;
    case 2: {
        const uint16_t v = uint16_t(frame);
        std::memcpy(entries_.data() + 2 * i, &v, 2);
        break;
    }
    default:
        std::memcpy(entries_.data() + 4 * i, &frame, 4);
        break;
    }
}

// Each sample takes the entry at the top-left of its block, so with shiftW 1 column 3 reads column
// 6. Samples whose block starts outside this map stay at never.
FirstFrameMap FirstFrameMap::sampledOnGrid(int width, int height, int shiftW, int shiftH) const {
    FirstFrameMap sampled;
    sampled.width_ = width;
    sampled.height_ = height;
    sampled.entryBytes_ = entryBytes_;
    sampled.never_ = never_;
    sampled.entries_.assign(size_t(width) * size_t(height) * size_t(entryBytes_), uint8_t(0xFF));
    for (int y = 0; y < height && (y << shiftH) < height_; y++)
        for (int x = 0; x < width && (x << shiftW) < width_; x++)
            sampled.set(x, y, at(x << shiftW, y << shiftH));
    return sampled;
}

void FirstFrameMap::summariseRows() {
    rowFirst_.assign(size_t(height_), never_);
    rowLast_.assign(size_t(height_), 0);
    for (int y = 0; y < height_; y++) {
        uint32_t first = never_, last = width_ > 0 ? 0 : never_;
        for (int x = 0; x < width_; x++) {
            const uint32_t f = at(x, y);
            first = std::min(first, f);
            last = std::max(last, f);
        }
        rowFirst_[size_t(y)] = first;
        rowLast_[size_t(y)] = last;
    }
}

// Four-byte values are handled as uint32_t because the selection masks bits, which float does not
// allow.
void FirstFrameMap::composePlane(uint8_t *dst, ptrdiff_t dstStride, const uint8_t *fromA, ptrdiff_t strideA,
                                 const uint8_t *fromB, ptrdiff_t strideB, int bytesPerSample, uint32_t frame) const {
    withSampleWidth<uint32_t>(bytesPerSample, [&]<typename T>() {
        withSampleWidth<uint32_t>(entryBytes_, [&]<typename K>() {
            composeRows<T, K>(reinterpret_cast<const K *>(entries_.data()), rowFirst_.data(), rowLast_.data(), width_,
                              height_, dst, dstStride, fromA, strideA, fromB, strideB, frame);
        });
    });
}

FirstFrameMarker::FirstFrameMarker(FirstFrameMap &map)
    : map_(map), width_(map.width()), height_(map.height()), windowBegin_(0), windowEnd_(map.width()),
      nextInRow_(size_t(map.width() + 1) * size_t(map.height())), nextRow_(size_t(map.height()) + 1) {
    // Each column links to itself while unpainted. The extra link at index width is never painted,
    // so each search ends there.
    for (int y = 0; y < height_; y++)
        for (int x = 0; x <= width_; x++)
            nextInRow_[size_t(y) * size_t(width_ + 1) + size_t(x)] = uint32_t(x);
    setRowWindow(0, width_);
}

// Painted samples keep their links, but row links are rebuilt, since a row full in the old window
// may be open in the new one. An empty window makes every row full.
void FirstFrameMarker::setRowWindow(int begin, int end) {
    windowBegin_ = std::max(begin, 0);
    windowEnd_ = std::min(end, width_);
    for (int y = 0; y <= height_; y++)
        nextRow_[size_t(y)] = uint32_t(y);
    for (int y = 0; y < height_; y++)
        noteIfFull(y);
}

// The first unpainted column from x on (the width when none), halving the
// path on the way so that long painted stretches are crossed in a step or two.
int FirstFrameMarker::nextUnpainted(int y, int x) {
    uint32_t *links = nextInRow_.data() + size_t(y) * size_t(width_ + 1);
    uint32_t at = uint32_t(x);
    while (links[at] != at) {
        // With links 2 to 3 to 4 to 5 and column 5 free, a search from 2 relinks 2 to 4, steps to
        // 4, then reaches 5.
        links[at] = links[links[at]];
        at = links[at];
    }
    return int(at);
}

void FirstFrameMarker::noteIfFull(int y) {
    // Only a row still linked to itself is changed, so a link already shortened past several full
    // rows is not set back to y + 1.
    if (nextRow_[size_t(y)] == uint32_t(y) &&
        (windowBegin_ >= windowEnd_ || nextUnpainted(y, windowBegin_) >= windowEnd_))
        nextRow_[size_t(y)] = uint32_t(y + 1);
}

void FirstFrameMarker::paintRun(int y, int begin, int end, uint32_t frame) {
    if (y < 0 || y >= height_)
        return;
    begin = std::max(begin, 0);
    end = std::min(end, width_);
    if (begin >= end)
        return;
    uint32_t *links = nextInRow_.data() + size_t(y) * size_t(width_ + 1);
    // With columns 3 to 5 painted, a run from 2 up to 7 sets 2, jumps to 6, sets it and stops.
    // Since x + 1 is at most the width, the lookup stays within the row's links.
    for (int x = nextUnpainted(y, begin); x < end; x = nextUnpainted(y, x + 1)) {
        map_.set(x, y, frame);
        links[x] = uint32_t(x + 1);
    }
    // A run outside the window cannot complete the row there.
    if (begin < windowEnd_ && end > windowBegin_)
        noteIfFull(y);
}

// Rows outside the picture and empty ranges count as painted. The lookup shortens links, so even
// this query writes to the marker.
bool FirstFrameMarker::painted(int y, int begin, int end) {
    if (y < 0 || y >= height_)
        return true;
    begin = std::max(begin, 0);
    end = std::min(end, width_);
    return begin >= end || nextUnpainted(y, begin) >= end;
}

// Finds the first row from y on that still has an unpainted sample in the window, or the height
// when none has, by the same link halving as nextUnpainted.
int FirstFrameMarker::openRow(int y) {
    if (y >= height_)
        return height_;
    uint32_t at = uint32_t(std::max(y, 0));
    while (nextRow_[at] != at) {
        nextRow_[at] = nextRow_[nextRow_[at]];
        at = nextRow_[at];
    }
    return int(at);
}

}  // namespace morvane
