// Ripple: circular waves spread from the centre, the middle of an edge or a
// corner. A wave front grows over clip A; clip B then shows inside a second
// growing circle (or fades in under the waves); last the waves die away over
// clip B. With merge the colour fades out on the way and comes back at the end.
#include "warp/ripple.h"
#include "primitives/blends.h"
#include "primitives/roots.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace morvane {

namespace {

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

// Calls fn(t, j, d) for the offsets (j, i), j = j0 .. j0 + count - 1, with
// d the distance that picks their wave value: the float root of j^2 + i^2,
// at least 1. Along a row the root only grows, so it is carried from one
// offset to the next against the table of where each value begins.
template <typename Fn>
void forDistancesAlongRow(const Wave &wave, int i, int j0, int count, Fn &&fn) {
    int64_t q = int64_t(j0) * j0 + int64_t(i) * i;
    int d = floatRoot(q);
    for (int t = 0; t < count; t++) {
        while (q >= wave.distanceStart[d + 1])
            d++;
        fn(t, j0 + t, d > 0 ? d : 1);
        q += 2 * int64_t(j0 + t) + 1;
    }
}

// Displacements of the offsets (j, i), j and i not negative, in whole
// samples: ((j * v) / d, (i * v) / d) with v = trunc(wave * amplitude), in
// integer division. The quotient is a product with the table's reciprocal,
// which is raised just enough above 1 / d that whole quotients come out
// whole; the quotients are below 100 in size, far from where that could
// carry a remainder over.
// With the factors of DistanceFactors at hand the product is taken the
// other way round, j * (v * reciprocal), which truncates alike.
struct IntegerDisplacement {
    Wave wave;
    const double *factor;  // DistanceFactors, or null
    void operator()(int i, int j0, int count, int *ddx, int *ddy) const {
        if (factor) {
            const double *f = factor;
            const double di = double(i);
            forDistancesAlongRow(wave, i, j0, count, [=](int t, int j, int d) {
                ddx[t] = int(double(j) * f[d]);
                ddy[t] = int(di * f[d]);
            });
            return;
        }
        forDistancesAlongRow(wave, i, j0, count, [&](int t, int j, int d) {
            const int v = int(wave.valueAt(d) * float(wave.amplitude));
            const double inverse = wave.inverseOfDistance[d];
            ddx[t] = int(double(int64_t(j) * v) * inverse);
            ddy[t] = int(double(int64_t(i) * v) * inverse);
        });
    }
};

// v / d for the distances d = 1 .. r of one drawing operation, v =
// trunc(wave * amplitude), as v times the raised reciprocal of d: j times
// that truncates to (j * v) / d exactly, as the product of j and v does,
// since the raise stays far above the rounding of either product for
// quotients below 100. Held on the stack for most pictures; past that on
// the heap, and where that fails the displacements are worked out without.
class DistanceFactors {
  public:
    DistanceFactors(const Wave &wave, int r) {
        const size_t n = size_t(std::max(r, 1)) + 1;  // d is at least 1
        if (n <= kLocal) {
            data_ = local_;
        } else {
            heap_.reset(new (std::nothrow) double[n]);
            data_ = heap_.get();
            if (!data_)
                return;
        }
        data_[0] = 0;
        for (size_t d = 1; d < n; d++) {
            const int v = int(wave.valueAt(int(d)) * float(wave.amplitude));
            data_[d] = double(v) * wave.inverseOfDistance[d];
        }
    }
    DistanceFactors(const DistanceFactors &) = delete;
    DistanceFactors &operator=(const DistanceFactors &) = delete;

    IntegerDisplacement displacement(const Wave &wave) const { return {wave, data_}; }

