// Crumple: one clip's picture is squeezed away from a rectangle that shrinks
// toward the centre (clip A, over clip B) or grows out of it (clip B, over
// clip A). Crumpled, the picture is scaled into the rectangle and drawn as a
// four-pointed star whose sides are pinched toward the centre; otherwise it is
// cut along its diagonals into four flaps pressed against the frame's edges.
#include "primitives/gathers.h"
#include "primitives/lines.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace morvane {

namespace {

// The scaled pictures are gathered row by row through tables of source
// columns (16-bit, for planes up to 65536 samples wide).
constexpr int kColumnsPerTable = RowGather<uint8_t>::kMostColumns;

// One plane's rectangle in its own samples: inset ws columns and hs rows
// from each edge.
struct Inset {
    int ws;
    int hs;
};

// ---- star -------------------------------------------------------------------

// Column pieces in mirrored fours: column x and its mirror across - x each
// hold a piece about row d, from the source rows about sr, and one about
// row down - d, from the rows about down - sr, all four with the same count
// and factor. Output row d + i of the upper pieces takes source row
// sr + trunc(factor * i) (d - i the row sr - trunc(factor * i)), and output
// row down - d - i of the lower ones the mirrored source row, so one source
// position serves four samples. Pieces are drawn row by row over a block of
// columns, each row read and written in order, where a column walked on its
// own touches a new row for every sample; as no two pieces share a sample,
// that gives the result of drawing each piece in turn.
//
// The pieces are worked out on plane 0 and drawn on a plane of `rule`
// whose mirrors are those of plane 0 (across and down multiples of its
// blocks): the plane's column whose top-left plane-0 column is x holds the
// pieces of x, over the plane's rows whose top-left plane-0 rows they
// cover, each from the plane's row of its plane-0 source row. Pieces of
// plane-0 columns that are no block's top-left column are left out.
template <typename T>
class MirroredColumns {
public:
    MirroredColumns(const PlaneView<T> &out, const PlaneView<const T> &src, int across, int down, int width0,
                    int height0, const ChromaRule &rule)
        : out_(out), src_(src), across_(across), down_(down), width0_(width0), height0_(height0), rule_(rule) {}
    MirroredColumns(const PlaneView<T> &out, const PlaneView<const T> &src, int across, int down)
        : MirroredColumns(out, src, across, down, out.width, out.height, ChromaRule{0, 0}) {}
    MirroredColumns(const MirroredColumns &) = delete;
    MirroredColumns &operator=(const MirroredColumns &) = delete;

    // Whether the four pieces lie inside the plane, the upper ones above the
    // lower ones, and column x left of its mirror.
    bool fits(int x, int count, int d, int sr, double factor) const {
        const int h = height0_;
        const int reach = count / 2 - 1;
        const int sourceReach = int(factor * reach);
        return x >= 0 && 2 * x < across_ && across_ - x < width0_ && d - reach >= 0 && d + reach < down_ - d - reach &&
               down_ - d + reach < h && sr - sourceReach >= 0 && sr + sourceReach < h &&
               down_ - sr - sourceReach >= 0 && down_ - sr + sourceReach < h;
    }

    // Four pieces that fit; drawn by flush(), at the latest.
    void add(int x, int count, int d, int sr, double factor) {
        if (count < 2 || rule_.lumaX(rule_.ownX(x)) != x)
            return;
        const int reach = count / 2 - 1;
        const int end = std::max(n_ ? columns_[n_ - 1].endBefore : 0, d + reach + 1);
        columns_[n_++] = {x, d, sr, count / 2, end, factor};
        firstRow_ = std::min(firstRow_, d - reach);
        lastRow_ = std::max(lastRow_, d + reach);
        if (n_ == kColumnsPerBlock)
            flush();
    }

