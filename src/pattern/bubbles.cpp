// Bubbles: clip B is uncovered square by square in a random order. The cells
// next in line first show magnifying lenses of clip B's picture that grow in
// the first eighth of the transition, stand while cells are uncovered, and
// shrink away in the last eighth.
#include "pattern/bubbles.h"
#include "pattern/random_draw.h"
#include "primitives/discs.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/frames.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace morvane {

namespace {

// Half the side of a cell: a 32nd of the picture's longer side, at least 8.
constexpr int cellSizeOf(int width, int height) {
    return std::max(std::max(width, height) / 32, 8);
}

// Whole cells across a row of the grid.
constexpr int gridColumnsOf(int width, int cellSize) {
    return width / (2 * cellSize);
}

// The most columns a grid has, for pictures up to 65536 samples wide. (With
// q = longer side / 32, rounded down, a row holds at most (32q + 31) / 2q
// cells, 16 + 31 / 2q: wider pictures add none.)
constexpr int mostGridColumns() {
    int most = 0;
    for (int side = 1; side <= 65536; side++)
        most = std::max(most, gridColumnsOf(side, cellSizeOf(side, 1)));
    return most;
}

// Fills order[0 .. count - 1] with a permutation drawn from rand(): a draw
// that repeats an earlier slot is drawn again for the same slot. The extra
// entry order[count] repeats the first one.
void drawRevealOrder(int *order, int count) {
    for (int i = 0; i < count;) {
        const int candidate = randomBelow(count);
        if (std::find(order, order + i, candidate) == order + i)
            order[i++] = candidate;
    }
    order[count] = count > 0 ? order[0] : 0;
}

// Tables of lenses up to this radius, for frames up to 8192 samples wide or
// high: 0.24 MB at 1920 x 1080, 1.9 MB at 3840 x 2160, at most 18 MB.
constexpr int kMaxTabledRadius = 256;
static_assert(kMaxTabledRadius <= kMaxLensTableRadius);

// The lens tables only save time: without memory for them the lenses work
// out what they read as they are drawn.
void allocateLensTables(BubblesLayout &o) {
    if (o.cellSize > kMaxTabledRadius)
        return;
    try {
        o.lensTableStart.resize(size_t(o.cellSize) + 1);
        size_t entries = 0;
        for (int r = 1; r <= o.cellSize; r++) {
            o.lensTableStart[r] = entries;
            entries += lensTableSize(r);
        }
        o.lensTableStart[0] = entries;  // radius 0 draws nothing
        o.lensTables.resize(entries);
    } catch (const std::bad_alloc &) {
        o.lensTables = {};
        o.lensTableStart = {};
    }
}

}  // namespace

void sizeBubblesLayout(const TransitionData &d, BubblesLayout &o) {
    o.cellSize = cellSizeOf(d.viA.width, d.viA.height);
    o.cellCount = (d.viA.height / (2 * o.cellSize)) * gridColumnsOf(d.viA.width, o.cellSize);
    o.cellOrder.resize(size_t(o.cellCount) + 1);
    o.cellPosition.resize(size_t(o.cellCount));
    allocateLensTables(o);
}

void drawBubblesLayout(BubblesLayout &o) {
    drawRevealOrder(o.cellOrder.data(), o.cellCount);
    for (int i = 0; i < o.cellCount; i++)
        o.cellPosition[o.cellOrder[i]] = i;
    if (!o.lensTables.empty())
        for (int r = 1; r <= o.cellSize; r++)
            fillLensTable(r, kLensMagnification, true, o.lensTables.data() + o.lensTableStart[r]);
}

CellGrid cellGridOf(const BubblesLayout &layout, int width) {
    return {layout.cellSize, gridColumnsOf(width, layout.cellSize)};
}

BubblesTiming bubblesTimingOf(int k, int overlapFrames, int cellCount) {
    BubblesTiming t;
    t.e = overlapFrames / 8;
    // Cells per frame, so that all cells take seven eighths of the overlap.
    const float rate = static_cast<float>(cellCount / (overlapFrames * 7.0 * 0.125));
    t.revealed = k > t.e ? static_cast<int>(double(k - t.e) * rate) : 0;
    // A rounded-up rate must not count more cells than there are.
    t.revealed = std::min(t.revealed, cellCount);
    // The last eighth begins past 7N / 8 (7N leaves 32 bits once N passes
    // 306,783,378).
    int m = t.e;
    if (k < t.e)
        m = k;
    else if (k > 7 * wide(overlapFrames) / 8)
        m = overlapFrames - k;
    t.moving = static_cast<int>(double(m) * rate);
    t.lenses = static_cast<int>(double(t.e) * rate);
    return t;
}

