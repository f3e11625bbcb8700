// The wave layers of a frame, drawn row by row: for each row the offsets
// each layer draws and their displacements, then every sample of the row
// from the layer that draws it last, or from the base.
#include "primitives/waves.h"

#include "primitives/blends.h"
#include "primitives/roots.h"
#include "primitives/wave_kernels.h"
#include "primitives/wave_rings.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

namespace {

// The offsets j that one layer draws on the rows at offset i from the
// origin: lo .. hi, none when lo > hi.
struct Span {
    int lo = 1, hi = 0;
};

// floorSqrt(m - i * i) for rising i >= 0 with i * i <= m, carried from the
// last i asked for: the root only falls as i rises, by m's root in all over
// a frame's rows, where taking it afresh costs a square root on each row,
// which tall pictures pay on thousands of rows. A falling i takes it afresh.
class FallingRoot {
public:
    explicit FallingRoot(int64_t m) : m_(m) {}
    int64_t at(int i) {
        const int64_t n = m_ - int64_t(i) * i;
        if (i < i_ || root_ < 0)
            root_ = floorSqrt(n);
        else
            while (root_ > 0 && root_ * root_ > n)
                root_--;
        i_ = i;
        return root_;
    }
    // The smallest s with s * s >= m - i * i.
    int64_t ceilingAt(int i) {
        const int64_t s = at(i);
        return s * s < m_ - int64_t(i) * i ? s + 1 : s;
    }

private:
    int64_t m_;
    int64_t root_ = -1;
    int i_ = -1;
};

// The roots of one layer's circles, r^2 and r0^2, carried down the rows.
struct LayerRoots {
    FallingRoot outer, inner;
};

template <typename T>
LayerRoots rootsOf(const WaveLayer<T> &layer) {
    return {FallingRoot(int64_t(layer.r) * layer.r), FallingRoot(int64_t(layer.r0) * layer.r0)};
}

template <typename T>
Span spanOf(const WaveLayer<T> &layer, int i, LayerRoots &roots) {
    const bool onePlane = layer.step == WaveStep::RingPlane;
    if (onePlane && layer.r <= 0)
        return {};
    // A single plane is drawn to offsets below r, the others up to r.
    const int reach = onePlane ? layer.r - 1 : layer.r;
    if (layer.r < 0 || reach < 0 || i > reach)
        return {};
    const int64_t ii = int64_t(i) * i, outer = int64_t(layer.r) * layer.r, inner = int64_t(layer.r0) * layer.r0;
    if (ii > outer)
        return {};
    const int lo = ii >= inner ? 0 : int(roots.inner.ceilingAt(i));
    const int hi = int(std::min<int64_t>(reach, roots.outer.at(i)));
    return {lo, hi};
}

// The displacements of the offsets (j, i), j = first .. first + count - 1,
// for one row: held once for the rows above and below the origin.
template <typename T>
class RowWaves {
public:
    RowWaves(const Wave &wave, const WaveLayer<T> *layers, int count)
        : wave_(wave), layers_(layers), count_(count), exact_(layers[0].step == WaveStep::RingPlane),
          factors_(wave, maxRadius(layers, count)), roots_{rootsOf(layers[0]), rootsOf(layers[count > 1 ? 1 : 0])} {
        const int longest = std::max(wave.ox, wave.w - 1 - wave.ox) + 1;
        ddx_.resize(size_t(longest));
        ddy_.resize(size_t(longest));
    }

    // The spans of row offset i and their displacements; false when no
    // layer draws on such a row.
    bool at(int i) {
        if (i == i_)
            return any_;
        i_ = i;
        int lo = INT_MAX, hi = -1;
        for (int l = 0; l < count_; l++) {
            spans_[l] = spanOf(layers_[l], i, roots_[l]);
            if (spans_[l].lo <= spans_[l].hi) {
                lo = std::min(lo, spans_[l].lo);
                hi = std::max(hi, spans_[l].hi);
            }
        }
        // Offsets past either side of the plane are never drawn.
        hi = std::min(hi, int(ddx_.size()) - 1);
        any_ = lo <= hi;
        if (!any_)
            return false;
        first_ = lo;
        if (exact_)
            ExactDisplacement{wave_}(i, lo, hi - lo + 1, ddx_.data(), ddy_.data());
        else
            factors_.displacement(wave_)(i, lo, hi - lo + 1, ddx_.data(), ddy_.data());
        return true;
    }

    const int *dxFrom(int j) const { return ddx_.data() + (j - first_); }
    const int *dyFrom(int j) const { return ddy_.data() + (j - first_); }

