// The wave operations: each visits its ring through visitRing and copies or
// blends the samples the wave moves there.
#include "primitives/waves.h"

#include "primitives/blends.h"
#include "primitives/wave_rings.h"

#include <cstddef>
#include <cstdint>

namespace morvane {

namespace {

template <typename T>
bool inside(const PlaneView<T> &p, int x, int y) {
    return unsigned(x) < unsigned(p.width) && unsigned(y) < unsigned(p.height);
}

template <typename T>
T &at(const PlaneView<T> &p, int x, int y) {
    return p.data[ptrdiff_t(y) * p.stride + x];
}

// The three planes of a source and the output as one operation reads and
// writes them, copied by value into its visits.
template <typename T>
struct ThreePlanes {
    PlaneView<const T> s0, s1, s2;
    PlaneView<T> o0, o1, o2;
    int shiftW, shiftH;

    ThreePlanes(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src)
        : s0(src[0]), s1(src[1]), s2(src[2]), o0(p.out[0]), o1(p.out[1]), o2(p.out[2]), shiftW(p.shiftW),
          shiftH(p.shiftH) {}
};

}  // namespace

// One plane, displaced in floating point; offsets of r or more in either
// coordinate are not visited.
template <typename T>
void rippleRingPlane(const PlaneView<const T> src, const PlaneView<T> out, const Wave &wave, int r0, int r) {
    if (r <= 0)
        return;
    visitRing(wave, r0, r, r - 1, ExactDisplacement{wave}, [=](int x, int y, int sx, int sy) {
        if (wave.valid(sx, sy))
            at(out, x, y) = at(src, sx, sy);
    });
}

// Three planes; chroma moves with the chroma grid points.
template <typename T>
void rippleRingPlanes(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r0,
                      int r) {
    const ThreePlanes<T> q(p, src);
    const DistanceFactors factors(wave, r);
    visitRing(
        wave, r0, r, r, factors.displacement(wave),
        [=](int x, int y, int sx, int sy) {
            if (wave.valid(sx, sy))
                at(q.o0, x, y) = at(q.s0, sx, sy);
        },
        ChromaGrid{q.shiftW, q.shiftH},
        [=](int x, int y, int sx, int sy) {
            if (!wave.valid(sx, sy))
                return;
            const int cx = x >> q.shiftW, cy = y >> q.shiftH;
            const int scx = sx >> q.shiftW, scy = sy >> q.shiftH;
            if (inside(q.o1, cx, cy) && inside(q.s1, scx, scy)) {
                at(q.o1, cx, cy) = at(q.s1, scx, scy);
                at(q.o2, cx, cy) = at(q.s2, scx, scy);
            }
        });
}

// Three planes of a YUV format, the chroma blended toward neutral; a
// position displaced off the picture takes its own samples.
template <typename T>
void rippleFadeChroma(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r0,
                      int r, T neutral, int64_t wNeutral, int64_t wSource) {
    const ThreePlanes<T> q(p, src);
    const WeightedBlend<T> blend(wSource, wNeutral);
    const DistanceFactors factors(wave, r);
    visitRing(
        wave, r0, r, r, factors.displacement(wave),
        [=](int x, int y, int sx, int sy) {
            if (!wave.valid(sx, sy)) {
                sx = x;
                sy = y;
            }
            at(q.o0, x, y) = at(q.s0, sx, sy);
        },
        ChromaGrid{q.shiftW, q.shiftH},
        [=](int x, int y, int sx, int sy) {
            if (!wave.valid(sx, sy)) {
                sx = x;
                sy = y;
            }
            const int cx = x >> q.shiftW, cy = y >> q.shiftH;
            const int scx = sx >> q.shiftW, scy = sy >> q.shiftH;
            if (inside(q.o1, cx, cy) && inside(q.s1, scx, scy)) {
                at(q.o1, cx, cy) = blend(at(q.s1, scx, scy), neutral);
                at(q.o2, cx, cy) = blend(at(q.s2, scx, scy), neutral);
            }
        });
}

// Three planes of an RGB format: green as it is, red and blue blended
// toward it.
template <typename T>
void rippleFadeRgb(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &src, const Wave &wave, int r,
                   int64_t wGreen, int64_t wOwn) {
    const ThreePlanes<T> q(p, src);
    const WeightedBlend<T> blend(wOwn, wGreen);
    const DistanceFactors factors(wave, r);
    visitRing(wave, 0, r, r, factors.displacement(wave), [=](int x, int y, int sx, int sy) {
        if (!wave.valid(sx, sy))
            return;
        const T g = at(q.s1, sx, sy);
        at(q.o1, x, y) = g;
        at(q.o0, x, y) = blend(at(q.s0, sx, sy), g);
        at(q.o2, x, y) = blend(at(q.s2, sx, sy), g);
    });
}

// One plane blended from both clips at the same displaced position.
template <typename T>
void rippleCrossFade(const PlaneView<const T> a, const PlaneView<const T> b, const PlaneView<T> out, const Wave &wave,
                     int r, int64_t wA, int64_t wB) {
    const WeightedBlend<T> blend(wA, wB);
    const DistanceFactors factors(wave, r);
    visitRing(wave, 0, r, r, factors.displacement(wave), [=](int x, int y, int sx, int sy) {
        if (wave.valid(sx, sy))
            at(out, x, y) = blend(at(a, sx, sy), at(b, sx, sy));
    });
}

#define MORVANE_WAVE_INSTANCES(T)                                                                                      \
    template void rippleRingPlane<T>(const PlaneView<const T>, const PlaneView<T>, const Wave &, int, int);            \
    template void rippleRingPlanes<T>(const ClipPlanes<T> &, const std::array<PlaneView<const T>, 3> &, const Wave &,  \
                                      int, int);                                                                       \
    template void rippleFadeChroma<T>(const ClipPlanes<T> &, const std::array<PlaneView<const T>, 3> &, const Wave &,  \
                                      int, int, T, int64_t, int64_t);                                                  \
    template void rippleFadeRgb<T>(const ClipPlanes<T> &, const std::array<PlaneView<const T>, 3> &, const Wave &,     \
                                   int, int64_t, int64_t);                                                             \
    template void rippleCrossFade<T>(const PlaneView<const T>, const PlaneView<const T>, const PlaneView<T>,           \
                                     const Wave &, int, int64_t, int64_t);

MORVANE_WAVE_INSTANCES(uint8_t)
MORVANE_WAVE_INSTANCES(uint16_t)
MORVANE_WAVE_INSTANCES(float)

#undef MORVANE_WAVE_INSTANCES

}  // namespace morvane
