// Roll: a picture is rolled up or laid down like a sheet. In the straight
// directions a roll, a band showing the sheet's back mirrored, travels across
// the picture; in the diagonal ones a triangle of the sheet grows or shrinks
// from a corner with a mirrored curl along its edge.
#include "plugin/filters.h"
#include "plugin/samples.h"
#include "plugin/transition.h"
#include "slide/mirror_run.h"

#include <VSHelper.h>

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

enum RollDirection { North = 1, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest };

// The four straight shapes, named after the side the roll travels towards.
enum class Band { Down, Up, Right, Left };
// The four diagonal shapes, named after the corner holding the triangle's
// right angle.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

bool isDiagonal(int dir) {
    return dir % 2 == 0;
}

Band bandShape(int dir, bool rollin) {
    switch (dir) {
    case South:
        return rollin ? Band::Down : Band::Up;
    case North:
        return rollin ? Band::Up : Band::Down;
    case East:
        return rollin ? Band::Right : Band::Left;
    default:
        return rollin ? Band::Left : Band::Right;
    }
}

Corner cornerShape(int dir, bool rollin) {
    switch (dir) {
    case SouthEast:
        return rollin ? Corner::TopLeft : Corner::BottomRight;
    case NorthWest:
        return rollin ? Corner::BottomRight : Corner::TopLeft;
    case SouthWest:
        return rollin ? Corner::TopRight : Corner::BottomLeft;
    default:
        return rollin ? Corner::BottomLeft : Corner::TopRight;
    }
}

// Rows [first, first + count) of src copied in place into dst.
template <typename T>
void copyRows(const PlaneView<T> &dst, const PlaneView<const T> &src, int first, int count) {
    if (count > 0)
        vs_bitblt(dst.row(first), int(dst.stride * sizeof(T)), src.row(first), int(src.stride * sizeof(T)),
                  size_t(dst.width) * sizeof(T), size_t(count));
}

// Row by row: columns [first, first + count) of src in place, then the
// band. The band lies beside the copied columns, so doing both while the row
// is at hand reads and writes each row once.
template <typename T>
void copyColumnsAndBand(const PlaneView<T> &dst, const PlaneView<const T> &src, int first, int count,
                        const MirrorRunSpan &band) {
    for (int y = 0; y < dst.height; y++) {
        if (count > 0)
            std::copy_n(src.row(y) + first, count, dst.row(y) + first);
        mirrorRun(src.row(y), 1, dst.row(y), 1, band);
    }
}

// One plane of a straight roll: the moving picture in place beyond the roll,
// then the band, mirrored from the rows (columns) the roll has passed over.
// pos is the plane's travel y (or x), band the plane's roll size rv (or rh).
// The band can reach up to three rows (columns) past the far edge in the
// last frames, and its source can lie before the first row on pictures less
// than twice rollSize high or with clip B unrolling; mirrorRun leaves those
// positions alone.
template <typename T>
void rollBandPlane(const PlaneView<T> &dst, const PlaneView<const T> &src, Band shape, int pos, int band) {
    const int w = dst.width;
    const int h = dst.height;
    switch (shape) {
    case Band::Down:
        copyRows(dst, src, pos + band, h - pos - band);
        mirrorRun(src.data, src.stride, dst.data, dst.stride, {pos - band, pos + band / 2, band, h}, w);
        return;
    case Band::Up:
        copyRows(dst, src, 0, h - pos - band);
        mirrorRun(src.data, src.stride, dst.data, dst.stride, {h - 1 - pos + band, h - 1 - pos - band / 2, band, h},
                  w);
        return;
    case Band::Right:
        copyColumnsAndBand(dst, src, pos + band, w - pos - band, {pos - band, pos + band / 2, band, w});
        return;
    case Band::Left:
        copyColumnsAndBand(dst, src, 0, w - pos - band, {w - 1 - pos + band, w - 1 - pos - band / 2, band, w});
        return;
    }
}

// The triangle's row for step t of b, its span length q and where the span
// starts; the curl sits at the span's end inside the picture.
struct CurlRow {
    int y;
    int q;
    int first;
    int centre;
};

CurlRow curlRow(Corner shape, int t, int b, int w, int h) {
    const auto leg = [&](int64_t rows) { return int(std::clamp<int64_t>(rows * w / h, 0, w - 1)); };
    switch (shape) {
    case Corner::TopLeft: {
        const int q = leg(b - t);
        return {t, q, 0, q};
    }
    case Corner::TopRight: {
        const int q = leg(b - t);
        return {t, q, w - 1 - q, w - 1 - q};
    }
    case Corner::BottomLeft: {
        const int q = leg(b - t);
        return {h - t, q, 0, q};
    }
    default: {
        const int q = leg(t);
        return {h - b + t, q, w - 1 - q, w - 1 - q};
    }
    }
}

