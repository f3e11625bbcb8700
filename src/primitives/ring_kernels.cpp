// The ring kernels: the plain loop, which turns and draws one position at
// a time, and an AVX2 form that turns eight, four to a double-precision
// vector with the same operations in the same order, so that every
// rounding falls alike, then loads, blends and stores the eight at once.
#include "primitives/ring_kernels.h"

#include "primitives/x86_vectors.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace morvane {

namespace {

// Walks the rows RingRows hands out, and in each row the inclusive stretches first to last.
// RingShape::source turns each position back to a source position, and one sample is copied from
// there. With kCrossFade the same source position is read from both planes, each through its own
// stride, and the two samples are blended. This is also the path drawRingAvx2 takes for rings
// whose numbers do not fit its 32-bit lanes, so a change in the arithmetic here has to be made
// there too.
template <typename T, bool kCrossFade>
void drawRingPlain(const RingDraw<T> &d) {
    // Byte samples may alias anything, so the values come from locals.
    const T *const src = d.src;
    // Read only by the kCrossFade instances; a plain copy never dereferences it.
    const T *const second = d.second;
    const ptrdiff_t srcStride = d.srcStride, secondStride = d.secondStride;
    const WeightedBlend<T> blend = d.blend;
    RingRows rows(d.ring, 1, 1);
    RingRow row;
    while (rows.next(row)) {
        T *const out = d.out + ptrdiff_t(row.y) * d.outStride;
        for (int span = 0; span < row.spans; span++)
            for (int x = row.first[span]; x <= row.last[span]; x++) {
                int sx, sy;
                // A position with no source is passed over, so the destination keeps whatever
                // sample it already held there.
                if (!d.ring.source(x, row.dySin, row.dyCos, sx, sy))
                    continue;
                if constexpr (kCrossFade)
                    out[x] = blend(src[ptrdiff_t(sy) * srcStride + sx], second[ptrdiff_t(sy) * secondStride + sx]);
                else
                    out[x] = src[ptrdiff_t(sy) * srcStride + sx];
            }
    }
}

// Draws both colour planes in one walk. Positions stay on the ring's full-size grid, are turned
// there, and only then are shifted down to colour samples. With shiftW 1, position x = 10 that
// turns to sx = 7 writes colour sample 5 from colour sample 3. Both planes share the one turn, and
// differ only in pointers and strides.
template <typename T>
void drawColourPlain(const RingColourDraw<T> &d) {
    // Stepping by the width of one colour sample makes cx rise by exactly one per step, so no
    // colour sample is drawn twice in a stretch.
    const int stepW = 1 << d.shiftW;
    RingRows rows(d.ring, stepW, 1 << d.shiftH);
    RingRow row;
    while (rows.next(row)) {
        const int cy = row.y >> d.shiftH;
        // The ring's grid can reach past the colour plane when the sizes do not divide evenly:
        // with shiftH 1 and outHeight 2, row 4 gives cy = 2 and is skipped.
        if (cy >= d.outHeight)
            continue;
        for (int span = 0; span < row.spans; span++)
            for (int x = row.first[span]; x <= row.last[span]; x += stepW) {
                int sx, sy;
                if (!d.ring.source(x, row.dySin, row.dyCos, sx, sy))
                    continue;
                const int cx = x >> d.shiftW, scx = sx >> d.shiftW, scy = sy >> d.shiftH;
                // The upper bounds are tested again after the shift because they belong to the
                // colour planes, while source works on the ring's own grid.
                if (cx >= d.outWidth || scx >= d.srcWidth || scy >= d.srcHeight)
                    continue;
                for (int p = 0; p < 2; p++)
                    d.out[p][ptrdiff_t(cy) * d.outStride[p] + cx] = d.src[p][ptrdiff_t(scy) * d.srcStride[p] + scx];
            }
    }
}

#if MORVANE_X86_VECTORS

// Four offsets turned and rounded as RingShape::source turns them. A sum
// past 32 bits truncates to INT32_MIN here, where the plain loop keeps it
// whole: both lie far outside the window.
template <bool kSubtract>
__attribute__((target("avx2"))) inline __m128i turned(__m256d dx, __m256d factor, __m256d rowTerm) {
    // Multiply and add stay two operations with a rounding each. A fused multiply-add would round
    // once, and could tip a sum to the neighbouring sample and away from the plain loop.
    const __m256d product = _mm256_mul_pd(dx, factor);
    const __m256d sum = kSubtract ? _mm256_sub_pd(product, rowTerm) : _mm256_add_pd(product, rowTerm);
    // The sum goes through single precision and back, which drops it to float's 24 significant
    // bits before the half is added. Leaving this out would change results close to a rounding
    // boundary.
    const __m256d rounded = _mm256_cvtps_pd(_mm256_cvtpd_ps(sum));
    // Adding a half and truncating towards zero is not symmetric: 2.6 becomes 3.1 and gives 3, but
    // -2.6 becomes -2.1 and gives -2. A rounding intrinsic in its place would give -3.
    return _mm256_cvttpd_epi32(_mm256_add_pd(rounded, _mm256_set1_pd(0.5)));
}

// The integer blend (a * wa + b * wb) / total in 32-bit lanes: the
// quotient is the high half of n * ceil(2^32 / total), exact while the
// largest n times (total - 1) stays below 2^32 (see WeightedBlend), which
// also keeps n itself in 32 bits; a total of 1 is n itself.
struct LaneBlend {
    // False when the weights are out of range for the 32-bit arithmetic; the other fields are then
    // all zero and must not be used for an integer blend.
    bool fits;
    // Marks a total of 1, whose factor would be 2^32 and does not fit in 32 bits.
    bool whole;
    uint32_t wa, wb, factor;