    void flush() {
        if (n_ == 0)
            return;
        const MirroredPlanes planes{
            out_.stride,       src_.stride, out_.width,   out_.height,  rule_.ownX(across_),
            rule_.ownY(down_), down_,       rule_.shiftW, rule_.shiftH, rule_.ownYFrom(firstRow_),
            lastRow_};
        drawMirroredPieces(columns_, n_, planes, src_.data, out_.data);
        n_ = 0;
        firstRow_ = INT_MAX;
        lastRow_ = -1;
    }

private:
    static constexpr int kColumnsPerBlock = kMostMirroredPieces;
    const PlaneView<T> &out_;
    const PlaneView<const T> &src_;
    int across_;  // plane-0 mirrors
    int down_;
    int width0_;  // plane 0's size
    int height0_;
    ChromaRule rule_;
    MirroredPiece columns_[kColumnsPerBlock];
    int n_ = 0;
    int firstRow_ = INT_MAX;
    int lastRow_ = -1;
};

// Carries a piece drawn by resampling about a centre on beyond its last
// offset, half - 1, to offset `last`, the same way: destination offset i
// (steps of dstStep) takes source offset trunc(factor * i) (steps of
// srcStep), as long as the source offset is at most srcLast. Resampling
// about the centre leaves a piece's ends up to two samples short of where it
// should end, and the pieces of the star meet at those ends: carried on to
// the diagonal, they meet there without a gap.
template <typename T>
void extendLine(T *dstCentre, ptrdiff_t dstStep, const T *srcCentre, ptrdiff_t srcStep, int half, int last, int srcLast,
                double factor) {
    for (int i = std::max(half, 0); i <= last; i++) {
        const ptrdiff_t p = ptrdiff_t(factor * i);
        if (p > srcLast)
            return;
        dstCentre[i * dstStep] = srcCentre[p * srcStep];
    }
}

// Rows of the star: row hs + i and its mirror h - 1 - hs - i hold two
// pieces of the scaled picture, squeezed together, that widen toward the
// middle row; pieces narrower than 2 samples are left out. Every piece lies
// inside the plane and reads only the rectangle the scaled picture fills.
template <typename T>
void drawStarRows(const PlaneView<T> &out, const PlaneView<const T> &scaled, const Inset &in) {
    const int w = out.width;
    const int h = out.height;
    if (in.hs >= h / 2)
        return;
    const int D = h / 2 - in.hs;
    const int A = w / 2 - 2 * in.ws;
    const int G = w / 2 - in.ws;
    for (int i = 0; i < D; i++) {
        const double X = double(A) * i / D;
        const double q = double(i) * G / D;
        const int c1 = int(in.ws + q / 2) & ~1;
        const int c2 = int(in.ws + double(i) * in.ws / D + X / 2) & ~1;
        if (X < 2)
            continue;
        const int n = int(X);
        const double f = q / X;
        // The inner ends reach on to the diagonal, column ws + i * G / D,
        // where the columns' pieces meet them.
        const int reach = std::min(int(in.ws + double(i) * in.ws / D + X) - c2, w / 2 - 1 - c2);
        const int sourceLast = w - 1 - in.ws - c1;  // inside the scaled picture's rectangle
        for (const int r : {in.hs + i, h - 1 - in.hs - i}) {
            resampleSingleRow(n, scaled.row(r) + c1, out.row(r) + c2, f);
            resampleSingleRow(n, scaled.row(r) + (w - 1 - c1), out.row(r) + (w - 1 - c2), f);
            extendLine(out.row(r) + c2, 1, scaled.row(r) + c1, 1, n / 2, reach, sourceLast, f);
            extendLine(out.row(r) + (w - 1 - c2), -1, scaled.row(r) + (w - 1 - c1), -1, n / 2, reach, sourceLast, f);
        }
    }
}

// Columns of the star, after its rows and over them where they meet: column
// x and its mirror w - 1 - x hold a piece at the top and one at the bottom,
// inside the plane and the scaled picture's rectangle as the rows' are.
template <typename T>
void drawStarColumns(const PlaneView<T> &out, const PlaneView<const T> &scaled, const Inset &in) {
    const int w = out.width;
    const int h = out.height;
    if (in.ws >= w / 2)
        return;
    const int E = w / 2 - in.ws;
    const int R = h / 2 - in.hs;
    const int B = h / 2 - 2 * in.hs;
    MirroredColumns<T> pieces(out, scaled, w - 1, h - 1);
    struct ColumnEnd {
        int x, r2, r1, half, reach, sourceLast;
        double factor;
    };
    std::vector<ColumnEnd> ends;
    for (int x = in.ws; x < w / 2; x++) {
        const int j = x - in.ws;
        const double Y = double(B) * j / E;
        const double q = double(R) * j / E;
        const int r1 = int(in.hs + q / 2);
        const int r2 = int(in.hs + double(j) * in.hs / E + Y / 2);
        if (Y < 2)
            continue;
        const int n = int(Y);
        const double f = q / Y;
        if (pieces.fits(x, n, r2, r1, f)) {
            pieces.add(x, n, r2, r1, f);
        } else {
            const int step = int(out.stride);
            const int from = int(scaled.stride);
            for (const int column : {x, w - 1 - x}) {
                resampleColumn(n, out.row(r2) + column, step, scaled.row(r1) + column, from, f);
                resampleColumn(n, out.row(h - 1 - r2) + column, step, scaled.row(h - 1 - r1) + column, from, f);
            }
        }
        // The inner ends reach on to the diagonal, row hs + j * R / E, as
        // the rows' pieces do.
        const int reach = std::min(int(in.hs + double(j) * in.hs / E + Y) - r2, h / 2 - 1 - r2);
        ends.push_back({x, r2, r1, n / 2, reach, h - 1 - in.hs - r1, f});
    }
    pieces.flush();
    const ptrdiff_t step = out.stride;
    const ptrdiff_t from = scaled.stride;
    for (const ColumnEnd &e : ends)
        for (const int column : {e.x, w - 1 - e.x}) {
            extendLine(out.row(e.r2) + column, step, scaled.row(e.r1) + column, from, e.half, e.reach, e.sourceLast,
                       e.factor);
            extendLine(out.row(h - 1 - e.r2) + column, -step, scaled.row(h - 1 - e.r1) + column, -from, e.half, e.reach,
                       e.sourceLast, e.factor);
        }
}

// ---- flaps ------------------------------------------------------------------

// A piece of a line worked out on plane 0, drawn on a plane whose samples
// along the line stand for 1 << shift plane-0 samples: squeezed about
// plane-0 sample `centre` from plane-0 source `source` by `factor`, offsets
// -(half - 1) .. half - 1. Each plane sample whose top-left plane-0 sample
// the piece covers takes the plane's sample of that one's plane-0 source,
// source +- trunc(factor * offset); where the destination or the source
// lies outside the line's length0 plane-0 samples, it is left out, as
// resampleColumnWithin does.
template <typename T>
void squeezeOnPlane(T *dst, ptrdiff_t dstStep, const T *src, ptrdiff_t srcStep, int length0, int centre, int source,
                    int half, double factor, int shift) {
    const int lo = std::max(centre - (half - 1), 0);
    const int hi = std::min(centre + (half - 1), length0 - 1);
    for (int x = (lo + (1 << shift) - 1) >> shift; (x << shift) <= hi; x++) {
        const int e = (x << shift) - centre;
        const int p = static_cast<int>(factor * (e < 0 ? -e : e));
        const int from = e < 0 ? source - p : source + p;
        if (from >= 0 && from < length0)
            dst[x * dstStep] = src[(from >> shift) * srcStep];
    }
}

// A row piece worked out on plane 0 (as squeezeOnPlane takes it) drawn on
// a row of a plane whose samples stand for 1 << shift plane-0 samples, at
// the cost of a plain squeeze: the piece covers the plane's samples whose
// top-left plane-0 sample it covers, and is squeezed by the plane-0 factor
// about the first of them at or after the plane-0 centre, from the plane
// sample nearest to where that one's top-left sample would take its
// source. So every sample lies within about one plane sample of the
// source of its top-left plane-0 sample. Samples whose source lies outside
// the row are left out.
// The piece covers plane-0 samples lo .. hi (centre - (half - 1) ..
// centre + half - 1 unless its ends are carried on).
template <typename T>
void squeezeRowOnPlane(T *dst, const T *src, int length0, int centre, int source, int lo, int hi, double factor,
                       int shift) {
    const ChromaRule rule{shift, 0};
    const int length = length0 >> shift;
    const int first = rule.ownXFrom(std::max(lo, 0));
    const int end = rule.ownXFrom(std::min(hi, length0 - 1) + 1);
    if (end <= first)
        return;
    const int middle = std::clamp(rule.ownXFrom(centre), first, end - 1);
    const int from = int(std::floor((source + factor * (rule.lumaX(middle) - centre)) / (1 << shift) + 0.5));
    const int both = std::min(middle - first, end - 1 - middle);  // offsets both sides reach
    const int reach = int(factor * both);
    if (from - reach >= 0 && from + reach < length) {
        resampleSingleRow(2 * (both + 1), src + from, dst + middle, factor);
    } else {
        resampleRowWithin(2 * (both + 1), src, from, length, dst, middle, length, factor);
    }
    // The longer side's further samples.
    for (int x = first; x < middle - both; x++) {
        const int at = from - int(factor * (middle - x));
        if (at >= 0 && at < length)
            dst[x] = src[at];
    }
    for (int x = middle + both + 1; x < end; x++) {
        const int at = from + int(factor * (x - middle));
        if (at >= 0 && at < length)
            dst[x] = src[at];
    }
}

// The flaps of one plane follow plane 0's: `in` is plane 0's inset and w0 x
// h0 its size; the plane's columns and rows whose top-left plane-0 column
// or row holds a piece hold that piece, over the samples whose top-left
// plane-0 samples it covers.

// Top and bottom flaps, in mirrored fours about w and h; columns with a
// piece that leaves the plane are drawn piece by piece, bounded.
template <typename T>
void drawTopAndBottomFlaps(const PlaneView<T> &out, const PlaneView<const T> &drawn, const Inset &in, double vf, int w0,
                           int h0, const ChromaRule &rule) {
    const int step = int(out.stride);
    const int from = int(drawn.stride);
    MirroredColumns<T> pieces(out, drawn, w0, h0, w0, h0, rule);
    // Up to the middle column and its mirror (the same one at an even
    // width), so that the flaps of either half meet there.
    for (int x = 0; x <= w0 / 2; x++) {
        const int64_t a = int64_t(x) * (h0 / 2 - 2 * in.hs);
        const int n = int(a / (w0 / 2));
        const int d = int(a / w0);
        const int sr = int(int64_t(x) * h0 / w0) / 2;
        if (n < 2)
            continue;
        if (pieces.fits(x, n, d, sr, vf)) {
            pieces.add(x, n, d, sr, vf);
            continue;
        }
        for (const int column : {x, w0 - x}) {
            if (column >= w0 || rule.lumaX(rule.ownX(column)) != column)
                continue;
            const int c = rule.ownX(column);
            if (rule.shiftH == 0) {
                resampleColumnWithin(n, out.data + c, step, d, h0, drawn.data + c, from, sr, h0, vf);
                resampleColumnWithin(n, out.data + c, step, h0 - d, h0, drawn.data + c, from, h0 - sr, h0, vf);
            } else {
                squeezeOnPlane(out.data + c, step, drawn.data + c, from, h0, d, sr, n / 2, vf, rule.shiftH);
                squeezeOnPlane(out.data + c, step, drawn.data + c, from, h0, h0 - d, h0 - sr, n / 2, vf, rule.shiftH);
            }
        }
    }
    pieces.flush();
}

// The four flaps, each squeezed against its edge. Mirrored positions are
// w - x and h - y. At odd plane sizes half a piece's count can pass the
// depth it is drawn at by a line or two, and on narrow planes the top and
// left pieces can start a line before the edge as well: a piece is drawn
// only where it and the samples it takes lie inside the plane. Pieces that
// lie inside whole, as nearly all do, are drawn as they are.
template <typename T>
void drawFlaps(const PlaneView<T> &out, const PlaneView<const T> &drawn, const Inset &in, int w0, int h0,
               const ChromaRule &rule) {
    const double vf = double(h0) / (h0 - 4 * in.hs);
    const double hf = double(w0) / (w0 - 4 * in.ws);
    drawTopAndBottomFlaps(out, drawn, in, vf, w0, h0, rule);
    // Left and right flaps over the others where they meet: row y and its
    // mirror h - y, each with a piece at the left and one at the right.
    for (int y = 1; y <= h0 / 2; y++) {
        const int64_t a = int64_t(y) * (w0 / 2 - 2 * in.ws);
        const int n = int(a / (h0 / 2));
        const int d = int(a / h0);
        const int sc = int(int64_t(y) * w0 / h0) / 2;
        if (n < 2 || rule.lumaY(rule.ownY(y)) != y)
            continue;
        const int reach = n / 2 - 1;
        const int sourceReach = int(hf * reach);
        const bool leftInside = d - reach >= 0 && d + reach < w0 && sc - sourceReach >= 0 && sc + sourceReach < w0;
        const bool rightInside =
            w0 - d - reach >= 0 && w0 - d + reach < w0 && w0 - sc - sourceReach >= 0 && w0 - sc + sourceReach < w0;
        for (const int r : {rule.ownY(y), rule.ownY(h0 - y)}) {
            if (rule.shiftW > 0) {
                const int reach = n / 2 - 1;
                squeezeRowOnPlane(out.row(r), drawn.row(r), w0, d, sc, d - reach, d + reach, hf, rule.shiftW);
                squeezeRowOnPlane(out.row(r), drawn.row(r), w0, w0 - d, w0 - sc, w0 - d - reach, w0 - d + reach, hf,
                                  rule.shiftW);
                continue;
            }
            if (leftInside)
                resampleSingleRow(n, drawn.row(r) + sc, out.row(r) + d, hf);
            else
                resampleRowWithin(n, drawn.row(r), sc, w0, out.row(r), d, w0, hf);
            if (rightInside)
                resampleSingleRow(n, drawn.row(r) + (w0 - sc), out.row(r) + (w0 - d), hf);
            else
                resampleRowWithin(n, drawn.row(r), w0 - sc, w0, out.row(r), w0 - d, w0, hf);
        }
    }
}

// ---- the star on colour planes ---------------------------------------------

// How far a piece's end reaches once carried on as extendLine carries it:
// offset `reach` at most, while the source offset stays within srcLast.
int carriedEnd(int half, int reach, int srcLast, double factor) {
    int last = half - 1;
    for (int i = std::max(half, 0); i <= reach && static_cast<int>(factor * i) <= srcLast; i++)
        last = i;
    return last;
}

// A colour plane's star follows plane 0's: the colour lines whose top-left
// plane-0 line holds a piece hold it, over the colour samples whose top-left
// plane-0 samples it covers, squeezed as squeezeRowOnPlane squeezes, from a
// scaled colour picture whose sample (x, y) shows the drawn picture's colour
// where plane 0's scaled picture at (x << shiftW, y << shiftH) shows the
// drawn picture (scaleIntoRectangle's scaling, its clamped edges repeated).
struct PlaneZeroScaling {
    bool scaled;
    double columnRatio, rowRatio;
    int ws, hs, columns, rows, ih;
    int w0, h0;

