// Pictures that only ever gain samples of clip B: each sample shows clip B
// from some transition frame on, or never, and what is painted stays. Init
// draws such a transition once, shape after shape in the order of their
// frames, into a map of the first frame of each sample; a frame is then one
// pass that takes each sample from clip B or from clip A, at a cost that does
// not depend on how many shapes the frame shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

// The first frame of each sample of a plane, row by row, in entries of 1, 2
// or 4 bytes as the number of frames needs; all bits set marks a sample that
// no frame paints. Read-only once drawn, so frames are made from it on many
// threads at once.
class FirstFrameMap {
public:
    FirstFrameMap() = default;
    // Every sample unpainted, for frames 0 .. frames - 1.
    FirstFrameMap(int width, int height, int frames);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t never() const { return never_; }

    uint32_t at(int x, int y) const;
    void set(int x, int y, uint32_t frame);

    // The map of a plane subsampled by shiftW and shiftH whose samples show
    // clip B when the first-plane position on their grid does: (x, y) takes
    // this map's (x << shiftW, y << shiftH).
    FirstFrameMap sampledOnGrid(int width, int height, int shiftW, int shiftH) const;

    // Notes each row's first and last frame, for the rows that go in one
    // copy. Called once the map is drawn.
    void summariseRows();

    // One plane of frame `frame`: clip B's sample where it is painted by
    // then, clip A's elsewhere. Strides in bytes; the plane's size is the map's.
    void composePlane(uint8_t *dst, ptrdiff_t dstStride, const uint8_t *fromA, ptrdiff_t strideA, const uint8_t *fromB,
                      ptrdiff_t strideB, int bytesPerSample, uint32_t frame) const;

private:
    int width_ = 0;
    int height_ = 0;
    int entryBytes_ = 1;
    uint32_t never_ = 0xFF;
    std::vector<uint8_t> entries_;
    std::vector<uint32_t> rowFirst_, rowLast_;  // never for a row some sample of which is never painted
};

// Draws into a map while init walks through the shapes in the order of
// their frames, so that a sample keeps the first frame that paints it. Each
// row links every painted sample on towards the next unpainted one, so a
// run of samples painted already costs next to nothing, however often
// shapes cover it again; and rows with nothing left to paint inside a window
// of columns are linked on alike.
class FirstFrameMarker {
public:
    explicit FirstFrameMarker(FirstFrameMap &map);

    // The columns [begin, end) that decide when a row is full: openRow
    // passes over the rows with nothing left to paint there.
    void setRowWindow(int begin, int end);

    // Paints the samples of [begin, end) of row y not painted yet; positions
    // outside the plane are left out. Frames never decrease from one call to
    // the next.
    void paintRun(int y, int begin, int end, uint32_t frame);
    void paint(int x, int y, uint32_t frame) { paintRun(y, x, x + 1, frame); }

    // True when every sample of [begin, end) of row y inside the plane is
    // painted already.
    bool painted(int y, int begin, int end);

    // The first row from y on with a sample left to paint inside the
    // window; the plane's height when there is none.
    int openRow(int y);

private:
    int nextUnpainted(int y, int x);
    void noteIfFull(int y);

    FirstFrameMap &map_;
    int width_, height_;
    int windowBegin_, windowEnd_;
    std::vector<uint32_t> nextInRow_;  // width + 1 links a row: a column itself while unpainted
    std::vector<uint32_t> nextRow_;    // height + 1 links: a row itself while open
};

}  // namespace morvane
