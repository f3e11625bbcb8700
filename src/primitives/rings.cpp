/*
 * Turns the samples of a ring about its centre, for one plane, three planes or two blended
 * sources. Each entry point has ringOf work out the window, angle and squared radii, packs them
 * with the planes' pointers and strides, and hands the result to the kernel set chosen for this
 * processor. Nothing is written when ringOf returns false. The kernels receive the ring but not
 * the DiscTurn, so the turn's firstRow and endRow have no effect here.
 */
#include "primitives/rings.h"

#include "primitives/ring_kernels.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

// The width is tested against the radius after turnWindowOf rounds it down to a multiple of 4:
// radius 103 becomes 100, so width 100 draws nothing, while width 20 gives inner 80 * 80 = 6400
// and outer 10000. On false, ring is only partly filled and must not be used.
bool ringOf(const DiscTurn &turn, int ringWidth, RingShape &ring) {
    ring.w = turnWindowOf(turn);
    if (ring.w.empty() || ringWidth <= 0 || ringWidth >= ring.w.radius)
        return false;
    ring.a = turnAngleOf(turn.angle);
    const int64_t r = ring.w.radius, in = r - ringWidth;
    // Squared in 64 bits, as a radius above 46340 would overflow a 32-bit product.
    ring.inner = in * in;
    ring.outer = r * r;
    return true;
}

template <typename T>
RingDraw<T> drawOf(const RingShape &ring, const PlaneView<const T> &src, const PlaneView<const T> &second,
                   const PlaneView<T> &dst, const WeightedBlend<T> &blend) {
    // Filled by position, so the order must follow RingDraw's fields.
    return {ring,      src.data, second.data, src.stride, second.stride, dst.data, dst.stride, dst.width,
            std::max(src.height, second.height), blend};
}

}  // namespace

template <typename T>
void rotateRingOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    // RingDraw has room for two sources and a blend, so a copy passes src twice with weights 1 and
    // 0.
    if (ringOf(turn, ringWidth, ring))
        ringKernels().copy(drawOf(ring, src, src, dst, WeightedBlend<T>(1, 0)));
}

// The colour kernel takes one extent per side for both colour planes, hence the smaller: widths
// 960 and 958 give 958.
template <typename T>
void rotateRingThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    if (!ringOf(turn, ringWidth, ring))
        return;
    ringKernels().copy(drawOf(ring, src[0], src[0], dst[0], WeightedBlend<T>(1, 0)));
    // Chroma samples outside either side's planes are left out.
    RingColourDraw<T> colour{ring,
                             shiftW,
                             shiftH,
                             {src[1].data, src[2].data},
                             {src[1].stride, src[2].stride},
                             {dst[1].data, dst[2].data},
                             {dst[1].stride, dst[2].stride},
                             std::min(src[1].width, src[2].width),
                             std::min(src[1].height, src[2].height),
                             std::min(dst[1].width, dst[2].width),
                             std::min(dst[1].height, dst[2].height)};
    ringKernels().colour(colour);
}

template <typename T>
void rotateRingCrossFade(const PlaneView<const T> &a, const PlaneView<const T> &b, const PlaneView<T> &dst,
                         const WeightedBlend<T> &blend, const DiscTurn &turn, int ringWidth) {
    RingShape ring;
    // The order matters: a becomes the blend's first operand, b its second.
    if (ringOf(turn, ringWidth, ring))
        ringKernels().crossFade(drawOf(ring, a, b, dst, blend));
}

#define MORVANE_RING_INSTANCES(T)                                                                                      \
    template void rotateRingOnePlane<T>(const PlaneView<const T> &, const PlaneView<T> &, const DiscTurn &, int);      \
    template void rotateRingThreePlanes<T>(const TurnPlanes<const T> &, const TurnPlanes<T> &, int, int,               \
                                           const DiscTurn &, int);                                                     \
    template void rotateRingCrossFade<T>(const PlaneView<const T> &, const PlaneView<const T> &, const PlaneView<T> &, \
                                         const WeightedBlend<T> &, const DiscTurn &, int);
// The templates are defined in this source file, so callers elsewhere can link only to the sample
// types listed here.
MORVANE_RING_INSTANCES(uint8_t)
MORVANE_RING_INSTANCES(uint16_t)
MORVANE_RING_INSTANCES(float)
#undef MORVANE_RING_INSTANCES

}  // namespace morvane
