// The wave kernels: plain loops, one offset or sample at a time, and AVX2
// forms that take the roots of four offsets at once, or displace eight
// positions at once, load their samples one by one and store the eight
// together, each from its source or the base.
#include "primitives/wave_kernels.h"

#include "primitives/roots.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace morvane {

namespace {

// Samples t = from .. count - 1 of the run, one by one.
template <typename T>
void drawSamples(const WaveRun<T> &r, int from) {
    // Byte samples may alias anything, so the values come from locals.
    T *const out = r.out;
    const T *const kept = r.kept;
    const T *const source = r.source;
    const ptrdiff_t stride = r.stride;
    const unsigned width = unsigned(r.width), height = unsigned(r.height);
    const int n = r.count, y = r.y, sign = r.sign;
    for (int t = from; t < n; t++) {
        const int x = r.x0 + t;
        const int e = r.right ? t : n - 1 - t;
        const int sx = r.right ? x + r.ddx[e] : x - r.ddx[e];
        const int sy = y + sign * r.ddy[e];
        out[x] = unsigned(sx) < width && unsigned(sy) < height ? source[sy * stride + sx] : kept[x];
    }
}

// Offsets t = from .. count - 1 of the row. Along a row the root only
// grows, so it is carried from one offset to the next against the table of
// where each value begins.
void displaceOffsets(const WaveDisplacements &r, int from) {
    const double *const factor = r.factor;
    const int64_t *const start = r.distanceStart;
    const double di = double(r.i);
    int64_t q = int64_t(r.j0 + from) * (r.j0 + from) + int64_t(r.i) * r.i;
    int d = floatRoot(q);
    for (int t = from; t < r.count; t++) {
        while (q >= start[d + 1])
            d++;
        const int j = r.j0 + t;
        const double f = factor[d > 0 ? d : 1];
        r.ddx[t] = int(double(j) * f);
        r.ddy[t] = int(di * f);
        q += 2 * int64_t(j) + 1;
    }
}

void displacePlain(const WaveDisplacements &r) {
    displaceOffsets(r, 0);
}

template <typename T>
void drawRunPlain(const WaveRun<T> &r) {
    drawSamples(r, 0);
}

// Colour samples t = from .. count - 1 of the run, one by one.
template <typename T>
void drawColourSamples(const WaveColourRun<T> &r, int from) {
    const unsigned width = unsigned(r.width), height = unsigned(r.height);
    for (int t = from; t < r.count; t++) {
        const int c = r.c0 + t, x = c << r.shiftW;
        const ptrdiff_t e = ptrdiff_t(t) * r.along;
        const int sx = r.right ? x + r.ddx[e] : x - r.ddx[e];
        const int sy = r.y + r.sign * r.ddy[e];
        const int scx = sx >> r.shiftW, scy = sy >> r.shiftH;
        const bool inside =
            unsigned(sx) < width && unsigned(sy) < height && scx < r.srcWidth && scy < r.srcHeight;
        for (int p = 0; p < 2; p++)
            r.out[p][c] = inside ? r.source[p][scy * r.stride[p] + scx] : r.kept[p][c];
    }
}

template <typename T>
void drawColourPlain(const WaveColourRun<T> &r) {
    drawColourSamples(r, 0);
}

#if MORVANE_X86_VECTORS

// Eight 32-bit lanes narrowed to their low bytes or words, in order, in the
// low 8 or 16 bytes.
template <typename T>
__attribute__((target("avx2"))) inline __m128i narrowed(__m256i lanes) {
    const __m256i pick = sizeof(T) == 1
                             ? _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                                12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                             : _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5,
                                                8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i order = sizeof(T) == 1 ? _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1)
                                         : _mm256_setr_epi32(0, 1, 4, 5, 2, 2, 2, 2);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(lanes, pick), order));
}

// The samples at eight indices, one by one: scalar loads move them faster
// than vector gathers on the processors timed.
template <typename T>
__attribute__((target("avx2"))) inline __m256i loaded(const T *plane, __m256i at) {
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(index), at);
    if constexpr (std::is_floating_point_v<T>)
        return _mm256_castps_si256(_mm256_setr_ps(plane[index[0]], plane[index[1]], plane[index[2]], plane[index[3]],
                                                  plane[index[4]], plane[index[5]], plane[index[6]], plane[index[7]]));
    else
        return _mm256_setr_epi32(plane[index[0]], plane[index[1]], plane[index[2]], plane[index[3]], plane[index[4]],
                                 plane[index[5]], plane[index[6]], plane[index[7]]);
}

// The eight samples at `to`: the lanes' values where `valid` is set, the
// base's samples elsewhere.
template <typename T>
__attribute__((target("avx2"))) inline void storeOrKeep(T *to, const T *kept, __m256i values, __m256i valid) {
    if constexpr (std::is_floating_point_v<T>) {
        _mm256_storeu_ps(to, _mm256_blendv_ps(_mm256_loadu_ps(kept), _mm256_castsi256_ps(values),
                                              _mm256_castsi256_ps(valid)));
    } else if constexpr (sizeof(T) == 1) {
        const __m128i base = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kept));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(to),
                         _mm_blendv_epi8(base, narrowed<T>(values), narrowed<T>(valid)));
    } else {
        const __m128i base = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kept));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to),
                         _mm_blendv_epi8(base, narrowed<T>(values), narrowed<T>(valid)));
    }
}

