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
#include <cstring>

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

// A plane one line across the motion (a colour plane subsampled by 8 or 16
// along it) holds no squeeze: clip B's face there has no lines, its extent
// being a multiple of 4, and clip A's one, which a squeeze of 2 (count / 2)
// - 1 lines leaves unwritten. The line is clip A's face all the same and
// shows what a squeeze into one line would: clip A's middle line, the
// plane's only one.
bool holdsNoSqueeze(const Box &box) {
    return box.lines == 1;
}

// Up and down: every column squeezed alike, so whole row pieces move.
template <typename T>
void drawRowFaces(const Planes<T> &p, const Box &box) {
    const int w = p.out.width;
    if (holdsNoSqueeze(box)) {
        std::memcpy(p.out.row(0), p.a.row(0), size_t(w) * sizeof(T));
        return;
    }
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
    if (holdsNoSqueeze(box)) {
        for (int y = 0; y < h; y++)
            p.out.row(y)[0] = p.a.row(y)[0];
        return;
    }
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

        NewFrame out = newOutputFrame(call, call.frameA);
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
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
