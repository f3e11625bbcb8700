// Roll: a picture is rolled up or laid down like a sheet. In the straight
// directions a roll, a band showing the sheet's back mirrored, travels across
// the picture; in the diagonal ones a triangle of the sheet grows or shrinks
// from a corner with a mirrored curl along its edge.
#include "primitives/mirror_run.h"
#include "slide/blocks.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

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

// Float samples below 0 in the band and curl are written as 0 where a
// plane's values start at 0 (luma, every plane of RGB); the colour-difference
// planes of YUV and YCoCg hold -0.5 to 0.5 and are copied unchanged.
BelowZero belowZeroOf(const Format *format, int plane) {
    const bool colourDifference =
        plane > 0 && (format->colorFamily == ColourFamily::YUV || format->colorFamily == ColourFamily::YCoCg);
    return colourDifference ? BelowZero::Keep : BelowZero::Clamp;
}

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
void copyPlaneRows(const PlaneView<T> &dst, const PlaneView<const T> &src, int first, int count) {
    if (count > 0)
        copyRows(reinterpret_cast<uint8_t *>(dst.row(first)), dst.stride * ptrdiff_t(sizeof(T)),
                 reinterpret_cast<const uint8_t *>(src.row(first)), src.stride * ptrdiff_t(sizeof(T)),
                 size_t(dst.width) * sizeof(T), size_t(count));
}

// What a run of positions along a line (rows down a plane, or samples along
// a row) shows: the output's base picture, the moving picture in place, or
// the moving picture turned back to front by mirrorRun.
enum class Source { Base, InPlace, Mirrored };

struct Run {
    Source source;
    int first;
    int end;
};

// Positions 0 to extent - 1 of a line cut into at most five runs, in order:
// the mirrored run's cover wins over the in-place span [inPlaceFirst,
// inPlaceEnd), and the base picture shows everywhere else. Each position
// lies in exactly one run, so each output sample is written once.
struct LineRuns {
    Run runs[7];
    int count = 0;
};

// Appends a run unless it is empty; a run of the same source as the last
// one extends it.
void addRun(LineRuns &line, Source source, int first, int end) {
    if (first >= end)
        return;
    if (line.count > 0 && line.runs[line.count - 1].source == source && line.runs[line.count - 1].end == first)
        line.runs[line.count - 1].end = end;
    else
        line.runs[line.count++] = {source, first, end};
}

// Positions [first, end) outside the mirrored run: the in-place span where
// it reaches, the base picture around it.
void addUnmirrored(LineRuns &line, int first, int end, int inPlaceFirst, int inPlaceEnd) {
    const int from = std::clamp(inPlaceFirst, first, end);
    const int to = std::clamp(inPlaceEnd, from, end);
    addRun(line, Source::Base, first, from);
    addRun(line, Source::InPlace, from, to);
    addRun(line, Source::Base, to, end);
}

// Made where the caller keeps them: a copy of the runs just written, read
// back a vector at a time, would wait on every row for the stores to land.
void makeLineRuns(LineRuns &line, int extent, int inPlaceFirst, int inPlaceEnd, RunCover mirrored) {
    line.count = 0;
    const int first = std::clamp(mirrored.first, 0, extent);
    const int end = std::clamp(mirrored.end, first, extent);
    addUnmirrored(line, 0, first, inPlaceFirst, inPlaceEnd);
    addRun(line, Source::Mirrored, first, end);
    addUnmirrored(line, end, extent, inPlaceFirst, inPlaceEnd);
}

LineRuns lineRuns(int extent, int inPlaceFirst, int inPlaceEnd, RunCover mirrored) {
    LineRuns line;
    makeLineRuns(line, extent, inPlaceFirst, inPlaceEnd, mirrored);
    return line;
}

