// Turning and scaling a picture about its centre onto another plane by
// nearest-sample picking, as Central draws its turning window.
//
// Positions are offsets (x, y) from the centres (width / 2, height / 2) of
// the destination and of the source picture. For y = -halfH .. halfH - 1 and
// x = -halfW .. halfW - 1, with s and c the sine and cosine of the angle,
//   sx = trunc(0.5 + zoom * (c * x - s * y)),  sy = trunc(0.5 + zoom * (s * x + c * y))
// (double precision), and the destination sample at offset (x, y) takes the
// source sample at offset (sx, sy) when -(srcW / 2) < sx < srcW / 2 and
// -(srcH / 2) < sy < srcH / 2. The centre always takes the source centre.
// halfW and halfH are the reach, trunc(0.5 * |source diagonal| / zoom), kept
// inside the destination. Every other destination sample takes the
// background's sample at the same place, so each output sample is written
// once.
//
// Both forms are templates over the sample type, with instances for uint8_t,
// uint16_t and float. Each plane is read and written through its own stride.
#pragma once

#include "transition/samples.h"

namespace morvane {

struct RotateScale {
    int srcWidth;   // the source picture in plane 0, from the source plane's origin;
    int srcHeight;  // at most the source plane's size
    int angle;      // whole degrees
    double zoom;    // source samples per destination sample
};

// One plane. The destination's size is its view's.
template <typename T>
void rotateScaleOnePlane(const PlaneView<T> &dst, const PlaneView<const T> &background, const PlaneView<const T> &src,
                         const RotateScale &g);

// Three planes. The turn is worked out on plane 0, with halfW and halfH
// rounded down to a multiple of 4; a sample of planes 1 and 2 shows what the
// plane-0 position at the top-left of its block shows (ChromaRule): the
// source position (sx, sy) of plane-0 position (x, y) at (sx >> shiftW,
// sy >> shiftH) of plane 1 and 2 for the sample (x >> shiftW, y >> shiftH),
// x and y multiples of 2^shiftW and 2^shiftH. A colour-plane position that
// falls past its plane (on a plane-0 size that is not a multiple of the
// subsampling) is read from the plane's last column or row.
template <typename T>
void rotateScaleThreePlanes(const PlaneView<T> dst[3], const PlaneView<const T> background[3],
                            const PlaneView<const T> src[3], int shiftW, int shiftH, const RotateScale &g);

}  // namespace morvane
