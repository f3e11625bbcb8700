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

// The rings of a sweep: radii ringWidth, 2 ringWidth, ... below `limit`,
// about the centre of the frame, each turned by (r + 4k) * dir degrees.
// The first has no hole left and draws nothing, so the central disc keeps
// the output's base; where rings meet, the larger one is drawn last.
template <typename Fn>
void sweep(int w, int h, int ringWidth, int dir, int k, int64_t limit, Fn &&drawRing) {
    for (int64_t r = ringWidth; r < limit; r += ringWidth) {
        const int angle = int((r + 4 * wide(k)) % 360) * dir;
        drawRing(DiscTurn{w, h, w / 2, h / 2, int(r), angle}, ringWidth);
    }
}

// Planes 0 and 2 of the output blended toward plane 1, in place.
template <typename T>
void fadeRgbToGreen(const TurnPlanes<T> &out, int64_t wOwn, int64_t wGreen) {
    const WeightedBlend<T> blend(wOwn, wGreen);
    for (int y = 0; y < out[1].height; y++) {
        const T *g = out[1].row(y);
        T *red = out[0].row(y);
        T *blue = out[2].row(y);
        for (int x = 0; x < out[1].width; x++) {
            red[x] = blend(red[x], g[x]);
            blue[x] = blend(blue[x], g[x]);
        }
    }
}

// Output planes 1 and 2 from the same planes of src, blended toward grey.
// src may be the output itself.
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

template <typename T>
TurnPlanes<const T> readOnly(const TurnPlanes<T> &p) {
    TurnPlanes<const T> r;
    for (int i = 0; i < 3; i++)
        r[i] = {p[i].data, p[i].stride, p[i].width, p[i].height};
    return r;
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
        const FadeFamily family = fadeFamilyOf(&call.d.viA.format);
        // While the grey whirl cross-fades, the chroma of YUV is filled grey
        // and red and blue of RGB become copies of green: those planes are
        // written whole, not copied first.
        unsigned planes = 7;
        if (call.k > 2 * f && call.k <= 3 * f && family == FadeFamily::Yuv)
            planes = 1;
        else if (call.k > 2 * f && call.k <= 3 * f && family == FadeFamily::Rgb)
            planes = 2;
        NewFrame out = newCopyOf(call, call.k < 2 * f ? call.frameA : call.frameB, planes);
        withSampleType(sampleKindOf(&call.d.viA.format), [&]<typename T>() { drawFrame<T>(call, o, out); });
        return out;
    }

    template <typename T>
    static void drawFrame(const RenderCall &call, const Options &o, NewFrame &frame) {
        const Format *format = &call.d.viA.format;
        const FadeFamily family = fadeFamilyOf(format);
        const ClipPlanes<T> p =
            clipPlanesOf<T>(call.frameA, call.frameB, &frame, format, family == FadeFamily::OnePlane ? 1 : 3);

        const int n = call.d.overlapFrames;
        const int k = call.k;
        const int f = n / 5;
        const int w = p.a[0].width, h = p.a[0].height;
        const int64_t diagonal = floatRoot(int64_t(w) * w + int64_t(h) * h);
        const bool onePlane = family == FadeFamily::OnePlane;
        const int b1 = onePlane ? 2 * f : f;
        const int b3 = onePlane ? 4 * f : 3 * f;
        const T neutral = neutralSample<T>(format);

        // A sweep of one source over all planes, or over plane 0 only.
        auto turnFrom = [&](const TurnPlanes<const T> &src, int64_t limit) {
            sweep(w, h, o.ringWidth, o.dir, k, limit, [&](const DiscTurn &turn, int ringWidth) {
                if (onePlane)
                    rotateRingOnePlane<T>(src[0], p.out[0], turn, ringWidth);
                else
                    rotateRingThreePlanes<T>(src, p.out, p.shiftW, p.shiftH, turn, ringWidth);
            });
        };

        if (k <= b1) {
            // The whirl grows over clip A.
            turnFrom(p.a, mulDiv(wide(k) + 1, diagonal, b1));
        } else if (k <= 2 * f) {
            // Clip A's colour fades to grey.
            switch (family) {
            case FadeFamily::Rgb:
                turnFrom(p.a, diagonal);
                fadeRgbToGreen(p.out, 2 * f - k, k - f);
                break;
            case FadeFamily::Yuv:
                turnFrom(p.a, diagonal);
                fadeChroma(p.out, readOnly(p.out), neutral, 2 * f - k, k - f);
                break;
            default:
                sweep(w, h, o.ringWidth, o.dir, k, diagonal, [&](const DiscTurn &turn, int ringWidth) {
                    rotateRingOnePlane<T>(p.a[0], p.out[0], turn, ringWidth);
                });
                break;
            }
        } else if (k <= b3) {
            // The grey whirl cross-fades from clip A to clip B.
            if (family == FadeFamily::Yuv)
                for (int c = 1; c <= 2; c++)
                    fillPlane(p.out[c], p.out[c].height, p.out[c].width, neutral);
            const int plane = family == FadeFamily::Rgb ? 1 : 0;
            const WeightedBlend<T> blend(b3 - k, k - 2 * f);
            sweep(w, h, o.ringWidth, o.dir, k, diagonal, [&](const DiscTurn &turn, int ringWidth) {
                rotateRingCrossFade<T>(p.a[plane], p.b[plane], p.out[plane], blend, turn, ringWidth);
            });
            if (family == FadeFamily::Rgb)
                copyGreenToRedBlue(p.out);
        } else if (k <= 4 * f) {
            // Clip B's colour returns. Other colour families keep whirling
            // clip B, whatever their sample kind.
            turnFrom(p.b, diagonal);
            if (family == FadeFamily::Rgb)
                fadeRgbToGreen(p.out, k - 3 * f, 4 * f - k);
            else if (family == FadeFamily::Yuv)
                fadeChroma(p.out, p.b, neutral, k - 3 * f, 4 * f - k);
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