// One row of the output from its runs; the mirrored run is drawn by
// mirrorRun over the span whose cover it is.
template <typename T>
void drawRow(T *dst, const T *base, const T *moving, const LineRuns &line, const MirrorRunSpan &span,
             BelowZero belowZero) {
    for (int i = 0; i < line.count; i++) {
        const Run &run = line.runs[i];
        if (run.source == Source::Mirrored)
            mirrorRunAlongRow(moving, dst, span, belowZero);
        else
            std::copy_n((run.source == Source::Base ? base : moving) + run.first, run.end - run.first, dst + run.first);
    }
}

// Asks for the runs of a row a few rows down (the same runs, or nearly) from
// its two pictures.
template <typename T>
void prefetchRuns(const T *base, const T *moving, const LineRuns &line) {
    for (int i = 0; i < line.count; i++) {
        const Run &run = line.runs[i];
        const T *from = (run.source == Source::Base ? base : moving) + run.first;
        if (run.source == Source::Mirrored)
            continue;  // short, and read from next to the in-place span
        prefetchPiece(reinterpret_cast<const uint8_t *>(from), size_t(run.end - run.first) * sizeof(T));
    }
}

// The runs along a straight roll's line of `extent` positions, and the
// band's mirrored span.
LineRuns bandRuns(Band shape, int pos, int band, int extent, MirrorRunSpan *span) {
    // The in-place part lies beyond the roll: after it for Down and Right,
    // before it for Up and Left.
    const bool towardsEnd = shape == Band::Down || shape == Band::Right;
    const int inPlaceFirst = towardsEnd ? pos + band : 0;
    const int inPlaceEnd = towardsEnd ? extent : extent - pos - band;
    *span = towardsEnd ? MirrorRunSpan{pos - band, pos + band / 2, band, extent}
                       : MirrorRunSpan{extent - 1 - pos + band, extent - 1 - pos - band / 2, band, extent};
    return lineRuns(extent, inPlaceFirst, inPlaceEnd, mirrorRunCover(*span));
}

// One plane of a straight roll, every sample written once: the moving
// picture in place beyond the roll, the band mirrored from the rows
// (columns) the roll has passed over, and the base picture elsewhere. pos is
// the plane's travel y (or x), band the plane's roll size rv (or rh). The
// band can reach up to three rows (columns) past the far edge in the last
// frames, and its source can lie before the first row on pictures less than
// twice rollSize high or with clip B unrolling; mirrorRun leaves those
// positions alone, and they show the base picture.
template <typename T>
void rollBandPlane(const PlaneView<T> &dst, const PlaneView<const T> &base, const PlaneView<const T> &src, Band shape,
                   int pos, int band, BelowZero belowZero) {
    const int w = dst.width;
    const int h = dst.height;
    const bool vertical = shape == Band::Down || shape == Band::Up;
    const int extent = vertical ? h : w;
    MirrorRunSpan span;
    const LineRuns line = bandRuns(shape, pos, band, extent, &span);
    if (!vertical) {
        // The band lies beside the copied columns, so each row is read and
        // written once while it is at hand.
        for (int y = 0; y < h; y++) {
            if (y + kPieceRowsAhead < h)
                prefetchRuns(base.row(y + kPieceRowsAhead), src.row(y + kPieceRowsAhead), line);
            drawRow(dst.row(y), base.row(y), src.row(y), line, span, belowZero);
        }
        return;
    }
    for (int i = 0; i < line.count; i++) {
        const Run &run = line.runs[i];
        if (run.source == Source::Mirrored)
            mirrorRun(src.data, src.stride, dst.data, dst.stride, span, w, belowZero);
        else
            copyPlaneRows(dst, run.source == Source::Base ? base : src, run.first, run.end - run.first);
    }
}

// A line of a colour plane subsampled along it, from the runs of plane 0's
// line (ChromaRule): each sample shows what the plane-0 sample at the
// top-left of its block shows, the mirrored run taking the moving picture's
// sample mirrored about the same turn (turn = srcCentre + dstCentre). The
// colour planes of YUV keep values below 0, so every sample is a copy.
struct OwnRun {
    Source source;
    int first;
    int end;
};

