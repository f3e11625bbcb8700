// Door: the picture is cut into two leaves that swing in perspective about
// hinges on the left and right edges (or the top and bottom ones). Either the
// leaves of clip A swing open and uncover clip B, or the leaves of clip B
// swing shut over clip A and end closed on the last transition frame.
#include "primitives/square_to_quad.h"
#include "rotate/leaf_kernels.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace morvane {

namespace {

// How far the leaves have turned at frame k, in plane-0 samples.
struct DoorSteps {
    int wd, hd;  // half the gap between the leaves, even
    int wp, hp;  // how much the free edge is shortened at each end
};

// With s steps of the motion, all divisions truncating:
//   wd = (s * W / (2 (N + 1))) with its lowest bit cleared, hd likewise with H,
//   wp = (W / 10) * s / (2 (N + 1)), hp likewise with H.
// Opening leaves take s = k + 1, from a narrow gap on the first frame to a
// wide one on the last. Closing leaves run the same motion backwards, s =
// N - 1 - k: widest apart on the first frame, then the gap and the
// perspective shrink together frame by frame (a leaf at s steps looks as an
// opening one does), down to s = 0 on the last transition frame. Once wd or
// hd is 2 samples or less the leaves count as shut and the frame is clip B's
// own, the same picture the clip goes on with after the transition, just as
// opening leaves that are all but closed show clip A's.
DoorSteps doorSteps(int k, int n, int width, int height, bool open) {
    const int64_t steps = open ? wide(k) + 1 : wide(n) - 1 - k;
    const int64_t parts = 2 * (wide(n) + 1);
    DoorSteps s;
    s.wd = int(mulDiv(steps, width, parts)) & ~1;
    s.hd = int(mulDiv(steps, height, parts)) & ~1;
    s.wp = int(mulDiv(width / 10, steps, parts));
    s.hp = int(mulDiv(height / 10, steps, parts));
    return s;
}

// The leaf at the left (or top) in plane-0 terms; the other one is its mirror.
struct Leaf {
    float corners[8];
    float su, sv;                // source scales: unit square to the picture's half
    int sourceCols, sourceRows;  // the half of the picture a leaf shows
    int cols, rows;              // output positions visited
};

Leaf leafOf(const DoorSteps &s, int w, int h, bool vert) {
    Leaf leaf;
    if (vert) {
        const float lw = float(w / 2 - s.wd);
        const float corners[8] = {0, 0, lw, float(s.hp), lw, float(h - s.hp - 1), 0, float(h - 1)};
        std::copy_n(corners, 8, leaf.corners);
        leaf.su = float(w / 2 - 1);
        leaf.sv = float(h - 1);
        leaf.sourceCols = w / 2;
        leaf.sourceRows = h;
        leaf.cols = w / 2 - s.wd;
        leaf.rows = h;
    } else {
        const float lh = float(h / 2 - s.hd);
        const float corners[8] = {0, 0, float(w - 1), 0, float(w - s.wp - 1), lh, float(s.wp), lh};
        std::copy_n(corners, 8, leaf.corners);
        leaf.su = float(w - 1);
        leaf.sv = float(h / 2 - 1);
        leaf.sourceCols = w;
        leaf.sourceRows = h / 2;
        leaf.cols = w - 1;  // the last column keeps the background
        leaf.rows = h / 2 - s.hd;
    }
    return leaf;
}

template <typename T>
struct DoorPlanes {
    PlaneView<T> out[3];
    PlaneView<const T> door[3];
    PlaneView<const T> back[3];  // the background
    int count;
    int shiftW, shiftH;  // of planes 1 and 2
};

template <typename T>
void copyBackgroundRow(const DoorPlanes<T> &p, int plane, int y) {
    if (y < p.out[plane].height)
        std::copy_n(p.back[plane].row(y), p.out[plane].width, p.out[plane].row(y));
}

// The source positions of one leaf row, as the kernel mapped them: sx < 0
// where the background shows.
struct MappedRow {
    const int32_t *sx;
    const int32_t *sy;
};

// One row of the first plane: the leaf's samples at 0 .. cols - 1 and the
// mirrored leaf's, each written once from the door picture or the
// background. With hinges at the left and right the mirror is the same row
// read from the mirrored column (byte samples through the processor's
// kernel); with hinges at the top and bottom it is the mirrored row, read
// from the mirrored source row (byte samples likewise).
template <typename T, bool Vert>
void drawFirstPlaneRow(const PlaneView<T> &out, const PlaneView<const T> &door, const PlaneView<const T> &back,
                       int y, int cols, const MappedRow &m) {
    const int h = out.height;
    if constexpr (Vert) {
        const HingedRow<T> row{door.data, door.stride, out.width, h, m.sx, m.sy, back.row(y), out.row(y), cols};
        if constexpr (std::is_same_v<T, uint8_t>)
            leafKernels().pickHingedBytes(row);
        else
            pickHingedRow(row, 0, cols);
        return;
    }
    const MirroredRows<T> rows{door.data, door.stride, out.width, h, m.sx, m.sy, back.row(y), back.row(h - 1 - y),
                               out.row(y), out.row(h - 1 - y), cols};
    if constexpr (std::is_same_v<T, uint8_t>)
        leafKernels().pickMirroredBytes(rows);
    else
        pickMirroredRows(rows, 0, cols);
}

// The colour samples of planes 1 and 2 at columns [from, to) of output row
// y: each takes the door picture's sample that the plane-0 sample at the
// top-left of its block shows, where that sample is on the leaf (`at` gives
// its leaf position, -1 off the leaf) and the source position lies in the
// plane (at odd sizes a mirrored position can fall one past the edge); the
// background's otherwise. With `Gathered`, the source positions are
// gathered first, into `sx` and `sy`, and the samples picked by the
// processor's kernel for bytes: that pays where a run reads one source row
// (hinges at the top and bottom), not where its row changes every few
// positions, nor for wider samples.
template <typename T, bool Gathered, typename At>
void drawChromaRun(const DoorPlanes<T> &p, int y, int from, int to, const At &at, int32_t *sx, int32_t *sy) {
    const int width = p.door[1].width, height = p.door[1].height;
    if constexpr (Gathered) {
        static_assert(std::is_same_v<T, uint8_t>);
        if (to <= from)
            return;
        for (int cx = from; cx < to; cx++) {
            int x, line;
            const bool shown = at(cx, x, line) && x < width && line < height;
            sx[cx - from] = shown ? x : -1;
            sy[cx - from] = shown ? line : 0;
        }
        leafKernels().pickColourBytes({p.door[1].data, p.door[2].data, p.door[1].stride, p.door[2].stride, width, sx,
                                       sy, p.back[1].row(y) + from, p.back[2].row(y) + from, p.out[1].row(y) + from,
                                       p.out[2].row(y) + from, to - from});
        return;
    }
    T *const out1 = p.out[1].row(y);
    T *const out2 = p.out[2].row(y);
    const T *const back1 = p.back[1].row(y);
    const T *const back2 = p.back[2].row(y);
    for (int cx = from; cx < to; cx++) {
        int x, line;
        if (at(cx, x, line) && x < width && line < height) {
            out1[cx] = p.door[1].row(line)[x];
            out2[cx] = p.door[2].row(line)[x];
        } else {
            out1[cx] = back1[cx];
            out2[cx] = back2[cx];
        }
    }
}

// Columns [from, to) of colour row y from the background, in both planes.
template <typename T>
void copyChromaBackground(const DoorPlanes<T> &p, int y, int from, int to) {
    for (int c = 1; c <= 2 && to > from; c++)
        std::copy(p.back[c].row(y) + from, p.back[c].row(y) + to, p.out[c].row(y) + from);
}

// Maps every visited output position back through the leaf onto the door
// picture's half and copies the sample there, and the mirrored sample to
// the mirrored position. The kernel of the processor maps a leaf row once,
// for the first plane and the colour planes alike. A colour sample follows
// the plane-0 sample at the top-left of its block (ChromaRule): the leaf's
// own colour is drawn where that sample is a leaf position, the mirrored
// leaf's where it is a mirrored one, so that the two leaves' colour ends
// where their picture does. Every sample of every plane is written once.
template <typename T, bool Vert>
void drawLeaves(const DoorPlanes<T> &p, const Leaf &leaf, const ProjectiveMatrix &inverse) {
    const float(&m)[3][3] = inverse.m;
    const int w = p.out[0].width;
    const int h = p.out[0].height;
    const int shiftW = p.shiftW, shiftH = p.shiftH;
    const int maskH = (1 << shiftH) - 1;
    // trunc(u * su) lies in 0 .. sourceCols - 1 exactly when u * su lies
    // strictly between -1 and sourceCols; tested in float, before any
    // conversion.
    const float uEnd = float(leaf.sourceCols);
    const float vEnd = float(leaf.sourceRows);
    const bool chroma = p.count > 1;
    const int chromaW = chroma ? p.out[1].width : 0;
    const LeafKernels &kernels = leafKernels();
    std::vector<int32_t> columns(size_t(std::max(leaf.cols, 1))), rows(columns.size());
    const MappedRow mapped{columns.data(), rows.data()};
    // A colour run's source positions, as drawChromaRun gathers them.
    constexpr bool gathered = !Vert && std::is_same_v<T, uint8_t>;
    std::vector<int32_t> chromaColumns(gathered ? size_t(std::max(chromaW, 1)) : 0), chromaRows(chromaColumns.size());
    // A colour column's leaf position on the leaf's own side, and on the
    // mirrored side with hinges at the left and right.
    const int leafChromaEnd = std::min(chromaW, (leaf.cols + (1 << shiftW) - 1) >> shiftW);
    const int mirrorChromaFrom = std::max(leafChromaEnd, (w - leaf.cols + (1 << shiftW) - 1) >> shiftW);
    auto ownSide = [&](int cx, int &sx, int &sy) {
        const int x = cx << shiftW;
        if (columns[size_t(x)] < 0)
            return false;
        sx = columns[size_t(x)] >> shiftW;
        sy = rows[size_t(x)] >> shiftH;
        return true;
    };
    auto mirroredColumn = [&](int cx, int &sx, int &sy) {
        const int x = w - 1 - (cx << shiftW);
        if (x < 0 || columns[size_t(x)] < 0)
            return false;
        sx = (w - 1 - columns[size_t(x)]) >> shiftW;
        sy = rows[size_t(x)] >> shiftH;
        return true;
    };
    auto mirroredRow = [&](int cx, int &sx, int &sy) {
        const int x = cx << shiftW;
        if (columns[size_t(x)] < 0)
            return false;
        sx = columns[size_t(x)] >> shiftW;
        sy = (h - 1 - rows[size_t(x)]) >> shiftH;
        return true;
    };
    auto colourRun = [&](int cy, int from, int to, const auto &at) {
        drawChromaRun<T, gathered>(p, cy, from, to, at, chromaColumns.data(), chromaRows.data());
    };
    // With hinges at the top and bottom, the colour rows no leaf row
    // starts show the background.
    if (!Vert && chroma)
        for (int cy = 0; cy < p.out[1].height; cy++) {
            const int y = cy << shiftH;
            if (y >= leaf.rows && !(h - 1 - y >= 0 && h - 1 - y < leaf.rows))
                for (int c = 1; c <= 2; c++)
                    copyBackgroundRow(p, c, cy);
        }
    auto rowOf = [&](int y) {
        const float fy = float(y);
        return LeafRow{m[0][0], m[0][1], m[0][2], fy * m[1][0] + m[2][0], fy * m[1][1] + m[2][1],
                       fy * m[1][2] + m[2][2], leaf.su, leaf.sv, uEnd, vEnd, 0, leaf.cols, columns.data(),
                       rows.data()};
    };
    // A leaf hinged at the left shows each column of its half in one
    // output column (u is the same down it), one hinged at the top each row
    // in one output row: where the matrix holds those zeros exactly, every
    // row's floats are the same, so the kernel works u out once for the
    // leaf, or v once for the row.
    const bool sameColumns = Vert && m[1][0] == 0 && m[1][2] == 0;
    const bool sameRows = !Vert && m[0][1] == 0 && m[0][2] == 0;
    std::vector<float> columnZ(sameColumns ? columns.size() : 0);
    std::vector<int32_t> columnU(columnZ.size());
    if (sameColumns)
        leafColumns(rowOf(0), columnZ.data(), columnU.data());
    for (int y = 0; y < leaf.rows; y++) {
        if (sameColumns)
            kernels.mapRowOverColumns(rowOf(y), {columnZ.data(), columnU.data()});
        else if (sameRows)
            kernels.mapRowAlongRow(rowOf(y));
        else
            kernels.mapRow(rowOf(y));
        drawFirstPlaneRow<T, Vert>(p.out[0], p.door[0], p.back[0], y, leaf.cols, mapped);
        // Between the leaves, and with hinges at the top and bottom the last
        // column: the background.
        const T *bg = p.back[0].row(y);
        if (Vert) {
            std::copy(bg + leaf.cols, bg + w - leaf.cols, p.out[0].row(y) + leaf.cols);
        } else {
            std::copy(bg + leaf.cols, bg + w, p.out[0].row(y) + leaf.cols);
            const T *mirrorBg = p.back[0].row(h - 1 - y);
            std::copy(mirrorBg + leaf.cols, mirrorBg + w, p.out[0].row(h - 1 - y) + leaf.cols);
        }
        if (!chroma)
            continue;
        if ((y & maskH) == 0 && (y >> shiftH) < p.out[1].height) {
            const int cy = y >> shiftH;
            colourRun(cy, 0, leafChromaEnd, ownSide);
            if (Vert) {
                copyChromaBackground(p, cy, leafChromaEnd, mirrorChromaFrom);
                colourRun(cy, mirrorChromaFrom, chromaW, mirroredColumn);
            } else {
                copyChromaBackground(p, cy, leafChromaEnd, chromaW);
            }
        }
        if (!Vert && ((h - 1 - y) & maskH) == 0 && ((h - 1 - y) >> shiftH) < p.out[1].height) {
            const int cy = (h - 1 - y) >> shiftH;
            colourRun(cy, 0, leafChromaEnd, mirroredRow);
            copyChromaBackground(p, cy, leafChromaEnd, chromaW);
        }
    }
    if (!Vert)
        for (int y = leaf.rows; y < h - leaf.rows; y++)
            copyBackgroundRow(p, 0, y);
}

template <typename T>
void drawDoor(const RenderCall &call, const SourceFrame *doorFrame, const SourceFrame *background, NewFrame &out,
              const Leaf &leaf, const ProjectiveMatrix &inverse, bool vert) {
    const Format *format = &call.d.viA.format;
    DoorPlanes<T> p{};
    p.count = format->numPlanes > 1 ? 3 : 1;
    for (int i = 0; i < p.count; i++) {
        p.out[i] = writePlane<T>(&out, i);
        p.door[i] = readPlane<T>(doorFrame, i);
        p.back[i] = readPlane<T>(background, i);
    }
    p.shiftW = chromaShiftW(format, 1);
    p.shiftH = chromaShiftH(format, 1);
    if (vert)
        drawLeaves<T, true>(p, leaf, inverse);
    else
        drawLeaves<T, false>(p, leaf, inverse);
}

struct Door {
    static constexpr const char *name = "Door";
    struct Options {
        bool open;
        bool vert;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.open = in.flag("open", false);
        o.vert = in.flag("vert", true);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int w = call.frameA->width(0);
        const int h = call.frameA->height(0);
        const SourceFrame *doorFrame = o.open ? call.frameA : call.frameB;
        const SourceFrame *background = o.open ? call.frameB : call.frameA;
        const DoorSteps s = doorSteps(call.k, call.d.overlapFrames, w, h, o.open);
        // Leaves all but closed show the door picture whole: clip A before
        // opening, clip B once shut.
        if (s.wd <= 2 || s.hd <= 2)
            return doorFrame;
        const Leaf leaf = leafOf(s, w, h, o.vert);
        ProjectiveMatrix forward, inverse;
        if (squareToQuad(leaf.corners, forward, inverse) != 0)
            return doorFrame;
        NewFrame out = newOutputFrame(call, background);
        // Samples are only moved: any kind of a given width is copied alike.
        withSampleWidth<uint32_t>(call.d.viA.format.bytesPerSample, [&]<typename T>() {
            drawDoor<T>(call, doorFrame, background, out, leaf, inverse, o.vert);
        });
        return out;
    }
};

}  // namespace

const FilterRegistration doorRegistration{"Door", "clip:clip;clipb:clip;overlap:float:opt;open:int:opt;vert:int:opt;",
                                          &filterOps<Door>};

}  // namespace morvane
