// Ring rotations, for the whirl of Swirl: a sweep of concentric rings about
// the centre of the picture, each the disc rotation narrowed to a ring of
// one width and turned by its own angle. A ring of radius R and width w holds
// the positions with (R - w)^2 <= dx^2 + dy^2 <= R^2 about the aligned
// centre, within the window of the disc of radius R (see TurnWindow). Every
// angle, 0 and the right angles included, takes the floating-point mapping,
// with the two sums rounded to single precision before 0.5 is added:
//   ox = trunc(float(dx * cos - dy * sin) + 0.5) with its lowest bit cleared,
//   oy = trunc(float(dx * sin + dy * cos) + 0.5),
// taken when x0 <= sx < x1 - 1 and y0 <= sy < y1 - 1. A ring draws nothing
// when its aligned radius is not greater than w.
//
// A sweep draws its rings smallest first, so where two rings meet the larger
// one is drawn last and wins wherever its source passes. Each operation here
// draws a whole sweep and writes every sample of the planes it names once:
// a position no ring draws takes the base frame's sample, so the output
// needs no copy of the base beforehand.
#pragma once

#include "primitives/angles.h"
#include "primitives/blends.h"
#include "primitives/rotations.h"
#include "transition/samples.h"

#include <cstdint>
#include <vector>

namespace morvane {

// The rings of one sweep: radii ringWidth, 2 ringWidth, ... below `limit`
// about the centre (w / 2, h / 2) of a w x h picture, the ring of radius r
// turned by (r + 4k) * dir degrees.
struct RingSweep {
    int w, h;
    int ringWidth;
    int dir;
    int k;
    int64_t limit;
};

// One plane of src turned over the sweep, the rest of out from base.
template <typename T>
void turnRingsOnePlane(const PlaneView<const T> &src, const PlaneView<const T> &base, const PlaneView<T> &out,
                       const RingSweep &sweep);

// The first plane turned over the sweep, the second and third carried along
// as rotateDiscThreePlanes carries them (chroma written from first-plane
// positions on multiples of the subsampling, none read outside its plane);
// the rest from base.
template <typename T>
void turnRingsThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                          int shiftW, int shiftH, const RingSweep &sweep);

// As turnRingsThreePlanes, then every sample of the second and third planes
// blended toward neutral: blend(chroma, neutral).
template <typename T>
void turnRingsFadingChroma(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                           int shiftW, int shiftH, const RingSweep &sweep, const WeightedBlend<T> &blend, T neutral);

// Three planes of one size turned alike, then the first and third blended
// toward the second: blend(red, green), blend(blue, green).
template <typename T>
void turnRingsFadingToGreen(const TurnPlanes<const T> &src, const TurnPlanes<const T> &base, const TurnPlanes<T> &out,
                            const RingSweep &sweep, const WeightedBlend<T> &blend);

// One plane turned from two sources at once, blended: each drawn position
// takes blend(a, b) of the two samples at its turned source; the rest of out
// from base.
template <typename T>
void turnRingsCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<const T> &base,
                        const PlaneView<T> &out, const RingSweep &sweep, const WeightedBlend<T> &blend);

}  // namespace morvane