    template <typename T>
    static LaneBlend of(const WeightedBlend<T> &b) {
        // The largest sample: 255 for bytes, 65535 for words. For float the modulo makes the shift
        // 0 and the value 0, so the product test below always passes; the float blend does not use
        // these lanes.
        constexpr uint64_t largest = (uint64_t(1) << (8 * sizeof(T) % 32)) - 1;
        LaneBlend l{};
        // The bound of 2^16 on the total is tested first, so the 64-bit product that follows
        // cannot overflow. In effect byte samples allow totals up to 4104 and word samples up to
        // 256 (65535 * 256 * 255 is just under 2^32, while 257 goes over).
        l.fits = b.total >= 1 && b.total < (int64_t(1) << 16) &&
                 largest * uint64_t(b.total) * uint64_t(b.total - 1) < (uint64_t(1) << 32);
        if (l.fits) {
            l.whole = b.total == 1;
            l.wa = uint32_t(b.wa), l.wb = uint32_t(b.wb);
            // 2^32 / total rounded up. For a total of 3 it is 1431655766; n = 100 times that has a
            // high half of 33, which is 100 / 3 truncated, and n = 765 gives 255.
            l.factor = l.whole ? 0 : uint32_t(((uint64_t(1) << 32) + uint64_t(b.total) - 1) / uint64_t(b.total));
        }
        return l;
    }
};

// Eight 32-bit lanes narrowed to their low bytes or words, in order, in the
// low 8 or 16 bytes.
template <typename T>
__attribute__((target("avx2"))) inline __m128i narrowed(__m256i lanes) {
    // The byte shuffle works within each 128-bit half, so it can only gather four lanes at the
    // bottom of each half; -1 writes zero bytes.
    const __m256i pick = sizeof(T) == 1 ? _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                           0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                                        : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                                           1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    // Brings the two halves' gathered parts together: 32-bit groups 0 and 4 for bytes, 0, 1 and 4,
    // 5 for words. The remaining indices pick groups the shuffle has zeroed.
    const __m256i order =
        sizeof(T) == 1 ? _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1) : _mm256_setr_epi32(0, 1, 4, 5, 2, 2, 2, 2);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pick), order));
}

// The eight samples at `to` take the lanes' values where `inside` is set
// and keep their own elsewhere.
template <typename T>
__attribute__((target("avx2"))) inline void storeInside(T *to, __m256i values, __m256i inside) {
    // Each branch reads and writes exactly eight samples (32, 8 or 16 bytes), which is what lets
    // storeBlock pass an array of eight. A lane of `inside` is all ones or all zeros, so narrowing
    // it like a value still leaves a full mask for every sample.
    if constexpr (std::is_floating_point_v<T>) {
        const __m256 kept = _mm256_loadu_ps(to);
        _mm256_storeu_ps(to, _mm256_blendv_ps(kept, _mm256_castsi256_ps(values), _mm256_castsi256_ps(inside)));
    } else if constexpr (sizeof(T) == 1) {
        const __m128i kept = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(to));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                         _mm_blendv_epi8(kept, narrowed<T>(values), narrowed<T>(inside)));
    } else {
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i *>(to));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                         _mm_blendv_epi8(kept, narrowed<T>(values), narrowed<T>(inside)));
    }
}