int bubbleLensCount(const BubblesLayout &o, const BubblesTiming &t, bool staticLenses) {
    // A lens reads order positions up to revealed + q + 1 (revealed + q
    // when static); lenses that would read past the table's last entry,
    // which the last eighth of an overlap not a multiple of 8 can ask for,
    // are left out.
    if (t.lenses <= 0)
        return 0;
    const int lastPosition = o.cellCount - (staticLenses ? 0 : 1);
    return std::max(0, std::min(t.moving, lastPosition - t.revealed + 1));
}

// The lens of order position revealed + q lies over cell b, the cell one
// position further on (its own cell when static), and shows clip B's
// picture from between cell a and cell b.
Disc bubbleLens(const BubblesLayout &o, const CellGrid &grid, const BubblesTiming &t, int k, int q, bool staticLenses) {
    const int a = o.cellOrder[t.revealed + q];
    const int b = staticLenses ? a : o.cellOrder[t.revealed + q + 1];
    const int bx = grid.centreX(b);
    const int by = grid.centreY(b);
    const int64_t dx = grid.centreX(a) - bx;
    const int64_t dy = grid.centreY(a) - by;
    // Both cases divide by a positive count: q < moving <= L, and k < e.
    const int64_t full = int64_t(o.cellSize) * (t.lenses - q) / t.lenses;
    Disc disc{};
    if (k >= t.e) {
        disc.radius = static_cast<int>(full);
        disc.srcX = static_cast<int>(grid.centreX(a) - dx * q / t.lenses);
        disc.srcY = static_cast<int>(grid.centreY(a) - dy * q / t.lenses);
    } else {
        disc.radius = static_cast<int>(mulDiv(full, k, t.e));
        disc.srcX = static_cast<int>(bx + mulDiv(dx, k, t.e));
        disc.srcY = static_cast<int>(by + mulDiv(dy, k, t.e));
    }
    disc.dstX = bx;
    disc.dstY = by;
    disc.ringWidth = 0;
    disc.magnification = kLensMagnification;
    disc.graded = true;
    // Radii never exceed the cell size.
    if (!o.lensTables.empty() && disc.radius >= 1 && disc.radius <= o.cellSize)
        disc.lensTable = o.lensTables.data() + o.lensTableStart[disc.radius];
    return disc;
}

namespace {

struct Bubbles {
    static constexpr const char *name = "Bubbles";
    struct Options : BubblesLayout {
        int staticMode;
    };

    // The grid and its tables are sized here (no memory for the order of
    // the cells fails the filter); init draws the order into them.
    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        bool valid = true;
        o.staticMode = in.strictFlag("static", false, &valid) ? 1 : 0;
        if (!valid)
            return "Bubbles: static can be either 0 or 1 ";
        sizeBubblesLayout(d, o);
        return nullptr;
    }

    static void init(const TransitionData &, Options &o) { drawBubblesLayout(o); }

    static Rendered render(const RenderCall &call, const Options &o) {
        const BubblesTiming t = bubblesTimingOf(call.k, call.d.overlapFrames, o.cellCount);
        const CellGrid grid = cellGridOf(o, call.frameA->width(0));
        // Clip A's frame with clip B's uncovered cells, each sample copied
        // once, and clip A's properties; then the lenses. (Drawing each grid
        // row's lenses right after its cells was tried: it is slower, the
        // copies stream better plane by plane.)
        NewFrame out = newOutputFrame(call, call.frameA);
        const int gridRows = grid.cols > 0 ? o.cellCount / grid.cols : 0;
        for (int p = 0; p < call.d.viA.format.numPlanes; p++) {
            int y = 0;
            for (int row = 0; row <= gridRows; row++)
                y = drawCells(call, o, grid, t.revealed, p, out, row, y);
        }
        drawLenses(call, o, grid, t, out);
        return out;
    }

    // A stretch of a plane row, in samples, and the clip it comes from.
    struct Piece {
        int begin;
        int end;
        bool fromB;
    };

    // The pieces of the rows of one grid row: the first `revealed` cells of
    // the order come from clip B, neighbours that meet as one piece, and the
    // rest of the row from clip A. A colour sample belongs to the cell that
    // holds the plane-0 sample at the top-left of its block. Returns the
    // number of pieces, at most 2 * cols + 1.
    static int piecesOfGridRow(const Options &o, const CellGrid &grid, int row, int revealed, int width,
                               const ChromaRule &rule, Piece *pieces) {
        const int side = 2 * o.cellSize;
        int count = 0;
        int from = 0;  // first sample not yet in a piece
        for (int col = 0; col < grid.cols; col++) {
            if (o.cellPosition[row * grid.cols + col] >= revealed)
                continue;
            const int left = rule.ownXFrom(col * side), right = rule.ownXFrom((col + 1) * side);
            if (left > from)
                pieces[count++] = {from, left, false};
            if (count > 0 && pieces[count - 1].fromB && pieces[count - 1].end == left)
                pieces[count - 1].end = right;
            else
                pieces[count++] = {left, right, true};
            from = right;
        }
        if (from < width)
            pieces[count++] = {from, width, false};
        return count;
    }

