// Paint: clip B is painted over clip A in one of four patterns: a fence of two
// rails and slanted pickets put up one by one, brush strokes, rings that
// accumulate, or a wall of bricks rising from the bottom. Every painted sample
// comes from the same place of clip B's frame. The fence, the strokes and the
// rings are drawn once, when the filter is made, into the first frame that
// paints each sample (pattern/first_frames.h); each frame is then one pass
// over the planes, however many pickets, strokes or rings it shows.
#include "pattern/paint.h"
#include "pattern/first_frames.h"
#include "pattern/random_draw.h"
#include "pattern/row_pieces.h"
#include "primitives/roots.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvane {

namespace {

enum PaintStyle { Fence = 1, Strokes, Rings, Bricks };

// The order of the pickets, strokes and rings is drawn by rejection, about
// N (ln N + 0.58) draws of rand() and a table of N entries: 15 million draws
// and a tenth of a second for this many frames, but two billion for 10^8
// and fifty billion for 2^31 - 1. A longer overlap shows the transition of
// this many frames, each of its frames held for N / kLongestDrawnOverlap.
constexpr int kLongestDrawnOverlap = 1 << 20;

// A remainder by a modulus of the first plane carried over to a plane with
// shift sW, such as 3 >> sW. Shifts of 2 or more make some of them 0; those
// terms are taken as 0, which is what a modulus of 1 gives.
int planeModulus(int modulus, int shiftW) {
    return std::max(modulus >> shiftW, 1);
}

// The size of the first plane and the frames the patterns are spread over.
struct FrameSize {
    int width;
    int height;
    int n;  // overlap frames
};

// A plane as the fence and the strokes are drawn in it.
struct PlaneShape {
    int width;
    int height;
    int shiftW;
    int shiftH;
};

// The fence, into the map of a plane: two rails across the picture, ragged
// at both edges, on every frame; then picket q from frame q + 1 on, a
// parallelogram stepP wide and 8/9 of the plane high whose left edge drifts
// right by `slant` over its height, with ragged top and bottom. Row t of a
// picket puts column j at (r0 + t + j mod m10, left(t) + j) for j < stepP;
// the last row and column of the plane are never painted by one, nor columns
// left of the plane.
void drawFence(FirstFrameMarker &marker, const PlaneShape &pl, const FrameSize &f, const std::vector<int> &order) {
    const int pw = pl.width;
    const int ph = pl.height;
    const int base = std::max(f.height / 16, 8) >> pl.shiftH;
    const float step = std::max(float(f.width) / float(f.n), 4.0f);
    const float stepP = step / float(1 << pl.shiftW);
    const float slant = (float(pw) - stepP) / float(f.n);
    const int height = (8 * ph) / 9;
    const int m4 = planeModulus(4, pl.shiftW);
    const int m3 = planeModulus(3, pl.shiftW);
    const int m2 = planeModulus(2, pl.shiftW);
    const int m10 = planeModulus(10, pl.shiftW);
    const int columns = int(std::ceil(stepP));  // j = 0, 1, ... while j < stepP

    for (int c = 0; c < pw; c++) {
        const int length = base + c % m4;
        const int upper = ph / 4 + c % m3, lower = (3 * ph) / 4 + c % m2;
        for (int r = 0; r < length; r++) {
            marker.paint(c, upper + r, 0);
            marker.paint(c, lower + r, 0);
        }
    }
    // The last frame shows the pickets 0 .. N - 2.
    for (int q = 0; q + 1 < f.n && height > 0; q++) {
        const int x = int(stepP * float(order[size_t(q)]));
        const int r0 = order[size_t(q) + 1] % 10;
        auto leftEdge = [&](int t) { return int(float(x) + float(t) * slant / float(height)); };
        // The left edge moves one way down a picket, so its ends bound it: a
        // picket that starts past the last painted column draws nothing,
        // which is so for most of them once N passes a quarter of W0.
        if (std::min(leftEdge(0), leftEdge(height - 1)) >= pw - 1)
            continue;
        for (int t = 0; t < height; t++) {
            const int s = leftEdge(t);
            for (int j = std::max(0, -s); j < columns && s + j < pw - 1; j++) {
                const int row = r0 + t + j % m10;
                if (row < ph - 1)
                    marker.paint(s + j, row, uint32_t(q + 1));
            }
        }
    }
}

// The strokes, into the map of a plane: stroke i from frame i on, a band hs
// rows thick descending by 2 hs rows every len0 columns, with a ragged right
// end, mirrored about the vertical centre line. Row t of the band takes
// columns x0 .. x0 + len0 + (t mod m4) amp - 1 at row trunc(y0 + hs 2x /
// len0) + t, never the first row, and column pw - x the same row for x > 0.
void drawStrokes(FirstFrameMarker &marker, const PlaneShape &pl, const FrameSize &f, const std::vector<int> &order) {
    const int pw = pl.width;
    const int ph = pl.height;
    const float hs = float(ph) / float(f.n);
    const int len0 = (pw / 16) & ~1;
    const int amp = pw / 10;
    const int m4 = 4 >> pl.shiftW;  // 0: the ragged term is 0
    // Without len0 the slope of a stroke has no value on such a plane: no strokes.
    if (len0 == 0)
        return;
    int thickness = 0;  // the t with t < hs
    while (float(thickness) < hs)
        thickness++;
    const int reach = m4 > 0 ? std::min(m4 - 1, thickness - 1) : 0;  // the largest t mod m4
    for (int i = 0; i < f.n; i++) {
        const int x0 = int(int64_t(order[size_t(i)]) * pw / (10 * int64_t(f.n))) & ~1;
        const int y0 = int(hs * float(order[size_t(i) + 1]));
        const int xEnd = int(std::min<int64_t>(int64_t(x0) + len0 + int64_t(reach) * amp, pw));
        auto rowOf = [&](int x, int t) { return int(float(y0) + hs * 2.0f * float(x) / float(len0)) + t; };
        if (x0 >= xEnd)
            continue;
        // Rows only move down to the right: a stroke whose rows and columns
        // are all painted already, as they soon are on a long overlap,
        // changes nothing.
        const int top = std::max(rowOf(x0, 0), 1), bottom = std::min(rowOf(xEnd - 1, thickness - 1), ph - 1);
        bool changes = false;
        for (int y = top; y <= bottom && !changes; y++)
            changes = !marker.painted(y, x0, xEnd) || !marker.painted(y, pw - xEnd + 1, pw - std::max(x0, 1) + 1);
        if (!changes)
            continue;
        for (int t = 0; t < thickness; t++) {
            const int end = int(std::min<int64_t>(int64_t(x0) + len0 + int64_t(m4 > 0 ? t % m4 : 0) * amp, pw));
            for (int x = x0; x < end; x++) {
                const int row = rowOf(x, t);
                if (row <= 0 || row >= ph)
                    continue;
                marker.paint(x, row, uint32_t(i));
                if (x > 0)
                    marker.paint(pw - x, row, uint32_t(i));
            }
        }
    }
}

// The rings, into the map of the first plane: ring i from frame i on, of
// width 2 W0 / N, its radius adding that in as the variant says. A ring
// takes the samples whose squared distance from its centre lies between
// (radius - width)^2 and radius^2, as the disc primitives copy them in
// place: never on the first or last row or column, nor on column cx +
// radius or row cy + radius.
void drawRings(FirstFrameMarker &marker, const FrameSize &f, const std::vector<int> &order,
               const PaintVariant &variant) {
    int ringWidth = int(2.0 * f.width / f.n);
    int addend = 2 * ringWidth;
    if (variant.ringAddend == RingAddend::TwiceUnroundedWidth) {
        const float unrounded = float(2.0 * f.width / f.n);
        ringWidth = int(unrounded);
        addend = int(2.0 * double(unrounded));
    }
    // A row is full once the columns a ring may reach are painted; after a
    // few thousand rings of a long overlap they all are.
    marker.setRowWindow(1, f.width - 1);
    for (int i = 0; i < f.n; i++) {
        const int cx = int(int64_t(order[size_t(i) + 1]) * f.width / f.n);
        const int cy = int(int64_t(order[size_t(i) + 2]) * f.height / f.n);
        const int radius = int(int64_t(order[size_t(i)]) * f.height / (4 * int64_t(f.n))) + addend;
        if (ringWidth > radius)
            continue;
        const int xs = std::max(cx - radius, 1), xe = std::min(cx + radius, f.width - 1);
        const int ys = std::max(cy - radius, 1), ye = std::min(cy + radius, f.height - 1);
        if (xs >= xe || ys >= ye)
            continue;
        const int64_t r2 = int64_t(radius) * radius;
        const int64_t inner = ringWidth > 0 ? radius - ringWidth : 0;
        const int64_t inner2 = inner * inner;
        for (int y = marker.openRow(ys); y < ye; y = marker.openRow(y + 1)) {
            // Row y takes the columns cx + j with hole <= |j| <= outer.
            const int64_t i2 = int64_t(y - cy) * (y - cy);
            const int outer = int(floorSqrt(r2 - i2));
            const int hole = inner2 > i2 ? int(floorSqrt(inner2 - i2 - 1)) + 1 : 0;
            if (hole == 0) {
                marker.paintRun(y, std::max(cx - outer, xs), std::min(cx + outer + 1, xe), uint32_t(i));
            } else if (hole <= outer) {
                marker.paintRun(y, std::max(cx - outer, xs), std::min(cx - hole + 1, xe), uint32_t(i));
                marker.paintRun(y, std::max(cx + hole, xs), std::min(cx + outer + 1, xe), uint32_t(i));
            }
        }
    }
}

// The plane of the output being painted and the same plane of both clips,
// as samples of type T (a type of the sample's width).
template <typename T>
struct PaintPlanes {
    PlaneView<const T> src;   // clip B
    PlaneView<const T> base;  // clip A
    PlaneView<T> dst;
    int shiftW;
    int shiftH;
};

// The sample-width instances of the painting loops, chosen once per frame.
template <typename Fn>
void forEachPlane(const RenderCall &call, NewFrame &out, Fn &&fn) {
    const Format *format = &call.d.viA.format;
    withSampleWidth<uint32_t>(format->bytesPerSample, [&]<typename T>() {
        for (int p = 0; p < format->numPlanes; p++) {
            const PaintPlanes<T> planes{readPlane<T>(call.frameB, p), readPlane<T>(call.frameA, p),
                                        writePlane<T>(&out, p), chromaShiftW(format, p), chromaShiftH(format, p)};
            fn(planes);
        }
    });
}

// Columns [begin, end) of a plane row.
struct Run {
    int begin;
    int end;
};

// Sorts runs by their first column and joins those that meet or overlap.
void joinRuns(std::vector<Run> &runs) {
    std::sort(runs.begin(), runs.end(), [](Run x, Run y) { return x.begin < y.begin; });
    size_t kept = 0;
    for (const Run &r : runs) {
        if (kept > 0 && r.begin <= runs[kept - 1].end)
            runs[kept - 1].end = std::max(runs[kept - 1].end, r.end);
        else
            runs[kept++] = r;
    }
    runs.resize(kept);
}

// The plane rows a row of bricks covers and the plane columns its bricks
// take, joined.
struct BrickRow {
    int firstRow, lastRow;
    std::vector<Run> runs;
};

// A wall of k rows of bricks whose top rises by bh rows a frame; lower rows
// are longer, odd rows shifted by half a brick, and the last column and row
// of every brick cell (the mortar) stay clip A's, as do the lowest bh rows.
// A sample of another plane shows clip B when a first-plane position behind
// it does. Each output row is put together once from clip A's row and the
// bricks' runs of clip B.
template <typename T>
void paintBricks(const PaintPlanes<T> &pl, const FrameSize &f, int k) {
    const int pw = pl.dst.width;
    const int ph = pl.dst.height;
    const int bw = f.width / f.n + 1;
    const int bh = f.height / f.n;
    const int top = int(f.height - (wide(k) + 1) * bh);
    // Rows of bricks under 2 rows high are all mortar: on an overlap of more
    // frames than half the height no brick shows.
    const int rows = bh >= 2 ? k : 0;
    std::vector<BrickRow> wall;  // from the top down
    for (int j = 0; j < rows; j++) {
        const int xs = ((j % 2) * bw) / 2;
        const int firstRow = top + j * bh;
        const int lastRow = firstRow + bh - 2;  // first-plane rows of the band
        BrickRow band{firstRow >> pl.shiftH, std::min(lastRow >> pl.shiftH, ph - 1), {}};
        const int64_t rowEnd = xs + bw * (wide(k) + 1 + j) - 1;
        for (int64_t x = xs; x < rowEnd && x < f.width; x += bw) {
            const int last = int(std::min<int64_t>(x + bw - 2, f.width - 1));
            const int begin = int(x) >> pl.shiftW, end = std::min((last >> pl.shiftW) + 1, pw);
            if (last >= x && begin < end)
                band.runs.push_back({begin, end});
        }
        joinRuns(band.runs);
        if (!band.runs.empty() && band.firstRow <= band.lastRow)
            wall.push_back(std::move(band));
    }
    std::vector<Run> shared;  // a row where two bands of bricks meet
    std::vector<RowPiece> pieces;
    size_t next = 0;  // the first band not above the row
    for (int y = 0; y < ph; y++) {
        while (next < wall.size() && wall[next].lastRow < y)
            next++;
        const std::vector<Run> *runs = nullptr;
        if (next < wall.size() && wall[next].firstRow <= y) {
            runs = &wall[next].runs;
            if (next + 1 < wall.size() && wall[next + 1].firstRow <= y) {
                shared.clear();
                for (size_t b = next; b < wall.size() && wall[b].firstRow <= y; b++)
                    shared.insert(shared.end(), wall[b].runs.begin(), wall[b].runs.end());
                joinRuns(shared);
                runs = &shared;
            }
        }
        const uint8_t *fromB = reinterpret_cast<const uint8_t *>(pl.src.row(y));
        pieces.clear();
        if (runs)
            for (const Run &r : *runs)
                pieces.push_back({r.begin, r.end, fromB + size_t(r.begin) * sizeof(T)});
        composeRow(reinterpret_cast<uint8_t *>(pl.dst.row(y)), reinterpret_cast<const uint8_t *>(pl.base.row(y)), pw,
                   int(sizeof(T)), pieces.data(), int(pieces.size()));
    }
}

struct Paint {
    static constexpr const char *name = "Paint";
    using Variant = PaintVariant;
    struct Options {
        int style;
        PaintVariant variant;  // how this build sizes its rings
        // Styles 1 to 3: the frames the order is drawn for (N, or
        // kLongestDrawnOverlap at most), and the first of them that paints
        // each sample: one map for the first plane and, where the others
        // are subsampled, one for both of them.
        int drawnFrames = 0;
        std::vector<FirstFrameMap> maps;
        int mapOfPlane[3] = {0, 0, 0};
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.style = in.integer("style", Fence);
        if (o.style < Fence || o.style > Bricks)
            return "Paint: valid values for style are 1 for fence, 2 for paint, 3 for rings and 4 for bricks ";
        return nullptr;
    }