struct OwnLine {
    OwnRun runs[7];
    int count = 0;
    int turn = 0;  // the mirrored run's position x takes the source's turn - x
};

OwnLine ownLineOf(const LineRuns &lumaLine, const MirrorRunSpan &lumaSpan, int shift, int ownExtent) {
    OwnLine line;
    line.turn = (lumaSpan.srcCentre + lumaSpan.dstCentre) >> shift;
    const int round = (1 << shift) - 1;
    for (int i = 0; i < lumaLine.count; i++) {
        const Run &run = lumaLine.runs[i];
        const int first = std::min((run.first + round) >> shift, ownExtent);
        const int end = std::min((run.end + round) >> shift, ownExtent);
        if (first < end)
            line.runs[line.count++] = {run.source, first, end};
    }
    return line;
}

template <typename T>
void drawOwnRow(T *dst, const T *base, const T *moving, const OwnLine &line) {
    for (int i = 0; i < line.count; i++) {
        const OwnRun &run = line.runs[i];
        if (run.source == Source::Mirrored)
            reverseAlongRow(moving, dst, run.first, run.end, line.turn, BelowZero::Keep);
        else
            std::copy_n((run.source == Source::Base ? base : moving) + run.first, run.end - run.first, dst + run.first);
    }
}

// Asks for the flat runs of a colour row a few rows down, as prefetchRuns
// does for plane 0's.
template <typename T>
void prefetchOwnRuns(const T *base, const T *moving, const OwnLine &line) {
    for (int i = 0; i < line.count; i++) {
        const OwnRun &run = line.runs[i];
        if (run.source != Source::Mirrored)
            prefetchPiece(reinterpret_cast<const uint8_t *>((run.source == Source::Base ? base : moving) + run.first),
                          size_t(run.end - run.first) * sizeof(T));
    }
}