    // Draws the rows of plane p from row y down to the end of grid row
    // `row`, or to the bottom of the plane for the row past the last one:
    // rows outside the grid from clip A, rows of the grid piece by piece.
    // Returns the first row not drawn.
    static int drawCells(const RenderCall &call, const Options &o, const CellGrid &grid, int revealed, int p,
                         NewFrame &out, int row, int y) {
        const BytePlane plane = bytePlane(&out, &call.d.viA.format, p);
        const size_t bps = size_t(plane.bytesPerSample);
        const uint8_t *a = call.frameA->readPtr(p);
        const uint8_t *b = call.frameB->readPtr(p);
        uint8_t *dst = out.writePtr(p);
        const ptrdiff_t strideA = call.frameA->stride(p);
        const ptrdiff_t strideB = call.frameB->stride(p);
        const ptrdiff_t strideOut = plane.stride;
        const int side = 2 * o.cellSize;
        const int gridRows = grid.cols > 0 ? o.cellCount / grid.cols : 0;
        const ChromaRule rule = chromaRuleOf(&call.d.viA.format, p);
        const int top = row < gridRows ? rule.ownYFrom(row * side) : plane.height;
        if (top > y)
            copyRows(dst + y * strideOut, strideOut, a + y * strideA, strideA, size_t(plane.width) * bps,
                     size_t(top - y));
        if (row >= gridRows)
            return std::max(y, top);
        Piece pieces[2 * 32 + 1];
        static_assert(2 * mostGridColumns() + 1 <= int(std::size(pieces)), "a grid row has more pieces than fit");
        const int count = piecesOfGridRow(o, grid, row, revealed, plane.width, rule, pieces);
        const int end = rule.ownYFrom((row + 1) * side);
        // Each row asks for the same pieces a few rows further down: the
        // two clips alternate cell by cell, which the processor does not
        // foresee as it does one stream.
        constexpr int kRowsAhead = 4;
        for (int r = top; r < end; r++)
            for (int i = 0; i < count; i++) {
                const Piece &piece = pieces[i];
                const ptrdiff_t stride = piece.fromB ? strideB : strideA;
                const uint8_t *src = (piece.fromB ? b : a) + r * stride + piece.begin * bps;
                const size_t bytes = size_t(piece.end - piece.begin) * bps;
                if (r + kRowsAhead < end)
                    for (size_t x = 0; x < bytes; x += 64)
                        __builtin_prefetch(src + kRowsAhead * stride + x);
                std::memcpy(dst + r * strideOut + piece.begin * bps, src, bytes);
            }
        return end;
    }

    static void drawLenses(const RenderCall &call, const Options &o, const CellGrid &grid, const BubblesTiming &t,
                           NewFrame &out) {
        const int count = bubbleLensCount(o, t, o.staticMode != 0);
        if (count <= 0)
            return;
        const Format *format = &call.d.viA.format;
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            if (format->numPlanes == 1) {
                const PlaneView<const T> src = readPlane<T>(call.frameB, 0);
                const PlaneView<T> dst = writePlane<T>(&out, 0);
                for (int q = 0; q < count; q++)
                    copyDisc<T>(src, dst, bubbleLens(o, grid, t, call.k, q, o.staticMode != 0));
                return;
            }
            const DiscPlanes<const T> src{readPlane<T>(call.frameB, 0), readPlane<T>(call.frameB, 1),
                                          readPlane<T>(call.frameB, 2)};
            const DiscPlanes<T> dst{writePlane<T>(&out, 0), writePlane<T>(&out, 1), writePlane<T>(&out, 2)};
            const int shiftW = chromaShiftW(format, 1);
            const int shiftH = chromaShiftH(format, 1);
            for (int q = 0; q < count; q++)
                copyDiscPlanes<T>(src, dst, shiftW, shiftH, bubbleLens(o, grid, t, call.k, q, o.staticMode != 0));
        });
    }
};

}  // namespace

const FilterRegistration bubblesRegistration{"Bubbles", "clip:clip;clipb:clip;overlap:float:opt;static:int:opt;",
                                             &filterOps<Bubbles>};

}  // namespace morvane
