// Wipe: clip B is uncovered over a still clip A behind a straight edge. The
// straight directions grow a band from one side; the diagonal ones grow a
// right triangle from a corner whose hypotenuse sweeps the whole picture.
// Every sample keeps its position, so the renderer only copies rows and row
// pieces, each output sample once.
#include "slide/blocks.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

enum WipeDirection { North = 1, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };

// How far the edge has come in one plane: a columns and b rows, doubled in
// the diagonal directions so that the triangle's edge crosses the picture.
struct Travel {
    int a;
    int b;
};

Travel travelOf(const BytePlane &plane, int dir, int k, int n) {
    const int a = travelled(k, n, int64_t(plane.width) * 2);
    const int b = travelled(k, n, int64_t(plane.height) * 2);
    return dir % 2 == 0 ? Travel{a, b} : Travel{a / 2, b / 2};
}

// False when the plane has nothing to uncover, which leaves the whole frame
// clip A's.
bool planeIsDrawn(const BytePlane &plane, int dir, Travel t) {
    switch (dir) {
    case South:
        return t.b >= 1;
    case East:
        return t.a >= 1;
    case North:
        // The band ends one row above the bottom edge.
        return plane.height - t.b - 1 >= 1;
    case West:
        // The band ends one column before the right edge.
        return plane.width - t.a - 1 >= 1;
    default:
        return t.a >= 2 && t.b >= 2;
    }
}

// Clip B's band of a straight direction, in place.
Block bandOf(const BytePlane &plane, int dir, Travel t) {
    const int w = plane.width;
    const int h = plane.height;
    switch (dir) {
    case South:
        return {0, 0, 0, 0, w, t.b};
    case North:
        return {0, h - t.b - 1, 0, h - t.b - 1, w, t.b};
    case East:
        return {0, 0, 0, 0, t.a, h};
    default:
        return {w - t.a - 1, 0, w - t.a - 1, 0, t.a, h};
    }
}

// Length of the triangle's horizontal leg `rows` rows away from its tip,
// kept off the last column.
int legLength(int64_t rows, const BytePlane &plane) {
    return int(std::min<int64_t>(rows * plane.width / plane.height, plane.width - 1));
}

// Clip B's piece of row y of a diagonal direction: columns [first, first +
// count), count 0 where the row keeps clip A. The triangle runs b rows from
// its right angle, and only rows 2 to h - 2 are drawn.
struct RowPiece {
    int first;
    int count;
};

RowPiece trianglePiece(const BytePlane &plane, int dir, Travel t, int y) {
    const int w = plane.width;
    const int h = plane.height;
    if (y < 2 || y > h - 2)
        return {0, 0};
    switch (dir) {
    case SouthEast:
    case SouthWest: {
        // Right angle in a top corner: row y has a leg of (b - y) rows' worth.
        if (y >= t.b)
            return {0, 0};
        const int q = legLength(t.b - y, plane);
        return {dir == SouthEast ? 0 : w - 1 - q, q};
    }
    case NorthEast: {
        // Right angle in the bottom-left corner, counted up from row h.
        const int steps = h - y;
        return steps < t.b ? RowPiece{0, legLength(t.b - steps, plane)} : RowPiece{0, 0};
    }
    default: {
        // Right angle in the bottom-right corner; the piece ends two columns
        // before the right edge and is at least two samples long, which on
        // planes narrower than four samples is cut back to the row.
        const int steps = y - (h - t.b);
        if (steps < 0)
            return {0, 0};
        int q = int(int64_t(steps) * t.a / t.b);
        if (q > w - 2)
            q = w - 2;
        else if (q < 2)
            q = 2;
        const int first = std::max(w - q - 2, 0);
        return {first, std::max(w - 3 - first + 1, 0)};
    }
    }
}

// A colour plane shows clip B where plane 0 does at the top-left sample of
// each block (ChromaRule): plane 0's band, or plane 0's piece of row
// lumaY(y), taken to the plane's own samples.
Block ownBlock(const Block &luma, const ChromaRule &rule) {
    const int x = rule.ownXFrom(luma.dstX), y = rule.ownYFrom(luma.dstY);
    const int cols = rule.ownXFrom(luma.dstX + luma.cols) - x;
    const int rows = rule.ownYFrom(luma.dstY + luma.rows) - y;
    return {x, y, x, y, cols, rows};
}

RowPiece ownPiece(const RowPiece &luma, const ChromaRule &rule) {
    const int first = rule.ownXFrom(luma.first);
    return {first, rule.ownXFrom(luma.first + luma.count) - first};
}

// One plane of a diagonal direction, row by row: clip A's row with clip B's
// piece in place, from plane 0's triangle (lumaPlane, t).
void wipeTriangle(NewFrame &out, const FramePlanes &frameA, const FramePlanes &frameB, int p, const BytePlane &plane,
                  const BytePlane &lumaPlane, int dir, Travel t) {
    const ChromaRule rule{plane.shiftW, plane.shiftH};
    const ptrdiff_t outStride = out.stride(p);
    const ptrdiff_t strideA = frameA.stride(p);
    const ptrdiff_t strideB = frameB.stride(p);
    uint8_t *to = out.writePtr(p);
    const uint8_t *fromA = frameA.readPtr(p);
    const uint8_t *fromB = frameB.readPtr(p);
    const int bps = plane.bytesPerSample;
    const size_t rowBytes = size_t(plane.width) * bps;
    for (int y = 0; y < plane.height; y++) {
        const RowPiece piece = ownPiece(trianglePiece(lumaPlane, dir, t, rule.lumaY(y)), rule);
        const size_t first = size_t(piece.first) * bps;
        if (y + kPieceRowsAhead < plane.height) {
            // The piece a few rows down lies about where this one does.
            const int ahead = y + kPieceRowsAhead;
            prefetchPiece(fromA + ahead * strideA, first);
            prefetchPiece(fromB + ahead * strideB + first, size_t(piece.count) * bps);
            prefetchPiece(fromA + ahead * strideA + first + size_t(piece.count) * bps,
                          rowBytes - first - size_t(piece.count) * bps);
        }
        pasteRow(to + y * outStride, fromA + y * strideA, fromB + y * strideB + first, rowBytes, first,
                 size_t(piece.count) * bps);
    }
}

struct Wipe {
    static constexpr const char *name = "Wipe";
    struct Options {
        int dir;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", North);
        if (o.dir < North || o.dir > NorthWest)
            return "Wipe: dir valid numbers 1 to 8.  1: north to 8 :nw in clockwise direction ";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane plane = bytePlane(call.frameA, format, p);
            if (!planeIsDrawn(plane, o.dir, travelOf(plane, o.dir, call.k, n)))
                return call.frameA;
        }
        // Every sample is written once, from clip A or from clip B.
        NewFrame out = newOutputFrame(call, call.frameA);
        const BytePlane lumaPlane = bytePlane(call.frameA, format, 0);
        const Travel t = travelOf(lumaPlane, o.dir, call.k, n);
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane plane = bytePlane(call.frameA, format, p);
            if (o.dir % 2 == 0)
                wipeTriangle(out, *call.frameA, *call.frameB, p, plane, lumaPlane, o.dir, t);
            else
                pasteBlock(out, *call.frameA, *call.frameB, p, plane.bytesPerSample,
                           ownBlock(bandOf(lumaPlane, o.dir, t), chromaRuleOf(format, p)));
        }
        return out;
    }
};

}  // namespace

const FilterRegistration wipeRegistration{"Wipe", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                          &filterOps<Wipe>};

}  // namespace morvane
