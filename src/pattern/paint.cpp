// Paint: clip B is painted over clip A in one of four patterns: a fence of two
// rails and slanted pickets put up one by one, brush strokes, rings that
// accumulate, or a wall of bricks rising from the bottom. Every painted sample
// comes from the same place of clip B's frame.
#include "pattern/disc_primitives.h"
#include "plugin/filters.h"
#include "plugin/samples.h"
#include "plugin/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace morvane {

namespace {

enum PaintStyle { Fence = 1, Strokes, Rings, Bricks };

// A remainder by a modulus of the first plane carried over to a plane with
// shift sW, such as 3 >> sW. Shifts of 2 or more make some of them 0; those
// terms are taken as 0, which is what a modulus of 1 gives.
int planeModulus(int modulus, int shiftW) {
    return std::max(modulus >> shiftW, 1);
}

// The plane of the output being painted and the same plane of clip B, as
// samples of type T (a type of the sample's width).
template <typename T>
struct PaintPlanes {
    PlaneView<const T> src;
    PlaneView<T> dst;
    int shiftW;
    int shiftH;

    // Copies (row, column) from clip B, nothing outside the plane.
    void copy(int row, int col) const {
        if (row >= 0 && row < dst.height && col >= 0 && col < dst.width)
            dst.row(row)[col] = src.row(row)[col];
    }
    // Copies columns [first, end) of a row.
    void copyRun(int row, int first, int end) const {
        first = std::max(first, 0);
        end = std::min(end, dst.width);
        if (row < 0 || row >= dst.height || first >= end)
            return;
        std::memcpy(dst.row(row) + first, src.row(row) + first, size_t(end - first) * sizeof(T));
    }
};

// The sample-width instances of the painting loops, chosen once per frame.
template <typename Fn>
void forEachPlane(const RenderCall &call, VSFrameRef *out, Fn &&fn) {
    const VSFormat *format = call.d.viA.format;
    withDiscSampleType(format->bytesPerSample, [&]<typename T>() {
        for (int p = 0; p < format->numPlanes; p++) {
            const PaintPlanes<T> planes{readPlane<T>(call.frameB, p, call.vsapi), writePlane<T>(out, p, call.vsapi),
                                        chromaShiftW(format, p), chromaShiftH(format, p)};
            fn(planes);
        }
    });
}

struct FrameSize {
    int width;
    int height;
    int n;  // overlap frames
};

// Two rails across the picture, ragged at both edges, then one picket a
// frame: parallelograms stepP wide and 8/9 of the plane high whose left edge
// drifts right by `slant` over their height, with ragged tops and bottoms.
template <typename T>
void paintFence(const PaintPlanes<T> &pl, const FrameSize &f, const std::vector<int> &order, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const int base = std::max(f.height / 16, 8) >> pl.shiftH;
    const float step = std::max(float(f.width) / float(f.n), 4.0f);
    const float stepP = step / float(1 << pl.shiftW);
    const float slant = (float(pw) - stepP) / float(f.n);
    const int height = (8 * ph) / 9;
    const int m4 = planeModulus(4, pl.shiftW);
    const int m3 = planeModulus(3, pl.shiftW);
    const int m2 = planeModulus(2, pl.shiftW);
    const int m10 = planeModulus(10, pl.shiftW);

    for (int c = 0; c < pw; c++) {
        const int len = base + c % m4;
        const int upper = ph / 4 + c % m3;
        const int lower = (3 * ph) / 4 + c % m2;
        for (int r = 0; r < len; r++) {
            pl.copy(upper + r, c);
            pl.copy(lower + r, c);
        }
    }

    const int columns = int(std::ceil(stepP));  // j = 0, 1, ... while j < stepP
    for (int q = 0; q < k; q++) {
        const int x = int(stepP * float(order[size_t(q)]));
        const int r0 = order[size_t(q) + 1] % 10;
        for (int t = 0; t < height; t++) {
            const int s = int(float(x) + float(t) * slant / float(height));
            // The last row and column of the plane are never painted, nor
            // columns left of the plane (pickets wider than a narrow plane
            // slant to the left).
            const int first = std::max(0, -s);
            const int end = std::min(columns, pw - 1 - s);
            for (int j = first; j < end; j++) {
                const int row = r0 + t + j % m10;
                if (row < ph - 1)
                    pl.copy(row, s + j);
            }
        }
    }
}

// k + 1 brush strokes, each a band hs rows thick descending by 2 * hs rows
// every len0 columns, with a ragged right end, mirrored about the vertical
// centre line.
template <typename T>
void paintStrokes(const PaintPlanes<T> &pl, const FrameSize &f, const std::vector<int> &order, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const float hs = float(ph) / float(f.n);
    const int len0 = (pw / 16) & ~1;
    const int amp = pw / 10;
    const int m4 = planeModulus(4, pl.shiftW);
    if (len0 == 0)  // the slope of a stroke has no value on such a plane
        return;
    for (int i = 0; i <= k; i++) {
        const int x0 = int(int64_t(order[size_t(i)]) * pw / (10 * int64_t(f.n))) & ~1;
        const int y0 = int(hs * float(order[size_t(i) + 1]));
        for (int t = 0; float(t) < hs; t++) {
            const int xEnd = std::min(x0 + len0 + (t % m4) * amp, pw);
            for (int x = x0; x < xEnd; x++) {
                const int row = int(float(y0) + hs * 2.0f * float(x) / float(len0)) + t;
                if (row <= 0 || row >= ph)
                    continue;
                pl.copy(row, x);
                if (x > 0)
                    pl.copy(row, pw - x);
            }
        }
    }
}

// k + 1 rings of width 2 W0 / N, drawn with the disc primitives.
void paintRings(const RenderCall &call, VSFrameRef *out, const FrameSize &f, const std::vector<int> &order) {
    const VSAPI *vsapi = call.vsapi;
    const VSFormat *format = call.d.viA.format;
    const int ringWidth = int(2.0 * f.width / f.n);
    auto ringOf = [&](int i) {
        const int cx = int(int64_t(order[size_t(i) + 1]) * f.width / f.n);
        const int cy = int(int64_t(order[size_t(i) + 2]) * f.height / f.n);
        const int radius = int(int64_t(order[size_t(i)]) * f.height / (4 * int64_t(f.n))) + 2 * ringWidth;
        return Disc{radius, cx, cy, cx, cy, ringWidth, 1.0, false};
    };
    withDiscSampleType(format->bytesPerSample, [&]<typename T>() {
        if (format->numPlanes == 1) {
            const PlaneView<const T> src = readPlane<T>(call.frameB, 0, vsapi);
            const PlaneView<T> dst = writePlane<T>(out, 0, vsapi);
            for (int i = 0; i <= call.k; i++)
                copyDisc<T>(src, dst, ringOf(i));
            return;
        }
        const DiscPlanes<const T> src{readPlane<T>(call.frameB, 0, vsapi), readPlane<T>(call.frameB, 1, vsapi),
                                      readPlane<T>(call.frameB, 2, vsapi)};
        const DiscPlanes<T> dst{writePlane<T>(out, 0, vsapi), writePlane<T>(out, 1, vsapi),
                                writePlane<T>(out, 2, vsapi)};
        for (int i = 0; i <= call.k; i++)
            copyDiscPlanes<T>(src, dst, chromaShiftW(format, 1), chromaShiftH(format, 1), ringOf(i));
    });
}

// A wall of k rows of bricks whose top rises by bh rows a frame; lower rows
// are longer, odd rows shifted by half a brick, and the last column and row
// of every brick cell (the mortar) stay clip A's, as do the lowest bh rows.
template <typename T>
void paintBricks(const PaintPlanes<T> &pl, const FrameSize &f, int k) {
    const int bw = f.width / f.n + 1;
    const int bh = f.height / f.n;
    const int top = f.height - (k + 1) * bh;
    for (int j = 0; j < k; j++) {
        const int xs = ((j % 2) * bw) / 2;
        const int firstRow = top + j * bh;
        const int lastRow = firstRow + bh - 2;  // first-plane rows of the band
        if (lastRow < firstRow)
            continue;
        const int64_t rowEnd = int64_t(xs) + int64_t(bw) * (k + 1 + j) - 1;
        for (int y = firstRow >> pl.shiftH; y <= lastRow >> pl.shiftH; y++)
            for (int64_t x = xs; x < rowEnd && x < f.width; x += bw) {
                const int last = int(std::min<int64_t>(x + bw - 2, f.width - 1));
                if (last >= x)
                    pl.copyRun(y, int(x) >> pl.shiftW, (last >> pl.shiftW) + 1);
            }
    }
}

struct Paint {
    static constexpr const char *name = "Paint";
    struct Options {
        int style;
        // Styles 1 to 3: a permutation of 0 .. N - 1 followed by copies of
        // its first three entries. Empty for bricks.
        std::vector<int> paintOrder;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.style = in.integer("style", Fence);
        if (o.style < Fence || o.style > Bricks)
            return "Paint: valid values for style are 1 for fence, 2 for paint, 3 for rings and 4 for bricks ";
        if (o.style != Bricks)
            o.paintOrder.resize(size_t(d.overlapFrames) + 3);
        return nullptr;
    }

