// Sprite: the picture turns like a box rotating about an axis, clip A on one
// face and clip B on the next. A seam travels in `dir`; clip B's whole
// picture is squeezed in behind it and clip A's ahead of it, and black wedges
// along the edges parallel to the motion, deeper on the narrower face, make
// each face look turned away.
#include "primitives/lines.h"
#include "primitives/wedges.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace morvane {

namespace {

enum SpriteDirection { Up = 1, Right, Down, Left };

bool vertical(int dir) {
    return dir == Up || dir == Down;
}

// One face: a whole line of its clip squeezed about the line's middle
// sample into `count` lines centred on `centre`.
struct Face {
    int count;
    int centre;
    float factor;

    // The squeeze writes lines centre - (half - 1) .. centre + (half - 1).
    bool writes(int line) const {
        const int half = count / 2;
        return half >= 1 && line > centre - half && line < centre + half;
    }
};

// The faces of one plane along the motion: `lines` lines (rows for up and
// down, columns for right and left) split at the seam.
struct Box {
    int lines;
    int seam;
    Face b;
    Face a;
};

// Clip B's face grows with k to `extent` lines, a multiple of 4: behind the
// seam moving down or right, beyond it moving up or left.
Box boxOf(int dir, int lines, int extent) {
    const int rest = lines - extent;
    const float toB = float(lines) / float(extent);
    const float toA = float(lines) / float(rest);
    if (dir == Down || dir == Right)
        return {lines, extent, {extent, extent / 2, toB}, {rest, (extent + lines) / 2, toA}};
    return {lines, rest, {extent, lines - extent / 2, toB}, {rest, rest / 2, toA}};
}

// The lines neither squeeze writes: line 0 always, the seam, with an odd
// number of lines one more next to the seam or at the far edge, and a few
// more beside a face too thin to cover its lines. Each repeats the nearest
// line a squeeze wrote, the one before it when two are as near.
template <typename Fn>
void forEachUnwrittenLine(const Box &box, Fn &&repeat) {
    auto written = [&](int line) {
        return line >= 0 && line < box.lines && (box.b.writes(line) || box.a.writes(line));
    };
    for (int line = 0; line < box.lines; line++) {
        if (written(line))
            continue;
        for (int d = 1; d < box.lines; d++) {
            if (written(line - d)) {
                repeat(line, line - d);
                break;
            }
            if (written(line + d)) {
                repeat(line, line + d);
                break;
            }
        }
    }
}

template <typename T>
struct Planes {
    PlaneView<T> out;
    PlaneView<const T> a;
    PlaneView<const T> b;
};

// Up and down: every column squeezed alike, so whole row pieces move.
template <typename T>
void drawRowFaces(const Planes<T> &p, const Box &box) {
    const int w = p.out.width;
    const int middle = box.lines / 2;
    resampleColumns(box.b.count, p.out.row(box.b.centre), p.out.stride, p.b.row(middle), p.b.stride, w,
                    double(box.b.factor));
    resampleColumns(box.a.count, p.out.row(box.a.centre), p.out.stride, p.a.row(middle), p.a.stride, w,
                    double(box.a.factor));
    forEachUnwrittenLine(
        box, [&](int line, int from) { std::memcpy(p.out.row(line), p.out.row(from), size_t(w) * sizeof(T)); });
}

// Right and left: every row squeezed alike.
template <typename T>
void drawColumnFaces(const Planes<T> &p, const Box &box) {
    const int h = p.out.height;
    const int middle = box.lines / 2;
    resampleRows(box.b.count, p.b.data + middle, p.b.stride, p.out.data + box.b.centre, p.out.stride, h,
                 double(box.b.factor));
    resampleRows(box.a.count, p.a.data + middle, p.a.stride, p.out.data + box.a.centre, p.out.stride, h,
                 double(box.a.factor));
    forEachUnwrittenLine(box, [&](int line, int from) {
        for (int y = 0; y < h; y++)
            p.out.row(y)[line] = p.out.row(y)[from];
    });
}

// What a line along the motion shows: clip B's or clip A's line `source`,
// or nothing (a line no squeeze writes, before it is repeated).
struct LineSource {
    enum Clip { None, A, B } clip;
    int source;
};

// The line a face's squeeze puts at `line`, if one does.
LineSource squeezedLine(const Box &box, int line) {
    const bool fromB = box.b.writes(line);
    if (!fromB && !box.a.writes(line))
        return {LineSource::None, 0};
    const Face &face = fromB ? box.b : box.a;
    const int step = int(double(face.factor) * std::abs(line - face.centre));
    return {fromB ? LineSource::B : LineSource::A, box.lines / 2 + (line < face.centre ? -step : step)};
}

// The line plane 0 shows at `line`: squeezed there, or repeated from the
// nearest line a squeeze wrote (the one before it when two are as near).
LineSource shownLine(const Box &box, int line) {
    if (const LineSource s = squeezedLine(box, line); s.clip != LineSource::None)
        return s;
    for (int d = 1; d < box.lines; d++) {
        for (const int near : {line - d, line + d}) {
            if (near < 0 || near >= box.lines)
                continue;
            const LineSource s = squeezedLine(box, near);
            if (s.clip != LineSource::None)
                return s;
        }
    }
    return {LineSource::None, 0};
}

// A face of plane 0's box carried to a plane subsampled by 2^shift along
// the motion: the same picture squeezed by the same factor into the face's
// lines taken to the plane (count and centre shifted down), about the
// plane's line that holds the source plane 0's face squeezes to the carried
// centre's top-left line. That line lies up to 2^shift - 1 lines before
// plane 0's centre, its source that many steps of the factor before plane
// 0's middle: so each carried line picks within one line of what plane 0
// shows at its top-left line, on planes of any size. Where that would read
// past the plane's ends, the face is squeezed about the plane's middle, as
// plane 0's is.
struct CarriedFace {
    Face face;
    int source;
};

CarriedFace carriedFace(const Face &luma, int lumaLines, int lines, int shift) {
    const Face face{luma.count >> shift, luma.centre >> shift, luma.factor};
    const int before = int(double(luma.factor) * (luma.centre - (face.centre << shift)));
    const int source = (lumaLines / 2 - before) >> shift;
    const int half = face.count / 2;
    const int reach = half >= 1 ? int(double(face.factor) * (half - 1)) : 0;
    if (source - reach < 0 || source + reach >= lines)
        return {face, lines / 2};
    return {face, source};
}

// The line a carried face's squeeze puts at `line`, if it writes it.
LineSource carriedLine(const CarriedFace &f, LineSource::Clip clip, int line) {
    if (!f.face.writes(line))
        return {LineSource::None, 0};
    const int step = int(double(f.face.factor) * std::abs(line - f.face.centre));
    return {clip, f.source + (line < f.face.centre ? -step : step)};
}

// A colour plane subsampled along the motion. Each of its lines should show
// what the plane-0 line at the top-left of its blocks shows (ChromaRule):
// that line's clip, at the line of this plane whose blocks hold its source.
// Up and down, each line is one row copy of just that. Right and left, the
// carried faces' squeezes draw the plane at the cost of plane 0's draw; they
// pick their samples within one of those lines, except by the seam and the
// plane's first and last lines, where a face's thinner lines end a line or
// two apart from plane 0's: each column that shows another clip there, or
// strays further, is copied from the source plane 0 names.
template <typename T>
void drawColourFaces(const Planes<T> &p, const Box &luma, int shift, bool rows) {
    const ChromaRule rule{shift, shift};
    const auto wanted = [&](int line) {
        const LineSource s = shownLine(luma, rule.lumaX(line));
        return std::pair{s.clip == LineSource::B ? p.b : p.a, rule.ownX(s.source)};
    };
    if (rows) {
        for (int y = 0; y < p.out.height; y++) {
            const auto [clip, source] = wanted(y);
            std::memcpy(p.out.row(y), clip.row(source), size_t(p.out.width) * sizeof(T));
        }
        return;
    }
    const int lines = p.out.width;
    const int h = p.out.height;
    const CarriedFace b = carriedFace(luma.b, luma.lines, lines, shift);
    const CarriedFace a = carriedFace(luma.a, luma.lines, lines, shift);
    resampleRows(b.face.count, p.b.data + b.source, p.b.stride, p.out.data + b.face.centre, p.out.stride, h,
                 double(b.face.factor));
    resampleRows(a.face.count, p.a.data + a.source, p.a.stride, p.out.data + a.face.centre, p.out.stride, h,
                 double(a.face.factor));
    for (int x = 0; x < lines; x++) {
        LineSource drawn = carriedLine(b, LineSource::B, x);
        if (drawn.clip == LineSource::None)
            drawn = carriedLine(a, LineSource::A, x);
        const LineSource shown = shownLine(luma, rule.lumaX(x));
        const int source = rule.ownX(shown.source);
        if (drawn.clip == shown.clip && std::abs(drawn.source - source) <= 1)
            continue;
        const PlaneView<const T> &clip = shown.clip == LineSource::B ? p.b : p.a;
        for (int y = 0; y < h; y++)
            p.out.row(y)[x] = clip.row(y)[source];
    }
}

// Black wedges across the faces' lines: a tenth of the plane deep in all,
// e1 at line 0 shrinking to nothing at the seam and growing from the seam to
// nearly e2 at the far edge, e1 being the other face's share.
template <typename T>
void drawWedges(const PlaneView<T> &out, const Box &box, bool rows) {
    const int lines = box.lines;
    const int c = box.seam;
    const int tenth = lines / 10;
    const int e1 = int(int64_t(lines - c) * tenth / lines);
    const int e2 = tenth - e1;
    if (rows) {
        fillRowWedges(out.data, out.stride, c, out.width, e1, true, T(0));
        if (c < lines)
            fillRowWedges(out.row(c), out.stride, lines - c, out.width, e2, false, T(0));
    } else {
        fillColumnWedges(out.data, out.stride, c, out.height, e1, true, T(0));
        if (c < lines)
            fillColumnWedges(out.data + c, out.stride, lines - c, out.height, e2, false, T(0));
    }
}

struct Sprite {
    static constexpr const char *name = "Sprite";
    struct Options {
        int dir;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", Up);
        if (o.dir < Up || o.dir > Left)
            return "Sprite: dir valid numbers 1 for up, 2 for right, 3 for and 4 for left";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const bool rows = vertical(o.dir);

