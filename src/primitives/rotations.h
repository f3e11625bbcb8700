// Rotation primitives: a disc of samples copied from one plane (or three)
// into another, turned by a whole number of degrees about its centre. Disco
// draws its turning discs with them, Swing its doors (a disc that covers the
// whole door, centred on its hinge). Samples are copied unchanged: no
// interpolation, no blending.
#pragma once

#include "plugin/cpu_level.h"
#include "primitives/angles.h"
#include "transition/samples.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace morvane {

// One turned disc. Positions and lengths are in samples of the first plane
// and count from the first sample of the views passed in, so a caller can
// turn a disc inside a sub-rectangle by passing views that start there. For
// example a disc of radius 40 about (100, 60), turned by 30 degrees, in a
// 640 x 480 area:
//   DiscTurn{640, 480, 100, 60, 40, 30}
struct DiscTurn {
    int width;  // the area: columns 0 .. width - 1, rows 0 .. height - 1
    int height;
    int centreX;
    int centreY;
    int radius;
    int angle;  // whole degrees, any value; positive turns counter-clockwise on screen
    // Optional: only rows firstRow .. endRow - 1 of the area are drawn, and
    // of the second and third planes the rows those carry over to, so that a
    // frame can be drawn band by band while its rows are in the cache. The
    // rest of the turn is as without them: bands that together hold every
    // row draw what one call draws.
    int firstRow = INT_MIN;
    int endRow = INT_MAX;
    // Optional: the first-plane position in the frame of the area's first
    // sample, for an area inside a frame (Swing's doors). The second and
    // third planes then follow the frame's blocks of the subsampling, not
    // the area's: only a position at the top-left of a block of the frame
    // carries its chroma sample over, and it reads the chroma sample whose
    // block holds its source in the frame. Their views start at the chroma
    // sample holding the area's first sample, (originX >> shiftW, originY >>
    // shiftH). Only the origin modulo the block size matters.
    int originX = 0;
    int originY = 0;
};

// The positions a turn visits, worked out once per call.
//
// - Nothing is visited when the disc, as given, misses the area: centreX +
//   radius < 0, centreX - radius >= width, or the same with y.
// - The centre and the radius are aligned down to multiples of 4 (toward
//   minus infinity for negative values); a radius below 4 visits nothing.
// - The window is [x0, x1) x [y0, y1): x0 = centreX - radius, at least 1;
//   x1 = centreX + radius, at most width - 1; rows likewise. So the first
//   and last row and column of the area are never written, nor are the
//   column and row at +radius from the centre.
struct TurnWindow {
    int centreX;  // aligned
    int centreY;
    int radius;  // aligned
    int x0, x1;  // half-open; empty when x0 >= x1 or y0 >= y1
    int y0, y1;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

TurnWindow turnWindowOf(const DiscTurn &turn);

// Where a position of the window reads under the floating-point mapping:
// offsets (dx, dy) from the aligned centre go to
//   ox = trunc(dx * cos - dy * sin + 0.5) with its lowest bit cleared,
//   oy = trunc(dx * sin + dy * cos + 0.5),
// each product in double precision, truncated toward zero (-2.3 gives -1);
// the source is (centreX + ox, centreY + oy), taken only when x0 <= sx <
// x1 - 1 and y0 <= sy < y1 - 1.
// dySin and dyCos are dy * sin and dy * cos, the same for a whole row.
inline int64_t turnedOffsetX(int64_t dx, double dySin, const TurnAngle &a) {
    return static_cast<int64_t>(double(dx) * a.cos - dySin + 0.5) & ~int64_t(1);
}
inline int64_t turnedOffsetY(int64_t dx, double dyCos, const TurnAngle &a) {
    return static_cast<int64_t>(double(dx) * a.sin + dyCos + 0.5);
}

// The sources of one piece of a turned row, by the floating-point mapping
// above: positions x = first .. first + count - 1 take
//   sx[i] = centreX + turnedOffsetX(x - centreX, dySin, angle),
//   sy[i] = centreY + turnedOffsetY(x - centreX, dyCos, angle),
// for rows whose sources all lie within 32 bits (those of a window do).
struct TurnedPiece {
    int centreX;
    int centreY;
    double sin;
    double cos;
    double dySin;
    double dyCos;
    int first;
    int count;
    int32_t *sx;
    int32_t *sy;
};

// The piece kernels of one processor level. Every level gives exactly the
// sources of the plain loop: the same double operations in the same order,
// none fused.
struct TurnPieceKernels {
    CpuLevel level;
    void (*mapPiece)(const TurnedPiece &piece);
};

// The kernels of `level`, lowered to what the processor has and the build
// allows (cappedCpuLevel).
const TurnPieceKernels &turnPieceKernelsAt(CpuLevel level);
// The kernels of availableCpuLevel(), the set the turns draw with.
const TurnPieceKernels &turnPieceKernels();

// Turns one disc of src into dst, one plane. Every visited position (x, y)
// inside the disc (dx^2 + dy^2 <= radius^2, from the aligned values) takes a
// source sample:
// - the centre itself takes the source sample at the centre;
// - at 0 degrees every position takes (x, y): an exact copy;
// - at 90, 180 and 270 degrees the exact mappings (centreX - dy, centreY +
//   dx), (centreX - dx, centreY - dy) and (centreX + dy, centreY - dx), taken
//   when x0 <= sx <= x1 and y0 <= sy <= y1 (one column and row more than the
//   floating-point test);
// - at every other angle the floating-point mapping above.
// Positions whose source fails its test keep their destination sample; no
// other sample of dst is written. Each view has its own stride; the area
// must lie inside both views, and the two must not overlap.
template <typename T>
void rotateDiscOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn);