    // The offsets of the row in rising order as pieces, each drawn by the
    // last layer that draws it: at most three for two layers.
    struct Piece {
        int lo, hi, layer;
    };
    int pieces(Piece *out) const {
        int n = 0;
        if (count_ == 1) {
            if (spans_[0].lo <= spans_[0].hi)
                out[n++] = {spans_[0].lo, spans_[0].hi, 0};
            return n;
        }
        const Span a = spans_[0], b = spans_[1];
        const bool hasB = b.lo <= b.hi;
        if (!hasB) {
            if (a.lo <= a.hi)
                out[n++] = {a.lo, a.hi, 0};
            return n;
        }
        if (a.lo <= a.hi && a.lo < b.lo)
            out[n++] = {a.lo, std::min(a.hi, b.lo - 1), 0};
        out[n++] = {b.lo, b.hi, 1};
        if (a.lo <= a.hi && a.hi > b.hi)
            out[n++] = {std::max(a.lo, b.hi + 1), a.hi, 0};
        return n;
    }

private:
    static int maxRadius(const WaveLayer<T> *layers, int count) {
        int r = 0;
        for (int l = 0; l < count; l++)
            r = std::max(r, layers[l].r);
        return r;
    }

    Wave wave_;
    const WaveLayer<T> *layers_;
    int count_;
    bool exact_;
    DistanceFactors factors_;
    LayerRoots roots_[2];
    std::vector<int> ddx_, ddy_;
    Span spans_[2];
    int i_ = -1;
    bool any_ = false;
    int first_ = 0;
};

// Calls run(c0, c1, right, layer) for the stretches c0 .. c1 - 1 of a row of
// `width` positions (position c at first-plane column c << shift) that a
// layer draws, right or left of the origin, and keep(c0, c1) for the rest,
// left to right.
template <typename T, typename Run, typename Keep>
void forPiecesOfRow(const RowWaves<T> &waves, bool drawn, int ox, int width, int shift, Run &&run, Keep &&keep) {
    typename RowWaves<T>::Piece pieces[3];
    const int count = drawn ? waves.pieces(pieces) : 0;
    const int step = 1 << shift;
    // Plane positions c whose first-plane column lies left of the origin:
    // c < centre; right of it (the origin's own column included): c >= centre.
    const int centre = std::min(width, (ox + step - 1) >> shift);
    int pos = 0;
    // Left: offsets fall as c rises, so the pieces come last first.
    for (int k = count - 1; k >= 0; k--) {
        const typename RowWaves<T>::Piece &pc = pieces[k];
        // ox - (c << shift) in [max(lo, 1), hi]
        const int hiJ = pc.hi, loJ = std::max(pc.lo, 1);
        if (loJ > hiJ)
            continue;
        const int c0 = std::max(pos, ox - hiJ <= 0 ? 0 : ((ox - hiJ) + step - 1) >> shift);
        const int c1 = std::min(centre, ((ox - loJ) >> shift) + 1);
        if (c0 >= c1)
            continue;
        if (c0 > pos)
            keep(pos, c0);
        run(c0, c1, false, pc.layer);
        pos = c1;
    }
    if (pos < centre)
        keep(pos, centre);
    pos = centre;
    for (int k = 0; k < count; k++) {
        const typename RowWaves<T>::Piece &pc = pieces[k];
        // (c << shift) - ox in [lo, hi]
        const int c0 = std::max(pos, (ox + pc.lo + step - 1) >> shift);
        const int c1 = std::min<int64_t>(width, ((int64_t(ox) + pc.hi) >> shift) + 1);
        if (c0 >= c1)
            continue;
        if (c0 > pos)
            keep(pos, c0);
        run(c0, c1, true, pc.layer);
        pos = c1;
    }
    if (pos < width)
        keep(pos, width);
}

// One row of plane 0 (for RGB, of all three planes: red and blue follow
// green, the row's plane), each sample from the last layer that draws it.
template <WaveStep kStep, typename T>
void drawFirstRow(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &base, const Wave &wave,
                  const WaveLayer<T> *layers, const RowWaves<T> &waves, bool drawn, int y) {
    constexpr bool rgb = kStep == WaveStep::FadeRgb;
    const int plane = kStep == WaveStep::CrossFade ? layers[0].plane : rgb ? 1 : 0;
    const int w = p.out[plane].width;
    T *const to = p.out[plane].row(y);
    const T *const kept = base[plane].row(y);
    T *const toR = rgb ? p.out[0].row(y) : nullptr;
    T *const toB = rgb ? p.out[2].row(y) : nullptr;
    const T *const keptR = rgb ? base[0].row(y) : nullptr;
    const T *const keptB = rgb ? base[2].row(y) : nullptr;
    auto keep = [&](int x0, int x1) {
        std::copy(kept + x0, kept + x1, to + x0);
        if constexpr (rgb) {
            std::copy(keptR + x0, keptR + x1, toR + x0);
            std::copy(keptB + x0, keptB + x1, toB + x0);
        }
    };
    const int ox = wave.ox, oy = wave.oy;
    const unsigned pw = unsigned(wave.w), ph = unsigned(wave.h);
    const int sign = y >= oy ? 1 : -1;
    auto run = [&](int x0, int x1, bool right, int l) {
        const WaveLayer<T> &layer = layers[l];
        const std::array<PlaneView<const T>, 3> &src = *layer.src;
        const int j0 = right ? x0 - ox : ox - x0;
        const int *ddx = waves.dxFrom(right ? j0 : j0 - (x1 - x0 - 1));
        const int *ddy = waves.dyFrom(right ? j0 : j0 - (x1 - x0 - 1));
        const int n = x1 - x0;
        if constexpr (kStep == WaveStep::RingPlane || kStep == WaveStep::RingPlanes ||
                      kStep == WaveStep::FadeChroma) {
            // Fading chroma, a position displaced off the picture keeps the
            // source's own sample, not the base's.
            const T *const own = kStep == WaveStep::FadeChroma ? src[0].row(y) : kept;
            waveKernels().draw(WaveRun<T>{to, own, src[0].data, src[0].stride, wave.w, wave.h, ddx, ddy, x0, n, y,
                                          sign, right});
            return;
        }
        // The offsets rise with x on the right, fall on the left.
        const T *s0 = src[0].data, *s1 = src[1].data, *s2 = src[2].data;
        const ptrdiff_t st0 = src[0].stride, st1 = src[1].stride, st2 = src[2].stride;
        const T *sp = src[plane].data;
        const ptrdiff_t stp = src[plane].stride;
        const T *sq = kStep == WaveStep::CrossFade ? (*layer.second)[plane].data : nullptr;
        const ptrdiff_t stq = kStep == WaveStep::CrossFade ? (*layer.second)[plane].stride : 0;
        const WeightedBlend<T> blend = layer.blend;
        for (int t = 0; t < n; t++) {
            const int x = x0 + t;
            const int e = right ? t : n - 1 - t;
            const int sx = right ? x + ddx[e] : x - ddx[e];
            const int sy = y + sign * ddy[e];
            const bool valid = unsigned(sx) < pw && unsigned(sy) < ph;
            if constexpr (rgb) {
                if (valid) {
                    const T g = s1[sy * st1 + sx];
                    to[x] = g;
                    toR[x] = blend(s0[sy * st0 + sx], g);
                    toB[x] = blend(s2[sy * st2 + sx], g);
                } else {
                    to[x] = kept[x];
                    toR[x] = keptR[x];
                    toB[x] = keptB[x];
                }
            } else {
                to[x] = valid ? blend(sp[sy * stp + sx], sq[sy * stq + sx]) : kept[x];
            }
        }
    };
    forPiecesOfRow(waves, drawn, ox, w, 0, run, keep);
}

// One row of planes 1 and 2 of YUV steps, the row of first-plane row y: each
// chroma sample from the first-plane position at the top-left of its block,
// drawn as that position is, read only from inside the source's planes.
template <WaveStep kStep, typename T>
void drawChromaRow(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &base, const Wave &wave,
                   const WaveLayer<T> *layers, const RowWaves<T> &waves, bool drawn, int y) {
    constexpr bool fading = kStep == WaveStep::FadeChroma;
    const int sw = p.shiftW, cy = y >> p.shiftH;
    const int w = std::min(p.out[1].width, p.out[2].width);
    T *to1 = p.out[1].row(cy);
    T *to2 = p.out[2].row(cy);
    const T *kept1 = base[1].row(cy);
    const T *kept2 = base[2].row(cy);
    const int ox = wave.ox, oy = wave.oy, sh = p.shiftH;
    const unsigned pw = unsigned(wave.w), ph = unsigned(wave.h);
    const int sign = y >= oy ? 1 : -1;
    auto keep = [&](int c0, int c1) {
        std::copy(kept1 + c0, kept1 + c1, to1 + c0);
        std::copy(kept2 + c0, kept2 + c1, to2 + c0);
    };
    auto run = [&](int c0, int c1, bool right, int l) {
        const WaveLayer<T> &layer = layers[l];
        const std::array<PlaneView<const T>, 3> &src = *layer.src;
        const T *s1 = src[1].data, *s2 = src[2].data;
        const ptrdiff_t st1 = src[1].stride, st2 = src[2].stride;
        const int srcW = src[1].width, srcH = src[1].height;
        const WeightedBlend<T> blend = layer.blend;
        const T neutral = layer.neutral;
        // The offsets of the run step by the subsampling: up on the right,
        // down on the left.
        const int step = 1 << sw;
        const int jFirst = right ? (c0 << sw) - ox : ox - (c0 << sw);
        const int *dxs = waves.dxFrom(jFirst), *dys = waves.dyFrom(jFirst);
        const ptrdiff_t along = right ? step : -step;
        if constexpr (!fading) {
            waveKernels().colour(WaveColourRun<T>{{to1, to2},
                                                  {kept1, kept2},
                                                  {s1, s2},
                                                  {st1, st2},
                                                  srcW,
                                                  srcH,
                                                  int(pw),
                                                  int(ph),
                                                  dxs,
                                                  dys,
                                                  int(along),
                                                  c0,
                                                  c1 - c0,
                                                  y,
                                                  sign,
                                                  right,
                                                  sw,
                                                  sh});
            return;
        }
        for (int c = c0; c < c1; c++) {
            const int x = c << sw;
            const ptrdiff_t e = ptrdiff_t(c - c0) * along;
            const int ddx = dxs[e], ddy = dys[e];
            int sx = right ? x + ddx : x - ddx;
            int sy = y + sign * ddy;
            // Fading, a position displaced off the picture takes its own
            // samples.
            if (!(unsigned(sx) < pw && unsigned(sy) < ph)) {
                sx = x;
                sy = y;
            }
            const int scx = sx >> sw, scy = sy >> sh;
            if (scx < srcW && scy < srcH) {
                to1[c] = blend(s1[scy * st1 + scx], neutral);
                to2[c] = blend(s2[scy * st2 + scx], neutral);
            } else {
                to1[c] = kept1[c];
                to2[c] = kept2[c];
            }
        }
    };
    forPiecesOfRow(waves, drawn, ox, w, sw, run, keep);
}

// The rows at offset i below and above the origin share their waves: both
// are drawn with them, each with its chroma row where it has one.
template <WaveStep kStep, typename T>
void drawRows(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &base, const Wave &wave,
              const WaveLayer<T> *layers, RowWaves<T> &waves) {
    constexpr bool chroma = kStep == WaveStep::RingPlanes || kStep == WaveStep::FadeChroma;
    const int h = wave.h, oy = wave.oy;
    const int maskH = (1 << p.shiftH) - 1;
    const int farthest = std::max(oy, h - 1 - oy);
    for (int i = 0; i <= farthest; i++) {
        const bool drawn = waves.at(i);
        for (int y : {oy + i, oy - i}) {
            if (y < 0 || y >= h)
                continue;
            drawFirstRow<kStep>(p, base, wave, layers, waves, drawn, y);
            if (chroma && (y & maskH) == 0 && (y >> p.shiftH) < p.out[1].height)
                drawChromaRow<kStep>(p, base, wave, layers, waves, drawn, y);
            if (i == 0)
                break;
        }
    }
}

}  // namespace