// The block of eight samples of a row from x on: those whose lanes are
// inside take the lanes' values. The samples past the stretch are stored as
// they were where the eight lie within the row's `width` samples (a host may
// guard the padding past them); near the row's end the stretch's part goes
// through a block of its own.
template <typename T>
__attribute__((target("avx2"))) inline void storeBlock(T *row, int x, int count, int width, __m256i values,
                                                       __m256i inside) {
    // For a width of 1920 and x = 1916 the eight would end at 1924, so the block below is used. In
    // the direct store, samples outside the mask are read and written back, so no other thread may
    // be writing them meanwhile.
    if (x + 8 <= width) {
        storeInside(row + x, values, inside);
    } else {
        T block[8];
        // Only `count` samples are moved in and out. The rest of the block stays unset, which does
        // no harm because lanes from `count` on are never inside and are not copied back. The
        // caller keeps x + count within the row.
        std::memcpy(block, row + x, size_t(count) * sizeof(T));
        storeInside(block, values, inside);
        std::memcpy(row + x, block, size_t(count) * sizeof(T));
    }
}

// The samples at eight indices, one by one: scalar loads move them faster
// than vector gathers on the processors timed.
template <typename T>
__attribute__((target("avx2"))) inline __m256i loaded(const T *plane, __m256i at) {
    // The aligned store below needs the 32-byte alignment. All eight indices are read whatever the
    // mask says, so callers set those of unwanted lanes to 0.
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(index), at);
    // Float samples travel as raw bits in an integer vector, so copying needs no conversion; byte
    // and word samples are widened to 32 bits.
    if constexpr (std::is_floating_point_v<T>)
        return _mm256_castps_si256(_mm256_setr_ps(plane[index[0]], plane[index[1]], plane[index[2]], plane[index[3]],
                                                  plane[index[4]], plane[index[5]], plane[index[6]], plane[index[7]]));
    else
        return _mm256_setr_epi32(plane[index[0]], plane[index[1]], plane[index[2]], plane[index[3]], plane[index[4]],
                                 plane[index[5]], plane[index[6]], plane[index[7]]);
}