        // Clip B's extent in each plane; a face thinner than 4 lines of
        // plane 0 at the plane's scale leaves the frame to the other clip.
        int extents[3] = {};
        for (int p = 0; p < format->numPlanes; p++) {
            const int shift = rows ? chromaShiftH(format, p) : chromaShiftW(format, p);
            const int lines = rows ? call.frameA->height(p) : call.frameA->width(p);
            extents[p] = travelled(call.k, call.d.overlapFrames, lines) & ~3;
            if (extents[p] < (4 >> shift))
                return call.frameA;
            if (extents[p] > lines - (4 >> shift))
                return call.frameB;
        }

        // Colour planes subsampled along the motion take their lines from
        // plane 0's box; the others have plane 0's lines and extent.
        const Box lumaBox = boxOf(o.dir, rows ? call.frameA->height(0) : call.frameA->width(0), extents[0]);
        NewFrame out = newOutputFrame(call, call.frameA);
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
                const int shift = rows ? chromaShiftH(format, p) : chromaShiftW(format, p);
                if (shift > 0) {
                    drawColourFaces(planes, lumaBox, shift, rows);
                    continue;
                }
                const Box box = boxOf(o.dir, rows ? planes.out.height : planes.out.width, extents[p]);
                if (rows)
                    drawRowFaces(planes, box);
                else
                    drawColumnFaces(planes, box);
                if (p == 0 || format->colorFamily == ColourFamily::RGB)
                    drawWedges(planes.out, box, rows);
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration spriteRegistration{"Sprite", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;",
                                            &filterOps<Sprite>};

}  // namespace morvane