// The three planes of a frame, the second and third at the size of the first
// shifted right by the chroma shifts.
template <typename T>
using TurnPlanes = std::array<PlaneView<T>, 3>;

// Turns one disc of the first plane by the floating-point mapping at every
// angle, 0 and the right angles included, and carries the second and third
// planes along, each colour sample following the first-plane sample at the
// top-left of its block: where a first-plane position (x, y) whose row is a
// multiple of 2^shiftH and whose column is a multiple of 2^shiftW is drawn
// from (sx, sy), the chroma sample (x >> shiftW, y >> shiftH) is drawn from
// (sx >> shiftW, sy >> shiftH), the centre's from itself (all in frame
// positions when the turn gives an origin). At 0
// degrees this is not an exact copy: pairs of columns repeat. A chroma sample
// that would lie outside its plane (in either view) is left out, so that
// planes whose first-plane size is not a multiple of the subsampling are
// never read or written past their end. shiftW and shiftH are the format's
// subsampling of the second and third planes.
template <typename T>
void rotateDiscThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn);

// As rotateDiscThreePlanes, and every sample of the area in the rows drawn
// (firstRow .. endRow - 1) that the turn leaves takes back's sample, so
// that each is written once: of the first plane the area's width x height,
// of the second and third planes the samples whose blocks start in the
// area (in frame positions when the turn gives an origin) and lie inside
// dst's planes. back has dst's geometry.
template <typename T>
void rotateDiscThreePlanesOver(const TurnPlanes<const T> &src, const TurnPlanes<const T> &back,
                               const TurnPlanes<T> &dst, int shiftW, int shiftH, const DiscTurn &turn);

// Copies rows first .. end - 1 of the first plane from src to dst, and of
// the second and third planes the rows first >> shiftH .. (end >> shiftH) - 1
// (to the plane's end when end is the first plane's height): the background
// of one band of a frame drawn band by band. Bands are multiples of
// 2^shiftH rows apart, so every chroma row belongs to exactly one band.
template <typename T>
void copyRowsOfPlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int numPlanes, int shiftH, int first,
                      int end) {
    for (int p = 0; p < numPlanes; p++) {
        const int shift = p == 0 ? 0 : shiftH;
        const int last = end >= dst[0].height ? dst[p].height : end >> shift;
        for (int y = first >> shift; y < last; y++)
            std::copy_n(src[p].row(y), dst[p].width, dst[p].row(y));
    }
}

extern template void rotateDiscOnePlane<uint8_t>(const PlaneView<const uint8_t> &, const PlaneView<uint8_t> &,
                                                 const DiscTurn &);
extern template void rotateDiscOnePlane<uint16_t>(const PlaneView<const uint16_t> &, const PlaneView<uint16_t> &,
                                                  const DiscTurn &);
extern template void rotateDiscOnePlane<float>(const PlaneView<const float> &, const PlaneView<float> &,
                                               const DiscTurn &);
extern template void rotateDiscThreePlanes<uint8_t>(const TurnPlanes<const uint8_t> &, const TurnPlanes<uint8_t> &, int,
                                                    int, const DiscTurn &);
extern template void rotateDiscThreePlanes<uint16_t>(const TurnPlanes<const uint16_t> &, const TurnPlanes<uint16_t> &,
                                                     int, int, const DiscTurn &);
extern template void rotateDiscThreePlanes<float>(const TurnPlanes<const float> &, const TurnPlanes<float> &, int, int,
                                                  const DiscTurn &);
extern template void rotateDiscThreePlanesOver<uint8_t>(const TurnPlanes<const uint8_t> &,
                                                        const TurnPlanes<const uint8_t> &, const TurnPlanes<uint8_t> &,
                                                        int, int, const DiscTurn &);
extern template void rotateDiscThreePlanesOver<uint16_t>(const TurnPlanes<const uint16_t> &,
                                                         const TurnPlanes<const uint16_t> &,
                                                         const TurnPlanes<uint16_t> &, int, int, const DiscTurn &);
extern template void rotateDiscThreePlanesOver<float>(const TurnPlanes<const float> &, const TurnPlanes<const float> &,
                                                      const TurnPlanes<float> &, int, int, const DiscTurn &);

}  // namespace morvane