// Takes each stretch in blocks of eight positions: turns their offsets from the centre, builds a
// mask of lanes whose source lies in the window, loads those samples, blends them for a
// cross-fade, and stores through the mask. The limits are tested once, before any row is drawn, so
// a ring is drawn wholly here or wholly by drawRingPlain.
template <typename T, bool kCrossFade>
__attribute__((target("avx2"))) void drawRingAvx2(const RingDraw<T> &d) {
    const TurnWindow &w = d.ring.w;
    // Offsets and sample indices are kept in 32 bits, and the blend's
    // products too; other rings go the plain way.
    const LaneBlend lane = LaneBlend::of(d.blend);
    // Summed in 64 bits so that the test itself cannot overflow.
    const int64_t far = int64_t(std::max(w.x1, w.y1)) + std::max(w.centreX, w.centreY);
    // The products are formed in double for the same reason. Keeping rows * stride * sample size
    // under INT32_MAX keeps py * stride + px within a 32-bit lane, and lets the strides be cast to
    // int below.
    if (far > (int64_t(1) << 28) ||
        double(d.srcRows) * double(std::max(d.srcStride, d.secondStride)) * double(sizeof(T)) >= double(INT32_MAX) ||
        (kCrossFade && !std::is_floating_point_v<T> && !lane.fits)) {
        drawRingPlain<T, kCrossFade>(d);
        return;
    }
    const __m256d sin = _mm256_set1_pd(d.ring.a.sin), cos = _mm256_set1_pd(d.ring.a.cos);
    const __m256d lanesLow = _mm256_setr_pd(0, 1, 2, 3);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i centreX = _mm256_set1_epi32(w.centreX), centreY = _mm256_set1_epi32(w.centreY);
    // Clears the lowest bit of the horizontal offset, so a source position keeps the parity of
    // centreX. In two's complement this rounds down for both signs: 7 becomes 6 and -3 becomes -4.
    const __m256i evenOnly = _mm256_set1_epi32(~1);
    // AVX2 compares signed lanes only for greater-than, so the lower bound is moved down by one.
    // The test is x0 <= px < x1 - 1: with x0 = 0 and x1 = 1920, positions 0 to 1918 pass. The
    // vertical bounds work alike.
    const __m256i belowX = _mm256_set1_epi32(w.x0 - 1), endX = _mm256_set1_epi32(w.x1 - 1);
    const __m256i belowY = _mm256_set1_epi32(w.y0 - 1), endY = _mm256_set1_epi32(w.y1 - 1);
    const __m256i stride = _mm256_set1_epi32(int(d.srcStride));
    const __m256i secondStride = _mm256_set1_epi32(int(d.secondStride));
    const __m256i weightA = _mm256_set1_epi32(int(lane.wa)), weightB = _mm256_set1_epi32(int(lane.wb));
    const __m256i factor = _mm256_set1_epi32(int(lane.factor));
    // The float blend takes its weights straight from d.blend, since LaneBlend may have left its
    // own at zero.
    const __m256 floatA = _mm256_set1_ps(float(d.blend.wa)), floatB = _mm256_set1_ps(float(d.blend.wb));
    const __m256 floatTotal = _mm256_set1_ps(float(d.blend.total));

    const ptrdiff_t outStride = d.outStride;
    RingRows rows(d.ring, 1, 1);
    RingRow row;
    while (rows.next(row)) {
        T *const out = d.out + ptrdiff_t(row.y) * outStride;
        const __m256d dySin = _mm256_set1_pd(row.dySin), dyCos = _mm256_set1_pd(row.dyCos);
        for (int span = 0; span < row.spans; span++)
            for (int x = row.first[span]; x <= row.last[span]; x += 8) {
                // The last block of a stretch may be short: with three positions left, count is 3
                // and the mask shuts lanes 3 to 7.
                const int count = std::min(8, row.last[span] - x + 1);
                const __m256d low = _mm256_add_pd(_mm256_set1_pd(double(x - w.centreX)), lanesLow);
                const __m256d high = _mm256_add_pd(low, _mm256_set1_pd(4.0));
                // The offset is dx * cos - dySin across and dx * sin + dyCos down.
                // _mm256_set_m128i takes its upper half first, hence high before low.
                const __m256i ox = _mm256_and_si256(
                    _mm256_set_m128i(turned<true>(high, cos, dySin), turned<true>(low, cos, dySin)), evenOnly);
                const __m256i oy = _mm256_set_m128i(turned<false>(high, sin, dyCos), turned<false>(low, sin, dyCos));
                const __m256i px = _mm256_add_epi32(centreX, ox), py = _mm256_add_epi32(centreY, oy);
                const __m256i inside = _mm256_and_si256(
                    _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(px, belowX), _mm256_cmpgt_epi32(endX, px)),
                                     _mm256_and_si256(_mm256_cmpgt_epi32(py, belowY), _mm256_cmpgt_epi32(endY, py))),
                    _mm256_cmpgt_epi32(_mm256_set1_epi32(count), laneIndex));
                // Blocks with no lane inside skip the loads and leave the destination untouched.
                if (_mm256_testz_si256(inside, inside))
                    continue;
                // Lanes outside read the plane's first sample.
                const __m256i at = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(py, stride), px), inside);
                // Loading relies on the masked indices: an index from outside the window could
                // point beyond the plane.
                __m256i values = loaded(d.src, at);
                if constexpr (kCrossFade) {
                    const __m256i other = loaded(
                        d.second, _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(py, secondStride), px), inside));
                    if constexpr (std::is_floating_point_v<T>) {
                        const __m256 sum = _mm256_add_ps(_mm256_mul_ps(_mm256_castsi256_ps(values), floatA),
                                                         _mm256_mul_ps(_mm256_castsi256_ps(other), floatB));
                        values = _mm256_castps_si256(_mm256_div_ps(sum, floatTotal));
                    } else {
                        // LaneBlend::fits guarantees that neither the products nor their sum leave
                        // 32 bits; integer cross-fades without it never get here.
                        const __m256i n =
                            _mm256_add_epi32(_mm256_mullo_epi32(values, weightA), _mm256_mullo_epi32(other, weightB));
                        if (lane.whole) {
                            values = n;
                        } else {
                            // _mm256_mul_epu32 multiplies only the even lanes, into 64-bit
                            // products, so the quotients take two rounds. The even ones are
                            // shifted down into place. For the odd ones n is shifted first, and
                            // the high halves already lie in the odd lanes, which mask 0xAA picks.
                            const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, factor), 32);
                            const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(n, 32), factor);
                            values = _mm256_blend_epi32(even, odd, 0xAA);
                        }
                    }
                }
                storeBlock(out, x, count, d.outWidth, values, inside);
            }
    }
}

