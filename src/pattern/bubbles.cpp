// Bubbles: clip B is uncovered square by square in a random order. The cells
// next in line first show magnifying lenses of clip B's picture that grow in
// the first eighth of the transition, stand while cells are uncovered, and
// shrink away in the last eighth.
#include "pattern/disc_primitives.h"
#include "plugin/filters.h"
#include "plugin/samples.h"
#include "plugin/transition.h"

#include <VSHelper.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace morvane {

namespace {

constexpr double kLensMagnification = 4.0;

// Where a cell of the grid lies, in first-plane samples.
struct CellGrid {
    int cellSize;  // half the side of a cell
    int cols;

    int left(int c) const { return (c % cols) * 2 * cellSize; }
    int top(int c) const { return (c / cols) * 2 * cellSize; }
    int centreX(int c) const { return left(c) + cellSize; }
    int centreY(int c) const { return top(c) + cellSize; }
};

// Fills order[0 .. count - 1] with a permutation drawn from rand(): a draw
// that repeats an earlier slot is drawn again for the same slot. The extra
// entry order[count] repeats the first one.
void drawRevealOrder(int *order, int count) {
    for (int i = 0; i < count;) {
        const int candidate = std::rand() % count;
        if (std::find(order, order + i, candidate) == order + i)
            order[i++] = candidate;
    }
    order[count] = count > 0 ? order[0] : 0;
}

// The timing of frame k: cells already uncovered, lenses standing, and the
// lens count of the middle part that sizes them.
struct BubblesTiming {
    int e;         // length of the first and last eighth
    int revealed;  // cells uncovered
    int moving;    // lenses drawn
    int lenses;    // lens count of the middle part (L)
};

BubblesTiming timingOf(int k, int overlapFrames, int cellCount) {
    BubblesTiming t;
    t.e = overlapFrames / 8;
    // Cells per frame, so that all cells take seven eighths of the overlap.
    const float rate = static_cast<float>(cellCount / (overlapFrames * 7.0 * 0.125));
    t.revealed = k > t.e ? static_cast<int>(double(k - t.e) * rate) : 0;
    // A rounded-up rate must not count more cells than there are.
    t.revealed = std::min(t.revealed, cellCount);
    int m = t.e;
    if (k < t.e)
        m = k;
    else if (k > (7 * overlapFrames) / 8)
        m = overlapFrames - k;
    t.moving = static_cast<int>(double(m) * rate);
    t.lenses = static_cast<int>(double(t.e) * rate);
    return t;
}

struct Bubbles {
    static constexpr const char *name = "Bubbles";
    struct Options {
        int staticMode;
        int cellSize;
        int cellCount;
        int *cellOrder;     // cellCount + 1 entries
        int *cellPosition;  // where each cell stands in cellOrder; in the same block
        // What the lenses of every radius 1 .. cellSize read, drawn in init;
        // the table of radius r starts at lensTableStart[r]. Null for cells
        // too large to keep tables for, or when there was no memory for
        // them: the lenses then work it out as they are drawn.
        LensOffset *lensTables;
        size_t *lensTableStart;
    };

    // Tables of lenses up to this radius, for frames up to 8192 samples
    // wide or high: 0.24 MB at 1920 x 1080, 1.9 MB at 3840 x 2160, at most
    // 18 MB.
    static constexpr int kMaxTabledRadius = 256;
    static_assert(kMaxTabledRadius <= kMaxLensTableRadius);

    // The grid and its table are sized here, where a failed allocation can
    // still be reported; init draws the order into the table.
    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        bool valid = true;
        o.staticMode = in.strictFlag("static", false, &valid) ? 1 : 0;
        if (!valid)
            return "Bubbles: static can be either 0 or 1 ";
        o.cellSize = std::max(std::max(d.viA.width, d.viA.height) / 32, 8);
        o.cellCount = (d.viA.height / (2 * o.cellSize)) * (d.viA.width / (2 * o.cellSize));
        o.cellOrder = new (std::nothrow) int[2 * size_t(o.cellCount) + 1];
        if (!o.cellOrder)
            return "Bubbles: out of memory for the order of the cells";
        o.cellPosition = o.cellOrder + o.cellCount + 1;
        allocateLensTables(o);
        return nullptr;
    }

