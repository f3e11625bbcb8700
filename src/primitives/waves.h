// Rings of a picture displaced by a circular wave, as Ripple draws them: one
// plane, three planes (the colour planes carried along), the colour faded
// toward grey or toward green, or two clips cross-faded at the same
// displaced position. One template over the sample type with instances for
// uint8_t, uint16_t and float.
//
// A step draws the positions about the wave's origin whose squared distance
// from it lies between r0^2 and r^2, each from the samples at the position
// the wave moves it to.
#pragma once

#include "primitives/blends.h"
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

// One drawing step of a frame: which planes it draws and how, from which
// source, over the positions r0^2 <= q <= r^2 (q the squared distance from
// the origin) whose offsets are at most `reach` in each coordinate.
enum class WaveStep {
    RingPlane,   // plane 0 from src, displaced in floating point; reach r - 1
    RingPlanes,  // three planes from src; chroma moves with the chroma grid points
    FadeChroma,  // three YUV planes from src, chroma blended toward neutral; a
                 // position displaced off the picture takes its own samples
    FadeRgb,     // three RGB planes from src: green as it is, red and blue blended toward it
    CrossFade,   // plane `plane` blended from src and second at the same displaced position
};

template <typename T>
struct WaveLayer {
    WaveStep step;
    const std::array<PlaneView<const T>, 3> *src;
    const std::array<PlaneView<const T>, 3> *second;  // CrossFade only
    int plane;                                        // CrossFade only
    int r0, r;
    WeightedBlend<T> blend;  // FadeChroma: (chroma, neutral); FadeRgb: (own, green); CrossFade: (src, second)
    T neutral;
};

// Draws the layers of one frame, one after the other as if each drew its
// positions over the last (a later layer wins where both draw), into the
// planes they draw, writing every sample of those planes once: a sample no
// layer draws (or whose displaced source is off the picture, where the step
// leaves it) takes the base frame's sample. All layers of a frame draw the
// same planes with the same kind of displacement.
template <typename T>
void drawWaveLayers(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &base, const Wave &wave,
                    const WaveLayer<T> *layers, int count);

}  // namespace morvane