// The colour counterpart of drawRingAvx2: offsets are turned on the ring's full-size grid, stepW
// apart, then shifted to colour samples. One mask serves both planes, while indices are worked out
// per plane because the strides may differ.
template <typename T>
__attribute__((target("avx2"))) void drawColourAvx2(const RingColourDraw<T> &d) {
    const TurnWindow &w = d.ring.w;
    const int64_t far = int64_t(std::max(w.x1, w.y1)) + std::max(w.centreX, w.centreY);
    // The larger of the two planes decides, as both are indexed in 32-bit lanes.
    double largest = 0;
    for (int p = 0; p < 2; p++)
        largest = std::max(largest, double(d.srcHeight) * double(d.srcStride[p]));
    if (far > (int64_t(1) << 28) || largest >= double(INT32_MAX)) {
        drawColourPlain(d);
        return;
    }
    const int stepW = 1 << d.shiftW;
    const __m256d sin = _mm256_set1_pd(d.ring.a.sin), cos = _mm256_set1_pd(d.ring.a.cos);
    // With stepW 2 the low four lanes stand at 0, 2, 4, 6 from the block's start and the high four
    // at 8, 10, 12, 14.
    const __m256d lanesLow = _mm256_setr_pd(0, stepW, 2 * stepW, 3 * stepW);
    const __m256d fourSteps = _mm256_set1_pd(4.0 * stepW);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i centreX = _mm256_set1_epi32(w.centreX), centreY = _mm256_set1_epi32(w.centreY);
    const __m256i evenOnly = _mm256_set1_epi32(~1);
    const __m256i belowX = _mm256_set1_epi32(w.x0 - 1), endX = _mm256_set1_epi32(w.x1 - 1);
    const __m256i belowY = _mm256_set1_epi32(w.y0 - 1), endY = _mm256_set1_epi32(w.y1 - 1);
    const __m256i srcWidth = _mm256_set1_epi32(d.srcWidth), srcHeight = _mm256_set1_epi32(d.srcHeight);
    const __m128i shiftW = _mm_cvtsi32_si128(d.shiftW), shiftH = _mm_cvtsi32_si128(d.shiftH);
    const __m256i stride0 = _mm256_set1_epi32(int(d.srcStride[0])), stride1 = _mm256_set1_epi32(int(d.srcStride[1]));

    RingRows rows(d.ring, stepW, 1 << d.shiftH);
    RingRow row;
    while (rows.next(row)) {
        const int cy = row.y >> d.shiftH;
        if (cy >= d.outHeight)
            continue;
        T *const out0 = d.out[0] + ptrdiff_t(cy) * d.outStride[0];
        T *const out1 = d.out[1] + ptrdiff_t(cy) * d.outStride[1];
        const __m256d dySin = _mm256_set1_pd(row.dySin), dyCos = _mm256_set1_pd(row.dyCos);
        for (int span = 0; span < row.spans; span++)
            for (int x = row.first[span]; x <= row.last[span]; x += 8 * stepW) {
                // The block's colour samples are consecutive, from cx on.
                const int cx = x >> d.shiftW;
                // Counts colour samples, not grid positions: with stepW 2, x = 100 and a stretch
                // ending at 109, 9 / 2 + 1 = 5 samples remain, for 100 to 108. The last term stops
                // the block at the plane's edge.
                const int count = std::min({8, (row.last[span] - x) / stepW + 1, d.outWidth - cx});
                // cx only grows along a stretch, so once it is past the plane the rest of the
                // stretch is too.
                if (count <= 0)
                    break;
                const __m256d low = _mm256_add_pd(_mm256_set1_pd(double(x - w.centreX)), lanesLow);
                const __m256d high = _mm256_add_pd(low, fourSteps);
                const __m256i ox = _mm256_and_si256(
                    _mm256_set_m128i(turned<true>(high, cos, dySin), turned<true>(low, cos, dySin)), evenOnly);
                const __m256i oy = _mm256_set_m128i(turned<false>(high, sin, dyCos), turned<false>(low, sin, dyCos));
                const __m256i px = _mm256_add_epi32(centreX, ox), py = _mm256_add_epi32(centreY, oy);
                // The shift comes after the turn, so the window test below still sees unshifted
                // positions, while the plane's own size is tested on the shifted ones.
                const __m256i scx = _mm256_sra_epi32(px, shiftW), scy = _mm256_sra_epi32(py, shiftH);
                const __m256i inside = _mm256_and_si256(
                    _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(px, belowX), _mm256_cmpgt_epi32(endX, px)),
                                     _mm256_and_si256(_mm256_cmpgt_epi32(py, belowY), _mm256_cmpgt_epi32(endY, py))),
                    _mm256_and_si256(
                        _mm256_and_si256(_mm256_cmpgt_epi32(srcWidth, scx), _mm256_cmpgt_epi32(srcHeight, scy)),
                        _mm256_cmpgt_epi32(_mm256_set1_epi32(count), laneIndex)));
                if (_mm256_testz_si256(inside, inside))
                    continue;
                // Lanes outside read the plane's first sample.
                const __m256i at0 = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(scy, stride0), scx), inside);
                const __m256i at1 = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(scy, stride1), scx), inside);
                // cx is the column within the colour plane, so the width given is the colour
                // plane's as well.
                storeBlock(out0, cx, count, d.outWidth, loaded(d.src[0], at0), inside);
                storeBlock(out1, cx, count, d.outWidth, loaded(d.src[1], at1), inside);
            }
    }
}

