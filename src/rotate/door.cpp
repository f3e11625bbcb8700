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
bool inside(const PlaneView<T> &p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

template <typename T>
struct DoorPlanes {
    PlaneView<T> out[3];
    PlaneView<const T> door[3];
    PlaneView<const T> back[3];  // the background
    int count;
    int shiftW, shiftH;  // of planes 1 and 2
};

// One chroma sample of each of planes 1 and 2, when both positions lie in
// their planes: at odd sizes a mirrored position can fall one past the edge.
template <typename T>
inline void copyChroma(const DoorPlanes<T> &p, int x, int y, int sx, int sy) {
    if (!inside(p.out[1], x, y) || !inside(p.door[1], sx, sy))
        return;
    for (int c = 1; c <= 2; c++)
        p.out[c].row(y)[x] = p.door[c].row(sy)[sx];
}

template <typename T>
void copyBackgroundRow(const DoorPlanes<T> &p, int plane, int y) {
    if (y < p.out[plane].height)
        std::copy_n(p.back[plane].row(y), p.out[plane].width, p.out[plane].row(y));
}

// Positions of a leaf row mapped at a time.
constexpr int kLeafChunk = 256;

// Maps every visited output position back through the leaf onto the door
// picture's half and copies the sample there, and the mirrored sample to
// the mirrored position. A chroma sample follows the plane-0 sample at the
// top-left of its block: the leaf's own chroma is drawn at positions on the
// chroma grid, the mirrored leaf's where the mirrored position is on it, so
// that the two leaves' colour ends where their picture does. The kernel of
// the processor maps the positions, chunk by chunk. The first
// plane is written once, sample by sample, from the door picture or the
// background; a chroma row takes the background's just before its leaf
// samples are drawn (or, with hinges at the top and bottom, whose leaf rows
// draw into chroma rows all over the plane, before any is).
template <typename T, bool Vert>
void drawLeaves(const DoorPlanes<T> &p, const Leaf &leaf, const ProjectiveMatrix &inverse) {
    const float(&m)[3][3] = inverse.m;
    const int w = p.out[0].width;
    const int h = p.out[0].height;
    const int maskW = (1 << p.shiftW) - 1;
    const int maskH = (1 << p.shiftH) - 1;
    // trunc(u * su) lies in 0 .. sourceCols - 1 exactly when u * su lies
    // strictly between -1 and sourceCols; tested in float, before any
    // conversion.
    const float uEnd = float(leaf.sourceCols);
    const float vEnd = float(leaf.sourceRows);
    const PlaneView<T> &out = p.out[0];
    const PlaneView<const T> &door = p.door[0];
    const PlaneView<const T> &back = p.back[0];
    const bool chroma = p.count > 1;
    const LeafKernels &kernels = leafKernels();
    int32_t columns[kLeafChunk], rows[kLeafChunk];  // the source positions of a chunk of a row
    if (!Vert && chroma)
        for (int c = 1; c <= 2; c++)
            for (int y = 0; y < p.out[c].height; y++)
                copyBackgroundRow(p, c, y);
    for (int y = 0; y < leaf.rows; y++) {
        const float fy = float(y);
        const float rowX = fy * m[1][0] + m[2][0];
        const float rowY = fy * m[1][1] + m[2][1];
        const float rowZ = fy * m[1][2] + m[2][2];
        const bool chromaRow = chroma && (y & maskH) == 0;
        // With hinges at the top and bottom the mirrored row has chroma of
        // its own when it starts a block.
        const bool mirrorChromaRow = Vert ? chromaRow : chroma && ((h - 1 - y) & maskH) == 0;
        if (Vert && chromaRow)
            for (int c = 1; c <= 2; c++)
                copyBackgroundRow(p, c, y >> p.shiftH);
        T *dst = out.row(y);
        const T *bg = back.row(y);
        T *mirrorDst = Vert ? dst : out.row(h - 1 - y);
        const T *mirrorBg = Vert ? bg : back.row(h - 1 - y);
        // A chunk of the row at a time: the positions mapped by the kernel,
        // then the first plane drawn from them, then the chroma.
        for (int x0 = 0; x0 < leaf.cols; x0 += kLeafChunk) {
            const int n = std::min(kLeafChunk, leaf.cols - x0);
            kernels.mapRow({m[0][0], m[0][1], m[0][2], rowX, rowY, rowZ, leaf.su, leaf.sv, uEnd, vEnd, x0, n,
                            columns, rows});
            // Read from locals: a store of a byte sample may alias any
            // memory the compiler cannot see as local.
            const T *const picture = door.data;
            const ptrdiff_t stride = door.stride;
            for (int i = 0; i < n; i++) {
                const int x = x0 + i;
                const int mx = Vert ? w - 1 - x : x;
                const int sx = columns[i];
                if (sx < 0) {
                    // Skipped: the background shows, here and at the mirror.
                    dst[x] = bg[x];
                    mirrorDst[mx] = mirrorBg[mx];
                    continue;
                }
                const int sy = rows[i];
                const T *const from = picture + sy * stride;
                dst[x] = from[sx];
                if (Vert)
                    mirrorDst[mx] = from[w - 1 - sx];
                else
                    mirrorDst[mx] = picture[(h - 1 - sy) * stride + sx];
            }
            if (!chromaRow && !mirrorChromaRow)
                continue;
            for (int i = 0; i < n; i++) {
                const int x = x0 + i;
                const int mx = Vert ? w - 1 - x : x;
                const int sx = columns[i], sy = rows[i];
                if (sx < 0)
                    continue;
                if (chromaRow && (x & maskW) == 0)
                    copyChroma(p, x >> p.shiftW, y >> p.shiftH, sx >> p.shiftW, sy >> p.shiftH);
                if (mirrorChromaRow && (mx & maskW) == 0) {
                    if (Vert)
                        copyChroma(p, mx >> p.shiftW, y >> p.shiftH, (w - 1 - sx) >> p.shiftW, sy >> p.shiftH);
                    else
                        copyChroma(p, x >> p.shiftW, (h - 1 - y) >> p.shiftH, sx >> p.shiftW,
                                   (h - 1 - sy) >> p.shiftH);
                }
            }
        }
        // Between the leaves, and with hinges at the top and bottom the last
        // column: the background.
        if (Vert) {
            std::copy(bg + leaf.cols, bg + w - leaf.cols, dst + leaf.cols);
        } else {
            std::copy(bg + leaf.cols, bg + w, dst + leaf.cols);
            std::copy(mirrorBg + leaf.cols, mirrorBg + w, mirrorDst + leaf.cols);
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