// The root of each offset afresh, as floatRoot takes it: the double root
// of the exact square, rounded to single precision, truncated. It is the
// value the plain loop carries along the row.
__attribute__((target("avx2"))) void displaceAvx2(const WaveDisplacements &r) {
    // Squared distances are exact in double precision far beyond this.
    const int64_t farthest = int64_t(r.j0) + r.count;
    if (farthest > (int64_t(1) << 24) || r.i > (1 << 24)) {
        displaceOffsets(r, 0);
        return;
    }
    const __m256d di = _mm256_set1_pd(double(r.i));
    const __m256d ii = _mm256_set1_pd(double(r.i) * double(r.i));
    const __m256d lanes = _mm256_setr_pd(0, 1, 2, 3);
    const __m128i one = _mm_set1_epi32(1);
    const __m256d every = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    int t = 0;
    for (; t + 4 <= r.count; t += 4) {
        const __m256d j = _mm256_add_pd(_mm256_set1_pd(double(r.j0 + t)), lanes);
        const __m256d q = _mm256_add_pd(_mm256_mul_pd(j, j), ii);
        const __m128i d = _mm_max_epi32(_mm_cvttps_epi32(_mm256_cvtpd_ps(_mm256_sqrt_pd(q))), one);
        const __m256d f = _mm256_mask_i32gather_pd(_mm256_setzero_pd(), r.factor, d, every, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(r.ddx + t), _mm256_cvttpd_epi32(_mm256_mul_pd(j, f)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(r.ddy + t), _mm256_cvttpd_epi32(_mm256_mul_pd(di, f)));
    }
    displaceOffsets(r, t);
}

template <typename T>
__attribute__((target("avx2"))) void drawRunAvx2(const WaveRun<T> &r) {
    // Sample indices are worked out in 32 bits.
    if (double(r.height) * double(r.stride) >= double(INT32_MAX)) {
        drawSamples(r, 0);
        return;
    }
    // Byte stores may alias the record, so its fields are read once into
    // locals; otherwise every block reloads them, which short rows feel most.
    T *const out = r.out + r.x0;
    const T *const kept = r.kept + r.x0;
    const T *const source = r.source;
    const int *const ddx = r.ddx, *const ddy = r.ddy;
    const int n = r.count;
    const bool right = r.right, above = r.sign < 0;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i width = _mm256_set1_epi32(r.width), height = _mm256_set1_epi32(r.height);
    const __m256i below = _mm256_set1_epi32(-1);
    const __m256i row = _mm256_set1_epi32(r.y);
    const __m256i stride = _mm256_set1_epi32(int(r.stride));
    const __m256i first = _mm256_add_epi32(_mm256_set1_epi32(r.x0), lanes);
    int t = 0;
    for (; t + 8 <= n; t += 8) {
        // The eight displacements in the order of x.
        __m256i dx, dy;
        if (right) {
            dx = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ddx + t));
            dy = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(ddy + t));
        } else {
            dx = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ddx + n - 8 - t)),
                                             reversed);
            dy = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(ddy + n - 8 - t)),
                                             reversed);
            dx = _mm256_sub_epi32(_mm256_setzero_si256(), dx);
        }
        if (above)
            dy = _mm256_sub_epi32(_mm256_setzero_si256(), dy);
        const __m256i x = _mm256_add_epi32(_mm256_set1_epi32(t), first);
        const __m256i sx = _mm256_add_epi32(x, dx), sy = _mm256_add_epi32(row, dy);
        const __m256i valid =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(sx, below), _mm256_cmpgt_epi32(width, sx)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(sy, below), _mm256_cmpgt_epi32(height, sy)));
        // Lanes off the picture read its first sample, then keep the base's.
        const __m256i at = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(sy, stride), sx), valid);
        storeOrKeep(out + t, kept + t, loaded(source, at), valid);
    }
    drawSamples(r, t);
}

// The displacements p[(t + lane) * along] of eight samples. Steps of one or
// two samples, either way, take two loads and a shuffle (reading nothing
// past the first or last displacement the run uses); others a gather.
__attribute__((target("avx2"))) inline __m256i eightFrom(const int *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

__attribute__((target("avx2"))) inline __m256i strided(const int *p, int t, int along, __m256i steps) {
    const ptrdiff_t e = t;
    switch (along) {
    case 1:
        return eightFrom(p + e);
    case -1:
        return _mm256_permutevar8x32_epi32(eightFrom(p - e - 7), _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    case 2:
        return _mm256_blend_epi32(
            _mm256_permutevar8x32_epi32(eightFrom(p + 2 * e), _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0)),
            _mm256_permutevar8x32_epi32(eightFrom(p + 2 * e + 7), _mm256_setr_epi32(0, 0, 0, 0, 1, 3, 5, 7)), 0xF0);
    case -2:
        return _mm256_blend_epi32(
            _mm256_permutevar8x32_epi32(eightFrom(p - 2 * e - 7), _mm256_setr_epi32(7, 5, 3, 1, 0, 0, 0, 0)),
            _mm256_permutevar8x32_epi32(eightFrom(p - 2 * e - 14), _mm256_setr_epi32(0, 0, 0, 0, 6, 4, 2, 0)), 0xF0);
    default:
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), p,
                                           _mm256_add_epi32(_mm256_set1_epi32(t * along), steps),
                                           _mm256_set1_epi32(-1), 4);
    }
}

