#include "primitives/rings.h"

#include "primitives/ring_kernels.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

bool ringOf(const DiscTurn &turn, int ringWidth, RingShape &ring) {
    ring.w = turnWindowOf(turn);
    if (ring.w.empty() || ringWidth <= 0 || ringWidth >= ring.w.radius)
        return false;
    ring.a = turnAngleOf(turn.angle);
    const int64_t r = ring.w.radius, in = r - ringWidth;
    ring.inner = in * in;
    ring.outer = r * r;
    return true;
}

template <typename T>
RingDraw<T> drawOf(const RingShape &ring, const PlaneView<const T> &src, const PlaneView<const T> &second,
                   const PlaneView<T> &dst, const WeightedBlend<T> &blend) {
    return {ring,     src.data, second.data, src.stride, second.stride, dst.data, dst.stride,
            std::max(src.height, second.height), blend};
}

template <typename T>
T &at(const PlaneView<T> &p, int x, int y) {
    return p.data[ptrdiff_t(y) * p.stride + x];
}

}  // namespace

template <typename T>
void rotateRingOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    if (ringOf(turn, ringWidth, ring))
        ringKernels().copy(drawOf(ring, src, src, dst, WeightedBlend<T>(1, 0)));
}

template <typename T>
void rotateRingThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    if (!ringOf(turn, ringWidth, ring))
        return;
    ringKernels().copy(drawOf(ring, src[0], src[0], dst[0], WeightedBlend<T>(1, 0)));
    // The colour planes from the first plane's positions on multiples of
    // the subsampling. Chroma samples outside either side's planes are left
    // out.
    const PlaneView<const T> s1 = src[1], s2 = src[2];
    const PlaneView<T> d1 = dst[1], d2 = dst[2];
    const int srcW = std::min(s1.width, s2.width), srcH = std::min(s1.height, s2.height);
    const int dstW = std::min(d1.width, d2.width), dstH = std::min(d1.height, d2.height);
    RingRows rows(ring, 1 << shiftW, 1 << shiftH);
    RingRow row;
    while (rows.next(row)) {
        const int cy = row.y >> shiftH;
        for (int span = 0; span < row.spans; span++)
            for (int x = row.first[span]; x <= row.last[span]; x += 1 << shiftW) {
                int sx, sy;
                if (!ring.source(x, row.dySin, row.dyCos, sx, sy))
                    continue;
                const int cx = x >> shiftW, scx = sx >> shiftW, scy = sy >> shiftH;
                if (cx >= dstW || cy >= dstH || scx >= srcW || scy >= srcH)
                    continue;
                at(d1, cx, cy) = at(s1, scx, scy);
                at(d2, cx, cy) = at(s2, scx, scy);
            }
    }
}

template <typename T>
void rotateRingCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<T> &dst,
                         const WeightedBlend<T> &blend, const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    if (ringOf(turn, ringWidth, ring))
        ringKernels().crossFade(drawOf(ring, a, b, dst, blend));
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