    // The order is drawn with rand(), which the library never seeds: a draw
    // that repeats an earlier slot is drawn again for the same slot.
    static void init(const TransitionData &d, Options &o) {
        if (o.paintOrder.empty())
            return;
        const int n = d.overlapFrames;
        std::vector<char> drawn(size_t(n), 0);
        for (int i = 0; i < n;) {
            const int candidate = std::rand() % n;
            if (drawn[size_t(candidate)])
                continue;
            drawn[size_t(candidate)] = 1;
            o.paintOrder[size_t(i++)] = candidate;
        }
        for (int i = 0; i < 3; i++)
            o.paintOrder[size_t(n + i)] = o.paintOrder[size_t(i)];
    }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const FrameSize f{vsapi->getFrameWidth(call.frameA, 0), vsapi->getFrameHeight(call.frameA, 0),
                          call.d.overlapFrames};
        const int k = call.k;
        if (o.style == Bricks && k == 0)
            return call.frameA;  // no brick yet
        VSFrameRef *out = vsapi->copyFrame(call.frameA, call.core);
        switch (o.style) {
        case Fence:
            forEachPlane(call, out, [&](const auto &pl) { paintFence(pl, f, o.paintOrder, k); });
            break;
        case Strokes:
            forEachPlane(call, out, [&](const auto &pl) { paintStrokes(pl, f, o.paintOrder, k); });
            break;
        case Rings:
            paintRings(call, out, f, o.paintOrder);
            break;
        default:
            forEachPlane(call, out, [&](const auto &pl) { paintBricks(pl, f, k); });
            break;
        }
        return out;
    }
};

}  // namespace

void VS_CC paintCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    createTransition<Paint>(in, out, core, vsapi);
}

}  // namespace morvane