// A colour plane of a straight roll subsampled along the roll, from plane
// 0's pos, band and extent.
template <typename T>
void rollBandColourPlane(const PlaneView<T> &dst, const PlaneView<const T> &base, const PlaneView<const T> &src,
                         Band shape, int lumaPos, int lumaBand, int lumaExtent, const ChromaRule &rule) {
    const bool vertical = shape == Band::Down || shape == Band::Up;
    MirrorRunSpan span;
    const LineRuns lumaLine = bandRuns(shape, lumaPos, lumaBand, lumaExtent, &span);
    const OwnLine line =
        ownLineOf(lumaLine, span, vertical ? rule.shiftH : rule.shiftW, vertical ? dst.height : dst.width);
    if (!vertical) {
        for (int y = 0; y < dst.height; y++)
            drawOwnRow(dst.row(y), base.row(y), src.row(y), line);
        return;
    }
    for (int i = 0; i < line.count; i++) {
        const OwnRun &run = line.runs[i];
        for (int y = run.first; y < run.end; y++) {
            const T *from = run.source == Source::Base      ? base.row(y)
                            : run.source == Source::InPlace ? src.row(y)
                                                            : src.row(line.turn - y);
            std::copy_n(from, dst.width, dst.row(y));
        }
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

// The step t of the triangle that draws row y, or -1 when the triangle
// does not reach the row.
int stepOfRow(Corner shape, int y, int b, int h) {
    switch (shape) {
    case Corner::TopLeft:
    case Corner::TopRight:
        return y < b ? y : -1;
    case Corner::BottomLeft:
        return h - y < b ? h - y : -1;
    default:
        return y >= h - b ? y - (h - b) : -1;
    }
}

// The runs of row y of a diagonal roll's plane w x h, and its curl; false
// where the row shows the base picture only.
bool cornerRowRuns(Corner shape, int y, int b, int w, int h, int rollSize, LineRuns *line, MirrorRunSpan *curl) {
    const int t = stepOfRow(shape, y, b, h);
    if (t < 0 || y < 2 || y > h - 2)
        return false;
    const CurlRow row = curlRow(shape, t, b, w, h);
    // The curl shrinks near both ends of the row; none under 9 samples.
    const int z = row.q < rollSize ? row.q : row.q > w - rollSize ? w - row.q : rollSize;
    *curl = MirrorRunSpan{row.centre, row.centre, z / 2, w};
    const RunCover cover = z > 8 ? mirrorRunCover(*curl) : RunCover{0, 0};
    makeLineRuns(*line, w, row.first, row.first + row.q, cover);
    return true;
}

// One plane of a diagonal roll, row by row and every sample once: on each of
// the triangle's rows a span of the moving picture in place and a curl
// mirrored across the span's inner end, the base picture elsewhere. Rows 0,
// 1 and h - 1 show the base picture. On planes narrower than twice rollSize
// a curl can reach past either end of its row; mirrorRun leaves those
// positions alone, and they show what the span or the base picture puts
// there.
template <typename T>
void rollCornerPlane(const PlaneView<T> &dst, const PlaneView<const T> &base, const PlaneView<const T> &src,
                     Corner shape, int b, int rollSize, BelowZero belowZero) {
    const int w = dst.width;
    const int h = dst.height;
    for (int y = 0; y < h; y++) {
        LineRuns line;
        MirrorRunSpan curl;
        if (!cornerRowRuns(shape, y, b, w, h, rollSize, &line, &curl)) {
            std::copy_n(base.row(y), w, dst.row(y));
            continue;
        }
        if (y + kPieceRowsAhead < h)
            prefetchRuns(base.row(y + kPieceRowsAhead), src.row(y + kPieceRowsAhead), line);
        drawRow(dst.row(y), base.row(y), src.row(y), line, curl, belowZero);
    }
}

// A subsampled colour plane of a diagonal roll: row y from plane 0's row
// lumaY(y) of b, w and h.
template <typename T>
void rollCornerColourPlane(const PlaneView<T> &dst, const PlaneView<const T> &base, const PlaneView<const T> &src,
                           Corner shape, int lumaB, int lumaWidth, int lumaHeight, int rollSize,
                           const ChromaRule &rule) {
    for (int y = 0; y < dst.height; y++) {
        LineRuns lumaLine;
        MirrorRunSpan curl;
        if (!cornerRowRuns(shape, rule.lumaY(y), lumaB, lumaWidth, lumaHeight, rollSize, &lumaLine, &curl)) {
            std::copy_n(base.row(y), dst.width, dst.row(y));
            continue;
        }
        const OwnLine line = ownLineOf(lumaLine, curl, rule.shiftW, dst.width);
        if (y + kPieceRowsAhead < dst.height)
            prefetchOwnRuns(base.row(y + kPieceRowsAhead), src.row(y + kPieceRowsAhead), line);
        drawOwnRow(dst.row(y), base.row(y), src.row(y), line);
    }
}

struct Roll {
    static constexpr const char *name = "Roll";
    // The float instance clamps negative samples in the band (in luma and RGB).
    static constexpr bool computesSamples = true;
    // The roll size of every picture, in plane-0 samples: a constant of the
    // filter, not an option.
    static constexpr int kRollSize = 128;
    struct Options {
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

    static Rendered render(const RenderCall &call, const Options &o) {
        return isDiagonal(o.dir) ? renderCorner(call, o) : renderBand(call, o);
    }

    // The roll size r from plane 0, or the source frame to keep: clip A's
    // before the roll has travelled 8 samples, clip B's once under 8 remain.
    static const SourceFrame *rollSizeOf(const RenderCall &call, const Options &o, int *r) {
        const bool vertical = o.dir == North || o.dir == South;
        const int extent = vertical ? call.frameA->height(0) : call.frameA->width(0);
        // Rounded down to a multiple of 8.
        const int v = travelled(call.k, call.d.overlapFrames, extent) & ~7;
        if (v < 8)
            return call.frameA;
        *r = v / 2;
        if (v > kRollSize)
            *r = kRollSize / 2;
        if (extent - v < kRollSize)
            *r = (extent - v) / 2;
        return *r < 4 ? call.frameB : nullptr;
    }

    static Rendered renderBand(const RenderCall &call, const Options &o) {
        int r = 0;
        if (const SourceFrame *kept = rollSizeOf(call, o, &r))
            return kept;
        const Format *format = &call.d.viA.format;
        // Straight rolls show clip B behind clip A rolling up, or clip A
        // behind clip B unrolling; the frame carries the base picture's
        // properties.
        const SourceFrame *moving = o.rollin ? call.frameA : call.frameB;
        const SourceFrame *base = o.rollin ? call.frameB : call.frameA;
        NewFrame out = newOutputFrame(call, base);
        const Band shape = bandShape(o.dir, o.rollin);
        const bool vertical = shape == Band::Down || shape == Band::Up;
        const auto posOf = [&](int extent) {
            const int pos = travelled(call.k, call.d.overlapFrames, extent);
            return o.rollin ? pos : extent - pos;
        };
        const int lumaExtent = vertical ? call.frameA->height(0) : call.frameA->width(0);
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const PlaneView<T> dst = writePlane<T>(&out, p);
                const ChromaRule rule = chromaRuleOf(format, p);
                if ((vertical ? rule.shiftH : rule.shiftW) > 0) {
                    rollBandColourPlane(dst, readPlane<T>(base, p), readPlane<T>(moving, p), shape, posOf(lumaExtent),
                                        r, lumaExtent, rule);
                    continue;
                }
                const int extent = vertical ? dst.height : dst.width;
                rollBandPlane(dst, readPlane<T>(base, p), readPlane<T>(moving, p), shape, posOf(extent), r,
                              belowZeroOf(format, p));
            }
        });
        return out;
    }

    static Rendered renderCorner(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        // A triangle under 2 samples in some plane leaves clip A's frame,
        // whichever way the sheet moves.
        for (int p = 0; p < format->numPlanes; p++) {
            const BytePlane geo = bytePlane(call.frameA, format, p);
            if (travelled(call.k, n, int64_t(geo.width) * 2) < 2 || travelled(call.k, n, int64_t(geo.height) * 2) < 2)
                return call.frameA;
        }
        // A triangle of clip B grows over clip A, or one of clip A shrinks
        // over clip B; the frame carries the base picture's properties.
        const SourceFrame *moving = o.rollin ? call.frameB : call.frameA;
        const SourceFrame *base = o.rollin ? call.frameA : call.frameB;
        NewFrame out = newOutputFrame(call, base);
        const Corner shape = cornerShape(o.dir, o.rollin);
        const auto stepsOf = [&](int height) {
            const int b = travelled(call.k, n, int64_t(height) * 2);
            return o.rollin ? b : 2 * height - b;
        };
        const int lumaWidth = call.frameA->width(0), lumaHeight = call.frameA->height(0);
        withSampleType(sampleKindOf(format), [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const PlaneView<T> dst = writePlane<T>(&out, p);
                const ChromaRule rule = chromaRuleOf(format, p);
                if (rule.shiftW > 0 || rule.shiftH > 0) {
                    rollCornerColourPlane(dst, readPlane<T>(base, p), readPlane<T>(moving, p), shape,
                                          stepsOf(lumaHeight), lumaWidth, lumaHeight, kRollSize, rule);
                    continue;
                }
                rollCornerPlane(dst, readPlane<T>(base, p), readPlane<T>(moving, p), shape, stepsOf(dst.height),
                                kRollSize, belowZeroOf(format, p));
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration rollRegistration{"Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;rollin:int:opt;",
                                          &filterOps<Roll>};

}  // namespace morvane
