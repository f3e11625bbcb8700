// Rings of a picture displaced by a circular wave, as Ripple draws them: one
// plane, three planes (the colour planes carried along), the colour faded
// toward grey or toward green, or two clips cross-faded at the same
// displaced position. Each operation is one template over the sample type
// with instances for uint8_t, uint16_t and float.
//
// An operation draws the positions about the wave's origin whose squared
// distance from it lies between r0^2 and r^2 (from the origin out where it
// takes no r0), each from the samples at the position the wave moves it to.
#pragma once

#include "transition/samples.h"

#include <array>
#include <cstdint>

namespace morvane {

// The wave of one drawing operation: origin and size in plane-0 samples,
// the phase and amplitude of the frame, and the tables of the instance.
struct Wave {
    int ox, oy;
    int w, h;
    int phase;      // (k * quarterWave) mod wlength
    int amplitude;  // the largest displacement, in samples
    int wlength;
    const float *table;               // one period
    const int *indexOfDistance;       // d mod wlength
    const double *inverseOfDistance;  // just above 1 / d
    const int64_t *distanceStart;     // the least squared distance of each float root

    float valueAt(int d) const {
        int i = indexOfDistance[d] + phase;
        if (i >= wlength)
            i -= wlength;
        return table[i];
    }
    bool valid(int sx, int sy) const { return unsigned(sx) < unsigned(w) && unsigned(sy) < unsigned(h); }
};

// One plane, displaced in floating point; offsets of r or more in either
// coordinate are not visited.
template <typename T>
void rippleRingPlane(const PlaneView<const T> src, const PlaneView<T> out, const Wave &wave, int r0, int r);

// Three planes; chroma moves with the chroma grid points.
template <typename T>
void rippleRingPlanes(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r0,
                      int r);

// Three planes of a YUV format, the chroma blended toward neutral; a
// position displaced off the picture takes its own samples.
template <typename T>
void rippleFadeChroma(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r0,
                      int r, T neutral, int64_t wNeutral, int64_t wSource);

// Three planes of an RGB format: green as it is, red and blue blended
// toward it.
template <typename T>
void rippleFadeRgb(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r,
                   int64_t wGreen, int64_t wOwn);

// One plane blended from both clips at the same displaced position.
template <typename T>
void rippleCrossFade(const PlaneView<const T> a, const PlaneView<const T> b, const PlaneView<T> out, const Wave &wave,
                     int r, int64_t wA, int64_t wB);

}  // namespace morvane