    // The drawn picture's plane-0 column and row at scaled-picture position
    // sx and sy, inside the star's rectangle or clamped to it (a picture too
    // small to scale stands as it is).
    int column(int sx) const {
        return scaled ? int(columnRatio * std::clamp(sx - ws, 0, columns - 1)) : std::clamp(sx, ws, w0 - 1 - ws);
    }
    int row(int sy) const {
        return scaled ? int(rowRatio * std::clamp(std::min(sy - hs, ih - 1), 0, rows - 1))
                      : std::clamp(sy, hs, h0 - 1 - hs);
    }
};

PlaneZeroScaling planeZeroScaling(int w0, int h0, const Inset &in) {
    const int iw = w0 - 2 * in.ws, ih = h0 - 2 * in.hs;
    const int srcRows = h0 & ~1, dstRows = ih & ~1, srcColumns = w0 & ~1, dstColumns = iw & ~1;
    PlaneZeroScaling s{};
    s.scaled = srcRows >= 2 && dstRows >= 2 && srcColumns >= 2 && dstColumns >= 2;
    s.ws = in.ws;
    s.hs = in.hs;
    s.columns = dstColumns;
    s.rows = dstRows;
    s.ih = ih;
    s.w0 = w0;
    s.h0 = h0;
    if (s.scaled) {
        s.columnRatio = double(srcColumns) / dstColumns;
        s.rowRatio = double(srcRows) / dstRows;
    }
    return s;
}

// The drawn picture scaled into `scaled` at (ws, hs), nearest sample: both
// sizes rounded down to even, scaled sample (i, j) is drawn sample
// (trunc(column ratio * i), trunc(row ratio * j)). The star reads only
// inside the rectangle [ws, w - 1 - ws] x [hs, h - 1 - hs], which the scaled
// picture, rounded down, may not fill: its last row and column stand for the
// rest of the rectangle, so that every sample read is the picture's. A
// picture too small to scale stands there as it is. Each row is gathered
// once straight from the drawn picture.
template <typename T>
void scaleIntoRectangle(const PlaneView<const T> &drawn, const PlaneView<T> &scaled, const Inset &in) {
    const int w = drawn.width;
    const int h = drawn.height;
    const int right = w - in.ws;  // the rectangle ends before column `right` and row `bottom`
    const int bottom = h - in.hs;
    if (right <= in.ws || bottom <= in.hs)
        return;
    const PlaneZeroScaling s = planeZeroScaling(w, h, in);
    if (!s.scaled) {
        for (int y = in.hs; y < bottom; y++)
            std::memcpy(scaled.row(y) + in.ws, drawn.row(y) + in.ws, size_t(right - in.ws) * sizeof(T));
        return;
    }
    std::vector<uint16_t> column(size_t(std::min(right - in.ws, kColumnsPerTable)));
    for (int first = in.ws; first < right; first += kColumnsPerTable) {
        const int n = std::min(kColumnsPerTable, right - first);
        if (w > 65536) {
            for (int y = in.hs; y < bottom; y++)
                for (int i = 0; i < n; i++)
                    scaled.row(y)[first + i] = drawn.row(s.row(y))[s.column(first + i)];
            continue;
        }
        for (int i = 0; i < n; i++)
            column[size_t(i)] = uint16_t(s.column(first + i));
        const RowGather<T> gather(column.data(), n, w);
        for (int y = in.hs; y < bottom; y++)
            gather.draw(drawn.row(s.row(y)), drawn.stride, scaled.row(y) + first, scaled.stride, 1);
    }
}

// The scaled colour picture, row by row through one table of columns: the
// colour samples whose top-left plane-0 sample lies in the star's
// rectangle are gathered; outside it the scaling's clamped edge column and
// row are repeated, by filling and copying.
template <typename T>
void scaleColourPicture(const PlaneView<const T> &drawn, const PlaneView<T> &scaled, const PlaneZeroScaling &s,
                        const Inset &in, int w0, int h0, const ChromaRule &rule) {
    const int w = scaled.width;
    const int h = scaled.height;
    const int left = std::min(rule.ownXFrom(in.ws), w), right = std::max(rule.ownXFrom(w0 - in.ws), left);
    const int top = std::min(rule.ownYFrom(in.hs), h), bottom = std::max(rule.ownYFrom(h0 - in.hs), top);
    const int leftColumn = rule.ownX(s.column(rule.lumaX(0)));
    const int rightColumn = rule.ownX(s.column(rule.lumaX(w - 1)));
    // Row y of the scaled colour picture, from drawn row `from`.
    std::vector<uint16_t> column(size_t(std::min(std::max(right - left, 1), kColumnsPerTable)));
    auto drawRow = [&](int y) {
        const T *from = drawn.row(rule.ownY(s.row(rule.lumaY(y))));
        T *to = scaled.row(y);
        std::fill(to, to + left, from[leftColumn]);
        std::fill(to + right, to + w, from[rightColumn]);
        for (int first = left; first < right; first += kColumnsPerTable) {
            const int n = std::min(kColumnsPerTable, right - first);
            for (int i = 0; i < n; i++)
                column[size_t(i)] = uint16_t(rule.ownX(s.column(rule.lumaX(first + i))));
            if (drawn.width > 65536) {
                for (int i = 0; i < n; i++)
                    to[first + i] = from[column[size_t(i)]];
                continue;
            }
            RowGather<T>(column.data(), n, drawn.width).draw(from, drawn.stride, to + first, scaled.stride, 1);
        }
    };
    if (right - left <= kColumnsPerTable && drawn.width <= 65536) {
        // One table and one plan for every row.
        for (int i = 0; i < right - left; i++)
            column[size_t(i)] = uint16_t(rule.ownX(s.column(rule.lumaX(left + i))));
        const RowGather<T> gather(column.data(), right - left, drawn.width);
        for (int y = top; y < bottom; y++) {
            const T *from = drawn.row(rule.ownY(s.row(rule.lumaY(y))));
            T *to = scaled.row(y);
            std::fill(to, to + left, from[leftColumn]);
            std::fill(to + right, to + w, from[rightColumn]);
            gather.draw(from, drawn.stride, to + left, scaled.stride, 1);
        }
    } else {
        for (int y = top; y < bottom; y++)
            drawRow(y);
    }
    // The rows above and below the rectangle repeat its clamped edge rows.
    if (top > 0) {
        drawRow(0);
        for (int y = 1; y < top; y++)
            std::memcpy(scaled.row(y), scaled.row(0), size_t(w) * sizeof(T));
    }
    if (bottom < h) {
        drawRow(bottom);
        for (int y = bottom + 1; y < h; y++)
            std::memcpy(scaled.row(y), scaled.row(bottom), size_t(w) * sizeof(T));
    }
}

// Rows of the star, as drawStarRows draws them on plane 0.
template <typename T>
void drawColourStarRows(const PlaneView<T> &out, const PlaneView<const T> &scaled, const Inset &in, int w0, int h0,
                        const ChromaRule &rule) {
    if (in.hs >= h0 / 2)
        return;
    const int D = h0 / 2 - in.hs;
    const int A = w0 / 2 - 2 * in.ws;
    const int G = w0 / 2 - in.ws;
    for (int y = 0; y < out.height; y++) {
        const int r = rule.lumaY(y);
        const int i = r < h0 / 2 ? r - in.hs : h0 - 1 - in.hs - r;
        if (i < 0 || i >= D)
            continue;
        const double X = double(A) * i / D;
        if (X < 2)
            continue;
        const double q = double(i) * G / D;
        const int c1 = int(in.ws + q / 2) & ~1;
        const int c2 = int(in.ws + double(i) * in.ws / D + X / 2) & ~1;
        const int half = int(X) / 2;
        const double f = q / X;
        const int reach = std::min(int(in.ws + double(i) * in.ws / D + X) - c2, w0 / 2 - 1 - c2);
        const int last = carriedEnd(half, reach, w0 - 1 - in.ws - c1, f);
        squeezeRowOnPlane(out.row(y), scaled.row(y), w0, c2, c1, c2 - (half - 1), c2 + last, f, rule.shiftW);
        squeezeRowOnPlane(out.row(y), scaled.row(y), w0, w0 - 1 - c2, w0 - 1 - c1, w0 - 1 - c2 - last,
                          w0 - 1 - c2 + (half - 1), f, rule.shiftW);
    }
}

// Columns of the star, over its rows where they meet, as drawStarColumns
// draws them on plane 0: the colour columns whose top-left plane-0 column
// holds a piece at the top and one at the bottom. Each piece is squeezed
// along its column as squeezeRowOnPlane squeezes a row.
template <typename T>
void drawColourStarColumns(const PlaneView<T> &out, const PlaneView<const T> &scaled, const Inset &in, int w0, int h0,
                           const ChromaRule &rule) {
    if (in.ws >= w0 / 2)
        return;
    const int E = w0 / 2 - in.ws;
    const int R = h0 / 2 - in.hs;
    const int B = h0 / 2 - 2 * in.hs;
    const int h = out.height;
    struct Piece {
        int column;
        int first, end;  // the plane's rows
        int middle;
        int from;  // the scaled picture's row at the middle
        double factor;
    };
    std::vector<Piece> pieces;
    // A piece about plane-0 row centre from source row `source` covering
    // plane-0 rows lo .. hi, on plane column c.
    auto add = [&](int c, int centre, int source, int lo, int hi, double f) {
        const int first = rule.ownYFrom(std::max(lo, 0));
        const int end = rule.ownYFrom(std::min(hi, h0 - 1) + 1);
        if (end <= first)
            return;
        const int middle = std::clamp(rule.ownYFrom(centre), first, end - 1);
        const int from = int(std::floor((source + f * (rule.lumaY(middle) - centre)) / (1 << rule.shiftH) + 0.5));
        pieces.push_back({c, first, end, middle, from, f});
    };
    for (int c = 0; c < out.width; c++) {
        const int x0 = rule.lumaX(c);
        const int x = x0 < w0 / 2 ? x0 : w0 - 1 - x0;
        if (x < in.ws || x >= w0 / 2)
            continue;
        const int j = x - in.ws;
        const double Y = double(B) * j / E;
        if (Y < 2)
            continue;
        const double q = double(R) * j / E;
        const int r1 = int(in.hs + q / 2);
        const int r2 = int(in.hs + double(j) * in.hs / E + Y / 2);
        const int half = int(Y) / 2;
        const double f = q / Y;
        const int reach = std::min(int(in.hs + double(j) * in.hs / E + Y) - r2, h0 / 2 - 1 - r2);
        const int last = carriedEnd(half, reach, h0 - 1 - in.hs - r1, f);
        add(c, r2, r1, r2 - (half - 1), r2 + last, f);
        add(c, h0 - 1 - r2, h0 - 1 - r1, h0 - 1 - r2 - last, h0 - 1 - r2 + (half - 1), f);
    }
    // Column by column, from the edges inward: neighbouring columns' pieces
    // cover nearly the same rows, so each sample's row is still at hand
    // from the column before.
    for (const Piece &p : pieces) {
        T *const to = out.data + p.column;
        const T *const from = scaled.data + p.column;
        const bool inside = p.from - static_cast<int>(p.factor * (p.middle - p.first)) >= 0 &&
                            p.from + static_cast<int>(p.factor * (p.end - 1 - p.middle)) < h;
        if (!inside) {
            for (int y = p.first; y < p.end; y++) {
                const int t = y - p.middle;
                const int step = static_cast<int>(p.factor * (t < 0 ? -t : t));
                const int row = std::clamp(t < 0 ? p.from - step : p.from + step, 0, h - 1);
                to[y * out.stride] = from[row * scaled.stride];
            }
            continue;
        }
        for (int y = p.first; y < p.middle; y++)
            to[y * out.stride] = from[(p.from - static_cast<int>(p.factor * (p.middle - y))) * scaled.stride];
        for (int y = p.middle; y < p.end; y++)
            to[y * out.stride] = from[(p.from + static_cast<int>(p.factor * (y - p.middle))) * scaled.stride];
    }
}

template <typename T>
void copyPlane(const PlaneView<T> &out, const PlaneView<const T> &from) {
    for (int r = 0; r < out.height; r++)
        std::memcpy(out.row(r), from.row(r), size_t(out.width) * sizeof(T));
}

struct Crumple {
    static constexpr const char *name = "Crumple";
    struct Options {
        bool emerge;
        bool crumple;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.crumple = in.flag("crumple", true);
        o.emerge = in.flag("emerge", true);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int64_t quarters = 4 * wide(call.d.overlapFrames) + 4;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);
        int insetW = int(mulDiv(wide(call.k) + 1, w0, quarters));
        int insetH = int(mulDiv(wide(call.k) + 1, h0, quarters));
        if (insetW == 0 || insetH == 0)
            return call.frameA;