#endif

// The entries are matched by position: copies for byte, word and float, then cross-fades, then
// colour, in the same type order. Swapping a copy with a cross-fade of the same sample type would
// still compile if their signatures agree.
constexpr RingKernels kPlainKernels{CpuLevel::Plain,
                                    drawRingPlain<uint8_t, false>,
                                    drawRingPlain<uint16_t, false>,
                                    drawRingPlain<float, false>,
                                    drawRingPlain<uint8_t, true>,
                                    drawRingPlain<uint16_t, true>,
                                    drawRingPlain<float, true>,
                                    drawColourPlain<uint8_t>,
                                    drawColourPlain<uint16_t>,
                                    drawColourPlain<float>};
#if MORVANE_X86_VECTORS
// Must keep the entry order of kPlainKernels.
constexpr RingKernels kAvx2Kernels{CpuLevel::Avx2,
                                   drawRingAvx2<uint8_t, false>,
                                   drawRingAvx2<uint16_t, false>,
                                   drawRingAvx2<float, false>,
                                   drawRingAvx2<uint8_t, true>,
                                   drawRingAvx2<uint16_t, true>,
                                   drawRingAvx2<float, true>,
                                   drawColourAvx2<uint8_t>,
                                   drawColourAvx2<uint16_t>,
                                   drawColourAvx2<float>};
#else
// Without the vector code the top entry is a copy of the plain set, its level included, so it
// still reports CpuLevel::Plain.
constexpr RingKernels kAvx2Kernels = kPlainKernels;
#endif

// No SSSE3 form: below AVX2 the plain loop draws every ring.
constexpr KernelLevels<RingKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const RingKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

// The level goes through cappedCpuLevel before the lookup, and the middle table entry is the plain
// set, so the level recorded in the result can be lower than the one asked for.
const RingKernels &ringKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

// Returns the set bound during static initialisation, so it should not be called from another
// file's static initialiser, which may run earlier.
const RingKernels &ringKernels() {
    return kChosenKernels;
}

}  // namespace morvane