template <typename T>
__attribute__((target("avx2"))) void drawColourAvx2(const WaveColourRun<T> &r) {
    // Sample indices and the offsets of the displacements are worked out in
    // 32 bits.
    const double largest = double(r.srcHeight) * double(std::max(r.stride[0], r.stride[1]));
    if (largest >= double(INT32_MAX) || double(r.count) * std::abs(double(r.along)) >= double(INT32_MAX)) {
        drawColourSamples(r, 0);
        return;
    }
    // The record's fields in locals, as in drawRunAvx2.
    T *const out0 = r.out[0], *const out1 = r.out[1];
    const T *const kept0 = r.kept[0], *const kept1 = r.kept[1];
    const T *const source0 = r.source[0], *const source1 = r.source[1];
    const int *const ddx = r.ddx, *const ddy = r.ddy;
    const int along = r.along, c0 = r.c0, n = r.count;
    const bool right = r.right, above = r.sign < 0;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i steps = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(along));
    const __m256i width = _mm256_set1_epi32(r.width), height = _mm256_set1_epi32(r.height);
    const __m256i srcWidth = _mm256_set1_epi32(r.srcWidth), srcHeight = _mm256_set1_epi32(r.srcHeight);
    const __m256i below = _mm256_set1_epi32(-1);
    const __m256i row = _mm256_set1_epi32(r.y);
    const __m256i stride0 = _mm256_set1_epi32(int(r.stride[0])), stride1 = _mm256_set1_epi32(int(r.stride[1]));
    const __m128i shiftW = _mm_cvtsi32_si128(r.shiftW), shiftH = _mm_cvtsi32_si128(r.shiftH);
    const __m256i first = _mm256_add_epi32(_mm256_set1_epi32(c0), lanes);
    int t = 0;
    for (; t + 8 <= n; t += 8) {
        __m256i dx = strided(ddx, t, along, steps), dy = strided(ddy, t, along, steps);
        if (!right)
            dx = _mm256_sub_epi32(_mm256_setzero_si256(), dx);
        if (above)
            dy = _mm256_sub_epi32(_mm256_setzero_si256(), dy);
        const __m256i x = _mm256_sll_epi32(_mm256_add_epi32(_mm256_set1_epi32(t), first), shiftW);
        const __m256i sx = _mm256_add_epi32(x, dx), sy = _mm256_add_epi32(row, dy);
        const __m256i scx = _mm256_sra_epi32(sx, shiftW), scy = _mm256_sra_epi32(sy, shiftH);
        const __m256i inside = _mm256_and_si256(
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(sx, below), _mm256_cmpgt_epi32(width, sx)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(sy, below), _mm256_cmpgt_epi32(height, sy))),
            _mm256_and_si256(_mm256_cmpgt_epi32(srcWidth, scx), _mm256_cmpgt_epi32(srcHeight, scy)));
        // Lanes outside read the planes' first samples, then keep the base's.
        const __m256i at0 = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(scy, stride0), scx), inside);
        const __m256i at1 = _mm256_and_si256(_mm256_add_epi32(_mm256_mullo_epi32(scy, stride1), scx), inside);
        const int c = c0 + t;
        storeOrKeep(out0 + c, kept0 + c, loaded(source0, at0), inside);
        storeOrKeep(out1 + c, kept1 + c, loaded(source1, at1), inside);
    }
    drawColourSamples(r, t);
}

#endif

constexpr WaveKernels kPlainKernels{CpuLevel::Plain,          displacePlain,
                                    drawRunPlain<uint8_t>,    drawRunPlain<uint16_t>,
                                    drawRunPlain<float>,      drawColourPlain<uint8_t>,
                                    drawColourPlain<uint16_t>, drawColourPlain<float>};
#if MORVANE_X86_VECTORS
constexpr WaveKernels kAvx2Kernels{CpuLevel::Avx2,          displaceAvx2,
                                   drawRunAvx2<uint8_t>,    drawRunAvx2<uint16_t>,
                                   drawRunAvx2<float>,      drawColourAvx2<uint8_t>,
                                   drawColourAvx2<uint16_t>, drawColourAvx2<float>};
#else
constexpr WaveKernels kAvx2Kernels = kPlainKernels;
#endif

// No SSSE3 form: below AVX2 the plain loops do all the work.
constexpr KernelLevels<WaveKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const WaveKernels &kChosenKernels = kLevels.at(availableCpuLevel());

}  // namespace

const WaveKernels &waveKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const WaveKernels &waveKernels() {
    return kChosenKernels;
}

}  // namespace morvane