// One plane of a diagonal roll: b rows of the triangle, each a span of the
// moving picture in place and a curl mirrored across the span's inner end.
// Rows 0, 1 and h - 1 keep the output's picture. On planes narrower than
// twice rollSize a curl can reach past either end of its row; mirrorRun
// leaves those positions alone.
template <typename T>
void rollCornerPlane(const PlaneView<T> &dst, const PlaneView<const T> &src, Corner shape, int b, int rollSize,
                     int shiftW) {
    const int w = dst.width;
    const int h = dst.height;
    for (int t = 0; t < b; t++) {
        const CurlRow row = curlRow(shape, t, b, w, h);
        if (row.y < 2 || row.y > h - 2)
            continue;
        std::copy_n(src.row(row.y) + row.first, row.q, dst.row(row.y) + row.first);
        // The curl shrinks near both ends of the row; rollSize is not scaled
        // for chroma planes, only the smallest curl drawn is.
        const int z = row.q < rollSize ? row.q : row.q > w - rollSize ? w - row.q : rollSize;
        if (z > (8 >> shiftW))
            mirrorRun(src.row(row.y), 1, dst.row(row.y), 1, {row.centre, row.centre, z / 2, w});
    }
}

struct Roll {
    static constexpr const char *name = "Roll";
    // The float instance clamps negative samples in the band.
    static constexpr bool computesSamples = true;
    struct Options {
        int rollSize;
        int dir;
        bool rollin;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", North);
        if (o.dir < North || o.dir > NorthWest)
            return "Roll: valid values for dir are 1 to 8.  1 for north to 8 for nw in clockwise direction";
        o.rollin = in.flag("rollin", true);
        return nullptr;
    }

    static void init(const TransitionData &, Options &o) { o.rollSize = 128; }

    static const VSFrameRef *render(const RenderCall &call, const Options &o) {
        return isDiagonal(o.dir) ? renderCorner(call, o) : renderBand(call, o);
    }

    // The roll size r from plane 0, or the source frame to keep: clip A's
    // before the roll has travelled 8 samples, clip B's once under 8 remain.
    static const VSFrameRef *rollSizeOf(const RenderCall &call, const Options &o, int *r) {
        const VSAPI *vsapi = call.vsapi;
        const bool vertical = o.dir == North || o.dir == South;
        const int extent = vertical ? vsapi->getFrameHeight(call.frameA, 0) : vsapi->getFrameWidth(call.frameA, 0);
        // Rounded down to a multiple of 8.
        const int v = travelled(call.k, call.d.overlapFrames, extent) & ~7;
        if (v < 8)
            return call.frameA;
        *r = v / 2;
        if (v > o.rollSize)
            *r = o.rollSize / 2;
        if (extent - v < o.rollSize)
            *r = (extent - v) / 2;
        return *r < 4 ? call.frameB : nullptr;
    }

    static const VSFrameRef *renderBand(const RenderCall &call, const Options &o) {
        int r = 0;
        if (const VSFrameRef *kept = rollSizeOf(call, o, &r))
            return kept;
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        const VSFrameRef *moving = o.rollin ? call.frameA : call.frameB;
        VSFrameRef *out = vsapi->copyFrame(o.rollin ? call.frameB : call.frameA, call.core);
        const Band shape = bandShape(o.dir, o.rollin);
        const bool vertical = shape == Band::Down || shape == Band::Up;
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const PlaneView<T> dst = writePlane<T>(out, p, vsapi);
                const int extent = vertical ? dst.height : dst.width;
                int pos = travelled(call.k, call.d.overlapFrames, extent);
                if (!o.rollin)
                    pos = extent - pos;
                const int band = vertical ? r >> chromaShiftH(format, p) : r >> chromaShiftW(format, p);
                rollBandPlane(dst, readPlane<T>(moving, p, vsapi), shape, pos, band);
            }
        });
        return out;
    }

    static const VSFrameRef *renderCorner(const RenderCall &call, const Options &o) {
        const VSAPI *vsapi = call.vsapi;
        const VSFormat *format = call.d.viA.format;
        const int n = call.d.overlapFrames;
        // A triangle under 2 samples in some plane leaves clip A's frame,
        // whichever way the sheet moves.
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p, vsapi);
            if (travelled(call.k, n, int64_t(geo.width) * 2) < 2 || travelled(call.k, n, int64_t(geo.height) * 2) < 2)
                return call.frameA;
        }
        const VSFrameRef *moving = o.rollin ? call.frameB : call.frameA;
        VSFrameRef *out = vsapi->copyFrame(o.rollin ? call.frameA : call.frameB, call.core);
        const Corner shape = cornerShape(o.dir, o.rollin);
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const PlaneView<T> dst = writePlane<T>(out, p, vsapi);
                int b = travelled(call.k, n, int64_t(dst.height) * 2);
                if (!o.rollin)
                    b = 2 * dst.height - b;
                rollCornerPlane(dst, readPlane<T>(moving, p, vsapi), shape, b, o.rollSize, chromaShiftW(format, p));
            }
        });
        return out;
    }
};

}  // namespace

void VS_CC rollCreate(const VSMap *in, VSMap *out, void *, VSCore *core, const VSAPI *vsapi) {
    createTransition<Roll>(in, out, core, vsapi);
}

const FilterRegistration rollRegistration{
    "Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;rollin:int:opt;", rollCreate};

}  // namespace morvane