  private:
    static constexpr size_t kLocal = 4096;
    double local_[kLocal];
    std::unique_ptr<double[]> heap_;
    double *data_ = nullptr;
};

// The same in floating point: trunc(j * v / d) with v = wave * amplitude.
struct ExactDisplacement {
    Wave wave;
    void operator()(int i, int j0, int count, int *ddx, int *ddy) const {
        forDistancesAlongRow(wave, i, j0, count, [&](int t, int j, int d) {
            const float v = wave.valueAt(d) * float(wave.amplitude);
            ddx[t] = int(float(j) * v / float(d));
            ddy[t] = int(float(i) * v / float(d));
        });
    }
};

// Calls visit(x, y, sx, sy) for every plane position whose offset from the
// origin is at most `reach` in each coordinate and whose squared distance
// lies in [r0 * r0, r * r], with (sx, sy) the position the wave displaces it
// to. The displacement is odd in each coordinate, so it is worked out once,
// a stretch of a row at a time, for the up to four positions that mirror one
// offset about the origin; the four stretches are then visited one by one.
// Each position is visited once; the order does not matter, as every
// operation reads only its sources. Everything here is held by value: the
// visits store samples, which the compiler must otherwise take as possibly
// changing whatever they reach through a reference.
// Where a visit of the chroma planes is made: the first-plane positions on
// multiples of 2^shiftW and 2^shiftH; NoChroma for operations without one.
struct ChromaGrid {
    int shiftW, shiftH;
};
struct NoChroma {
    void operator()(int, int, int, int) const {}
};

template <typename Displace, typename Visit, typename ChromaVisit = NoChroma>
void visitRing(const Wave wave, int r0, int r, int reach, const Displace displace, const Visit visit,
               const ChromaGrid grid = {0, 0}, const ChromaVisit chromaVisit = {}) {
    if (r < 0 || reach < 0)
        return;
    constexpr bool withChroma = !std::is_same_v<ChromaVisit, NoChroma>;
    constexpr int kStretch = 256;
    int ddx[kStretch], ddy[kStretch];
    const int ox = wave.ox, oy = wave.oy, w = wave.w, h = wave.h;
    const int stepW = 1 << grid.shiftW, maskW = stepW - 1, maskH = (1 << grid.shiftH) - 1;
    const int64_t inner = int64_t(r0) * r0;
    const int64_t outer = int64_t(r) * r;
    const int reachX = std::min(reach, std::max(ox, w - 1 - ox));
    const int reachY = std::min(reach, std::max(oy, h - 1 - oy));
    for (int i = 0; i <= reachY; i++) {
        const int64_t ii = int64_t(i) * i;
        if (ii > outer)
            break;
        const int jFirst = ii >= inner ? 0 : int(ceilSqrt(inner - ii));
        const int jLast = int(std::min<int64_t>(reachX, floorSqrt(outer - ii)));
        const int below = oy + i;
        const int above = oy - i;
        const bool rowBelow = below < h;
        const bool rowAbove = i > 0 && above >= 0;
        // Offsets j to the right of the origin stay in the plane up to
        // w - 1 - ox, to the left up to ox; j = 0 is one position.
        const int lastRight = std::min(jLast, w - 1 - ox);
        const int lastLeft = std::min(jLast, ox);
        for (int j0 = jFirst; j0 <= jLast; j0 += kStretch) {
            const int count = std::min(kStretch, jLast - j0 + 1);
            displace(i, j0, count, ddx, ddy);
            const int rightCount = std::min(count, lastRight - j0 + 1);
            const int leftFirst = j0 == 0 ? 1 : 0;
            const int leftCount = std::min(count, lastLeft - j0 + 1);
            for (int side = 0; side < 4; side++) {
                const bool down = side < 2;
                if (!(down ? rowBelow : rowAbove))
                    continue;
                const int y = down ? below : above;
                const int sign = down ? 1 : -1;
                const bool chromaRow = withChroma && (y & maskH) == 0;
                if (side % 2 == 0) {
                    for (int t = 0; t < rightCount; t++) {
                        const int x = ox + j0 + t;
                        visit(x, y, x + ddx[t], y + sign * ddy[t]);
                    }
                    if (chromaRow)
                        for (int t = (-(ox + j0)) & maskW; t < rightCount; t += stepW) {
                            const int x = ox + j0 + t;
                            chromaVisit(x, y, x + ddx[t], y + sign * ddy[t]);
                        }
                } else {
                    for (int t = leftFirst; t < leftCount; t++) {
                        const int x = ox - j0 - t;
                        visit(x, y, x - ddx[t], y + sign * ddy[t]);
                    }
                    if (chromaRow)
                        for (int t = leftFirst + ((ox - j0 - leftFirst) & maskW); t < leftCount; t += stepW) {
                            const int x = ox - j0 - t;
                            chromaVisit(x, y, x - ddx[t], y + sign * ddy[t]);
                        }
                }
            }
        }
    }
}

template <typename T>
bool inside(const PlaneView<T> &p, int x, int y) {
    return unsigned(x) < unsigned(p.width) && unsigned(y) < unsigned(p.height);
}

template <typename T>
T &at(const PlaneView<T> &p, int x, int y) {
    return p.data[ptrdiff_t(y) * p.stride + x];
}

// The planes one operation reads and writes, with the chroma grid.
template <typename T>
struct RipplePlanes {
    PlaneView<const T> a[3];
    PlaneView<const T> b[3];
    PlaneView<T> out[3];
    int shiftW, shiftH;
};

// The three planes of a source and the output as one operation reads and
// writes them, copied by value into its visits.
template <typename T>
struct ThreePlanes {
    PlaneView<const T> s0, s1, s2;
    PlaneView<T> o0, o1, o2;
    int shiftW, shiftH;