    // A permutation of 0 .. n - 1 followed by copies of its first three
    // entries, drawn with rand(), which the library never seeds: a draw that
    // repeats an earlier slot is drawn again for the same slot.
    static std::vector<int> drawOrder(int n) {
        std::vector<int> order(size_t(n) + 3);
        std::vector<char> drawn(size_t(n), 0);
        for (int i = 0; i < n;) {
            const int candidate = randomBelow(n);
            if (drawn[size_t(candidate)])
                continue;
            drawn[size_t(candidate)] = 1;
            order[size_t(i++)] = candidate;
        }
        for (int i = 0; i < 3; i++)
            order[size_t(n + i)] = order[size_t(i)];
        return order;
    }

    // Draws the whole transition once, in the order of its frames: every
    // painted sample is clip B's own and stays painted, so a frame shows
    // clip B exactly where one of the shapes up to it has passed.
    static void init(const TransitionData &d, Options &o) {
        if (o.style == Bricks)
            return;
        o.drawnFrames = std::min(d.overlapFrames, kLongestDrawnOverlap);
        const std::vector<int> order = drawOrder(o.drawnFrames);
        const Format &format = d.viA.format;
        const FrameSize f{d.viA.width, d.viA.height, o.drawnFrames};
        const int shiftW = format.numPlanes > 1 ? chromaShiftW(&format, 1) : 0;
        const int shiftH = format.numPlanes > 1 ? chromaShiftH(&format, 1) : 0;
        const PlaneShape first{f.width, f.height, 0, 0};
        const PlaneShape others{f.width >> shiftW, f.height >> shiftH, shiftW, shiftH};
        const bool subsampled = shiftW > 0 || shiftH > 0;

        auto drawn = [&](const PlaneShape &pl) {
            FirstFrameMap map(pl.width, pl.height, o.drawnFrames);
            FirstFrameMarker marker(map);
            if (o.style == Fence)
                drawFence(marker, pl, f, order);
            else if (o.style == Strokes)
                drawStrokes(marker, pl, f, order);
            else
                drawRings(marker, f, order, o.variant);
            return map;
        };
        o.maps.push_back(drawn(first));
        if (subsampled) {
            // Rings copy a sample of the other planes where the first-plane
            // position on its grid is copied; the fence and the strokes are
            // drawn in those planes at their own size.
            o.maps.push_back(o.style == Rings ? o.maps[0].sampledOnGrid(others.width, others.height, shiftW, shiftH)
                                              : drawn(others));
            o.mapOfPlane[1] = o.mapOfPlane[2] = 1;
        }
        for (FirstFrameMap &map : o.maps)
            map.summariseRows();
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int k = call.k;
        if (o.style == Bricks && k == 0)
            return call.frameA;  // no brick yet
        NewFrame out = newOutputFrame(call, call.frameA);
        if (o.style == Bricks) {
            const FrameSize f{call.frameA->width(0), call.frameA->height(0), call.d.overlapFrames};
            forEachPlane(call, out, [&](const auto &pl) { paintBricks(pl, f, k); });
            return out;
        }
        // Frame k of a longer overlap than the order was drawn for shows
        // frame k drawnFrames / N of the drawn one.
        const uint32_t frame = uint32_t(mulDiv(wide(k), o.drawnFrames, wide(call.d.overlapFrames)));
        const Format *format = &call.d.viA.format;
        for (int p = 0; p < format->numPlanes; p++)
            o.maps[size_t(o.mapOfPlane[p])].composePlane(out.writePtr(p), out.stride(p), call.frameA->readPtr(p),
                                                         call.frameA->stride(p), call.frameB->readPtr(p),
                                                         call.frameB->stride(p), format->bytesPerSample, frame);
        return out;
    }
};

}  // namespace

const FilterRegistration paintRegistration{"Paint", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;",
                                           &filterOps<Paint>};

}  // namespace morvane
