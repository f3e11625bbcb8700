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
    };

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
        return nullptr;
    }

    static void init(const TransitionData &, Options &o) {
        drawRevealOrder(o.cellOrder, o.cellCount);
        for (int i = 0; i < o.cellCount; i++)
            o.cellPosition[o.cellOrder[i]] = i;
    }

    static void releaseOptions(Options &o) {
        delete[] o.cellOrder;
        o.cellOrder = nullptr;
        o.cellPosition = nullptr;
    }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const BubblesTiming t = timingOf(call.k, call.d.overlapFrames, o.cellCount);
        const CellGrid grid{o.cellSize, vsapi->getFrameWidth(call.frameA, 0) / (2 * o.cellSize)};
        VSFrameRef *out = vsapi->copyFrame(call.frameA, call.core);
        uncoverCells(call, o, grid, t.revealed, out);
        drawLenses(call, o, grid, t, out);
        return out;
    }

    // Copies the first `revealed` cells of the order from clip B, plane by
    // plane. Uncovered neighbours in a grid row whose pieces meet in the
    // plane are copied as one piece.
    static void uncoverCells(const RenderCall &call, const Options &o, const CellGrid &grid, int revealed,
                             VSFrameRef *out) {
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        const int side = 2 * o.cellSize;
        const int rows = grid.cols > 0 ? o.cellCount / grid.cols : 0;
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane plane = bytePlane(call.frameB, format, p, vsapi);
            const uint8_t *src = vsapi->getReadPtr(call.frameB, p);
            uint8_t *dst = vsapi->getWritePtr(out, p);
            const int cellW = side >> plane.shiftW, cellH = side >> plane.shiftH;
            for (int row = 0; row < rows; row++) {
                const ptrdiff_t top = ptrdiff_t((row * side) >> plane.shiftH) * plane.stride;
                for (int col = 0; col < grid.cols;) {
                    if (o.cellPosition[row * grid.cols + col] >= revealed) {
                        col++;
                        continue;
                    }
                    const int left = (col * side) >> plane.shiftW;
                    int right = left + cellW;
                    for (col++; col < grid.cols && o.cellPosition[row * grid.cols + col] < revealed &&
                                ((col * side) >> plane.shiftW) == right;
                         col++)
                        right += cellW;
                    const ptrdiff_t offset = top + ptrdiff_t(left) * plane.bytesPerSample;
                    vs_bitblt(dst + offset, plane.stride, src + offset, plane.stride,
                              size_t(right - left) * plane.bytesPerSample, size_t(cellH));
                }
            }
        }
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

void VS_CC bubblesCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    createTransition<Bubbles>(in, out, core, vsapi);
}

}  // namespace morvane
