// Swing: the picture is cut into one, two or four doors that turn flat in
// the picture plane about a hinge at one of their corners, each clipped to
// its own rectangle. Opening, the doors carry clip A and swing away over clip
// B; closing, doors of clip B swing shut over clip A.
#include "primitives/roots.h"
#include "primitives/rotations.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace morvane {

namespace {

// Where a hinge sits in its door, per door: columns 0 (left edge), 1 (the
// right edge, dw - 1) and 2 (one beyond it, dw); rows 0 (top) and 1 (the
// bottom, dh - 1). Rows of the table: one, two and four doors; columns:
// corners 1 to 4.
struct HingeCode {
    int8_t x;
    int8_t y;
};

constexpr HingeCode kHinges[3][4][4] = {
    // one door: the frame corner, clockwise from the top-left
    {{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}},
    // two doors: outer top corners, top middle, bottom middle, outer bottom corners
    {{{0, 0}, {1, 0}}, {{1, 0}, {0, 0}}, {{1, 1}, {0, 1}}, {{0, 1}, {1, 1}}},
    // four doors (top-left, top-right, bottom-right, bottom-left): the frame
    // corners, top and bottom middles, the centre, left and right middles.
    // With corner 2 the left-hand doors hinge one column beyond their right
    // edge, on the frame column W / 2 where the right-hand doors hinge too.
    {{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
     {{2, 0}, {0, 0}, {0, 1}, {2, 1}},
     {{1, 1}, {0, 1}, {0, 0}, {1, 0}},
     {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
};

int doorTableRow(int ndoors) {
    return ndoors == 1 ? 0 : ndoors == 2 ? 1 : 2;
}

struct Swing {
    static constexpr const char *name = "Swing";
    struct Options {
        bool dir;
        bool open;
        int ndoors;
        int corner;
        // The door table, filled by init; the first ndoors slots are used.
        std::array<int, 4> hingeX;  // relative to the door's own origin
        std::array<int, 4> hingeY;
        std::array<int, 4> doorX;  // the door's top-left sample in the frame
        std::array<int, 4> doorY;
        std::array<int, 4> turnSign;
        int doorWidth;
        int doorHeight;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        bool valid = true;
        o.dir = in.strictFlag("dir", true, &valid);
        if (!valid)
            return "Swing: dir valid value is 0 or 1 for clockwise, anticlockwise rotation";
        o.open = in.strictFlag("open", true, &valid);
        if (!valid)
            return "Swing: open valid value is 0 or 1 for transition by opening or closing doors";
        o.ndoors = in.integer("ndoors", 1);
        if (o.ndoors != 1 && o.ndoors != 2 && o.ndoors != 4)
            return "Swing: ndoors valid values are 1 or 2 or 4 only";
        o.corner = in.integer("corner", 1);
        if (o.corner < 1 || o.corner > 4)
            return "Swing: corner valid values are 1 or 2 or 3 or 4 only";
        return nullptr;
    }

    static void init(const TransitionData &d, Options &o) {
        const int w = d.viA.width, h = d.viA.height;
        const int s = o.dir ? 1 : -1;
        o.doorWidth = o.ndoors == 1 ? w : w / 2;
        o.doorHeight = o.ndoors == 4 ? h / 2 : h;
        const int dw = o.doorWidth, dh = o.doorHeight;
        const std::array<int, 4> originX{0, w / 2, w / 2, 0};
        const std::array<int, 4> originY{0, 0, h / 2, h / 2};
        // Two doors turn in opposite senses, the first one by s for hinges at
        // the top and the other way for hinges at the bottom.
        const int t = o.corner <= 2 ? s : -s;
        for (int i = 0; i < 4; i++) {
            const HingeCode code = kHinges[doorTableRow(o.ndoors)][o.corner - 1][i];
            o.hingeX[i] = code.x == 0 ? 0 : code.x == 1 ? dw - 1 : dw;
            o.hingeY[i] = code.y == 0 ? 0 : dh - 1;
            o.doorX[i] = o.ndoors == 1 ? 0 : originX[i];
            o.doorY[i] = o.ndoors == 4 ? originY[i] : 0;
            o.turnSign[i] = o.ndoors == 2 ? (i == 0 ? t : -t) : (i % 2 == 0 ? s : -s);
        }
        // RGB pictures are mirrored top to bottom: so are the hinges, and the
        // sense of turning with them.
        if (d.viA.format.colorFamily == ColourFamily::RGB)
            for (int i = 0; i < o.ndoors; i++) {
                o.hingeY[i] = dh - 1 - o.hingeY[i];
                o.turnSign[i] = -o.turnSign[i];
            }
    }

    // A radius that reaches every sample of a door from any of its corners.
    static int doorRadius(const Options &o) {
        const int64_t dw = o.doorWidth, dh = o.doorHeight;
        return floatRoot(dw * dw + dh * dh);
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const SourceFrame *doors = o.open ? call.frameA : call.frameB;
        const SourceFrame *base = o.open ? call.frameB : call.frameA;
        NewFrame out = newOutputFrame(call, base);
        int angle = travelled(call.k, call.d.overlapFrames, 90);
        if (!o.open)
            angle = 90 - angle;
        drawDoors(call, base, doors, out, angle, o);
        return out;
    }

    template <typename T>
    static PlaneView<T> doorView(const PlaneView<T> &plane, int x, int y, int width, int height) {
        return {plane.row(y) + x, plane.stride, width, height};
    }

    // The part of a chroma plane from a door's chroma origin to the plane's end.
    template <typename T>
    static PlaneView<T> restOfPlane(const PlaneView<T> &plane, int x, int y) {
        return {plane.row(y) + x, plane.stride, plane.width - x, plane.height - y};
    }

    // Rows of the frame drawn at a time: the base copy and every door's part
    // of them, while they are in the cache.
    static constexpr int kBandRows = 64;

    // The background of a band's samples that no door holds: the column
    // right of two or four doors in a frame of odd width, the row below four
    // in one of odd height, and the chroma samples whose blocks start there.
    // Chroma rows are those whose blocks start in the band (to the plane's
    // end in the last band), as the doors' are.
    template <typename T>
    static void copyBeyondDoors(const TurnPlanes<const T> &back, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                                const Options &o, int first, int end) {
        const int w = dst[0].width, h = dst[0].height;
        const int spanW = o.ndoors == 1 ? w : 2 * o.doorWidth;
        const int spanH = o.ndoors == 4 ? 2 * o.doorHeight : h;
        if (spanW >= w && spanH >= h)
            return;
        for (int p = 0; p < 3; p++) {
            const ChromaRule rule{p == 0 ? 0 : shiftW, p == 0 ? 0 : shiftH};
            const int doorColumns = std::min(dst[p].width, rule.ownXFrom(spanW));
            const int doorRows = rule.ownYFrom(spanH);
            const int last = end >= h ? dst[p].height : rule.ownYFrom(end);
            for (int r = rule.ownYFrom(first); r < last; r++) {
                const int from = r >= doorRows ? 0 : doorColumns;
                std::copy(back[p].row(r) + from, back[p].row(r) + dst[p].width, dst[p].row(r) + from);
            }
        }
    }

    static void drawDoors(const RenderCall &call, const SourceFrame *base, const SourceFrame *doors, NewFrame &out,
                          int angle, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int h = out.height(0);
        const int planes = format->numPlanes;
        const int shiftW = chromaShiftW(format, 1);
        const int shiftH = chromaShiftH(format, 1);
        const int radius = doorRadius(o);
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            TurnPlanes<const T> back{}, src{};
            TurnPlanes<T> dst{};
            for (int p = 0; p < planes; p++) {
                back[p] = readPlane<T>(base, p);
                src[p] = readPlane<T>(doors, p);
                dst[p] = writePlane<T>(&out, p);
            }
            for (int first = 0; first < h; first += kBandRows) {
                const int end = std::min(h, first + kBandRows);
                // One plane: the background first, the doors drawn over it;
                // three: each door writes the background around what it
                // draws, so every sample is written once.
                if (planes == 1)
                    copyRowsOfPlanes<T>(back, dst, planes, shiftH, first, end);
                else
                    copyBeyondDoors<T>(back, dst, shiftW, shiftH, o, first, end);
                for (int i = 0; i < o.ndoors; i++) {
                    const int x = o.doorX[i], y = o.doorY[i];
                    if (y >= end || y + o.doorHeight <= first)
                        continue;
                    // The door's colour follows the frame's blocks, wherever the door starts.
                    const DiscTurn turn{o.doorWidth, o.doorHeight, o.hingeX[i], o.hingeY[i], radius,
                                        o.turnSign[i] * angle, first - y, end - y, x, y};
                    if (planes == 1) {
                        rotateDiscOnePlane<T>(doorView(src[0], x, y, o.doorWidth, o.doorHeight),
                                              doorView(dst[0], x, y, o.doorWidth, o.doorHeight), turn);
                        continue;
                    }
                    const int cx = x >> shiftW, cy = y >> shiftH;
                    const TurnPlanes<const T> doorSrc{doorView(src[0], x, y, o.doorWidth, o.doorHeight),
                                                      restOfPlane(src[1], cx, cy), restOfPlane(src[2], cx, cy)};
                    const TurnPlanes<const T> doorBack{doorView(back[0], x, y, o.doorWidth, o.doorHeight),
                                                       restOfPlane(back[1], cx, cy), restOfPlane(back[2], cx, cy)};
                    const TurnPlanes<T> doorDst{doorView(dst[0], x, y, o.doorWidth, o.doorHeight),
                                                restOfPlane(dst[1], cx, cy), restOfPlane(dst[2], cx, cy)};
                    rotateDiscThreePlanesOver<T>(doorSrc, doorBack, doorDst, shiftW, shiftH, turn);
                }
            }
        });
    }
};

}  // namespace

const FilterRegistration swingRegistration{
    "Swing", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;open:int:opt;ndoors:int:opt;corner:int:opt;",
    &filterOps<Swing>};

}  // namespace morvane
