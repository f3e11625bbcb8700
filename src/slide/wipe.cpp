// Wipe: clip B is uncovered over a still clip A behind a straight edge. The
// straight directions grow a band from one side; the diagonal ones grow a
// right triangle from a corner whose hypotenuse sweeps the whole picture.
// Every sample keeps its position, so the renderer only copies row pieces.
#include "plugin/filters.h"
#include "plugin/samples.h"
#include "plugin/transition.h"

#include <VSHelper.h>

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

enum WipeDirection { North = 1, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };

// Copies samples [first, first + count) of row y from clip B into the output.
void copyRowPiece(uint8_t *dst, int dstStride, const uint8_t *src, int srcStride, const BytePlane &plane, int y,
                  int first, int count) {
    const ptrdiff_t x = ptrdiff_t(first) * plane.bytesPerSample;
    std::copy_n(src + ptrdiff_t(y) * srcStride + x, size_t(count) * plane.bytesPerSample, dst + ptrdiff_t(y) * dstStride + x);
}

// Length of the triangle's horizontal leg `rows` rows away from its tip,
// kept off the last column.
int legLength(int64_t rows, const BytePlane &plane) {
    return int(std::min<int64_t>(rows * plane.width / plane.height, plane.width - 1));
}

bool rowInsideTriangleBand(int y, const BytePlane &plane) {
    return y >= 2 && y <= plane.height - 2;
}

// Draws one plane; false when the plane is degenerate and the whole frame
// must fall back to clip A.
bool wipePlane(uint8_t *dst, int dstStride, const uint8_t *src, int srcStride, const BytePlane &plane, int dir, int k,
               int n) {
    const int w = plane.width;
    const int h = plane.height;
    const int bps = plane.bytesPerSample;
    int a = travelled(k, n, int64_t(w) * 2);
    int b = travelled(k, n, int64_t(h) * 2);
    const bool diagonal = dir % 2 == 0;
    if (!diagonal) {
        a /= 2;
        b /= 2;
    } else if (a < 2 || b < 2) {
        return false;
    }

    switch (dir) {
    case South:
        if (b < 1)
            return false;
        vs_bitblt(dst, dstStride, src, srcStride, size_t(w) * bps, size_t(b));
        return true;
    case East:
        if (a < 1)
            return false;
        vs_bitblt(dst, dstStride, src, srcStride, size_t(a) * bps, size_t(h));
        return true;
    case North: {
        // The band ends one row above the bottom edge.
        const int s = h - b - 1;
        if (s < 1)
            return false;
        vs_bitblt(dst + ptrdiff_t(s) * dstStride, dstStride, src + ptrdiff_t(s) * srcStride, srcStride, size_t(w) * bps,
                  size_t(b));
        return true;
    }
    case West: {
        // The band ends one column before the right edge.
        const int s = w - a - 1;
        if (s < 1)
            return false;
        const ptrdiff_t offset = ptrdiff_t(s) * bps;
        vs_bitblt(dst + offset, dstStride, src + offset, srcStride, size_t(a) * bps, size_t(h));
        return true;
    }
    case SouthEast:
    case SouthWest:
        // Right angle in a top corner: row i has a leg of (b - i) rows' worth.
        for (int i = 0; i < b; i++) {
            if (!rowInsideTriangleBand(i, plane))
                continue;
            const int q = legLength(b - i, plane);
            copyRowPiece(dst, dstStride, src, srcStride, plane, i, dir == SouthEast ? 0 : w - 1 - q, q);
        }
        return true;
    case NorthEast:
        // Right angle in the bottom-left corner, counted up from row h.
        for (int t = 0; t < b; t++) {
            const int y = h - t;
            if (rowInsideTriangleBand(y, plane))
                copyRowPiece(dst, dstStride, src, srcStride, plane, y, 0, legLength(b - t, plane));
        }
        return true;
    case NorthWest:
        // Right angle in the bottom-right corner; the piece ends two columns
        // before the right edge and is at least two samples long, which on
        // planes narrower than four samples is cut back to the row.
        for (int t = 0; t < b; t++) {
            const int y = h - b + t;
            if (!rowInsideTriangleBand(y, plane))
                continue;
            int q = int(int64_t(t) * a / b);
            if (q > w - 2)
                q = w - 2;
            else if (q < 2)
                q = 2;
            const int first = std::max(w - q - 2, 0);
            const int last = w - 3;
            if (last >= first)
                copyRowPiece(dst, dstStride, src, srcStride, plane, y, first, last - first + 1);
        }
        return true;
    }
    return true;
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

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        VSFrameRef *out = vsapi->copyFrame(call.frameA, call.core);
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane plane = bytePlane(call.frameA, format, p, vsapi);
            if (!wipePlane(vsapi->getWritePtr(out, p), vsapi->getStride(out, p), vsapi->getReadPtr(call.frameB, p),
                           vsapi->getStride(call.frameB, p), plane, o.dir, call.k, call.d.overlapFrames))
                return keepSource(out, call.frameA, vsapi);
        }
        return out;
    }
};

}  // namespace

void VS_CC wipeCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    createTransition<Wipe>(in, out, core, vsapi);
}

}  // namespace morvane