template <typename T>
void drawWaveLayers(const ClipPlanes<T> &p, const std::array<PlaneView<const T>, 3> &base, const Wave &wave,
                    const WaveLayer<T> *layers, int count) {
    RowWaves<T> waves(wave, layers, count);
    switch (layers[0].step) {
    case WaveStep::RingPlane:
        drawRows<WaveStep::RingPlane>(p, base, wave, layers, waves);
        break;
    case WaveStep::RingPlanes:
        drawRows<WaveStep::RingPlanes>(p, base, wave, layers, waves);
        break;
    case WaveStep::FadeChroma:
        drawRows<WaveStep::FadeChroma>(p, base, wave, layers, waves);
        break;
    case WaveStep::FadeRgb:
        drawRows<WaveStep::FadeRgb>(p, base, wave, layers, waves);
        break;
    case WaveStep::CrossFade:
        drawRows<WaveStep::CrossFade>(p, base, wave, layers, waves);
        break;
    }
}

#define MORVANE_WAVE_INSTANCES(T)                                                                                      \
    template void drawWaveLayers<T>(const ClipPlanes<T> &, const std::array<PlaneView<const T>, 3> &, const Wave &,    \
                                    const WaveLayer<T> *, int);

MORVANE_WAVE_INSTANCES(uint8_t)
MORVANE_WAVE_INSTANCES(uint16_t)
MORVANE_WAVE_INSTANCES(float)

#undef MORVANE_WAVE_INSTANCES

}  // namespace morvane