        const SourceFrame *drawn = o.emerge ? call.frameA : call.frameB;
        const SourceFrame *background = o.emerge ? call.frameB : call.frameA;
        if (!o.emerge) {
            insetW = w0 / 4 - insetW;
            insetH = h0 / 4 - insetH;
        }

        NewFrame out = newOutputFrame(call, background);
        // Star mode scales the picture into a scratch frame of its own, freed
        // when the frame is done.
        std::optional<NewFrame> scratch;
        if (o.crumple)
            scratch.emplace(newOutputFrame(call, drawn));
        // Samples are only moved, so half floats go as 16-bit words.
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const ChromaRule rule = chromaRuleOf(format, p);
                const PlaneView<T> target = writePlane<T>(&out, p);
                const PlaneView<const T> back = readPlane<T>(background, p);
                const PlaneView<const T> picture = readPlane<T>(drawn, p);
                const Inset in{insetW >> rule.shiftW, insetH >> rule.shiftH};
                copyPlane(target, back);
                if (!o.crumple) {
                    // The flaps of every plane follow plane 0's.
                    drawFlaps(target, picture, Inset{insetW, insetH}, w0, h0, rule);
                    continue;
                }
                const PlaneView<T> s2 = writePlane<T>(&*scratch, p);
                if (rule.shiftW > 0 || rule.shiftH > 0) {
                    // Colour planes follow plane 0's star, which draws no
                    // piece where its rectangle is empty.
                    const Inset in0{insetW, insetH};
                    if (w0 - 2 * insetW <= 0 || h0 - 2 * insetH <= 0)
                        continue;
                    scaleColourPicture(picture, s2, planeZeroScaling(w0, h0, in0), in0, w0, h0, rule);
                    const PlaneView<const T> scaled{s2.data, s2.stride, s2.width, s2.height};
                    drawColourStarRows(target, scaled, in0, w0, h0, rule);
                    drawColourStarColumns(target, scaled, in0, w0, h0, rule);
                    continue;
                }
                scaleIntoRectangle(picture, s2, in);
                const PlaneView<const T> scaled{s2.data, s2.stride, s2.width, s2.height};
                drawStarRows(target, scaled, in);
                drawStarColumns(target, scaled, in);
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration crumpleRegistration{
    "Crumple", "clip:clip;clipb:clip;overlap:float:opt;crumple:int:opt;emerge:int:opt;", &filterOps<Crumple>};

}  // namespace morvane
