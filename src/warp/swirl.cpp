// Swirl: a whirlpool centred on the frame, its rings of equal width turned by
// angles that grow with the radius and advance frame by frame. The whirl grows
// over clip A, fades to grey, cross-fades to clip B, takes on clip B's colour
// and shrinks back to the centre; one-plane formats skip the colour.
#include "primitives/blends.h"
#include "primitives/rings.h"
#include "primitives/roots.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

// Output planes 1 and 2 from the same planes of src, blended toward grey.
template <typename T>
void fadeChroma(const TurnPlanes<T> &out, const TurnPlanes<const T> &src, T neutral, int64_t wOwn, int64_t wNeutral) {
    const WeightedBlend<T> blend(wOwn, wNeutral);
    for (int c = 1; c <= 2; c++)
        for (int y = 0; y < out[c].height; y++) {
            const T *from = src[c].row(y);
            T *to = out[c].row(y);
            for (int x = 0; x < out[c].width; x++)
                to[x] = blend(from[x], neutral);
        }
}

template <typename T>
void copyGreenToRedBlue(const TurnPlanes<T> &out) {
    for (int c = 0; c <= 2; c += 2)
        for (int y = 0; y < out[1].height; y++)
            std::copy_n(out[1].row(y), out[1].width, out[c].row(y));
}

struct Swirl {
    static constexpr const char *name = "Swirl";
    static constexpr bool computesSamples = true;
    struct Options {
        int dir;        // 1 or -1: the sense of turning
        int ringWidth;  // 4 * qr
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", 1);
        if (o.dir != 1 && o.dir != -1)
            return "Swirl: dir swirl rotation can have values of -1 or 1 only ";
        const int qr = in.integer("qr", 3);
        if (qr < 1 || qr > 5)
            return "Swirl: quality of ripple qr must be between 1: fine to 5 : coarse ";
        o.ringWidth = 4 * qr;
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int f = call.d.overlapFrames / 5;
        // Every sample of the output is written once: where no ring draws,
        // from this frame.
        const SourceFrame *base = call.k < 2 * f ? call.frameA : call.frameB;
        NewFrame out = newOutputFrame(call, base);
        withSampleType(sampleKindOf(&call.d.viA.format), [&]<typename T>() { drawFrame<T>(call, o, base, out); });
        return out;
    }

    template <typename T>
    static void drawFrame(const RenderCall &call, const Options &o, const SourceFrame *baseFrame, NewFrame &frame) {
        const Format *format = &call.d.viA.format;
        const FadeFamily family = fadeFamilyOf(format);
        const int planes = family == FadeFamily::OnePlane ? 1 : 3;
        const ClipPlanes<T> p = clipPlanesOf<T>(call.frameA, call.frameB, &frame, format, planes);
        TurnPlanes<const T> base{};
        for (int i = 0; i < planes; i++)
            base[i] = readPlane<T>(baseFrame, i);

        const int n = call.d.overlapFrames;
        const int k = call.k;
        const int f = n / 5;
        const int w = p.a[0].width, h = p.a[0].height;
        const int64_t diagonal = floatRoot(int64_t(w) * w + int64_t(h) * h);
        const bool onePlane = family == FadeFamily::OnePlane;
        const int b1 = onePlane ? 2 * f : f;
        const int b3 = onePlane ? 4 * f : 3 * f;
        const T neutral = neutralSample<T>(format);
        auto sweepBelow = [&](int64_t limit) { return RingSweep{w, h, o.ringWidth, o.dir, k, limit}; };
        auto copyBase = [&](int plane) {
            copyRows(frame.writePtr(plane), frame.stride(plane), baseFrame->readPtr(plane), baseFrame->stride(plane),
                     size_t(baseFrame->width(plane)) * sizeof(T), size_t(baseFrame->height(plane)));
        };

        // A sweep of one source over all planes, or over plane 0 only.
        auto turnFrom = [&](const TurnPlanes<const T> &src, int64_t limit) {
            if (onePlane)
                turnRingsOnePlane<T>(src[0], base[0], p.out[0], sweepBelow(limit));
            else
                turnRingsThreePlanes<T>(src, base, p.out, p.shiftW, p.shiftH, sweepBelow(limit));
        };

        if (k <= b1) {
            // The whirl grows over clip A.
            turnFrom(p.a, mulDiv(wide(k) + 1, diagonal, b1));
        } else if (k <= 2 * f) {
            // Clip A's colour fades to grey.
            switch (family) {
            case FadeFamily::Rgb:
                turnRingsFadingToGreen<T>(p.a, base, p.out, sweepBelow(diagonal), WeightedBlend<T>(2 * f - k, k - f));
                break;
            case FadeFamily::Yuv:
                turnRingsFadingChroma<T>(p.a, base, p.out, p.shiftW, p.shiftH, sweepBelow(diagonal),
                                         WeightedBlend<T>(2 * f - k, k - f), neutral);
                break;
            default:
                turnRingsOnePlane<T>(p.a[0], base[0], p.out[0], sweepBelow(diagonal));
                for (int c = 1; c < planes; c++)
                    copyBase(c);
                break;
            }
        } else if (k <= b3) {
            // The grey whirl cross-fades from clip A to clip B.
            const int plane = family == FadeFamily::Rgb ? 1 : 0;
            turnRingsCrossFade<T>(p.a[plane], p.b[plane], base[plane], p.out[plane], sweepBelow(diagonal),
                                  WeightedBlend<T>(b3 - k, k - 2 * f));
            if (family == FadeFamily::Yuv) {
                for (int c = 1; c <= 2; c++)
                    fillPlane(p.out[c], p.out[c].height, p.out[c].width, neutral);
            } else if (family == FadeFamily::Rgb) {
                copyGreenToRedBlue(p.out);
            } else {
                for (int c = 1; c < planes; c++)
                    copyBase(c);
            }
        } else if (k <= 4 * f) {
            // Clip B's colour returns. Other colour families keep whirling
            // clip B, whatever their sample kind.
            if (family == FadeFamily::Rgb) {
                turnRingsFadingToGreen<T>(p.b, base, p.out, sweepBelow(diagonal),
                                          WeightedBlend<T>(k - 3 * f, 4 * f - k));
            } else if (family == FadeFamily::Yuv) {
                // The colour comes from clip B's frame unturned.
                turnRingsOnePlane<T>(p.b[0], base[0], p.out[0], sweepBelow(diagonal));
                fadeChroma(p.out, p.b, neutral, k - 3 * f, 4 * f - k);
            } else {
                turnFrom(p.b, diagonal);
            }
        } else {
            // The whirl shrinks back to the centre over clip B.
            turnFrom(p.b, mulDiv(n - k, diagonal, n - 4 * f));
        }
    }
};

}  // namespace

const FilterRegistration swirlRegistration{"Swirl", "clip:clip;clipb:clip;overlap:float:opt;qr:int:opt;dir:int:opt;",
                                           &filterOps<Swirl>};

}  // namespace morvane
