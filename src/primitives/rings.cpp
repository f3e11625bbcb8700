#include "primitives/rings.h"

#include "primitives/roots.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

// The ring of one call, and the mapping of its angle.
struct Ring {
    TurnWindow w;
    TurnAngle a;
    int64_t inner;  // (R - width)^2
    int64_t outer;  // R^2

    // The source of (x, y) under the mapping, for a row whose dy * sin and
    // dy * cos are given; false when it fails the window test.
    bool source(int x, double dySin, double dyCos, int &sx, int &sy) const {
        const double dx = double(int64_t(x) - w.centreX);
        const float turnedX = float(dx * a.cos - dySin);
        const float turnedY = float(dx * a.sin + dyCos);
        const int64_t ox = static_cast<int64_t>(double(turnedX) + 0.5) & ~int64_t(1);
        const int64_t oy = static_cast<int64_t>(double(turnedY) + 0.5);
        const int64_t px = w.centreX + ox, py = w.centreY + oy;
        if (px < w.x0 || px >= int64_t(w.x1) - 1 || py < w.y0 || py >= int64_t(w.y1) - 1)
            return false;
        sx = int(px);
        sy = int(py);
        return true;
    }
};

bool ringOf(const DiscTurn &turn, int ringWidth, Ring &ring) {
    ring.w = turnWindowOf(turn);
    if (ring.w.empty() || ringWidth <= 0 || ringWidth >= ring.w.radius)
        return false;
    ring.a = turnAngleOf(turn.angle);
    const int64_t r = ring.w.radius, in = r - ringWidth;
    ring.inner = in * in;
    ring.outer = r * r;
    return true;
}

// Calls fn(x, y, sx, sy) for the ring's positions of the window whose rows
// and columns are multiples of stepH and stepW, with their turned sources
// where those pass the window test. A row of the ring is one stretch, or
// two beside the hole; rows whose hole spans the window's width are not
// looked at, so a tall frame's rings cost what their drawn positions cost.
template <typename Fn>
void forEachRingPosition(const Ring &ring, int stepW, int stepH, Fn &&fn) {
    const TurnWindow &w = ring.w;
    // The outer rings of a sweep over a wide frame may lie wholly beyond the
    // window's corners: their rows need not be looked at.
    const int64_t farX = std::max<int64_t>(w.centreX - w.x0, int64_t(w.x1) - 1 - w.centreX);
    const int64_t farY = std::max<int64_t>(w.centreY - w.y0, int64_t(w.y1) - 1 - w.centreY);
    if (ring.inner > farX * farX + farY * farY)
        return;
    // Rows nearer the centre than this have the hole beyond both sides of
    // the window.
    const int64_t nearest = ceilSqrt(ring.inner - farX * farX);
    const int yFirst = (w.y0 + stepH - 1) & ~(stepH - 1);
    for (int y = yFirst; y < w.y1; y += stepH) {
        const int64_t dy = int64_t(y) - w.centreY;
        if (dy > -nearest && dy < nearest) {
            // On to the first row below the centre that reaches the window.
            y = int((w.centreY + nearest + stepH - 1) & ~int64_t(stepH - 1)) - stepH;
            continue;
        }
        const int64_t rest = ring.outer - dy * dy;
        if (rest < 0)
            continue;
        const int64_t reach = floorSqrt(rest);
        const int64_t hole = ceilSqrt(ring.inner - dy * dy);  // |dx| below this lies in the hole
        const double dySin = double(dy) * ring.a.sin;
        const double dyCos = double(dy) * ring.a.cos;
        auto stretch = [&](int64_t from, int64_t to) {
            int first = int(std::max<int64_t>(from, w.x0));
            const int last = int(std::min<int64_t>(to, int64_t(w.x1) - 1));
            first = (first + stepW - 1) & ~(stepW - 1);
            for (int x = first; x <= last; x += stepW) {
                int sx, sy;
                if (ring.source(x, dySin, dyCos, sx, sy))
                    fn(x, y, sx, sy);
            }
        };
        if (hole == 0) {
            stretch(w.centreX - reach, w.centreX + reach);
        } else if (hole <= reach) {
            stretch(w.centreX - reach, w.centreX - hole);
            stretch(w.centreX + hole, w.centreX + reach);
        }
    }
}

template <typename T>
T &at(const PlaneView<T> &p, int x, int y) {
    return p.data[ptrdiff_t(y) * p.stride + x];
}

}  // namespace

template <typename T>
void rotateRingOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn, int ringWidth) {
    Ring ring;
    if (!ringOf(turn, ringWidth, ring))
        return;
    const PlaneView<const T> s = src;
    const PlaneView<T> d = dst;
    forEachRingPosition(ring, 1, 1, [=](int x, int y, int sx, int sy) { at(d, x, y) = at(s, sx, sy); });
}

template <typename T>
void rotateRingThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn, int ringWidth) {
    Ring ring;
    if (!ringOf(turn, ringWidth, ring))
        return;
    const PlaneView<const T> s0 = src[0], s1 = src[1], s2 = src[2];
    const PlaneView<T> d0 = dst[0], d1 = dst[1], d2 = dst[2];
    forEachRingPosition(ring, 1, 1, [=](int x, int y, int sx, int sy) { at(d0, x, y) = at(s0, sx, sy); });
    // Chroma samples outside either side's planes are left out.
    const int srcW = std::min(s1.width, s2.width), srcH = std::min(s1.height, s2.height);
    const int dstW = std::min(d1.width, d2.width), dstH = std::min(d1.height, d2.height);
    forEachRingPosition(ring, 1 << shiftW, 1 << shiftH, [=](int x, int y, int sx, int sy) {
        const int cx = x >> shiftW, cy = y >> shiftH, scx = sx >> shiftW, scy = sy >> shiftH;
        if (cx >= dstW || cy >= dstH || scx >= srcW || scy >= srcH)
            return;
        at(d1, cx, cy) = at(s1, scx, scy);
        at(d2, cx, cy) = at(s2, scx, scy);
    });
}

template <typename T>
void rotateRingCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<T> &dst,
                         const WeightedBlend<T> &blend, const DiscTurn &turn, int ringWidth) {
    Ring ring;
    if (!ringOf(turn, ringWidth, ring))
        return;
    const PlaneView<const T> sa = a, sb = b;
    const PlaneView<T> d = dst;
    const WeightedBlend<T> mix = blend;
    forEachRingPosition(ring, 1, 1,
                        [=](int x, int y, int sx, int sy) { at(d, x, y) = mix(at(sa, sx, sy), at(sb, sx, sy)); });
}

#define MORVANE_RING_INSTANCES(T)                                                                                      \
    template void rotateRingOnePlane<T>(const PlaneView<const T> &, const PlaneView<T> &, const DiscTurn &, int);      \
    template void rotateRingThreePlanes<T>(const TurnPlanes<const T> &, const TurnPlanes<T> &, int, int,               \
                                           const DiscTurn &, int);                                                     \
    template void rotateRingCrossFade<T>(const PlaneView<const T> &, const PlaneView<const T> &, const PlaneView<T> &, \
                                         const WeightedBlend<T> &, const DiscTurn &, int);
MORVANE_RING_INSTANCES(uint8_t)
MORVANE_RING_INSTANCES(uint16_t)
MORVANE_RING_INSTANCES(float)
#undef MORVANE_RING_INSTANCES

}  // namespace morvane
