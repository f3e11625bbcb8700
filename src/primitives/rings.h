// Ring rotations: the disc rotation narrowed to a ring of a given width, for
// the whirl of Swirl. A ring of radius R and width w holds the positions
// with (R - w)^2 <= dx^2 + dy^2 <= R^2 about the aligned centre, within the
// window of the disc of radius R (see TurnWindow). Every angle, 0 and the
// right angles included, takes the floating-point mapping, with the two sums
// rounded to single precision before 0.5 is added:
//   ox = trunc(float(dx * cos - dy * sin) + 0.5) with its lowest bit cleared,
//   oy = trunc(float(dx * sin + dy * cos) + 0.5),
// taken when x0 <= sx < x1 - 1 and y0 <= sy < y1 - 1. Nothing is drawn when
// the aligned radius is not greater than w or w is not positive.
#pragma once

#include "primitives/blends.h"
#include "primitives/rotations.h"
#include "transition/samples.h"

#include <cstdint>

namespace morvane {

// One plane of src turned into dst over the ring.
template <typename T>
void rotateRingOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn, int ringWidth);

// The first plane turned over the ring, the second and third carried along
// as rotateDiscThreePlanes carries them (chroma written from first-plane
// positions on multiples of the subsampling, none outside its plane).
template <typename T>
void rotateRingThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn, int ringWidth);

// One plane turned over the ring from two sources at once, blended: each
// position takes blend(a, b) of the two samples at its turned source.
template <typename T>
void rotateRingCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<T> &dst,
                         const WeightedBlend<T> &blend, const DiscTurn &turn, int ringWidth);

}  // namespace morvane
