// Ripple: circular waves spread from the centre, the middle of an edge or a
// corner. A wave front grows over clip A; clip B then shows inside a second
// growing circle (or fades in under the waves); last the waves die away over
// clip B. With merge the colour fades out on the way and comes back at the end.
#include "warp/ripple.h"
#include "primitives/blends.h"
#include "primitives/roots.h"
#include "primitives/waves.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace morvane {

namespace {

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
        // Every sample of the output is written once: where no wave draws,
        // from the base frame.
        NewFrame out = newOutputFrame(call, base);
        withSampleType(sampleKindOf(&call.d.viA.format),
                       [&]<typename T>() { drawFrame<T>(call, o, family, base, out); });
        return out;
    }

    template <typename T>
    static void drawFrame(const RenderCall &call, const Options &o, FadeFamily family, const SourceFrame *baseFrame,
                          NewFrame &frame) {
        const Format *format = &call.d.viA.format;
        const int planes = family == FadeFamily::OnePlane ? 1 : 3;
        const ClipPlanes<T> p = clipPlanesOf<T>(call.frameA, call.frameB, &frame, format, planes);
        std::array<PlaneView<const T>, 3> base{};
        for (int i = 0; i < planes; i++)
            base[i] = readPlane<T>(baseFrame, i);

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

        using Sources = std::array<PlaneView<const T>, 3>;
        // One step over r0 .. r from one source.
        auto step = [&](WaveStep kind, const Sources &src, int r0, int r1, int64_t wKeep = 1, int64_t wToward = 0) {
            return WaveLayer<T>{kind, &src, nullptr, 0, r0, r1, WeightedBlend<T>(wKeep, wToward), neutral};
        };
        auto crossFade = [&](int plane, int64_t wA, int64_t wB) {
            return WaveLayer<T>{WaveStep::CrossFade, &p.a, &p.b, plane, 0, r, WeightedBlend<T>(wA, wB), neutral};
        };
        auto draw = [&](std::initializer_list<WaveLayer<T>> layers) {
            drawWaveLayers(p, base, wave, layers.begin(), int(layers.size()));
        };
        auto fillChromaNeutral = [&] {
            for (int c = 1; c <= 2; c++)
                fillPlane(p.out[c], p.out[c].height, p.out[c].width, neutral);
        };

        if (k <= t) {
            // The front grows over clip A.
            const int front = int(mulDiv(r, k, t));
            if (family == FadeFamily::OnePlane)
                draw({step(WaveStep::RingPlane, p.a, 0, front)});
            else if (family == FadeFamily::Yuv && o.merge)
                draw({step(WaveStep::FadeChroma, p.a, 0, front, t - k, k)});
            else if (family == FadeFamily::Rgb && o.merge)
                // Every sample kind fades red and blue toward green as 8-bit
                // samples do, so that the picture is grey when the
                // cross-fade begins.
                draw({step(WaveStep::FadeRgb, p.a, 0, front, t - k, k)});
            else
                draw({step(WaveStep::RingPlanes, p.a, 0, front)});
            return;
        }

        if (k <= n - t) {
            // Clip B inside a second growing circle, or faded in under the waves.
            const int inner = int(mulDiv(k - t, r, n - 2 * t));
            const int64_t wA = n - t - k, wB = k - t;
            if (family == FadeFamily::OnePlane) {
                if (o.merge)
                    draw({crossFade(0, wA, wB)});
                else
                    draw({step(WaveStep::RingPlane, p.a, inner, r), step(WaveStep::RingPlane, p.b, 0, inner)});
            } else if (!o.merge) {
                draw({step(WaveStep::RingPlanes, p.b, 0, inner), step(WaveStep::RingPlanes, p.a, inner, r)});
            } else if (family == FadeFamily::Yuv && !isFloat) {
                draw({crossFade(0, wA, wB)});
                fillChromaNeutral();
            } else if (family == FadeFamily::Yuv) {
                draw(
                    {step(WaveStep::FadeChroma, p.a, inner, r, 0, 1), step(WaveStep::FadeChroma, p.b, 0, inner, 0, 1)});
            } else {
                draw({crossFade(1, wA, wB)});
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
            draw({step(WaveStep::RingPlane, p.b, 0, o.merge ? r : shrinking)});
            return;
        }
        wave.amplitude = eightBit ? dying : o.amp4;
        if (!o.merge)
            draw({step(WaveStep::RingPlanes, p.b, 0, shrinking)});
        else if (family == FadeFamily::Yuv)
            draw({step(WaveStep::FadeChroma, p.b, 0, isFloat ? shrinking : r, wOwn, wFaded)});
        else
            draw({step(WaveStep::FadeRgb, p.b, 0, isFloat ? shrinking : r, wOwn, wFaded)});
    }
};

}  // namespace

const FilterRegistration rippleRegistration{
    "Ripple", "clip:clip;clipb:clip;overlap:float:opt;origin:int:opt;amp:int:opt;wlength:int:opt;merge:int:opt;",
    &filterOps<Ripple>};

}  // namespace morvane