    ThreePlanes(const RipplePlanes<T> &p, const PlaneView<const T> *src)
        : s0(src[0]), s1(src[1]), s2(src[2]), o0(p.out[0]), o1(p.out[1]), o2(p.out[2]), shiftW(p.shiftW),
          shiftH(p.shiftH) {}
};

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
void rippleRingPlanes(const RipplePlanes<T> &p, const PlaneView<const T> *src, const Wave &wave, int r0, int r) {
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
void rippleFadeChroma(const RipplePlanes<T> &p, const PlaneView<const T> *src, const Wave &wave, int r0, int r,
                      T neutral, int64_t wNeutral, int64_t wSource) {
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
void rippleFadeRgb(const RipplePlanes<T> &p, const PlaneView<const T> *src, const Wave &wave, int r, int64_t wGreen,
                   int64_t wOwn) {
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

struct Ripple {
    static constexpr const char *name = "Ripple";
    static constexpr bool computesSamples = true;
    using Variant = RippleVariant;
    struct Options {
        RippleVariant variant;  // where this build's origin lies on RGB clips
        int wlength;
        int amp4;
        int origin;
        bool merge;
        // Worked out in init.
        double quarterWave;
        int maxRadius;
        int originX, originY;
        std::vector<float> waveTable;  // one period, wlength entries
        // For every distance 0 .. maxRadius + 1 that a wave is read at: its
        // place in the period, and the reciprocal its displacement divides by.
        std::vector<int> indexOfDistance;
        std::vector<double> inverseOfDistance;
        // The least squared distance whose float root is d, for d = 0 ..
        // maxRadius + 1.
        std::vector<int64_t> distanceStart;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.origin = in.integer("origin", 0);
        if (o.origin < 0 || o.origin > 8)
            return "Ripple: valid values for origin are 0 for center and 1 to 8 for north to nw clockwise ";
        const int amp = in.integer("amp", 4);
        if (amp < 1 || amp > 12)
            return "Ripple: valid values for wave  amp are 1 to 12  ";
        o.amp4 = 4 * amp;
        o.wlength = in.integer("wlength", 40);
        const int64_t w = d.viA.width, h = d.viA.height;
        if (o.wlength < 4 || int64_t(o.wlength) * o.wlength > w * w + h * h)
            return "Ripple: valid values for wlength are 4 to 1/8 frame diagonal ";
        o.merge = in.flag("merge", false);
        return nullptr;
    }

    static void init(const TransitionData &d, Options &o) {
        const int64_t w = d.viA.width, h = d.viA.height;
        const int64_t full = w * w + h * h;
        const int64_t halfWidth = w * w / 4 + h * h;
        const int64_t halfHeight = w * w + h * h / 4;
        struct Place {
            int x, y;
            int64_t reach;  // squared, for the float root
        };
        const int cx = int(w / 2), cy = int(h / 2), right = int(w - 1), bottom = int(h - 1);
        const Place places[9] = {
            {cx, cy, 0},           {cx, 0, halfWidth},      {right, 0, full},  {right, cy, halfHeight},
            {right, bottom, full}, {cx, bottom, halfWidth}, {0, bottom, full}, {0, cy, halfHeight},
            {0, 0, full}};
        const Place &place = places[o.origin];
        o.originX = place.x;
        o.originY = place.y;
        if (o.variant.rgbOriginRowMirrored && d.viA.format.colorFamily == ColourFamily::RGB)
            o.originY = int(h - 1) - o.originY;
        // From the centre the reach is half the diagonal.
        o.maxRadius = o.origin == 0 ? floatRoot(full) / 2 : floatRoot(place.reach);

        o.quarterWave = double(o.wlength / 4);
        const int halfPeriod = o.wlength / 2;
        o.waveTable.resize(size_t(o.wlength));
        for (int i = 0; i < o.wlength; i++)
            o.waveTable[size_t(i)] = float(std::sin(i * 3.14157 / halfPeriod));

        const size_t distances = size_t(o.maxRadius) + 2;
        o.indexOfDistance.resize(distances);
        o.inverseOfDistance.resize(distances);
        for (size_t dist = 0; dist < distances; dist++) {
            o.indexOfDistance[dist] = int(dist % size_t(o.wlength));
            o.inverseOfDistance[dist] = dist ? 1.0 / double(dist) * (1.0 + 0x1p-40) : 0.0;
        }
        o.distanceStart.resize(distances);
        for (size_t dist = 0; dist < distances; dist++)
            o.distanceStart[dist] = leastWithFloatRoot(int(dist));
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int n = call.d.overlapFrames;
        const int third = n / 3;
        const SourceFrame *base = call.k < n - third ? call.frameA : call.frameB;
        const FadeFamily family = fadeFamilyOf(&call.d.viA.format);
        // Three-plane formats of other colour families keep the plain copy
        // when the colour fades.
        if (family == FadeFamily::Other && o.merge)
            return copyOfSource(call, base);
        // Clip B fading in under the waves: the chroma of 8-bit and 16-bit
        // YUV is filled grey, red and blue of RGB become copies of green;
        // those planes are written whole, not copied first.
        unsigned planes = 7;
        const bool fading = o.merge && call.k > third && call.k <= n - third;
        if (fading && family == FadeFamily::Yuv && sampleKindOf(&call.d.viA.format) != SampleKind::Float)
            planes = 1;
        else if (fading && family == FadeFamily::Rgb)
            planes = 2;
        NewFrame out = newCopyOf(call, base, planes);
        withSampleType(sampleKindOf(&call.d.viA.format), [&]<typename T>() { drawFrame<T>(call, o, family, out); });
        return out;
    }

    template <typename T>
    static void drawFrame(const RenderCall &call, const Options &o, FadeFamily family, NewFrame &frame) {
        const Format *format = &call.d.viA.format;
        RipplePlanes<T> p{};
        const int planes = family == FadeFamily::OnePlane ? 1 : 3;
        for (int i = 0; i < planes; i++) {
            p.a[i] = readPlane<T>(call.frameA, i);
            p.b[i] = readPlane<T>(call.frameB, i);
            p.out[i] = writePlane<T>(&frame, i);
        }
        p.shiftW = chromaShiftW(format, 1);
        p.shiftH = chromaShiftH(format, 1);

        const int n = call.d.overlapFrames;
        const int k = call.k;
        const int t = n / 3;
        const int r = o.maxRadius;
        const bool eightBit = sampleKindOf(format) == SampleKind::Byte;
        const bool isFloat = sampleKindOf(format) == SampleKind::Float;
        const T neutral = neutralSample<T>(format);
        Wave wave{o.originX,
                  o.originY,
                  p.a[0].width,
                  p.a[0].height,
                  int(wide(k) * int64_t(o.quarterWave) % o.wlength),
                  o.amp4,
                  o.wlength,
                  o.waveTable.data(),
                  o.indexOfDistance.data(),
                  o.inverseOfDistance.data(),
                  o.distanceStart.data()};

        if (k <= t) {
            // The front grows over clip A.
            const int front = int(mulDiv(r, k, t));
            switch (family) {
            case FadeFamily::OnePlane:
                rippleRingPlane(p.a[0], p.out[0], wave, 0, front);
                break;
            case FadeFamily::Yuv:
                if (o.merge)
                    rippleFadeChroma(p, p.a, wave, 0, front, neutral, k, t - k);
                else
                    rippleRingPlanes(p, p.a, wave, 0, front);
                break;
            case FadeFamily::Rgb:
                // Every sample kind fades red and blue toward green as 8-bit
                // samples do, so that the picture is grey when the
                // cross-fade begins.
                if (o.merge)
                    rippleFadeRgb(p, p.a, wave, front, k, t - k);
                else
                    rippleRingPlanes(p, p.a, wave, 0, front);
                break;
            case FadeFamily::Other:
                rippleRingPlanes(p, p.a, wave, 0, front);
                break;
            }
            return;
        }

        if (k <= n - t) {
            // Clip B inside a second growing circle, or faded in under the waves.
            const int inner = int(mulDiv(k - t, r, n - 2 * t));
            const int64_t wA = n - t - k, wB = k - t;
            if (family == FadeFamily::OnePlane) {
                if (o.merge) {
                    rippleCrossFade(p.a[0], p.b[0], p.out[0], wave, r, wA, wB);
                } else {
                    rippleRingPlane(p.a[0], p.out[0], wave, inner, r);
                    rippleRingPlane(p.b[0], p.out[0], wave, 0, inner);
                }
            } else if (!o.merge) {
                rippleRingPlanes(p, p.b, wave, 0, inner);
                rippleRingPlanes(p, p.a, wave, inner, r);
            } else if (family == FadeFamily::Yuv && !isFloat) {
                rippleCrossFade(p.a[0], p.b[0], p.out[0], wave, r, wA, wB);
                for (int c = 1; c <= 2; c++)
                    fillPlane(p.out[c], p.out[c].height, p.out[c].width, neutral);
            } else if (family == FadeFamily::Yuv) {
                rippleFadeChroma(p, p.a, wave, inner, r, T(0), 1, 0);
                rippleFadeChroma(p, p.b, wave, 0, inner, T(0), 1, 0);
            } else {
                rippleCrossFade(p.a[1], p.b[1], p.out[1], wave, r, wA, wB);
                for (int c = 0; c <= 2; c += 2)
                    copyRows(reinterpret_cast<uint8_t *>(p.out[c].data), p.out[c].stride * ptrdiff_t(sizeof(T)),
                             reinterpret_cast<const uint8_t *>(p.out[1].data), p.out[1].stride * ptrdiff_t(sizeof(T)),
                             size_t(p.out[1].width) * sizeof(T), size_t(p.out[1].height));
            }
            return;
        }

        // The waves die away over clip B.
        const int shrinking = int(mulDiv(n - k, r, t));
        const int dying = int(mulDiv(n - k, o.amp4, t));
        const int64_t wFaded = n - k, wOwn = k - (n - t);
        if (family == FadeFamily::OnePlane) {
            wave.amplitude = o.merge ? dying : o.amp4;
            rippleRingPlane(p.b[0], p.out[0], wave, 0, o.merge ? r : shrinking);
            return;
        }
        wave.amplitude = eightBit ? dying : o.amp4;
        if (!o.merge) {
            rippleRingPlanes(p, p.b, wave, 0, shrinking);
        } else if (family == FadeFamily::Yuv) {
            rippleFadeChroma(p, p.b, wave, 0, isFloat ? shrinking : r, neutral, wFaded, wOwn);
        } else {
            rippleFadeRgb(p, p.b, wave, isFloat ? shrinking : r, wFaded, wOwn);
        }
    }
};

}  // namespace

const FilterRegistration rippleRegistration{
    "Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;",
    &filterOps<Ripple>};

}  // namespace morvane
