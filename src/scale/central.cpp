// Central: one clip shows inside a centred rectangle of the other. Clip B's
// rectangle grows out of the centre over clip A, or clip A's shrinks into it
// over clip B. The picture inside may turn a number of full turns over the
// transition and be scaled with the rectangle; with neither, the rectangle is
// a plain window onto the clip.
#include "primitives/blocks.h"
#include "primitives/rotate_scale.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <cstdint>

namespace morvane {

namespace {

struct Rect {
    int x, y, width, height;
};

// The drawn frame's rectangle in its own place over the background, each
// output sample written once; colour planes take the samples whose block's
// top-left plane-0 sample lies in the rectangle.
void drawWindow(NewFrame &out, const FramePlanes &background, const FramePlanes &drawn, const Format *format,
                const Rect &rect) {
    const Block window{rect.x, rect.y, rect.x, rect.y, rect.width, rect.height};
    for (int p = 0; p < format->numPlanes; p++)
        pasteBlock(out, background, drawn, p, format->bytesPerSample, colourBlockOf(window, chromaRuleOf(format, p)));
}

template <typename T>
void drawTurning(NewFrame &out, const SourceFrame *background, const SourceFrame *drawn, const Format *format,
                 const RotateScale &g) {
    if (format->numPlanes == 1) {
        rotateScaleOnePlane(writePlane<T>(&out, 0), readPlane<T>(background, 0), readPlane<T>(drawn, 0), g);
        return;
    }
    PlaneView<T> dst[3];
    PlaneView<const T> back[3];
    PlaneView<const T> src[3];
    for (int p = 0; p < 3; p++) {
        dst[p] = writePlane<T>(&out, p);
        back[p] = readPlane<T>(background, p);
        src[p] = readPlane<T>(drawn, p);
    }
    rotateScaleThreePlanes(dst, back, src, chromaShiftW(format, 1), chromaShiftH(format, 1), g);
}

struct Central {
    static constexpr const char *name = "Central";
    struct Options {
        bool emerge;
        bool resize;
        int nturns;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.nturns = in.integer("nturns", 0);
        const int most = d.overlapFrames / 8;
        if (o.nturns < -most || o.nturns > most)
            return "Central: nturns must result in atleast 8 turns per turn ";
        o.emerge = in.flag("emerge", true);
        o.resize = in.flag("resize", true);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int k = call.k;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);
        const int sizeW = travelled(k, n, w0);
        const int sizeH = travelled(k, n, h0);
        if (sizeW == 0 || sizeH == 0)
            return call.frameA;

        // Whole degrees past the last full turn, keeping the turn's sign (the
        // product passes 64 bits on the longest overlaps). RGB clips turn the
        // other way round.
        int angle = int(mulDiv(o.nturns, wide(k) + 1, 360, wide(n) + 1) % 360);
        if (format->colorFamily == ColourFamily::RGB)
            angle = -angle;
        const double frames = double(wide(n) + 1);
        double zoom = o.emerge ? frames / double(wide(k) + 1) : frames / double(n - k);
        if (!o.resize)
            zoom = 1.0;

        const SourceFrame *background = o.emerge ? call.frameA : call.frameB;
        const SourceFrame *drawn = o.emerge ? call.frameB : call.frameA;
        const Rect rect = o.emerge ? Rect{(w0 - sizeW) / 2, (h0 - sizeH) / 2, sizeW, sizeH}
                                   : Rect{sizeW / 2, sizeH / 2, w0 - sizeW, h0 - sizeH};
        if (rect.width == 0 || rect.height == 0)
            return background;

        NewFrame out = newOutputFrame(call, background);
        if (!o.resize && o.nturns == 0) {
            drawWindow(out, *background, *drawn, format, rect);
            return out;
        }
        // Without scaling the turning picture is the drawn frame's rectangle
        // from its top-left corner, at its own scale.
        const RotateScale g =
            o.resize ? RotateScale{w0, h0, angle, zoom} : RotateScale{rect.width, rect.height, angle, zoom};
        // Samples are only moved, so half floats go as 16-bit words.
        withSampleWidth(format->bytesPerSample,
                        [&]<typename T>() { drawTurning<T>(out, background, drawn, format, g); });
        return out;
    }
};

}  // namespace

const FilterRegistration centralRegistration{
    "Central", "clip:clip;clipb:clip;overlap:float:opt;nturns:int:opt;emerge:int:opt;resize:int:opt;",
    &filterOps<Central>};

}  // namespace morvane