    static void allocateLensTables(Options &o) {
        o.lensTables = nullptr;
        o.lensTableStart = nullptr;
        if (o.cellSize > kMaxTabledRadius)
            return;
        o.lensTableStart = new (std::nothrow) size_t[size_t(o.cellSize) + 1];
        if (!o.lensTableStart)
            return;
        size_t entries = 0;
        for (int r = 1; r <= o.cellSize; r++) {
            o.lensTableStart[r] = entries;
            entries += lensTableSize(r);
        }
        o.lensTableStart[0] = entries;  // radius 0 draws nothing
        o.lensTables = new (std::nothrow) LensOffset[entries];
        if (!o.lensTables) {
            delete[] o.lensTableStart;
            o.lensTableStart = nullptr;
        }
    }

    static void init(const TransitionData &, Options &o) {
        drawRevealOrder(o.cellOrder, o.cellCount);
        for (int i = 0; i < o.cellCount; i++)
            o.cellPosition[o.cellOrder[i]] = i;
        if (o.lensTables)
            for (int r = 1; r <= o.cellSize; r++)
                fillLensTable(r, kLensMagnification, true, o.lensTables + o.lensTableStart[r]);
    }

    static void releaseOptions(Options &o) {
        delete[] o.cellOrder;
        delete[] o.lensTables;
        delete[] o.lensTableStart;
        o.cellOrder = nullptr;
        o.cellPosition = nullptr;
        o.lensTables = nullptr;
        o.lensTableStart = nullptr;
    }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const BubblesTiming t = timingOf(call.k, call.d.overlapFrames, o.cellCount);
        const CellGrid grid{o.cellSize, vsapi->getFrameWidth(call.frameA, 0) / (2 * o.cellSize)};
        // Clip A's frame with clip B's uncovered cells, each sample copied
        // once, and clip A's properties; then the lenses. (Drawing each grid
        // row's lenses right after its cells was tried: it is slower, the
        // copies stream better plane by plane.)
        VSFrameRef *out = newOutputFrame(call, call.frameA);
        const int gridRows = grid.cols > 0 ? o.cellCount / grid.cols : 0;
        for (int p = 0; p < call.d.viA.format->numPlanes; p++) {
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
    // rest of the row from clip A. Returns the number of pieces, at most
    // 2 * cols + 1.
    static int piecesOfGridRow(const Options &o, const CellGrid &grid, int row, int revealed, int width, int shiftW,
                               Piece *pieces) {
        const int side = 2 * o.cellSize;
        const int cellW = side >> shiftW;
        int count = 0;
        int from = 0;  // first sample not yet in a piece
        for (int col = 0; col < grid.cols; col++) {
            if (o.cellPosition[row * grid.cols + col] >= revealed)
                continue;
            const int left = (col * side) >> shiftW;
            if (left > from)
                pieces[count++] = {from, left, false};
            if (count > 0 && pieces[count - 1].fromB && pieces[count - 1].end == left)
                pieces[count - 1].end = left + cellW;
            else
                pieces[count++] = {left, left + cellW, true};
            from = left + cellW;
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
                         VSFrameRef *out, int row, int y) {
        const VSAPI *vsapi = call.vsapi;
        const BytePlane plane = bytePlane(out, call.d.viA.format, p, vsapi);
        const size_t bps = size_t(plane.bytesPerSample);
        const uint8_t *a = vsapi->getReadPtr(call.frameA, p);
        const uint8_t *b = vsapi->getReadPtr(call.frameB, p);
        uint8_t *dst = vsapi->getWritePtr(out, p);
        const ptrdiff_t strideA = vsapi->getStride(call.frameA, p);
        const ptrdiff_t strideB = vsapi->getStride(call.frameB, p);
        const ptrdiff_t strideOut = plane.stride;
        const int side = 2 * o.cellSize;
        const int gridRows = grid.cols > 0 ? o.cellCount / grid.cols : 0;
        const int top = row < gridRows ? (row * side) >> plane.shiftH : plane.height;
        if (top > y)
            vs_bitblt(dst + y * strideOut, int(strideOut), a + y * strideA, int(strideA), size_t(plane.width) * bps,
                      size_t(top - y));
        if (row >= gridRows)
            return std::max(y, top);
        Piece pieces[2 * 32 + 1];  // a grid has fewer than 32 columns
        const int count = piecesOfGridRow(o, grid, row, revealed, plane.width, plane.shiftW, pieces);
        const int end = top + (side >> plane.shiftH);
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

    // The lens of order position revealed + q lies over cell b, the cell one
    // position further on (its own cell when static), and shows clip B's
    // picture from between cell a and cell b.
    static Disc lensOf(const Options &o, const CellGrid &grid, const BubblesTiming &t, int k, int q) {
        const int a = o.cellOrder[t.revealed + q];
        const int b = o.staticMode ? a : o.cellOrder[t.revealed + q + 1];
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
            disc.radius = static_cast<int>(full * k / t.e);
            disc.srcX = static_cast<int>(bx + dx * k / t.e);
            disc.srcY = static_cast<int>(by + dy * k / t.e);
        }
        disc.dstX = bx;
        disc.dstY = by;
        disc.ringWidth = 0;
        disc.magnification = kLensMagnification;
        disc.graded = true;
        // Radii never exceed the cell size.
        if (o.lensTables && disc.radius >= 1 && disc.radius <= o.cellSize)
            disc.lensTable = o.lensTables + o.lensTableStart[disc.radius];
        return disc;
    }

    static void drawLenses(const RenderCall &call, const Options &o, const CellGrid &grid, const BubblesTiming &t,
                           VSFrameRef *out) {
        // A lens reads order positions up to revealed + q + 1 (revealed + q
        // when static); lenses that would read past the table's last entry,
        // which the last eighth of an overlap not a multiple of 8 can ask
        // for, are left out.
        const int lastPosition = o.cellCount - (o.staticMode ? 0 : 1);
        const int count = std::min(t.moving, lastPosition - t.revealed + 1);
        if (count <= 0 || t.lenses <= 0)
            return;
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        withDiscSampleType(format->bytesPerSample, [&]<typename T>() {
            if (format->numPlanes == 1) {
                const PlaneView<const T> src = readPlane<T>(call.frameB, 0, vsapi);
                const PlaneView<T> dst = writePlane<T>(out, 0, vsapi);
                for (int q = 0; q < count; q++)
                    copyDisc<T>(src, dst, lensOf(o, grid, t, call.k, q));
                return;
            }
            const DiscPlanes<const T> src{readPlane<T>(call.frameB, 0, vsapi), readPlane<T>(call.frameB, 1, vsapi),
                                          readPlane<T>(call.frameB, 2, vsapi)};
            const DiscPlanes<T> dst{writePlane<T>(out, 0, vsapi), writePlane<T>(out, 1, vsapi),
                                    writePlane<T>(out, 2, vsapi)};
            const int shiftW = chromaShiftW(format, 1);
            const int shiftH = chromaShiftH(format, 1);
            for (int q = 0; q < count; q++)
                copyDiscPlanes<T>(src, dst, shiftW, shiftH, lensOf(o, grid, t, call.k, q));
        });
    }
};

}  // namespace

void VS_CC bubblesCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) noexcept {
    createTransition<Bubbles>(in, out, core, vsapi);
}

}  // namespace morvane
