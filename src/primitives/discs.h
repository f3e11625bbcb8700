// Disc primitives: a circular area of one picture copied into another, as a
// full disc or a ring, one to one or through a magnifying lens, and moved on
// the way if its two centres differ. Bubbles draws its lenses with them.
// They only move samples, never compute with them.
#pragma once

#include "transition/samples.h"

#include <array>
#include <cstdint>

namespace morvane {

struct LensOffset;

// One disc to draw. Positions and lengths are in samples of the first plane;
// x counts columns from the left, y rows from the top. For example a ring of
// width 12 and radius 40 copied in place, and a graded lens of radius 60
// moved from (300, 200) to (180, 180):
//   Disc ring{40, cx, cy, cx, cy, 12};
//   Disc lens{60, 300, 200, 180, 180, 0, 4.0, true};
struct Disc {
    int radius;
    int srcX;  // centre of the content in the source plane
    int srcY;
    int dstX;  // where that centre lands in the destination plane
    int dstY;
    // 0 draws the full disc; t > 0 only the ring whose squared distance from
    // the centre is at least (radius - t)^2; t > radius draws nothing.
    int ringWidth = 0;
    // At most 1: a one-to-one copy. Above 1: a lens that shows the source
    // magnified about its centre. Not a number, or +infinity: nothing drawn.
    double magnification = 1.0;
    // Lens only: the factor falls from `magnification` at the centre to
    // nearly 1 at the rim, so the lens joins its surroundings. Unset: the
    // whole lens magnifies by `magnification`.
    bool graded = false;
    // Lens only, optional: the positions this lens reads, filled by
    // fillLensTable for the same radius, magnification and grading, so that
    // drawing it needs no square roots or divisions. The result is the same.
    const LensOffset *lensTable = nullptr;
};

// Where a lens reads for the offset (j, i) from its centre, j, i >= 0: the
// source offset (readJ, readI). The other quadrants mirror it: (+-j, +-i)
// reads (+-readJ, +-readI).
struct LensOffset {
    int16_t readJ;
    int16_t readI;
};

// The largest radius a lens table can describe.
inline constexpr int kMaxLensTableRadius = 32767;

// Entries of the table of a lens of `radius` (1 .. kMaxLensTableRadius): one
// per offset (j, i) with j, i >= 0 and i^2 + j^2 <= radius^2.
size_t lensTableSize(int radius);

// Fills lensTableSize(radius) entries, row by row (i = 0, 1, ..., radius),
// each row j = 0, 1, ..., with what a lens of this radius, magnification
// (above 1, finite) and grading reads.
void fillLensTable(int radius, double magnification, bool graded, LensOffset *table);

// Copies `disc` from src into dst, one plane, at the source position
// (x, y) = (srcX + j, srcY + i) to the destination position (dstX + j,
// dstY + i), for the offsets (j, i) with i^2 + j^2 <= radius^2 (and, for a
// ring, i^2 + j^2 >= (radius - ringWidth)^2):
//
// - Nothing is drawn for a radius of 0 or less, or when the source centre
//   lies outside the source plane (a lens reads between its centre and the
//   position it draws).
// - Source column 0, the last source column and the column srcX + radius are
//   never drawn, nor are source row 0, the last source row and the row
//   srcY + radius. Positions whose destination falls outside the destination
//   plane are skipped: a disc crossing a destination edge is cut off there.
// - A lens copies its centre and the samples exactly on its rim unchanged;
//   elsewhere the offset (j, i) reads the source at (srcX + near(j / v),
//   srcY + near(i / v)), near() rounding halves away from zero, with
//   v = m + sqrt(i^2 + j^2) * (1 - m) / radius when graded, else v = m.
//
// Every read lies inside src and every write inside dst, whatever the disc.
// The two planes must not overlap. No state, no allocation.
template <typename T>
void copyDisc(const PlaneView<const T> &src, const PlaneView<T> &dst, const Disc &disc);

// The three planes of a frame: the first at full size, the second and third
// at the size of the first shifted right by the chroma shifts.
template <typename T>
using DiscPlanes = std::array<PlaneView<T>, 3>;

// copyDisc on the first plane, and the second and third planes with it. In
// a plain copy the destination sample at first-plane position (dx, dy) >>
// (shiftW, shiftH) takes the source sample at (x, y) >> (shiftW, shiftH),
// second plane first, for the source positions (x, y) whose column is a
// multiple of 2^shiftW and whose row a multiple of 2^shiftH. A lens on
// subsampled planes gives each chroma sample whose top-left first-plane
// sample it draws the chroma sample whose block holds the (magnified)
// position that sample reads, so the colour stays with the picture; with
// both shifts 0 the lens magnifies the first plane only and the other two
// are copied one to one. The second and third planes of each side share the
// subsampled geometry; a disc is also kept inside them.
template <typename T>
void copyDiscPlanes(const DiscPlanes<const T> &src, const DiscPlanes<T> &dst, int shiftW, int shiftH, const Disc &disc);

extern template void copyDisc<uint8_t>(const PlaneView<const uint8_t> &, const PlaneView<uint8_t> &, const Disc &);
extern template void copyDisc<uint16_t>(const PlaneView<const uint16_t> &, const PlaneView<uint16_t> &, const Disc &);
extern template void copyDisc<float>(const PlaneView<const float> &, const PlaneView<float> &, const Disc &);
extern template void copyDiscPlanes<uint8_t>(const DiscPlanes<const uint8_t> &, const DiscPlanes<uint8_t> &, int, int,
                                             const Disc &);
extern template void copyDiscPlanes<uint16_t>(const DiscPlanes<const uint16_t> &, const DiscPlanes<uint16_t> &, int,
                                              int, const Disc &);
extern template void copyDiscPlanes<float>(const DiscPlanes<const float> &, const DiscPlanes<float> &, int, int,
                                           const Disc &);

}  // namespace morvane
